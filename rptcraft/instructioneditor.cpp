/*
 * Runs the non-modal, three-tab window in which one line of the report script is edited. The
 * fields of that line go from the shared ScriptLines through formFromFields into the controls; on
 * 确定, form() reads the controls back, and confirm() checks, assembles and stores the line.
 * openInstructionEditor fixes the order: construct, install the filter builder opener, load, then
 * show. Until load() raises m_ready, choosing a table or field has no effect. Closing by 取消, by
 * Escape or after storing ends in closeEvent, which stops capturing, saves the position and calls
 * the host's closed callback.
 */
#include "rptcraft/instructioneditor.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "platform/text/vbconv.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "platform/winui/widgets/onscreen.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "rptcraft/scripteditor/scriptlines.h"
#include "rptcraft/scripteditor/workbookwindow.h"
#include "rptcraft/topmost.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook_ui/sheetview.h"
#include "rptcraft/filterbuilder.h"

#include <QButtonGroup>
#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <QtNumeric>

#include <cmath>

namespace rptcraft {

namespace {

// Application key for the stored window position. load() and closeEvent() must use the same key,
// and changing it makes existing positions unreachable.
const QString kApp = QStringLiteral("kvor");

QString rowRangeHelp()
{
    return QStringLiteral(
        "键入行号时用逗号间隔,区间用减号连接,倒数第n行以/n表示\n例如: 1,0,3-6,/2 其含义为：\n"
        "第一复页的源为第1条筛选记录；\n第二复页中当前单元格不输出任何数据；\n"
        "第三到第六复页的源分别为第3、4、5、6条筛选记录；\n第七复页的源为倒数第2条筛选记录。\n以此类推......\n\n\n"
        "键入相对行号时用 #A++B 表示，其中A为起点；B为步长。\n#A++B的含义是首页选A行，其余页选上一页的行数+B 。\n"
        "例如: #2++1 其含义为：\n第一复页的源行号为2，即第2条筛选记录；\n第二复页的源行号为2+1，即第3条筛选记录；\n"
        "第三复页的源行号为2+1+1，即第4条筛选记录。\n以此类推......");
}

// This text and kAllTip serve twice: as tooltips of the row choices and as sections of the box
// that showRowHelp opens.
const QString kFirstTip = QStringLiteral("所有复页都会以筛选到的第一条记录为源行(相当于输入#1++0)");
const QString kAllTip = QStringLiteral("各个筛选到的记录将依次做为各复页的源行(相当于输入*或#1++1)");

// The box is created without a parent; the layout it is added to gives it one, and with that its
// owner.
QLineEdit* box(const QString& text, const QString& tip)
{
    auto* e = new QLineEdit(text);
    e->setToolTip(tip);
    return e;
}

// Adding items to an empty combo box selects the first of them, so an editable box starts with
// that item as its text. Callers that want a blank box clear the edit text afterwards, as is done
// for the table, the operation and the text pattern.
QComboBox* combo(bool editable, const QStringList& items, const QString& tip = {})
{
    auto* c = new QComboBox;
    c->setEditable(editable);
    c->addItems(items);
    c->setToolTip(tip);
    return c;
}

// Sets the text of an editable box, or picks the item of a list box.
void setBoxText(QComboBox* c, const QString& text)
{
    // An editable box takes any text. A list box changes only on an exact match, so an unknown
    // value from a line leaves the current choice standing.
    if (c->isEditable()) {
        c->setEditText(text);
    } else if (int i = c->findText(text, Qt::MatchExactly); i >= 0) {
        c->setCurrentIndex(i);
    }
}

// Replaces the proposals without losing what the user typed. clear() and addItems() would
// otherwise leave the first new item in the box, so the text is saved before and put back after.
// Signals are blocked meanwhile, so handlers of the box don't run on the passing texts. Meant for
// editable boxes, as setEditText does nothing on others.
void setItemsKeepText(QComboBox* c, const QStringList& items)
{
    const QString keep = c->currentText();
    const QSignalBlocker block(c);
    c->clear();
    c->addItems(items);
    c->setEditText(keep);
}

} // namespace

// Used as the window title and also as the section name of the stored position, so a new wording
// also loses the place saved under the old one.
QString InstructionEditor::caption() { return QStringLiteral("内容编辑"); }

InstructionEditor::InstructionEditor(ScriptLines& lines, Context context, QWidget* owner)
    : QDialog(owner), m_lines(lines), m_ctx(std::move(context))
{
    winui::makeFixedDialog(this);
    setWindowTitle(caption());
    setModal(false);
    // Here the object survives closing; openInstructionEditor turns deletion on for the editors it
    // creates.
    setAttribute(Qt::WA_DeleteOnClose, false);
    m_tabs = new QTabWidget(this);
    m_tabs->addTab(buildTarget(), QStringLiteral("&1.目标"));
    m_tabs->addTab(buildSource(), QStringLiteral("&2.源"));
    m_tabs->addTab(buildTransfer(), QStringLiteral("&3.传送"));
    // Only the page in front stays enabled, and focus goes to its first control. The focus array
    // follows the order of the addTab calls, so a new or moved tab needs a matching entry. The
    // connection is made after the pages are added and therefore misses the signal of the first
    // one; the two setEnabled(false) calls below set up the starting state instead.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int tab) {
        for (int i = 0; i < m_tabs->count(); ++i)
            m_tabs->widget(i)->setEnabled(i == tab);
        QWidget* focus[] = {m_sheet, m_table, m_operation};
        focus[tab]->setFocus();
    });
    m_tabs->widget(1)->setEnabled(false);
    m_tabs->widget(2)->setEnabled(false);

    m_keepVisible = new QCheckBox(QStringLiteral("窗口保持可见(&J)"));
    m_keepVisible->setToolTip(QStringLiteral("将此窗口保持在其他窗口的前端"));
    m_ok = new QPushButton(QStringLiteral("确定"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("取消"));
    connect(m_ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::close);
    connect(m_keepVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (m_ctx.windows)
            m_ctx.windows->applyTopmost(DesignerWindows::Editor, on, false);
        activateWindow();
    });
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_keepVisible);
    bottom->addStretch();
    bottom->addWidget(m_ok);
    bottom->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs);
    layout->addLayout(bottom);
    setUpPointerNudge();
}

