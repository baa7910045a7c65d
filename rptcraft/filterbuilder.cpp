/*
 * Edits one instruction's condition and sort order in a window beside the instruction editor.
 * load() splits the editor's stored condition into the edit box and the sort rows and locks the
 * editor; closeEvent() unlocks it, so the two belong together. Mode and table clicks go to the
 * content picker, which reaches the widgets through the PickerHost methods. confirm() normalises
 * text and sort keys and stores the result, while view() previews the unconfirmed text against the
 * open record document. The editor and the DesignerWindows pointer may both be null.
 */
#include "rptcraft/filterbuilder.h"
#include "platform/winui/widgets/windowend.h"
#include "rptcraft/topmost.h"

#include "common/msgbox.h"
#include "platform/winui/settings.h"
#include "platform/winui/twips.h"
#include "rptcraft/instructioneditor.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace rptcraft {

using namespace reportscript;

namespace {

const QString kApp = QStringLiteral("kvor");

struct OperatorLabel { const char* caption; const char* tip; };
// Each caption holds two spellings: its first two characters are the Chinese form, the rest the
// English one. "≥ >=" gives "≥ " and ">=", "并且and" gives "并且" and "and", so a one-character symbol
// needs the blank after it. The constructor's loop count of 17 has to follow the length of this
// table.
const OperatorLabel kOperators[] = {
    {"( (", "左括号"}, {") )", "右括号"}, {"= =", "等于"}, {"> >", "大于"}, {"< <", "小于"},
    {"≥ >=", "大于或者等于   (  >=  )"}, {"≤ <=", "小于或者等于  (  <=  )"}, {"≠ <>", "不等于 ( <> )"},
    {"+ +", "加号"}, {"- -", "减号"}, {"* *", "乘号"}, {"/ /", "除号"},
    {"≈ like ", "约等于，包含  ( like )"}, {"并且and", "与运算(AND)"}, {"或者or", "或运算(OR)"},
    {"非 not", "否运算(NOT)"}, {"∈ in ", "包含于，在...其中  (in)"},
};

// A label that inserts its operator when clicked and looks pressed while held.
class OperatorButton : public QLabel {
public:
    OperatorButton(const QString& caption, std::function<void()> click)
        : QLabel(caption), m_click(std::move(click))
    {
        setFrameStyle(QFrame::Panel | QFrame::Raised);
        setAlignment(Qt::AlignCenter);
        setMinimumWidth(44);
    }
protected:
    void mousePressEvent(QMouseEvent*) override { setFrameShadow(QFrame::Sunken); }
    void mouseReleaseEvent(QMouseEvent* e) override
    {
        setFrameShadow(QFrame::Raised);
        // Letting go outside the label raises the frame again but inserts nothing, so a press can
        // be taken back by dragging off.
        if (rect().contains(e->position().toPoint()))
            m_click();
    }
private:
    std::function<void()> m_click;
};

} // namespace

// Also the settings section of the window's position, so another text would lose the stored
// placement. setKind() changes the window title without touching this.
QString FilterBuilder::loadCaption() { return QStringLiteral("筛选条件"); }

