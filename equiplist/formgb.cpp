/*
 * Edits one tank record in a modal dialog: its properties, its volume table and its hydrostatic
 * correction, given either as a table or as a single point. The constructor builds the widgets and
 * then fills them from the recordset's current row, with m_loading set so that the fill does not
 * count as an edit. After that, a change to a widget enables the OK button, and that enabled state
 * is the dialog's record of unsaved work. Saving checks the input, converts the edited tables,
 * sets the fields and updates the row, and the dialog closes on success. Leaving by any other way
 * asks first while the OK button is enabled.
 */
#include "equiplist/formgb.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "equiplist/desktop.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/tankpackbox.h"
#include "platform/text/clock.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vbformat.h"
#include "platform/winui/programfolder.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTextBlock>
#include <QVBoxLayout>

#include <QtNumeric>

#include <cmath>

namespace equiplist {

namespace {

const QChar LF(10);
const QString CRLF = QStringLiteral("\r\n");

// The caption and tool tip of one text box. Both are UTF-8 bytes, so they go through
// QString::fromUtf8 where the widgets are made.
struct FieldText {
    const char* caption;
    const char* tip;
};
// The index here is also the index in Text2 and the position of the field in the record, since
// loadRow reads and save writes field i from box i. Moving an entry without moving the record's
// column would put a caption on the wrong value.
const FieldText kFields[15] = {
    {"罐号：", ""},
    {"关于油罐的描述：", ""},
    {"检定日期：", "检定证书记载的检定日期，格式:yyyy-m-d"},
    {"有效截止日期：", "检定证书的有效日期，立式罐检定周期4年.，格式:yyyy-m-d"},
    {"最大容积(L)：", "罐容表最大容积"},
    {"最大高度(mm)：", "罐容表最大容积对应高度"},
    {"参照高度(mm)：", "罐底检尺板到罐顶检尺槽口的垂直距离"},
    {"浮顶重量(kg)：", ""},
    {"禁用区间下限(mm)：", "浮顶启浮到完全浮起的高度区间为禁用区间"},
    {"禁用区间上限(mm)：", "浮顶启浮到完全浮起的高度区间为禁用区间"},
    {"罐内油品名：", ""},
    {"安全液位下限(mm)：", ""},
    {"安全液位上限(mm)：", ""},
    {"静压力修正高度(mm):", "静压力修正表的最大高度"},
    {"静压力修正容积(mL):", "静压力修正表的最大高度对应的容积值"},
};

const char kCompleteHelp[] = "从0液位开始由小到大顺序输入容积表中全部容积值。只输入容积，不输入高度，每个容积值占一行。禁止空行。";
const char kSummaryHelp[] = "输入容积表中各区间起止的值。要求输入高度和容积，高度在行首，容积在行尾，以逗号分隔。禁止空行。高度必须是整数。";

// toPlainText() parts lines with a bare LF. The checks split at CR LF and save turns CR LF into
// the stored separator, so the text of both table boxes passes through here first.
QString boxText(const QPlainTextEdit* e)
{
    QString t = e->toPlainText();
    t.replace(QLatin1Char('\n'), CRLF);
    return t;
}

// Takes negative whole numbers as well; the bound is the same on both sides, so 2147483647 and
// -2147483647 pass and 2147483648 does not. Blanks around the number are ignored.
bool isWholeNumber(const QString& s)
{
    const auto v = text::parseNumber(s.trimmed());
    return v && std::isfinite(*v) && *v == std::floor(*v) && std::fabs(*v) <= 2147483647.0;
}

// Checks the lines "height,volume" of a summary or hydrostatic table; the
// message for the first bad line, or empty. One line break may end the text.
QString checkPointLines(const QString& t, bool wholeVolumes, const QString& what)
{
    QStringList lines = t.split(CRLF);
    if (lines.size() > 1 && lines.last().isEmpty())
        lines.removeLast();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QStringList parts = lines[i].split(QLatin1Char(','));
        // Exactly one comma is needed, so "10,5,3" and "10" both fail. The height has to be whole
        // in either table; wholeVolumes decides whether "10,5.5" may pass.
        const bool ok = parts.size() == 2 && isWholeNumber(parts[0]) &&
                        (wholeVolumes ? isWholeNumber(parts[1]) : text::parseNumber(parts[1].trimmed()).has_value());
        if (!ok)
            return what + QStringLiteral("第%1行“").arg(i + 1) + lines[i] + QStringLiteral("”有误：") + LF +
                   (wholeVolumes ? QStringLiteral("每行应为“高度,容积”，高度和容积都是整数。")
                                 : QStringLiteral("每行应为“高度,容积”，高度是整数，容积是数。"));
    }
    return {};
}

} // namespace