InstructionEditor::~InstructionEditor()
{
    winui::endWindowConnections(this);
    // The child boxes are destroyed by the QWidget destructor, when this class's own part is
    // already gone. A line edit that loses focus at that moment can still emit editingFinished,
    // and the handlers would then use dead members, so these three are cut off first.
    for (QLineEdit* box : {m_cell, m_colOff, m_filter})
        if (box)
            disconnect(box, nullptr, this, nullptr);
}

QWidget* InstructionEditor::targetPage() const { return m_tabs->widget(0); }
QWidget* InstructionEditor::sourcePage() const { return m_tabs->widget(1); }

QWidget* InstructionEditor::buildTarget()
{
    auto* page = new QGroupBox(QStringLiteral("目标："));
    m_sheet = box({}, QStringLiteral("目标所在的Excel工作表名"));
    m_cell = box({}, QStringLiteral("目标的初始列和初始行，例如：A2"));
    m_note = box({}, QStringLiteral("目标初始位置的单元格批注，用于修改报表后重新寻找目标。"));
    m_colOff = box(QStringLiteral("0"), QStringLiteral("该目标在不同的复页中列的修正值"));
    m_rowOff = box(QStringLiteral("0"), QStringLiteral("该目标在不同的复页中行的修正值"));
    m_capture = new QCheckBox(QStringLiteral("捕捉定位(&M)"));
    m_capture->setToolTip(QStringLiteral("自动填写目标 或 找到目标位置"));
    // Runs when editing ends, by Enter or loss of focus, and not on each keystroke, so a
    // half-typed position is left alone.
    connect(m_cell, &QLineEdit::editingFinished, this, [this] { m_cell->setText(normaliseCellBox(m_cell->text())); });
    // A full-width comma typed with a Chinese input method becomes an ASCII one, e.g. "0，3"
    // becomes "0,3". The text is copied first because replace() changes the string it is called
    // on.
    connect(m_colOff, &QLineEdit::editingFinished, this,
            [this] { m_colOff->setText(QString(m_colOff->text()).replace(u'，', u',')); });
    connect(m_capture, &QCheckBox::toggled, this, [this](bool on) { on ? startCapture() : stopCapture(); });
    auto* form = new QFormLayout(page);
    form->addRow(QStringLiteral("工作表(&S):"), m_sheet);
    form->addRow(QStringLiteral("单元格(&C):"), m_cell);
    form->addRow(QStringLiteral("批注(&D):"), m_note);
    form->addRow(QStringLiteral("列位移(&P):"), m_colOff);
    form->addRow(QStringLiteral("行位移(&P):"), m_rowOff);
    form->addRow(QString(), m_capture);
    return page;
}