FilterBuilder::FilterBuilder(InstructionEditor* editor, Context context, QWidget* parent)
    : QWidget(parent, Qt::Window), m_editor(editor), m_ctx(std::move(context))
{
    setWindowTitle(loadCaption());
    m_conditionArea = new QGroupBox(QStringLiteral("数据源记录筛选条件"));
    m_editLabel = new QLabel(QStringLiteral("筛选条件内容(&E):"));
    m_edit = new QPlainTextEdit;
    m_edit->setToolTip(QStringLiteral("筛选条件编辑框回车换行无效"));
    m_editLabel->setBuddy(m_edit);
    // textChanged() uses m_sortArea and m_sqlNote, which are created further down, so the edit box
    // must not be given text before they exist.
    connect(m_edit, &QPlainTextEdit::textChanged, this, [this] { textChanged(); });

    auto* operators = new QGridLayout;
    operators->addWidget(new QLabel(QStringLiteral("运算符号:")), 0, 0);
    for (int i = 0; i < 17; ++i) {
        auto* b = new OperatorButton(QString::fromUtf8(kOperators[i].caption), [this, i] { insertOperator(i); });
        b->setToolTip(QString::fromUtf8(kOperators[i].tip));
        // Row 0 holds the heading and the language choice, so the labels start in row 1, nine to a
        // row: i = 8 lands in row 1, column 8, and i = 9 in row 2, column 0.
        operators->addWidget(b, 1 + i / 9, i % 9);
    }
    m_chinese = new QRadioButton(QStringLiteral("中文"));
    m_chinese->setToolTip(QStringLiteral("输入中文符号"));
    auto* english = new QRadioButton(QStringLiteral("英文"));
    english->setToolTip(QStringLiteral("输入英文符号"));
    m_chinese->setChecked(true);
    auto* lang = new QHBoxLayout;
    lang->addWidget(m_chinese);
    lang->addWidget(english);
    operators->addLayout(lang, 0, 1, 1, 4);

    const char* modeCaptions[][2] = {{"值 (&D)", "宏、常数"}, {"SQL(&S)", "SQL查询常用字"},
                                     {"RCDF(&R)", "已打开的记录文档内容"}, {"BAS(&B)", "基本函数"}};
    const char* tableCaptions[] = {"&1.汇", "&2.罐", "&3.管", "&4.流", "&5.船"};
    auto* modes = new QHBoxLayout;
    // Radio buttons exclude each other among the children of one parent. Modes, tables and each
    // pair of sort directions therefore get a widget of their own; in a shared one, choosing a
    // table would clear the mode.
    auto* modeBox = new QWidget;
    modeBox->setLayout(modes);
    for (int i = 0; i < 4; ++i) {
        m_modes[i] = new QRadioButton(QString::fromUtf8(modeCaptions[i][0]), modeBox);
        m_modes[i]->setToolTip(QString::fromUtf8(modeCaptions[i][1]));
        modes->addWidget(m_modes[i]);
        // clicked is not emitted by setChecked(), so load() can preset a mode or table without
        // calling the picker.
        connect(m_modes[i], &QRadioButton::clicked, this,
                [this, i] { m_picker->chooseMode(reportpick::PickerMode(i)); });
    }
    auto* tables = new QHBoxLayout;
    auto* tableBox = new QWidget;
    tableBox->setLayout(tables);
    const QStringList names = reportpick::recordTables();
    for (int i = 0; i < 5; ++i) {
        m_tables[i] = new QRadioButton(QString::fromUtf8(tableCaptions[i]), tableBox);
        // The tooltip doubles as the table name that the click handler passes to chooseTable(), so
        // rewording it changes which table is picked. recordTables() has to supply at least five
        // names, in the order of the captions.
        m_tables[i]->setToolTip(names[i]);
        m_tables[i]->setAutoExclusive(true);
        tables->addWidget(m_tables[i]);
        connect(m_tables[i], &QRadioButton::clicked, this, [this, i] { m_picker->chooseTable(m_tables[i]->toolTip()); });
    }
    m_items = new QListWidget;
    m_items->setToolTip(QStringLiteral("筛选条件等号左端"));
    m_content = new QListWidget;
    m_content->setToolTip(QStringLiteral("筛选条件等号右端"));
    m_content->setMinimumHeight(winui::twipsToPixels(1860));

    auto* area = new QGridLayout(m_conditionArea);
    area->addWidget(m_editLabel, 0, 0, 1, 2);
    area->addWidget(m_edit, 1, 0, 1, 2);
    area->addLayout(operators, 2, 0, 1, 2);
    area->addWidget(modeBox, 3, 0, 1, 2);
    area->addWidget(tableBox, 4, 0, 1, 2);
    auto* itemsLabel = new QLabel(QStringLiteral("项目(&X):"));
    itemsLabel->setBuddy(m_items);
    auto* contentLabel = new QLabel(QStringLiteral("内容(&N):"));
    contentLabel->setBuddy(m_content);
    area->addWidget(itemsLabel, 5, 0);
    area->addWidget(contentLabel, 5, 1);
    area->addWidget(m_items, 6, 0);
    area->addWidget(m_content, 6, 1);

    m_sortArea = new QGroupBox(QStringLiteral("数据源记录排列顺序"));
    auto* sort = new QGridLayout(m_sortArea);
    const char* keyCaptions[][2] = {{"排序关键字&1", "排序的主键"}, {"排序关键字&2", "主键相同的，按此键排序"},
                                    {"排序关键字&3", "关键字2相同的，按此键排序"}};
    const char* dirCaptions[][2] = {{"升序(&<)", "降序(&>)"}, {"升序(&[)", "降序(&])"}, {"升序(&{)", "降序(&})"}};
    for (int k = 0; k < 3; ++k) {
        m_keyLabels[k] = new QLabel(QString::fromUtf8(keyCaptions[k][0]));
        m_keyLabels[k]->setToolTip(QString::fromUtf8(keyCaptions[k][1]));
        m_keys[k] = new QComboBox;
        m_keys[k]->setEditable(true);
        m_keyLabels[k]->setBuddy(m_keys[k]);
        auto* dir = new QWidget;
        auto* dirLayout = new QHBoxLayout(dir);
        dirLayout->setContentsMargins(0, 0, 0, 0);
        m_asc[k] = new QRadioButton(QString::fromUtf8(dirCaptions[k][0]));
        m_desc[k] = new QRadioButton(QString::fromUtf8(dirCaptions[k][1]));
        m_asc[k]->setToolTip(QStringLiteral("排序关键字%1升序排列").arg(k + 1));
        m_desc[k]->setToolTip(QStringLiteral("排序关键字%1降序排列").arg(k + 1));
        m_asc[k]->setChecked(true);
        dirLayout->addWidget(m_asc[k]);
        dirLayout->addWidget(m_desc[k]);
        sort->addWidget(m_keyLabels[k], k, 0);
        sort->addWidget(m_keys[k], k, 1);
        sort->addWidget(dir, k, 2);
        connect(m_keys[k], &QComboBox::editTextChanged, this, [this] { sortRules(); });
        connect(m_keys[k], qOverload<int>(&QComboBox::activated), this, [this] { sortRules(); });
    }
    sortRules();
    m_sqlNote = new QLabel(QStringLiteral("正在直接输入SQL语句..."));
    m_sqlNote->setVisible(false);

    auto* ok = new QPushButton(QStringLiteral("确定(&O)"));
    auto* cancel = new QPushButton(QStringLiteral("取消(&C)"));
    auto* viewButton = new QPushButton(QStringLiteral("查看(&V)"));
    viewButton->setToolTip(QStringLiteral("查看满足筛选条件的记录"));
    auto* paste = new QPushButton(QStringLiteral("粘贴(&P)"));
    paste->setToolTip(QStringLiteral("将选定的“内容”粘贴到编辑框"));
    auto* help = new QPushButton(QStringLiteral("帮助(&H)"));
    m_keepVisible = new QCheckBox(QStringLiteral("窗口保持可见(&T)"));
    m_keepVisible->setToolTip(QStringLiteral("将此窗口保持在其他窗口的前端"));
    connect(m_keepVisible, &QCheckBox::toggled, this, [this](bool on) {
        if (m_ctx.windows)
            m_ctx.windows->applyTopmost(DesignerWindows::Builder, on, false);
        activateWindow();
    });
    connect(ok, &QPushButton::clicked, this, [this] { confirm(); });
    connect(cancel, &QPushButton::clicked, this, &QWidget::close);
    connect(viewButton, &QPushButton::clicked, this, [this] { view(); });
    connect(paste, &QPushButton::clicked, this, [this] { m_picker->paste(); });
    connect(help, &QPushButton::clicked, this, [this] {
        common::myMsgBox(this, filterDelimiterHelp(), QStringLiteral("说明"), 64);
    });
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_keepVisible);
    buttons->addStretch();
    for (QPushButton* b : {viewButton, paste, help, ok, cancel})
        buttons->addWidget(b);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_conditionArea, 1);
    layout->addWidget(m_sortArea);
    layout->addWidget(m_sqlNote);
    layout->addLayout(buttons);

    // Made after the lists and boxes, since the picker gets this window as its host and can ask
    // for them from now on.
    m_picker = std::make_unique<reportpick::ContentPicker>(this);
    previewHooks.inputBox = [this](const QString& prompt, const QString& title,
                                   const QString& def) -> std::optional<QString> {
        const QString a = common::msgDialogLog(this, prompt, title, def, true);
        // A reply of a single NUL character becomes nullopt, which keeps it apart from an empty
        // reply, returned as an empty string.
        if (a == QString(QChar(0)))
            return std::nullopt;
        return a;
    };
    previewHooks.dropTopmost = [this] {
        if (m_ctx.windows)
            m_ctx.windows->applyTopmost(0, false, true);
    };
    previewHooks.message = [this](const QString& text, const QString& title, int style) {
        common::myMsgBox(this, text, title, style);
    };
}