// buildWindow() must come first, because loadRow() uses the widgets it makes. The signals are
// connected by then, so the handlers already run while the row is being filled in.
FormGB::FormGB(db::Recordset& rs, bool recordIsNew, QWidget* parent)
    : QDialog(parent), m_rs(rs), m_recordIsNew(recordIsNew)
{
    setObjectName(QStringLiteral("FormGB"));
    setWindowTitle(QStringLiteral("罐表数据维护"));
    setModal(true);
    buildWindow();
    loadRow();
}

FormGB::~FormGB()
{
    // Runs while FormGB's members still exist. The child widgets are deleted later by the base
    // class, and their signals lead to lambdas that use those members.
    winui::endWindowConnections(this);
}

// Builds the three tabs and the buttons and connects them, without touching the record. Text2 and
// Combo2 are made up front with the dialog as parent, because they are spread over several tabs;
// adding them to a layout moves them to that tab's widget.
void FormGB::buildWindow()
{
    auto* top = new QVBoxLayout(this);
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("SSTab1"));
    top->addWidget(m_tabs);

    for (int i = 0; i < 15; ++i) {
        Text2[size_t(i)] = new QLineEdit(this);
        Text2[size_t(i)]->setObjectName(QStringLiteral("Text2(%1)").arg(i));
        Text2[size_t(i)]->setToolTip(QString::fromUtf8(kFields[i].tip));
        // Also fires for the setText() calls in loadRow, where setChanged() ignores it because
        // m_loading is set.
        connect(Text2[size_t(i)], &QLineEdit::textChanged, this, [this] { setChanged(); });
    }
    auto label = [this](int i) {
        auto* l = new QLabel(QString::fromUtf8(kFields[i].caption), this);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        return l;
    };

    // 基本属性
    auto* basic = new QWidget;
    auto* basicLayout = new QVBoxLayout(basic);
    auto* frame = new QGroupBox(QStringLiteral(" 查询、编辑 "), basic);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(label(0), 0, 0);
    grid->addWidget(Text2[0], 0, 1);
    grid->addWidget(label(10), 0, 2);
    grid->addWidget(Text2[10], 0, 3);
    grid->addWidget(label(1), 1, 0);
    grid->addWidget(Text2[1], 1, 1, 1, 3);
    // Field numbers set side by side, one pair a row from row 2 to row 6, which leaves row 7 for
    // the check boxes. Fields 0, 1 and 10 are placed above, and 13 and 14 go to the hydrostatic
    // tab.
    const int pairs[][2] = {{2, 3}, {4, 5}, {6, 7}, {8, 9}, {11, 12}};
    int row = 2;
    for (const auto& p : pairs) {
        grid->addWidget(label(p[0]), row, 0);
        grid->addWidget(Text2[size_t(p[0])], row, 1);
        grid->addWidget(label(p[1]), row, 2);
        grid->addWidget(Text2[size_t(p[1])], row, 3);
        ++row;
    }
    Check1 = new QCheckBox(QStringLiteral("有保温"), frame);
    Check1->setObjectName(QStringLiteral("Check1"));
    Check2 = new QCheckBox(QStringLiteral("有效数据"), frame);
    Check2->setObjectName(QStringLiteral("Check2"));
    Check2->setToolTip(QStringLiteral("若不勾选此项则当前罐记录作废！"));
    auto* shellLabel = new QLabel(QStringLiteral("罐壁有无保温层："), frame);
    shellLabel->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(shellLabel, row, 0);
    grid->addWidget(Check1, row, 1);
    grid->addWidget(Check2, row, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);
    basicLayout->addWidget(frame);
    basicLayout->addStretch();
    m_tabs->addTab(basic, QStringLiteral("基本属性"));
    // clicked is sent for the user's clicks and not for setChecked(), so filling the boxes from
    // the record does not reach this.
    connect(Check1, &QCheckBox::clicked, this, [this] { setChanged(); });
    connect(Check2, &QCheckBox::clicked, this, [this] { setChanged(); });

    // 罐容积表
    auto* tableTab = new QWidget;
    auto* tableLayout = new QHBoxLayout(tableTab);
    Text1 = new QPlainTextEdit(tableTab);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    tableLayout->addWidget(Text1, 1);
    auto* side = new QVBoxLayout;
    auto* modeRow = new QHBoxLayout;
    modeRow->addWidget(new QLabel(QStringLiteral("录入模式："), tableTab));
    // The index is the stored mode: 1 for the complete table, 0 for the summary. loadRow picks the
    // button to check by that number, so the two must not be swapped.
    Option2[1] = new QRadioButton(QStringLiteral("完整"), tableTab);
    Option2[1]->setObjectName(QStringLiteral("Option2(1)"));
    Option2[1]->setToolTip(QStringLiteral("录入容积表中全部容积值。"));
    Option2[0] = new QRadioButton(QStringLiteral("摘要"), tableTab);
    Option2[0]->setObjectName(QStringLiteral("Option2(0)"));
    Option2[0]->setToolTip(QStringLiteral("录入罐容表各区间起始容积值。需输入高度和对应容积"));
    modeRow->addWidget(Option2[1]);
    modeRow->addWidget(Option2[0]);
    modeRow->addStretch();
    side->addLayout(modeRow);
    // Boxes 0 and 1 hold the height and volume steps of the volume table, 2 and 3 those of the
    // hydrostatic table. With NoInsert a typed step is used without being added to the drop-down
    // list.
    for (int k = 0; k < 4; ++k) {
        Combo2[size_t(k)] = new QComboBox(this);
        Combo2[size_t(k)]->setObjectName(QStringLiteral("Combo2(%1)").arg(k));
        Combo2[size_t(k)]->setEditable(true);
        Combo2[size_t(k)]->setInsertPolicy(QComboBox::NoInsert);
        Combo2[size_t(k)]->setMinimumWidth(80);
    }
    auto* units = new QGridLayout;
    units->addWidget(new QLabel(QStringLiteral("高度单位："), tableTab), 0, 0);
    units->addWidget(Combo2[0], 0, 1);
    units->addWidget(new QLabel(QStringLiteral("mm"), tableTab), 0, 2);
    units->addWidget(new QLabel(QStringLiteral("容积单位："), tableTab), 1, 0);
    units->addWidget(Combo2[1], 1, 1);
    units->addWidget(new QLabel(QStringLiteral("L"), tableTab), 1, 2);
    side->addLayout(units);
    Label4 = new QLabel(tableTab);
    Label4->setObjectName(QStringLiteral("Label4"));
    Label4->setWordWrap(true);
    side->addWidget(Label4);
    Label1 = new QLabel(tableTab);
    Label1->setObjectName(QStringLiteral("Label1"));
    side->addWidget(Label1);
    side->addStretch();
    auto* sideBox = new QWidget(tableTab);
    sideBox->setLayout(side);
    sideBox->setFixedWidth(260);
    tableLayout->addWidget(sideBox);
    m_tabs->addTab(tableTab, QStringLiteral("罐容积表"));
    for (auto* o : Option2)
        connect(o, &QRadioButton::clicked, this, [this] { optionClicked(); });
    // contentsChange is used instead of textChanged because it tells where the text changed and
    // how much was added, so the search for commas can be kept to the new part.
    connect(Text1->document(), &QTextDocument::contentsChange, this, [this](int pos, int, int added) {
        if (!m_loading)
            m_tableChanged = true;
        setChanged();
        if (added <= 0)
            return;
        // Full-width commas typed or pasted become ",".
        QTextCursor c = Text1->document()->find(QStringLiteral("，"), pos);
        // Gathers the positions within the added range. With pos 5 and added 3 these are 5 to 7,
        // and the loop ends at the first match at or beyond 8.
        QList<int> at;
        while (!c.isNull() && c.selectionStart() < pos + added) {
            at.append(c.selectionStart());
            c = Text1->document()->find(QStringLiteral("，"), c.selectionEnd());
        }
        if (at.isEmpty())
            return;
        // Queued, because the document should not be edited from within its own change signal.
        // Each replacement puts one character in place of one, so the positions gathered stay
        // valid through the loop, and the edit block makes them a single undo step.
        QMetaObject::invokeMethod(this, [this, at] {
            QTextCursor e(Text1->document());
            e.beginEditBlock();
            for (const int p : at) {
                e.setPosition(p);
                e.movePosition(QTextCursor::NextCharacter, QTextCursor::KeepAnchor);
                // The text may have changed between the signal and this call, so a position is
                // replaced only if the full-width comma is still there. The edit sends
                // contentsChange again, which ends at once when no such comma is left.
                if (e.selectedText() == QStringLiteral("，"))
                    e.insertText(QStringLiteral(","));
            }
            e.endEditBlock();
        }, Qt::QueuedConnection);
    });
    connect(Text1, &QPlainTextEdit::cursorPositionChanged, this, [this] { updateLineInformation(); });

    // 静压力修正容积表
    auto* hydroTab = new QWidget;
    auto* hydroLayout = new QVBoxLayout(hydroTab);
    auto* hydroTop = new QHBoxLayout;
    Check3 = new QCheckBox(QStringLiteral("线性内插法计算"), hydroTab);
    Check3->setObjectName(QStringLiteral("Check3"));
    Check3->setToolTip(QStringLiteral("非积分法计算"));
    Command2 = new QPushButton(QStringLiteral("导出"), hydroTab);
    Command2->setObjectName(QStringLiteral("Command2"));
    hydroTop->addWidget(Check3);
    hydroTop->addStretch();
    hydroTop->addWidget(Command2);
    hydroLayout->addLayout(hydroTop);
    m_tableFrame = new QGroupBox(QStringLiteral("静压力修正容积表"), hydroTab);
    auto* tf = new QHBoxLayout(m_tableFrame);
    Text4 = new QPlainTextEdit(m_tableFrame);
    Text4->setObjectName(QStringLiteral("Text4"));
    Text4->setLineWrapMode(QPlainTextEdit::NoWrap);
    tf->addWidget(Text4, 1);
    auto* tfSide = new QGridLayout;
    tfSide->addWidget(new QLabel(QStringLiteral("高度单位："), m_tableFrame), 0, 0);
    tfSide->addWidget(Combo2[2], 0, 1);
    tfSide->addWidget(new QLabel(QStringLiteral("mm"), m_tableFrame), 0, 2);
    tfSide->addWidget(new QLabel(QStringLiteral("容积单位："), m_tableFrame), 1, 0);
    tfSide->addWidget(Combo2[3], 1, 1);
    tfSide->addWidget(new QLabel(QStringLiteral("L"), m_tableFrame), 1, 2);
    auto* tfHelp = new QLabel(QStringLiteral("    从0液位开始输入静压力修正容积表中的值。  要求输入高度和容积，高度在行首，容积在行尾，以逗号分隔。"
                                             "禁止空行。高度和容积禁止输入小数。         未输入的部分计算时以相邻两点间线性内插法计算。"),
                              m_tableFrame);
    tfHelp->setWordWrap(true);
    tfSide->addWidget(tfHelp, 2, 0, 1, 3);
    tfSide->setRowStretch(3, 1);
    auto* tfSideBox = new QWidget(m_tableFrame);
    tfSideBox->setLayout(tfSide);
    tfSideBox->setFixedWidth(260);
    tf->addWidget(tfSideBox);
    hydroLayout->addWidget(m_tableFrame, 1);
    m_pointFrame = new QGroupBox(QStringLiteral("静压力修正容积最大值输入"), hydroTab);
    auto* pf = new QGridLayout(m_pointFrame);
    pf->addWidget(label(13), 0, 0);
    pf->addWidget(Text2[13], 0, 1);
    pf->addWidget(label(14), 1, 0);
    pf->addWidget(Text2[14], 1, 1);
    auto* pfHelp = new QLabel(QStringLiteral("输入静压力修正容积表中任意一点的值（建议输入最大值，高度和容积都禁止输入小数。）其它各点会自动以积分法计算。"),
                              m_pointFrame);
    pfHelp->setWordWrap(true);
    pf->addWidget(pfHelp, 2, 0, 1, 2);
    pf->setRowStretch(3, 1);
    hydroLayout->addWidget(m_pointFrame, 1);
    m_tabs->addTab(hydroTab, QStringLiteral("静压力修正容积表"));
    connect(Check3, &QCheckBox::clicked, this, [this] {
        showFrame();
        setChanged();
    });
    connect(Text4, &QPlainTextEdit::textChanged, this, [this] {
        if (!m_loading)
            m_hydroTableChanged = true;
        setChanged();
    });
    connect(Command2, &QPushButton::clicked, this, [this] { Command2_Click(); });

    // Connected before loadRow fills the boxes, so the steps it sets, the defaults as well as the
    // stored ones, run through Combo2_Change.
    for (int k = 0; k < 4; ++k)
        connect(Combo2[size_t(k)], &QComboBox::editTextChanged, this, [this, k] { Combo2_Change(k); });

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    Command3[0] = new QPushButton(QStringLiteral("确定"), this);
    Command3[0]->setObjectName(QStringLiteral("Command3(0)"));
    Command3[0]->setToolTip(QStringLiteral("保存到磁盘并返回"));
    Command3[1] = new QPushButton(QStringLiteral("取消"), this);
    Command3[1]->setObjectName(QStringLiteral("Command3(1)"));
    Command3[1]->setToolTip(QStringLiteral("放弃修改并返回"));
    buttons->addWidget(Command3[0]);
    buttons->addWidget(Command3[1]);
    top->addLayout(buttons);
    connect(Command3[0], &QPushButton::clicked, this, [this] { Command3_Click(0); });
    connect(Command3[1], &QPushButton::clicked, this, [this] { Command3_Click(1); });
    resize(760, 520);
}