QWidget* InstructionEditor::buildSource()
{
    auto* page = new QGroupBox(QStringLiteral("源："));
    m_table = combo(true, sourceTables(), QStringLiteral("源的记录表名"));
    m_table->setEditText(QString());
    m_field = combo(true, {}, QStringLiteral("源的字段名"));
    m_format = combo(true, {}, QStringLiteral("源传送前的文本格式(Format函数的参数)或只传送源的一部分。"));
    auto* refresh = new QPushButton(QStringLiteral("刷新(&R)"));
    refresh->setToolTip(QStringLiteral("刷新字(列)内容"));
    m_fieldLabel = new QLabel(QStringLiteral("列(&L):"));
    m_fieldLabel->setToolTip(QStringLiteral("源的字段名"));
    m_fieldLabel->setBuddy(m_field);
    // activated fires only when the user picks an entry, not when code sets the text. That is why
    // load() calls chooseTable() and chooseField() itself.
    connect(m_table, qOverload<int>(&QComboBox::activated), this, [this] { chooseTable(); });
    connect(m_field, qOverload<int>(&QComboBox::activated), this, [this] { chooseField(); });
    connect(m_format, &QComboBox::currentTextChanged, this,
            [this](const QString& t) { m_format->setToolTip(formatTooltip(t)); });
    connect(refresh, &QPushButton::clicked, this, [this] { refreshFieldList(1); });

    m_filterFrame = new QGroupBox(QStringLiteral("筛选条件"));
    m_filter = box({}, QStringLiteral("行的筛选条件(作为数据源所必须满足的条件)"));
    // The filter is an input of fieldList, so the proposals are fetched again once it has been
    // edited.
    connect(m_filter, &QLineEdit::editingFinished, this, [this] { refreshFieldList(1); });
    m_editFilter = new QPushButton(QStringLiteral("编辑(&E)"));
    m_editFilter->setToolTip(QStringLiteral("修改筛选条件"));
    // Capturing is switched off before the builder opens; otherwise moving about in the workbook
    // would go on overwriting the target boxes.
    connect(m_editFilter, &QPushButton::clicked, this, [this] {
        m_capture->setChecked(false);
        if (m_ctx.openFilterBuilder)
            m_ctx.openFilterBuilder();
    });
    auto* filterLayout = new QHBoxLayout(m_filterFrame);
    filterLayout->addWidget(m_filter, 1);
    filterLayout->addWidget(m_editFilter);

    m_rowsFrame = new QGroupBox(QStringLiteral("打印范围"));
    m_rowsNumbers = new QRadioButton(QStringLiteral("行号(&P):"));
    m_rowNumbers = new QLineEdit;
    m_rowsFirst = new QRadioButton(QStringLiteral("首行(&Z): 满足筛选条件的首记录。"));
    m_rowsFirst->setToolTip(kFirstTip);
    m_rowsAll = new QRadioButton(QStringLiteral("全选(&A): 满足筛选条件的所有记录。"));
    m_rowsAll->setToolTip(kAllTip);
    m_rowsAll->setChecked(true);
    m_rowsNumbers->setToolTip(rowRangeHelp());
    m_rowNumbers->setToolTip(rowRangeHelp());
    // Correcting the text inside its own change handler calls the handler once more. The nested
    // call finds the text already normalised and stops there: "1，3" is replaced by "1,3", which
    // needs no further change.
    connect(m_rowNumbers, &QLineEdit::textChanged, this, [this] {
        const QString n = normaliseRowNumbers(m_rowNumbers->text());
        if (n != m_rowNumbers->text())
            m_rowNumbers->setText(n);
        // Any change of the text selects the row-number choice, including a change made by code.
        // load() must therefore fill this box before it selects the row choice of the line.
        m_rowsNumbers->setChecked(true);
    });
    auto* help = new QPushButton(QStringLiteral("说明(&I)"));
    help->setToolTip(QStringLiteral("打印范围的说明"));
    connect(help, &QPushButton::clicked, this, [this] { showRowHelp(); });
    auto* rows = new QGridLayout(m_rowsFrame);
    rows->addWidget(m_rowsNumbers, 0, 0);
    rows->addWidget(m_rowNumbers, 0, 1);
    rows->addWidget(help, 0, 2);
    rows->addWidget(m_rowsFirst, 1, 0, 1, 3);
    rows->addWidget(m_rowsAll, 2, 0, 1, 3);

    m_rowLabel = new QLabel(QStringLiteral("行(&H): "));
    m_rowLabel->setToolTip(QStringLiteral("源的行位置"));
    m_rowLabel->setBuddy(m_filter);
    // Each caption's access key takes the focus to its control.
    auto* tableLabel = new QLabel(QStringLiteral("表(&T):"));
    tableLabel->setBuddy(m_table);
    auto* formatLabel = new QLabel(QStringLiteral("格式(&F):"));
    formatLabel->setBuddy(m_format);
    auto* grid = new QGridLayout(page);
    grid->addWidget(tableLabel, 0, 0);
    grid->addWidget(m_table, 0, 1);
    grid->addWidget(refresh, 0, 2);
    grid->addWidget(m_fieldLabel, 1, 0);
    grid->addWidget(m_field, 1, 1, 1, 2);
    grid->addWidget(formatLabel, 2, 0);
    grid->addWidget(m_format, 2, 1, 1, 2);
    grid->addWidget(m_rowLabel, 3, 0);
    grid->addWidget(m_filterFrame, 3, 1, 1, 2);
    grid->addWidget(m_rowsFrame, 4, 0, 1, 3);
    return page;
}