FilterBuilder::~FilterBuilder()
{
    // Called in the destructor body, while all members exist. After it m_grid and m_picker go
    // first and QWidget deletes the child widgets later, whose connected lambdas still use those
    // members.
    winui::endWindowConnections(this);
}

QList<QComboBox*> FilterBuilder::sortKeyBoxes() { return {m_keys[0], m_keys[1], m_keys[2]}; }
db::Connection FilterBuilder::templateConnection()
{
    // An unset callback gives a default-constructed connection, as calling an empty std::function
    // would throw. recordConnection() and scriptLines() follow the same rule.
    return m_ctx.templateConnection ? m_ctx.templateConnection() : db::Connection();
}
db::Connection FilterBuilder::recordConnection()
{
    return m_ctx.recordConnection ? m_ctx.recordConnection() : db::Connection();
}
QString FilterBuilder::sourceTable() { return m_editor ? m_editor->tableBox()->currentText() : QString(); }
QStringList FilterBuilder::scriptLines() { return m_ctx.scriptLines ? m_ctx.scriptLines() : QStringList(); }

// The second and third key boxes are enabled by text in the key just before them, each direction
// pair by its own key. With "A" in key 1 and the rest empty, key 2 can be typed, key 3 cannot, and
// only the first pair is enabled. Disabling clears nothing: sortKeys() reads disabled boxes as
// well.
void FilterBuilder::sortRules()
{
    const bool k1 = !m_keys[0]->currentText().isEmpty(), k2 = !m_keys[1]->currentText().isEmpty(),
               k3 = !m_keys[2]->currentText().isEmpty();
    m_keyLabels[1]->setEnabled(k1);
    m_keys[1]->setEnabled(k1);
    m_keyLabels[2]->setEnabled(k2);
    m_keys[2]->setEnabled(k2);
    const bool has[] = {k1, k2, k3};
    for (int k = 0; k < 3; ++k) {
        m_asc[k]->setEnabled(has[k]);
        m_desc[k]->setEnabled(has[k]);
    }
}