// Copies the row into the widgets. m_loading stays set from the first line to the last, which
// keeps the change signals sent on the way from enabling the OK button or marking a table as
// edited.
void FormGB::loadRow()
{
    m_loading = true;
    Command3[0]->setEnabled(false);
    const QStringList steps = {QStringLiteral("1"), QStringLiteral("10"), QStringLiteral("50"), QStringLiteral("100")};
    // Starting steps for boxes 0 to 3: 10 mm and 1 L for the volume table, 100 mm and 1 L for the
    // hydrostatic one. They stay where the record has no step stored.
    const char* const defaults[] = {"10", "1", "100", "1"};
    for (int k = 0; k < 4; ++k) {
        Combo2[size_t(k)]->addItems(steps);
        Combo2[size_t(k)]->setEditText(QString::fromLatin1(defaults[k]));
    }
    for (int i = 0; i < 15; ++i)
        Text2[size_t(i)]->setText(m_rs.text(i));
    // Any value other than 0 counts as 1, so the result can serve as an index into Option2. It is
    // kept because checkBeforeSave must know in which form the stored table was written.
    m_storedVb1Mod = m_rs.value(QStringLiteral("Vb1Mod")).toInt() == 0 ? 0 : 1;
    Option2[size_t(m_storedVb1Mod)]->setChecked(true);
    Label4->setText(QString::fromUtf8(m_storedVb1Mod == 1 ? kCompleteHelp : kSummaryHelp));
    Check3->setChecked(m_rs.value(QStringLiteral("Vb2Mod")).toInt() != 0);
    const QString vb1 = m_rs.text(QStringLiteral("Vb1"));
    if (!vb1.isEmpty()) {
        // The form of the stored table depends on its mode, so the stored mode is passed and not
        // the state of a button. The box takes LF between lines; boxText() brings CR LF back on
        // saving.
        QString t = gaugetab::unpackTankTable(vb1, m_storedVb1Mod == 1);
        t.replace(CRLF, QStringLiteral("\n"));
        Text1->setPlainText(t);
    }
    const char* const stepFields[] = {"Hb1Step", "Vb1Step", "Hb2Step", "Vb2Step"};
    for (int k = 0; k < 4; ++k) {
        const QString v = m_rs.text(QString::fromLatin1(stepFields[k]));
        if (!v.isEmpty())
            Combo2[size_t(k)]->setEditText(v);   // runs the step check (a stored 1000 is warned about)
    }
    // Any value other than 0 ticks the box, whether it is stored as 1 or -1; save writes 1 or 0.
    Check1->setChecked(std::abs(m_rs.value(QStringLiteral("BaoWen")).toInt()) != 0);
    Check2->setChecked(std::abs(m_rs.value(QStringLiteral("enable")).toInt()) != 0);
    showFrame();
    // Vb2 keeps its lines parted by character 4. When the box is not ticked, a stored table is not
    // shown; it stays in the record, since save writes Vb2 only after an edit of Text4.
    if (Check3->isChecked()) {
        QString t = m_rs.text(QStringLiteral("Vb2"));
        t.replace(QChar(4), QLatin1Char('\n'));
        Text4->setPlainText(t);
    }
    // The button and both table flags are reset before m_loading is cleared, so the dialog starts
    // out with nothing to save.
    Command3[0]->setEnabled(false);
    m_tableChanged = m_hydroTableChanged = false;
    m_loading = false;
}