QWidget* InstructionEditor::buildTransfer()
{
    auto* page = new QWidget;
    auto* noSource = new QGroupBox(QStringLiteral("无源处理"));
    noSource->setToolTip(QStringLiteral("找不到满足条件的数据源时的处理办法"));
    const QStringList taskCaptions = {"重试沿用(&R)", "忽略继续(&N)", "取消工作表(&Q)", "取消工作簿(&W)",
                                      "取消任务(&X)", "询问用户(&I)"};
    const QStringList targetCaptions = {"保留(&U)", "待命(&Y)", "清空(&K)"};
    // Both columns of radio buttons have the same parent, so without separate groups, choosing a
    // task would clear the chosen target. The button positions are also the values stored in
    // InstructionForm::task and InstructionForm::target, so the captions must keep their order.
    auto* tasks = new QButtonGroup(page);
    auto* targets = new QButtonGroup(page);
    auto* ns = new QGridLayout(noSource);
    m_taskLabel = new QLabel(QStringLiteral("任务控制"));
    m_taskLabel->setToolTip(QStringLiteral("找不到数据源时对打印任务的处理"));
    m_targetLabel = new QLabel(QStringLiteral("目标忽略"));
    m_targetLabel->setToolTip(QStringLiteral("对被“忽略继续”的Excel目标单元格的处理"));
    ns->addWidget(m_taskLabel, 0, 0);
    ns->addWidget(m_targetLabel, 0, 1);
    for (int i = 0; i < 6; ++i) {
        m_task[i] = new QRadioButton(taskCaptions[i]);
        tasks->addButton(m_task[i], i);
        ns->addWidget(m_task[i], i + 1, 0);
        connect(m_task[i], &QRadioButton::toggled, this, [this] { taskChanged(); });
    }
    for (int i = 0; i < 3; ++i) {
        m_target[i] = new QRadioButton(targetCaptions[i]);
        targets->addButton(m_target[i], i);
        ns->addWidget(m_target[i], i + 1, 1);
    }
    // Starts with the same choices as the defaults of InstructionForm: task 1 (忽略继续) and target 2
    // (清空). The toggled signal runs taskChanged(), which touches the target buttons, so they have
    // to be built by now.
    m_task[1]->setChecked(true);
    m_target[2]->setChecked(true);

    auto* operation = new QGroupBox(QStringLiteral("运算(&B)"));
    operation->setToolTip(QStringLiteral("传送时进行的计算、源与目标之间的关系"));
    m_operation = combo(true, operationList());
    m_operation->setEditText(QString());
    (new QHBoxLayout(operation))->addWidget(m_operation);

    auto* output = new QGroupBox(QStringLiteral("输出形式(&F)"));
    output->setToolTip(QStringLiteral("最后的输出格式。不可与“目标.格式源”共同使用。"));
    const QStringList outCaptions = {"数值(&V)", "文本(&T)", "默认(&D)", "格式源(&G)"};
    auto* outs = new QButtonGroup(page);
    auto* og = new QGridLayout(output);
    // The positions 0 to 3 equal the values of InstructionForm::Output; load() and form() convert
    // between them by a plain cast.
    for (int i = 0; i < 4; ++i) {
        m_output[i] = new QRadioButton(outCaptions[i]);
        outs->addButton(m_output[i], i);
        og->addWidget(m_output[i], i, 0);
        connect(m_output[i], &QRadioButton::toggled, this, [this] { outputChanged(); });
    }
    const QStringList outLabels = {"保留小数", "小数前导0", "负数表达", "千位分隔符"};
    // Boxes 0 to 3 belong to the number output and share their index with the labels; box 4 holds
    // the pattern of the text output. load(), form() and outputChanged() rely on these positions.
    m_outBox[0] = combo(true, decimalsChoices());
    m_outBox[1] = combo(false, yesNoChoices());
    m_outBox[2] = combo(false, negativeChoices());
    m_outBox[3] = combo(false, yesNoChoices());
    m_outBox[4] = combo(true, textPatternChoices(), QStringLiteral("请输入Format()函数的输出格式"));
    m_outBox[4]->setEditText(QString());
    auto* numbers = new QHBoxLayout;
    for (int i = 0; i < 4; ++i) {
        m_outLabel[i] = new QLabel(outLabels[i]);
        numbers->addWidget(m_outLabel[i]);
        numbers->addWidget(m_outBox[i]);
    }
    og->addLayout(numbers, 0, 1);
    og->addWidget(m_outBox[4], 1, 1);
    m_formatCell = box({}, QStringLiteral("请填写格式源的名称，如： A1"));
    og->addWidget(m_formatCell, 3, 1);
    // Must come after all output boxes and the format cell exist, because the toggled signal runs
    // outputChanged(), which uses them without a null check.
    m_output[2]->setChecked(true);
    outputChanged();

    auto* comment = new QGroupBox(QStringLiteral("注释(&O)"));
    comment->setToolTip(QStringLiteral("“注释”只作为设计说明，并非执行语句。"));
    m_comment = new QLineEdit;
    (new QHBoxLayout(comment))->addWidget(m_comment);

    auto* layout = new QVBoxLayout(page);
    layout->addWidget(noSource);
    layout->addWidget(operation);
    layout->addWidget(output);
    layout->addWidget(comment);
    return page;
}

// What happens to the target cell matters only when the task goes on without a source, so the
// target buttons are enabled for 忽略继续 (index 1) alone. Their choice is kept while they are
// disabled.
void InstructionEditor::taskChanged()
{
    const bool on = m_task[1]->isChecked();
    for (QRadioButton* t : m_target)
        if (t)
            t->setEnabled(on);
}