// Takes the text for a full statement when it begins with "select " after trimming or holds "
// order " anywhere, in upper or lower case. Both "  SELECT * from t" and "a=1 order by b" hide the
// sort keys. The boxes are not emptied, so sortKeys() still returns their content.
void FilterBuilder::textChanged()
{
    const QString t = m_edit->toPlainText();
    const bool sql = t.trimmed().toLower().startsWith(QStringLiteral("select ")) ||
                     t.toLower().contains(QStringLiteral(" order "));
    m_sortArea->setVisible(!sql);
    m_sqlNote->setVisible(sql);
}

void FilterBuilder::insertOperator(int index)
{
    const QString caption = QString::fromUtf8(kOperators[index].caption);
    m_edit->setFocus();
    reportpick::insertAtCaret(m_edit, m_chinese->isChecked() ? caption.left(2) : caption.mid(2));
}

SortKeys FilterBuilder::sortKeys() const
{
    SortKeys keys;
    for (int k = 0; k < 3; ++k)
        keys.append({m_keys[k]->currentText(), m_desc[k]->isChecked()});
    return keys;
}

void FilterBuilder::load()
{
    QStringList errors;
    m_lastBatch.clear();
    m_picker->load();
    if (!m_picker->tankFailure().isEmpty())
        errors << m_picker->tankFailure();
    const QString current = m_editor ? m_editor->currentFilter() : QString();
    const SplitFilter split = splitStoredFilter(current);
    m_edit->setPlainText(split.condition);
    // Relies on splitStoredFilter() returning no more than three keys, since each one indexes a
    // sort row. Rows beyond the returned keys keep what they held.
    for (int k = 0; k < split.keys.size(); ++k) {
        m_keys[k]->setEditText(split.keys[k].name);
        (split.keys[k].descending ? m_desc[k] : m_asc[k])->setChecked(true);
    }
    if (split.tooManyKeys)
        errors << QStringLiteral("排序关键字多于三个");
    // Locks the editor while its condition is edited here. A way out that skipped closeEvent()
    // would leave its buttons disabled.
    if (m_editor) {
        m_editor->targetPage()->setEnabled(false);
        m_editor->sourcePage()->setEnabled(false);
        m_editor->okButton()->setEnabled(false);
        m_editor->cancelButton()->setEnabled(false);
    }
    if (m_ctx.windows)
        m_ctx.windows->setOpen(DesignerWindows::Builder, this);
    const double left = winui::settings::getSetting(kApp, loadCaption(), QStringLiteral("Left"), QStringLiteral("1")).toDouble();
    const double top = winui::settings::getSetting(kApp, loadCaption(), QStringLiteral("Top"), QStringLiteral("1")).toDouble();
    move(winui::twipsToPixels(int(left)), winui::twipsToPixels(int(top)));
    if (m_ctx.windows)
        m_keepVisible->setChecked(m_ctx.windows->keepVisibleFlags(0) || m_ctx.windows->keepVisibleFlags(1) ||
                                  m_ctx.windows->keepVisibleFlags(2));
    // Index 2 is the mode for the open record document. It is decided here once, so a document
    // opened later does not enable it until load() runs again.
    m_modes[2]->setEnabled(m_ctx.recordDocumentPath && !m_ctx.recordDocumentPath().isEmpty());
    const int pos = reportpick::recordTables().indexOf(sourceTable());
    if (pos >= 0) {
        m_tables[pos]->setChecked(true);
        for (int k = 0; k < split.keys.size(); ++k)
            m_keys[k]->setEditText(split.keys[k].name);
    }
    m_modes[0]->setChecked(true);
    sortRules();
    // Every step ran; what could not be read is reported once, with the
    // choice to go on or to close.
    if (!errors.isEmpty() &&
        common::myMsgBox(this, QStringLiteral("发生错误:\n") + current + QStringLiteral("\n以上筛选条件无法解读，是否继续？\n错误内容：") +
                                   errors.join(QStringLiteral("；")),
                         loadCaption(), 49, QStringLiteral("继续")) == u"2")
        close();
}