// There is no separate flag: loadRow and save disable the button, setChanged enables it, and
// confirmClose reads the same state. Disabling it for another reason would drop the question about
// unsaved work.
bool FormGB::changed() const
{
    return Command3[0]->isEnabled();
}

void FormGB::setChanged()
{
    if (!m_loading)
        Command3[0]->setEnabled(true);
}

void FormGB::showFrame()
{
    const bool table = Check3->isChecked();
    m_tableFrame->setVisible(table);
    m_pointFrame->setVisible(!table);
    Command2->setEnabled(table);   // 导出 works on the stored table only while it is chosen
}

// Only the help text follows the mode; what is typed in the table stays. The line information is
// hidden because the same line reads differently in the other mode, and it comes back when the
// cursor moves.
void FormGB::optionClicked()
{
    setChanged();
    Label1->hide();
    Label4->setText(QString::fromUtf8(Option2[1]->isChecked() ? kCompleteHelp : kSummaryHelp));
}

// Runs at each change of the text, so also halfway through typing. A number below zero, or a
// height step above 500 in box 0, brings a warning but stays in the box; checkBeforeSave is what
// refuses a negative or fractional step.
void FormGB::Combo2_Change(int k)
{
    QComboBox* box = Combo2[size_t(k)];
    const QString t = box->currentText();
    const auto v = text::parseNumber(t.trimmed());
    // The bound keeps the rounded value within a 16-bit integer: 32767.4 still gives 32767, while
    // 32767.5 and above are handled as not numeric.
    const bool numeric = v && std::isfinite(*v) && std::fabs(*v) < 32767.5;
    if (numeric) {
        setChanged();
        const int n = int(text::roundEven(*v));
        if (n < 0)
            common::msgDialogLog(this, QStringLiteral("只能输入正整数"), QStringLiteral("编辑错误"), QStringLiteral("16"), false);
        else if (k == 0 && n > 500)
            common::msgDialogLog(this, QStringLiteral("高度单位大于500mm可能会出错"), QStringLiteral("编辑"), QStringLiteral("48"), false);
        return;
    }
    common::msgDialogLog(this, QStringLiteral("只能输入正整数，“") + t + QStringLiteral("”") + QStringLiteral("非法"),
                         QStringLiteral("编辑错误"), QStringLiteral("16"), false);
    // Setting the text calls this method again with "1", which is numeric, so the call returns
    // without a message and marks the record as changed unless it is being loaded.
    box->setEditText(QStringLiteral("1"));
}