// Each output form enables only its own inputs: 0 the four number boxes with their labels, 1 the
// text pattern, 3 the format cell. Form 2, the default, leaves them all disabled.
void InstructionEditor::outputChanged()
{
    for (int i = 0; i < 4; ++i) {
        m_outLabel[i]->setEnabled(m_output[0]->isChecked());
        m_outBox[i]->setEnabled(m_output[0]->isChecked());
    }
    m_outBox[4]->setEnabled(m_output[1]->isChecked());
    m_formatCell->setEnabled(m_output[3]->isChecked());
}

QString InstructionEditor::currentFilter() const { return m_filter->text(); }
void InstructionEditor::setCurrentFilter(const QString& text) { m_filter->setText(text); }

// A mode of 0 or less lists the insert-text items whatever the table box says; a positive mode
// takes the table named in the box. Without a connection callback a default-constructed connection
// is passed on. The text of the field box is kept, even if the new list doesn't contain it.
void InstructionEditor::refreshFieldList(int mode)
{
    const QString table = mode <= 0 ? insertTextSource() : m_table->currentText();
    const db::Connection templ = m_ctx.templateConnection ? m_ctx.templateConnection() : db::Connection();
    setItemsKeepText(m_field, fieldList(table, currentFilter(), templ));
}

void InstructionEditor::proposeFormats()
{
    setItemsKeepText(m_format, formatProposals(m_field->currentText()));
}

// Follows a new table through the page: captions first, then the field proposals, then the format
// proposals, which depend on the field text. Field and format texts survive both refreshes.
void InstructionEditor::chooseTable()
{
    if (!m_ready)
        return;
    const bool insertText = m_table->currentText() == insertTextSource();
    m_fieldLabel->setText(insertText ? QStringLiteral("字(&L):") : QStringLiteral("列(&L):"));
    m_fieldLabel->setToolTip(insertText ? QStringLiteral("插入的项目") : QStringLiteral("源的字段名"));
    m_filter->setToolTip(insertText ? QString() : QStringLiteral("行的筛选条件(作为数据源所必须满足的条件)"));
    refreshFieldList(insertText ? 0 : 1);
    proposeFormats();
    m_table->setToolTip(m_table->currentText());
}

// Starts from a common state, with row range and no-source controls off and filter controls on,
// and then adjusts it by field. The fixed items such as (序号) also lose the filter. (函数), (文本) and
// (用户输入) reuse the filter box for an expression, a text or a prompt. Other names count as columns
// and get everything enabled.
void InstructionEditor::chooseField()
{
    if (!m_ready)
        return;
    const QString f = m_field->currentText();
    // Frames and the controls inside them are both listed. A child disabled explicitly stays so
    // when its frame is enabled again, so each one has to be switched back itself.
    QList<QWidget*> rowsAndNoSource = {m_rowsFrame, m_rowsNumbers, m_rowsAll, m_rowsFirst, m_rowNumbers,
                                       m_taskLabel, m_targetLabel};
    for (QRadioButton* b : m_task) rowsAndNoSource << b;
    for (QRadioButton* b : m_target) rowsAndNoSource << b;
    for (QWidget* w : rowsAndNoSource)
        w->setEnabled(false);
    const QList<QWidget*> filterControls = {m_filterFrame, m_filter, m_editFilter, m_rowLabel};
    for (QWidget* w : filterControls)
        w->setEnabled(true);
    m_rowLabel->setText(QStringLiteral("行(&H):"));
    m_rowLabel->setToolTip(QStringLiteral("源的行位置"));
    if (f == u"(序号)" || f == u"(页码)" || f == u"(总页数)" || f == u"(打印时间)") {
        for (QWidget* w : filterControls)
            w->setEnabled(false);
    } else if (f == u"(函数)") {
        m_rowLabel->setText(QStringLiteral("式(&H):"));
        m_rowLabel->setToolTip(QStringLiteral("函数表达式"));
        m_filterFrame->setTitle(QStringLiteral("函数表达式"));
        m_filter->setToolTip(QStringLiteral("函数表达式。"));
    } else if (f == u"(文本)") {
        m_rowLabel->setText(QStringLiteral("值(&H):"));
        m_rowLabel->setToolTip(QStringLiteral("文本内容"));
        m_filterFrame->setTitle(QStringLiteral("文本内容"));
        m_filter->setToolTip(QStringLiteral("文本内容。"));
    } else if (f == u"(用户输入)") {
        m_rowLabel->setText(QStringLiteral("题(&H):"));
        m_rowLabel->setToolTip(QStringLiteral("题目"));
        m_filterFrame->setTitle(QStringLiteral("提示信息 (双竖线“||”后为输入缺省值)"));
        m_filter->setToolTip(QStringLiteral("双竖线“||”（即回车键上面的键，也叫管道符）后为缺省值。"));
    } else {
        m_filterFrame->setTitle(QStringLiteral("记录筛选条件"));
        for (QWidget* w : rowsAndNoSource)
            w->setEnabled(true);
    }
    // Built from the frame title, so it has to follow the branches that set it. The filter builder
    // receives the same title when it is opened.
    m_editFilter->setToolTip(QStringLiteral("修改") + m_filterFrame->title());
    proposeFormats();
    m_field->setToolTip(f);
}