// Sort keys are enabled only for captions containing 筛选条件. Enabling the group does not wake the
// rows sortRules() disabled, as Qt keeps a child's own disabled state. A field other than the
// three named leaves the tooltip as it was.
void FilterBuilder::setKind(const QString& frameCaption, const QString& field)
{
    setWindowTitle(frameCaption);
    m_conditionArea->setTitle(QStringLiteral("数据源") + frameCaption);
    m_sortArea->setEnabled(frameCaption.contains(QStringLiteral("筛选条件")));
    m_editLabel->setText(frameCaption + QStringLiteral("内容(&E):"));
    if (field == u"(用户输入)")
        m_edit->setToolTip(QStringLiteral("提示信息中双竖线“||”（即回车键上面的键，也叫管道符）后的内容将被当做缺省值；允许回车换行。"));
    else if (field == u"(文本)")
        m_edit->setToolTip(QStringLiteral("文本编辑框；允许回车换行。"));
    else if (field == u"(函数)")
        m_edit->setToolTip(QStringLiteral("函数编辑框回车换行无效"));
}

// The one place in this class that writes the editor's condition; 取消 and the title bar leave it as
// it was. Invalid text keeps the window open with the offending part selected.
bool FilterBuilder::confirm()
{
    const QString field = m_editor ? m_editor->fieldBox()->currentText() : QString();
    const FilterContent kind = field == u"(文本)" || field == u"(用户输入)" ? FilterContent::FreeText
                                                                           : FilterContent::Condition;
    const NormalizedFilter r = normalizeFilter(m_edit->toPlainText(), kind, sortKeys());
    if (!r.ok()) {
        common::myMsgBox(this, r.message, QStringLiteral("筛选条件无效"), 16);
        m_edit->setFocus();
        QTextCursor c = m_edit->textCursor();
        const int n = int(m_edit->toPlainText().size());
        // Both ends are capped at the text length, as QTextCursor does not move to a position
        // outside the document. With 10 characters, selStart 8 and selLength 5 select 8 to 10.
        c.setPosition(std::min(r.selStart, n));
        c.setPosition(std::min(r.selStart + r.selLength, n), QTextCursor::KeepAnchor);
        m_edit->setTextCursor(c);
        return false;
    }
    if (m_editor)
        m_editor->setCurrentFilter(r.text);
    close();
    return true;
}