QString FormGB::lineInformation() const
{
    return Label1->text();
}

// Works out height and volume of the line the cursor is on. Complete mode takes the height from
// the line's place: the third line has block number 2, and with a step of 10 that is 20 mm.
// Summary mode reads both from the line: "1200,5300" with steps 10 and 1 gives 12000 mm and 5300
// L.
void FormGB::updateLineInformation()
{
    const QTextBlock block = Text1->textCursor().block();
    const int k = block.blockNumber();
    // A value beyond the range of a number (a line of a few hundred digits,
    // "1E999") has no height or volume to show: the label stays hidden, and
    // the save tells of the line. Nothing here may stop the typing.
    const auto number = [](const QString& t) { return text::valInRange(t).value_or(qInf()); };
    const double hStep = number(Combo2[0]->currentText());
    const double vStep = number(Combo2[1]->currentText());
    double height = 0;
    double volume = 0;
    if (Option2[1]->isChecked()) {
        // The product is tested before it is rounded. On the first line k is 0, and 0 times an
        // infinite step is not a number, which this turns into infinity so that the label stays
        // hidden.
        height = std::isfinite(k * hStep) ? text::roundEven(k * hStep) : qInf();
        volume = number(block.text()) * vStep;
    } else {
        // value() gives an empty string when the part is not there, so a line still without its
        // comma can be read while it is being typed.
        const QStringList parts = block.text().split(QLatin1Char(','));
        height = number(parts.value(0)) * hStep;
        volume = number(parts.value(1)) * vStep;
    }
    // Hidden before the test, so that a line with no usable values does not leave the numbers of
    // the line before on show.
    Label1->hide();
    if (!std::isfinite(height) || !std::isfinite(volume))
        return;
    Label1->setText(QStringLiteral("当前高度 ") + LF + text::numberText(height) + QStringLiteral("mm") + LF +
                    QStringLiteral("当前容积 ") + LF + text::numberText(volume) + QStringLiteral("L"));
    Label1->show();
}