QString InstructionEditor::rowRangeHelpText() { return rowRangeHelp(); }

// Fills the controls from m_lines.lineFields, so the caller must have put the fields of the line
// there first. The order matters: choosing the table and the field rebuilds lists and switches
// controls, and the values of the line are laid over the result.
void InstructionEditor::load()
{
    attachBalloonTips();
    m_nudge->start();
    const InstructionForm f = formFromFields(m_lines.lineFields);
    m_sheet->setText(f.sheet);
    m_cell->setText(f.cell);
    m_note->setText(f.note);
    m_colOff->setText(f.colOffset);
    m_rowOff->setText(f.rowOffset);
    // chooseTable() and chooseField() return at once while this is false, so it has to be raised
    // before they are called here.
    m_ready = true;
    m_table->setEditText(f.table);
    chooseTable();
    m_field->setEditText(f.field);
    chooseField();
    // Set after chooseField(), which has just replaced the format proposals for this field.
    m_format->setEditText(f.format);
    m_output[int(f.output)]->setChecked(true);
    setBoxText(m_outBox[0], f.decimals);
    m_outBox[1]->setCurrentIndex(f.leadingZero);
    setBoxText(m_outBox[2], f.negative);
    m_outBox[3]->setCurrentIndex(f.thousands);
    m_outBox[4]->setEditText(f.textPattern);
    m_formatCell->setText(f.formatCell);
    m_operation->setEditText(f.operation);
    m_comment->setText(f.comment);
    m_ready = false;
    setCurrentFilter(f.filter);
    m_field->setEditText(f.field);
    // The row numbers come before the row choice. A changed text selects 行号 through its handler,
    // and the statement below then restores the choice the line really has.
    m_rowNumbers->setText(f.rowNumbers);
    (f.rows == InstructionForm::Rows::Numbers ? m_rowsNumbers
     : f.rows == InstructionForm::Rows::First ? m_rowsFirst
                                              : m_rowsAll)->setChecked(true);
    // Both values index the button arrays unchecked, so the form must hold a task of 0 to 5 and a
    // target of 0 to 2.
    m_task[f.task]->setChecked(true);
    m_target[f.target]->setChecked(true);
    // Called explicitly because setChecked() emits nothing for a button that is already on, which
    // is the case for the default task.
    taskChanged();
    // The position is kept in twips and converted to pixels here; closeEvent() converts back.
    // Stored text that isn't a number reads as 0, the edge of the screen.
    const double left = winui::settings::getSetting(kApp, caption(), QStringLiteral("Left"), QStringLiteral("1")).toDouble();
    const double top = winui::settings::getSetting(kApp, caption(), QStringLiteral("Top"), QStringLiteral("1")).toDouble();
    move(winui::twipsToPixels(int(left)), winui::twipsToPixels(int(top)));
    if (m_ctx.windows) {
        // The window is registered before the check box is restored, as ticking the box calls
        // applyTopmost() for the editor. Either of the two flags is enough to tick it.
        m_ctx.windows->setOpen(DesignerWindows::Editor, this);
        m_keepVisible->setChecked(m_ctx.windows->keepVisibleFlags(0) || m_ctx.windows->keepVisibleFlags(1));
    }
    m_ready = true;
}

// First goes to the cell named in the boxes, then ties the boxes to the view. Dropping old links
// first keeps a repeated start from connecting twice. Without an open workbook nothing is linked.
void InstructionEditor::startCapture()
{
    stopCapture();
    WorkbookWindow* window = m_ctx.reportWorkbook ? m_ctx.reportWorkbook() : nullptr;
    if (!window || !window->book())
        return;
    window->activateTarget(m_sheet->text(), m_cell->text());
    workbook_ui::SheetView* view = window->view();
    // The boxes follow every later change of the view's sheet or cell.
    m_captureLinks << connect(view, &workbook_ui::SheetView::activeCellChanged, this, [this] { captureTick(); })
                   << connect(view, &workbook_ui::SheetView::currentSheetChanged, this, [this] { captureTick(); });
    // Fills the boxes at once from the cell now active, without waiting for the first move in the
    // view.
    captureTick();
}

void InstructionEditor::stopCapture()
{
    for (const QMetaObject::Connection& c : std::as_const(m_captureLinks))
        disconnect(c);
    m_captureLinks.clear();
}