// Previews what the edit box holds now, confirmed or not. previewFilter() makes the tail of the
// query from text and sort keys, using previewHooks for its questions; previewQuery() adds the
// table, and fill() gets the result with the record connection.
void FilterBuilder::view()
{
    const QString doc = m_ctx.recordDocumentPath ? m_ctx.recordDocumentPath() : QString();
    if (doc.isEmpty()) {
        common::myMsgBox(this, QStringLiteral("请先打开记录文件！\n"), QStringLiteral("预览"), 16);
        return;
    }
    // Created on first use and then kept, so previewGrid() is null until a preview was asked for
    // with a document open.
    if (!m_grid)
        m_grid = std::make_unique<reportpick::PreviewGrid>(this);
    m_grid->ensureLoaded();
    m_grid->unbind();
    const QString tail = previewFilter(m_edit->toPlainText(), sortKeys(), m_lastBatch, previewHooks);
    const QString table = sourceTable();
    (void)m_grid->fill(recordConnection(), previewQuery(tail, table), table, doc);
}

void FilterBuilder::previewLoaded(reportpick::PreviewGrid* grid)
{
    if (!m_ctx.windows)
        return;
    m_ctx.windows->setOpen(DesignerWindows::Preview, grid);
    // Flag 3 is the preview's own keep-on-top setting; the check box in load() looks at flags 0 to
    // 2.
    m_ctx.windows->applyTopmost(DesignerWindows::Preview, m_ctx.windows->keepVisibleFlags(3), false);
}

void FilterBuilder::previewClosed(reportpick::PreviewGrid*)
{
    if (m_ctx.windows)
        m_ctx.windows->setOpen(DesignerWindows::Preview, nullptr);
    show();
    raise();
}

// Reached from 确定, 取消, the title bar and the close() in load() alike, so everything load() locked
// or registered is released here and not in the button handlers.
void FilterBuilder::closeEvent(QCloseEvent* event)
{
    if (m_ctx.windows)
        m_ctx.windows->setOpen(DesignerWindows::Builder, nullptr);
    if (m_editor) {
        // load() disabled both pages; only the one on the current tab is enabled again, index 0
        // for the target and 1 for the source.
        m_editor->targetPage()->setEnabled(m_editor->tabs()->currentIndex() == 0);
        m_editor->sourcePage()->setEnabled(m_editor->tabs()->currentIndex() == 1);
        m_editor->okButton()->setEnabled(true);
        m_editor->cancelButton()->setEnabled(true);
    }
    if (m_grid && m_grid->isVisible())
        m_grid->close();
    // Closing a minimised window leaves the placement stored earlier in force.
    if (!isMinimized()) {
        winui::settings::saveSetting(kApp, loadCaption(), QStringLiteral("Left"), QString::number(float(winui::pixelsToTwips(x()))));
        winui::settings::saveSetting(kApp, loadCaption(), QStringLiteral("Top"), QString::number(float(winui::pixelsToTwips(y()))));
    }
    // Comes after the pages are enabled, since Qt gives no focus to a disabled widget.
    if (m_editor)
        m_editor->filterBox()->setFocus();
    event->accept();
}

} // namespace rptcraft