// The wording for a name that checkBeforeSave refuses. Blank names are sorted out first; what is
// left is explained as a name with an ASCII comma, the character that parts names in the tank
// list.
QString unlistableNameText(const QString& name)
{
    if (name.trimmed().isEmpty())
        return QStringLiteral("请填写罐号：没有罐号的罐表无法在罐号列表中选用。");
    return QStringLiteral("罐号“") + name + QStringLiteral("”中含有英文逗号“,”。") + LF
           + QStringLiteral("罐号列表以英文逗号分隔各罐号，这个罐号在录入时会被拆成几个罐号，无法选用。") + LF
           + QStringLiteral("请改用其它字符（例如中文逗号“，”或“-”）。");
}

QString unlistableStoredText(const QStringList& names)
{
    return gaugetab::unlistableTankNamesText(names, QStringLiteral("请在“罐容积”页打开这些罐表，把罐号中的英文逗号改为其它字符。"));
}

// Stops at the first problem, tells the user and returns false. Nothing is written to the record
// here, so save can simply give up and leave the dialog as it is.
bool FormGB::checkBeforeSave()
{
    const QString dateA = Text2[2]->text(), dateZ = Text2[3]->text();
    if (dateA.isEmpty() || dateZ.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("请填写检定日期和有效日期"), QStringLiteral("编辑"), 64);
        return false;
    }
    // A name of blanks only is no name: nobody can pick it from the tank list.
    if (const QString name = Text2[0]->text(); name.trimmed().isEmpty() || !gaugetab::listableTankName(name)) {
        common::myMsgBox(this, unlistableNameText(name), QStringLiteral("编辑"), 16);
        Text2[0]->setFocus();
        return false;
    }
    for (const QString& d : {dateA, dateZ})
        if (!text::isDate(d)) {
            common::myMsgBox(this, QStringLiteral("“") + d + QStringLiteral("”不是日期，日期的格式:yyyy-m-d"),
                             QStringLiteral("编辑"), 16);
            return false;
        }
    // Here the steps must be whole numbers from 0 to 32767. Combo2_Change lets 2.5 or -5 stay in
    // the box, so this is where they are stopped.
    for (int k = 0; k < 4; ++k) {
        const auto v = text::parseNumber(Combo2[size_t(k)]->currentText().trimmed());
        if (!v || *v < 0 || *v > 32767 || *v != std::floor(*v)) {
            common::myMsgBox(this, QStringLiteral("只能输入正整数，“") + Combo2[size_t(k)]->currentText() + QStringLiteral("”非法"),
                             QStringLiteral("编辑错误"), 16);
            return false;
        }
    }
    const int mode = Option2[0]->isChecked() ? 0 : 1;
    // An unedited table is not written again, so saving the new mode alone would leave a table in
    // the old form that loadRow then unpacks by the wrong rule. A record with no table stored has
    // nothing to clash with and passes.
    if (mode != m_storedVb1Mod && !m_tableChanged && !m_rs.text(QStringLiteral("Vb1")).isEmpty()) {
        common::myMsgBox(this,
                         QStringLiteral("录入模式已改变，但容积表没有按新的模式重新输入。") + LF +
                             QStringLiteral("请按新的录入模式输入容积表，或选回原来的录入模式。"),
                         QStringLiteral("编辑"), 16);
        return false;
    }
    // Only an edited summary is checked line by line, as an unedited table is not written. A
    // complete table has no commas to check and is left to packTankTable in save.
    if (mode == 0 && m_tableChanged) {
        if (const QString bad = checkPointLines(boxText(Text1), false, QStringLiteral("罐容积表")); !bad.isEmpty()) {
            common::myMsgBox(this, bad, QStringLiteral("编辑错误"), 16);
            return false;
        }
    }
    // Volumes must be whole in this table, unlike in the summary. With Check3 off the text is not
    // stored, so it is not checked either.
    if (m_hydroTableChanged && Check3->isChecked()) {
        if (const QString bad = checkPointLines(boxText(Text4), true, QStringLiteral("静压力修正容积表")); !bad.isEmpty()) {
            common::myMsgBox(this, bad, QStringLiteral("编辑错误"), 16);
            return false;
        }
    }
    return true;
}