// Looks up the workbook window anew each time, as it may have closed since capturing began. The
// last values then stay in the boxes.
void InstructionEditor::captureTick()
{
    WorkbookWindow* window = m_ctx.reportWorkbook ? m_ctx.reportWorkbook() : nullptr;
    if (!m_capture->isChecked() || !window || !window->book())
        return;
    const workbook_ui::SheetView* view = window->view();
    const workbook::Worksheet& sheet = window->book()->sheet(view->currentSheet());
    const workbook::CellAddress at = view->activeCell();
    m_sheet->setText(sheet.name());
    // The view counts rows and columns from 0, the address from 1 with the column first: column 0,
    // row 1 is passed as (1, 2), which is A2.
    m_cell->setText(reportscript::cellAddress(at.col + 1, at.row + 1));
    const workbook::Comment* comment = sheet.comment(at.row, at.col);
    // A cell without a comment empties the note, so the note of the previously captured cell
    // doesn't stick to the new one.
    m_note->setText(comment ? comment->text : QString());
}

// Reads every control, disabled ones included, so values that don't apply to the current choices
// still reach the form. If no button of a group is on, the defaults of InstructionForm remain.
InstructionForm InstructionEditor::form() const
{
    InstructionForm f;
    f.sheet = m_sheet->text();
    f.cell = m_cell->text();
    f.note = m_note->text();
    f.colOffset = m_colOff->text();
    f.rowOffset = m_rowOff->text();
    f.table = m_table->currentText();
    f.field = m_field->currentText();
    f.format = m_format->currentText();
    f.rows = m_rowsNumbers->isChecked() ? InstructionForm::Rows::Numbers
             : m_rowsFirst->isChecked() ? InstructionForm::Rows::First
                                        : InstructionForm::Rows::All;
    f.rowNumbers = m_rowNumbers->text();
    for (int i = 0; i < 6; ++i)
        if (m_task[i]->isChecked()) { f.task = i; break; }
    for (int i = 0; i < 3; ++i)
        if (m_target[i]->isChecked()) { f.target = i; break; }
    f.filter = currentFilter();
    f.operation = m_operation->currentText();
    for (int i = 0; i < 4; ++i)
        if (m_output[i]->isChecked())
            f.output = InstructionForm::Output(i);
    f.decimals = m_outBox[0]->currentText();
    // A list box without a selection reports -1, which is turned into row 0, the first choice.
    f.leadingZero = std::max(0, m_outBox[1]->currentIndex());
    f.negative = m_outBox[2]->currentText();
    f.thousands = std::max(0, m_outBox[3]->currentIndex());
    f.textPattern = m_outBox[4]->currentText();
    f.formatCell = m_formatCell->text();
    f.comment = m_comment->text();
    return f;
}

// Checks come before the write: the separator test refuses, the next two questions can be
// cancelled, and the note and macro messages only inform. Each false return leaves the editor open
// and the script untouched.
bool InstructionEditor::confirm()
{
    const QString title = QStringLiteral("确认编辑");
    const InstructionForm f = form();
    // A field text holding the separator would split the line into more fields.
    if (holdsFieldSeparator(f)) {
        common::myMsgBox(this, QStringLiteral("内容中不能含有字段分隔符“}") + QChar(7) +
                                   QStringLiteral("{”，请修改后再确定！"), title, 48);
        return false;
    }
    // The field check gets the entries the box holds now, not a fresh query, so its answer depends
    // on the last refresh of the list.
    QStringList items;
    for (int i = 0; i < m_field->count(); ++i)
        items << m_field->itemText(i);
    // Only the reply "2" goes back to editing; any other reply carries on.
    if (fieldNeedsConfirmation(f, items) &&
        common::myMsgBox(this, QStringLiteral("数据来源的列“") + f.field + QStringLiteral("”不存在，会出错，确定吗？"),
                         title, 49) == u"2")
        return false;
    if (filterNeedsConfirmation(f) &&
        common::myMsgBox(this, QStringLiteral("筛选条件默认为打印一个浏览表中的所有记录！\n请检查筛选条件是否正确！"),
                         title, 49) == u"2")
        return false;
    // The mark of the line isn't shown in the controls; it is carried over from the line being
    // edited, with a blank when there is none.
    const QChar mark = m_lines.editLineMark.isEmpty() ? QChar(u' ') : m_lines.editLineMark.at(0);
    const QString line = assembleInstruction(mark, f);
    for (int n : duplicateNoteLines(m_lines.lines(), m_lines.editLineIndex, f.note))
        common::myMsgBox(this, QStringLiteral("批注与第") + QString::number(n) + QStringLiteral("行重复！"),
                         QStringLiteral("目标标识"), 48);
    if (const auto m = undefinedMacro(m_lines.lines(), m_lines.editLineIndex, f.filter))
        common::myMsgBox(this, QStringLiteral("警告：发现非法展开@") + *m + QStringLiteral("@ ， 宏未定义！"),
                         QStringLiteral("警告"), 48);
    int index = m_lines.editLineIndex;
    // Runs only if the position of the edited line is unknown, i.e. negative. In a script of 12
    // lines "3" gives index 2, while "40" asks again. An empty answer, a lone null character or a
    // number that rounds to 0 gives up without storing.
    while (index < 0) {
        const QString answer = common::msgDialogLog(this, QStringLiteral("找不到正在编辑的报表文件，请确定覆盖哪一行："),
                                                    QStringLiteral("编辑"), QString(), true);
        // A number beyond any line (also one beyond the range of a number)
        // asks again.
        const double n = std::nearbyint(text::valInRange(answer).value_or(qInf()));
        if (answer.trimmed().isEmpty() || answer == QString(QChar(0)) || n == 0)
            return false;
        if (n >= 1 && n <= m_lines.count())
            index = int(n) - 1;
    }
    m_lines.setLine(index, line);
    // When the current line is the last one, an empty line is appended, so there is a next line to
    // go on with.
    if (m_lines.current() == m_lines.count() - 1)
        m_lines.insertRow(QString(), m_lines.count());
    // The line state is settled before close(), because closing runs the host's callback, which
    // may already look at it.
    m_lines.editLineIndex = -1;
    m_lines.scriptSaved = false;
    close();
    return true;
}