// Returns true once the row is updated; any false leaves the dialog open with its edits. Both
// tables are converted before the first field is set, so a failed conversion leaves the record
// untouched.
bool FormGB::save()
{
    if (!checkBeforeSave())
        return false;
    // A new record has nothing to overwrite, so the question is left out for it. The answer "2"
    // calls the save off.
    if (!m_recordIsNew &&
        common::myMsgBox(this, QStringLiteral("即将覆盖该罐原有属性及容积表？"), QStringLiteral("确定"), 65) == QLatin1String("2"))
        return false;
    const int mode = Option2[0]->isChecked() ? 0 : 1;
    // Stays invalid when the table was not edited, and field 17 is then skipped, so the stored
    // table is kept as it is instead of being packed anew.
    QVariant vb1;
    if (m_tableChanged) {
        const QString t = mode == 1 ? gaugetab::packTankTable(this, boxText(Text1))
                                    : QString(boxText(Text1)).replace(CRLF, QString(QChar(4)));
        if (t.isEmpty()) {
            common::myMsgBox(this, QStringLiteral("读取罐容表出错,压缩失败") + LF, QStringLiteral("数据压缩"), 16);
            return false;
        }
        vb1 = t;
    }
    QVariant vb2;
    if (m_hydroTableChanged && Check3->isChecked()) {
        const QString t = boxText(Text4).replace(CRLF, QString(QChar(4)));
        if (t.isEmpty()) {
            common::myMsgBox(this, QStringLiteral("读取静压力修正容积表出错,压缩失败") + LF, QStringLiteral("数据压缩"), 16);
            return false;
        }
        vb2 = t;
    }

    db::Status st;
    // Keeps the first failure: once st holds an error, the remaining calls do nothing and its
    // message is the one shown. An int key is a field position, anything else a field name.
    auto set = [&](const QVariant& key, const QVariant& v) {
        if (!st)
            return;
        st = key.typeId() == QMetaType::Int ? m_rs.setValue(key.toInt(), v) : m_rs.setValue(key.toString(), v);
    };
    // Fields 0 to 22 are written by position, while loadRow reads those from 15 on by name. The
    // record's column order therefore has to match the numbers here.
    for (int i = 0; i < 15; ++i)
        set(i, Text2[size_t(i)]->text());
    set(15, mode);
    set(16, Check3->isChecked() ? 1 : 0);
    if (vb1.isValid())
        set(17, vb1);
    set(18, Combo2[0]->currentText().trimmed().toInt());
    set(19, Combo2[1]->currentText().trimmed().toInt());
    if (vb2.isValid())
        set(20, vb2);
    set(21, Combo2[2]->currentText().trimmed().toInt());
    set(22, Combo2[3]->currentText().trimmed().toInt());
    set(QStringLiteral("BaoWen"), Check1->isChecked() ? 1 : 0);
    set(QStringLiteral("enable"), Check2->isChecked() ? 1 : 0);
    if (st)
        st = m_rs.update();
    // Reached when a field could not be set or the update failed. The pending values are dropped,
    // while the button and the edit flags stay as they were, so the user can try again.
    if (!st) {
        (void)m_rs.cancelUpdate();
        common::myMsgBox(this, QStringLiteral("保存失败！") + LF + st.message() + LF + QStringLiteral("罐表未被改动。"),
                         QStringLiteral("罐表更新"), 16);
        return false;
    }
    // From here on the record holds the table in this mode, and a later save from the same dialog
    // has to compare with it.
    m_storedVb1Mod = mode;
    Command3[0]->setEnabled(false);
    m_tableChanged = m_hydroTableChanged = false;
    common::myMsgBox(this, QStringLiteral("罐表更新成功"), QStringLiteral("罐表更新"), 64);
    return true;
}

// OK closes the dialog only if the save went through. Cancel goes through close(), so the question
// about unsaved work is asked in closeEvent.
void FormGB::Command3_Click(int index)
{
    if (index == 0) {
        if (save()) {
            m_closing = true;
            accept();
        }
        return;
    }
    close();
}

bool FormGB::confirmClose()
{
    if (!Command3[0]->isEnabled())
        return true;
    return common::myMsgBox(this, QStringLiteral("关闭窗口会放弃对罐表的更改。") + LF + QStringLiteral("真的关闭这个窗口？"),
                            QStringLiteral("关闭"), 65, QStringLiteral("关闭")) != QLatin1String("2");
}

// m_closing is set before the base class is called, because QDialog::closeEvent calls reject(),
// which would otherwise ask the same question a second time.
void FormGB::closeEvent(QCloseEvent* e)
{
    if (!m_closing && !confirmClose()) {
        e->ignore();
        return;
    }
    m_closing = true;
    QDialog::closeEvent(e);
}

// The Esc key comes here without a close event, so the question has to be asked here too.
void FormGB::reject()
{
    if (m_closing || confirmClose()) {
        m_closing = true;
        QDialog::reject();
    }
}

// Exports Vb2 as the recordset holds it, not the text in Text4, so edits not yet saved are missing
// from the file.
void FormGB::Command2_Click()
{
    if (!Check3->isChecked())
        return;
    const QStringList points = m_rs.text(QStringLiteral("Vb2")).split(QChar(4), Qt::SkipEmptyParts);
    text::SeqWriter w;
    for (const QString& p : points) {
        // Blanks around both values are dropped: "100 , 25" becomes "100,25". A point without a
        // volume is written as "100,".
        const QStringList hv = p.split(QLatin1Char(','));
        w.printLine(hv.value(0).trimmed() + QLatin1Char(',') + hv.value(1).trimmed());
    }
    // The name carries the time down to the second, so exports made in different seconds get
    // different files. In this format nn stands for the minutes.
    const QString path = winui::programFile(QStringLiteral("TKDV") +
                                            text::formatDate(text::clock::now(), u"yyyymmddhhnnss") +
                                            QStringLiteral(".txt"));
    QString error;
    if (!w.save(path, &error)) {
        common::myMsgBox(this, QStringLiteral("导出失败！") + LF + path + LF + error, QStringLiteral("导出"), 16);
        return;
    }
    openInDesktop(path);
}

} // namespace equiplist