void InstructionEditor::showRowHelp()
{
    common::msgDialogLog(this,
                         QStringLiteral("【首行】：\n") + kFirstTip + QStringLiteral("\n\n【全选】：\n") + kAllTip +
                             QStringLiteral("\n\n【行号】：\n") + rowRangeHelp(),
                         QStringLiteral("打印范围说明"), QStringLiteral("64"), false);
}

// Escape arrives here through QDialog. While 取消 is disabled the request is ignored.
void InstructionEditor::reject()
{
    // QDialog's own rejection only hides the window, without the closing
    // that gives the main window its list and menus back.
    if (m_cancel->isEnabled())
        close();
}

// The common end of every way of closing. Unticking the capture box runs stopCapture() through its
// toggled signal, so no link to the workbook view remains.
void InstructionEditor::closeEvent(QCloseEvent* event)
{
    m_capture->setChecked(false);
    m_nudge->stop();
    if (m_ctx.windows)
        m_ctx.windows->setOpen(DesignerWindows::Editor, nullptr);
    // A minimised window has no useful position, so the one saved earlier is kept.
    if (!isMinimized()) {
        winui::settings::saveSetting(kApp, caption(), QStringLiteral("Left"), QString::number(winui::pixelsToTwips(x())));
        winui::settings::saveSetting(kApp, caption(), QStringLiteral("Top"), QString::number(winui::pixelsToTwips(y())));
    }
    // Filter builders are children of this window and work on its controls, so they are closed
    // before the host is told that editing has ended.
    for (FilterBuilder* builder : findChildren<FilterBuilder*>())
        builder->close();
    if (m_ctx.closed)
        m_ctx.closed();
    event->accept();
}

} // namespace rptcraft

namespace rptcraft {

// Disables the given widgets and menu entries while the editor is open and hands them back when it
// closes. The script lines, the widgets and the actions must outlive the editor, since only
// references and pointers to them are held. The returned pointer is good only until the window
// closes, because the editor then deletes itself.
InstructionEditor* openInstructionEditor(ScriptLines& lines, InstructionEditor::Context host, QWidget* owner,
                                         const QList<QWidget*>& disabled, const QList<QAction*>& disabledMenus,
                                         std::function<void()> afterClose)
{
    for (QWidget* w : disabled)
        w->setEnabled(false);
    for (QAction* a : disabledMenus)
        a->setEnabled(false);
    // Replaces any closed callback already in the host context. Everything listed is enabled on
    // closing whatever its state was before, so callers should list only what is meant to be
    // usable afterwards. afterClose runs last, when the controls are available again, and may be
    // empty.
    host.closed = [disabled, disabledMenus, afterClose] {
        for (QWidget* w : disabled)
            w->setEnabled(true);
        for (QAction* a : disabledMenus)
            a->setEnabled(true);
        if (afterClose)
            afterClose();
    };
    auto* editor = new InstructionEditor(lines, std::move(host), owner);
    editor->setAttribute(Qt::WA_DeleteOnClose, true);
    // Installed after construction because it needs the editor itself. The builder is made a child
    // of the editor, which is how closeEvent() finds it.
    editor->setFilterBuilderOpener([editor, &lines] {
        const InstructionEditor::Context& ctx = editor->context();
        FilterBuilder::Context fc;
        fc.templateConnection = ctx.templateConnection;
        fc.recordConnection = ctx.recordConnection;
        fc.recordDocumentPath = ctx.recordDocumentPath;
        fc.windows = ctx.windows;
        // Reads the lines whenever the builder asks, so it sees the script as it is then and not
        // as it was on opening.
        fc.scriptLines = [&lines] { return lines.lines(); };
        auto* builder = new FilterBuilder(editor, std::move(fc), editor);
        builder->setAttribute(Qt::WA_DeleteOnClose, true);
        builder->load();
        // Title and field text tell the builder what is being edited; chooseField() has set the
        // title to match the chosen field.
        builder->setKind(editor->filterFrame()->title(), editor->fieldBox()->currentText());
        builder->show();
    });
    editor->load();
    editor->show();
    // The stored place is the window's own; its title bar stays on the
    // screen, where it can be dragged.
    winui::keepOnScreen(editor);
    return editor;
}

} // namespace rptcraft
