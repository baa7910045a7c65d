/*
 * Runs the modeless filter dialog of the current grid window, with one page that composes up to
 * two conditions per column and one that takes a hand-written condition text. load() must have
 * succeeded before the dialog is of use: it splits the stored filter state into fieldConditions,
 * whose entries run parallel to the rows of List1. The widgets' handlers write the user's edits
 * straight into the entry of the current row, and builtFilter() joins the ticked entries into text
 * again. Confirming a page puts its text into the option store's filter state, derives the slot's
 * userFilter from it and has the window query anew. Two flags separate the user's edits from the
 * code's own: listReady while the list is being filled, valueEditing while a value box has the
 * focus.
 */
#include "velk6/tablewindow/formsel.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/querytext.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/sorttexts.h"
#include "velk6/tablewindow/toolwindow.h"
#include "velk6/tablewindow/tablecommands.h"
#include "velk6/tablewindow/tablewindowhost.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace tablewindow {

namespace {
// A twip is 1/1440 inch, so the full window is 5 inches wide and 2.375 high. The shrunk size is
// what changeEvent passes on for a dialog that has lost the activation.
constexpr int kFullWidth = 7200, kFullHeight = 3420;      // twips
constexpr int kShrunkWidth = 2400, kShrunkHeight = 342;
// The stored text has two levels: character 3 follows each text inside a condition, character 2
// ends the whole condition of one column.
const QChar kEntrySep(3), kFieldSep(2);

// Makes the tip readable for a column compared by number: "val(单价)" becomes “单价” 的数值. A name
// holding neither piece comes back unchanged.
QString listTip(QString item)
{
    item.replace(QStringLiteral("val("), QStringLiteral("“"));
    item.replace(u')', QStringLiteral("” 的数值"));
    return item;
}
} // namespace

FormSel::FormSel(GridWindows& windows)
    : QDialog(windows.host().mainWindow()), m_host(windows.host()), m_windows(windows)
{
    winui::makeFixedDialog(this, winui::FixedFrame::ToolWindow);
    setObjectName(QStringLiteral("FormSel"));
    // Qt deletes a widget closed this way through deleteLater, so a handler that calls close() can
    // still use the members until control returns to the event loop.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("自动筛选条件"));
    build();
}

FormSel::~FormSel()
{
    winui::endWindowConnections(this);
    // closeEvent makes the same call; this one covers a dialog destroyed without having been
    // closed. m_loaded is set beside the busy flag in load(), so it tells whether this dialog had
    // raised the mark at all.
    releaseBusyMark(m_host.docTable(), documents::FilterDialog, m_loaded);
}

// Creates the widgets and connections before any table is known. The handlers can therefore run
// while the list is empty or half filled, which is why they test the row against fieldConditions
// before writing.
void FormSel::build()
{
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(4, 4, 4, 4);
    // The layout may not impose its own minimum size, or the window could not shrink to a strip
    // 342 twips high, far less than a page needs.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* holder = new QWidget(this);
    m_pages = new QStackedLayout(holder);
    outer->addWidget(holder);
    // The index is the button's identity: Command1_Click switches on it, 0 to 3 being on the
    // automatic page, 4 and 5 on the advanced one. Auto-default is off because a QDialog would
    // otherwise let the focused button take the Enter key; showPage() picks the default instead.
    auto button = [this](int i, const QString& caption, const QString& tip, QWidget* parent) {
        Command1[size_t(i)] = new QPushButton(caption, parent);
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        Command1[size_t(i)]->setToolTip(tip);
        Command1[size_t(i)]->setAutoDefault(false);
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
        return Command1[size_t(i)];
    };
    auto check = [this](const QString& name, const QString& caption, const QString& tip, QWidget* parent) {
        auto* c = new QCheckBox(caption, parent);
        c->setObjectName(name);
        c->setToolTip(tip);
        return c;
    };

    // ---- automatic page
    Frame1[0] = new QFrame(holder);
    Frame1[0]->setObjectName(QStringLiteral("Frame1(0)"));
    auto* a = new QGridLayout(Frame1[0]);
    a->setContentsMargins(2, 2, 2, 2);
    a->setHorizontalSpacing(6);
    a->setVerticalSpacing(3);
    Label1[0] = new QLabel(QStringLiteral("关键字(&K)："), Frame1[0]);
    Label1[1] = new QLabel(QStringLiteral("逻辑运算符(&R)："), Frame1[0]);
    Label1[2] = new QLabel(QStringLiteral("值(&D)："), Frame1[0]);
    Label1[3] = new QLabel(QStringLiteral("可用_代表一个字符；用%代表多个字符。"), Frame1[0]);
    for (int i = 0; i < 4; ++i)
        Label1[size_t(i)]->setObjectName(QStringLiteral("Label1(%1)").arg(i));
    List1 = new QListWidget(Frame1[0]);
    List1->setObjectName(QStringLiteral("List1"));
    List1->setMouseTracking(true);
    Label1[0]->setBuddy(List1);
    a->addWidget(Label1[0], 0, 0);
    a->addWidget(List1, 1, 0, 5, 1);
    a->addWidget(Label1[1], 0, 1);
    a->addWidget(Label1[2], 0, 2);
    for (int i = 0; i < 2; ++i) {
        Combo2[size_t(i)] = new QComboBox(Frame1[0]);
        Combo2[size_t(i)]->setObjectName(QStringLiteral("Combo2(%1)").arg(i));
        Combo1[size_t(i)] = new QComboBox(Frame1[0]);
        Combo1[size_t(i)]->setObjectName(QStringLiteral("Combo1(%1)").arg(i));
        Combo1[size_t(i)]->setEditable(true);
        // Enter in the box must not add the typed text to the list, which holds the column's own
        // values.
        Combo1[size_t(i)]->setInsertPolicy(QComboBox::NoInsert);
        // The box takes the focus for its line edit (its focus proxy) and
        // hands the edit its focus events directly, past any filter on the
        // edit: the box's own focus events say when a value is being typed.
        Combo1[size_t(i)]->installEventFilter(this);
        Combo1[size_t(i)]->setMinimumContentsLength(10);
    }
    Label1[1]->setBuddy(Combo2[0]);
    Label1[2]->setBuddy(Combo1[0]);
    a->addWidget(Combo2[0], 1, 1);
    a->addWidget(Combo1[0], 1, 2);
    auto* joiners = new QHBoxLayout;
    for (int i = 0; i < 2; ++i) {
        Option1[size_t(i)] = new QRadioButton(i == 0 ? QStringLiteral("并且") : QStringLiteral("或者"), Frame1[0]);
        Option1[size_t(i)]->setObjectName(QStringLiteral("Option1(%1)").arg(i));
        // Two auto-exclusive buttons could not both be cleared by List1_Click, and a column with a
        // single condition shows neither ticked. The clicked handler below does the excluding
        // instead.
        Option1[size_t(i)]->setAutoExclusive(false);
        joiners->addWidget(Option1[size_t(i)]);
    }
    joiners->addStretch();
    a->addLayout(joiners, 2, 1, 1, 2);
    a->addWidget(Combo2[1], 3, 1);
    a->addWidget(Combo1[1], 3, 2);
    a->addWidget(Label1[3], 4, 1, 1, 2);
    auto* autoButtons = new QHBoxLayout;
    autoButtons->addWidget(button(0, QStringLiteral("还原"), QStringLiteral("恢复到筛选窗口打开前的状态"), Frame1[0]));
    autoButtons->addWidget(button(1, QStringLiteral("确定"), QStringLiteral("确认筛选，关闭筛选条件窗口"), Frame1[0]));
    autoButtons->addWidget(button(2, QStringLiteral("高级(&G)"), QStringLiteral("将当前条件转换为SQL高级筛选"), Frame1[0]));
    autoButtons->addWidget(button(3, QStringLiteral("应用(&A)"), QStringLiteral("刷新记录表及条件表达式列表"), Frame1[0]));
    a->addLayout(autoButtons, 5, 1, 1, 2);
    Check1[0] = check(QStringLiteral("Check1(0)"), QStringLiteral("窗口保持可见(&V)"), QStringLiteral("筛选窗口始终在最上层"), Frame1[0]);
    CheckAutoSize = check(QStringLiteral("CheckAutoSize"), QStringLiteral("窗口自动缩放(&Z)"),
                          QStringLiteral("筛选窗口失去焦点时缩小，得到焦点时还原。"), Frame1[0]);
    auto* autoChecks = new QHBoxLayout;
    autoChecks->addWidget(Check1[0]);
    autoChecks->addWidget(CheckAutoSize);
    autoChecks->addStretch();
    a->addLayout(autoChecks, 6, 0, 1, 3);
    a->setColumnStretch(0, 3);
    a->setColumnStretch(1, 2);
    a->setColumnStretch(2, 3);
    m_pages->addWidget(Frame1[0]);

    // ---- advanced page
    Frame1[1] = new QFrame(holder);
    Frame1[1]->setObjectName(QStringLiteral("Frame1(1)"));
    auto* v = new QGridLayout(Frame1[1]);
    v->setContentsMargins(2, 2, 2, 2);
    v->setVerticalSpacing(3);
    Label1[4] = new QLabel(Frame1[1]);
    Label1[4]->setObjectName(QStringLiteral("Label1(4)"));
    Label1[4]->setWordWrap(true);
    Text1 = new QPlainTextEdit(Frame1[1]);
    Text1->setObjectName(QStringLiteral("Text1"));
    Text1->setLineWrapMode(QPlainTextEdit::NoWrap);
    Label1[4]->setBuddy(Text1);
    v->addWidget(Label1[4], 0, 0, 1, 3);
    v->addWidget(Text1, 1, 0, 1, 3);
    auto* insertLabel = new QLabel(QStringLiteral("插入字段名(&I)"), Frame1[1]);
    Combo3 = new QComboBox(Frame1[1]);
    Combo3->setObjectName(QStringLiteral("Combo3"));
    Combo3->setToolTip(QStringLiteral("插入字段名到编辑框中"));
    insertLabel->setBuddy(Combo3);
    v->addWidget(insertLabel, 2, 0);
    v->addWidget(Combo3, 2, 1);
    auto* advButtons = new QHBoxLayout;
    advButtons->addWidget(button(4, QStringLiteral("确定"), QString(), Frame1[1]));
    advButtons->addWidget(button(5, QStringLiteral("返回"), QStringLiteral("放弃高级筛选，返回到自动筛选。"), Frame1[1]));
    v->addLayout(advButtons, 2, 2);
    Check1[1] = check(QStringLiteral("Check1(1)"), QStringLiteral("窗口保持可见(&V)"), QStringLiteral("筛选窗口始终在最上层"), Frame1[1]);
    CheckAutoSize2 = check(QStringLiteral("CheckAutoSize2"), QStringLiteral("窗口自动缩放(&Z)"),
                           QStringLiteral("筛选窗口失去焦点时缩小，得到焦点时还原。"), Frame1[1]);
    auto* advChecks = new QHBoxLayout;
    advChecks->addWidget(Check1[1]);
    advChecks->addWidget(CheckAutoSize2);
    advChecks->addStretch();
    v->addLayout(advChecks, 3, 0, 1, 3);
    v->setRowStretch(1, 1);
    m_pages->addWidget(Frame1[1]);

    CheckAutoSize->setChecked(true);
    CheckAutoSize2->setChecked(true);
    Frame1[1]->setEnabled(false);
    setFixedSize(winui::twipsToPixels(kFullWidth), winui::twipsToPixels(kFullHeight));

    connect(List1, &QListWidget::currentRowChanged, this, [this] { List1_Click(); });
    // itemChanged also fires for the flags, check state and tip that load() sets on each new item;
    // listReady keeps those out. Ticking a row other than the current one leaves the boxes alone,
    // as they show the current row.
    connect(List1, &QListWidget::itemChanged, this, [this](QListWidgetItem* item) {
        if (listReady && item == List1->currentItem())
            enableConditions(item->checkState() == Qt::Checked);
    });
    for (int i = 0; i < 2; ++i) {
        // activated comes from a choice of the user's and not from setCurrentIndex, so List1_Click
        // can show a row without writing back to it.
        connect(Combo2[size_t(i)], &QComboBox::activated, this, [this, i] {
            const int row = List1->currentRow();
            if (!listReady || row < 0 || row >= fieldConditions.size())
                return;
            // An entry holds six texts: 0 the field, 1 and 2 the first operator and value, 3 the
            // joiner, 4 and 5 the second operator and value. Box 0 therefore writes to 1 and box 1
            // to 4.
            QStringList& c = fieldConditions[row];
            const QString op = Combo2[size_t(i)]->currentText();
            c[i == 0 ? 1 : 4] = op;
            if (i == 1) {
                // The joiner exists only together with a second operator. Clearing the operator
                // drops it while the radio button stays ticked, so choosing an operator again
                // takes the joiner from the button. With neither button ticked no joiner is set
                // here, and builtFilter() leaves the second half out while text 3 is empty.
                if (op.isEmpty())
                    c[3].clear();
                else if (Option1[0]->isChecked())
                    c[3] = QStringLiteral(" and ");
                else if (Option1[1]->isChecked())
                    c[3] = QStringLiteral(" or ");
            }
        });
        // currentTextChanged fires for clear(), addItems() and setEditText() as well, so the text
        // counts as typed only while valueEditing is on.
        connect(Combo1[size_t(i)], &QComboBox::currentTextChanged, this, [this, i](const QString& text) {
            const int row = List1->currentRow();
            if (valueEditing && row >= 0 && row < fieldConditions.size())
                fieldConditions[row][i == 0 ? 2 : 5] = text;
        });
        // A value picked from the drop-down is stored whatever valueEditing says, since the open
        // list can take the focus from the box.
        connect(Combo1[size_t(i)], &QComboBox::activated, this, [this, i] {
            const int row = List1->currentRow();
            if (row >= 0 && row < fieldConditions.size())
                fieldConditions[row][i == 0 ? 2 : 5] = Combo1[size_t(i)]->currentText();
        });
        // Without auto-exclusion a click on a ticked button would untick it; setting it again
        // keeps the choice. With no second operator yet nothing is stored, and the operator's
        // handler reads the button later.
        connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] {
            Option1[size_t(1 - i)]->setChecked(false);
            Option1[size_t(i)]->setChecked(true);
            const int row = List1->currentRow();
            if (row >= 0 && row < fieldConditions.size() && !fieldConditions[row][4].isEmpty())
                fieldConditions[row][3] = i == 0 ? QStringLiteral(" and ") : QStringLiteral(" or ");
        });
        connect(Check1[size_t(i)], &QCheckBox::toggled, this, [this, i] { Check1_Click(i); });
    }
    connect(Combo3, &QComboBox::activated, this, [this] {
        Text1->setAttribute(Qt::WA_InputMethodEnabled, false);
        QTextCursor cursor = Text1->textCursor();
        const QString name = Combo3->currentText();
        cursor.insertText(name);
        // After the insertion the cursor stands behind the name; moving the position back with the
        // anchor kept selects it. A name of 4 characters inserted at 10 leaves the cursor at 14,
        // and the selection then runs from 14 back to 10.
        cursor.setPosition(cursor.position() - int(name.size()), QTextCursor::KeepAnchor);
        Text1->setTextCursor(cursor);
        Text1->setFocus();
    });
}

// Asked for anew at each use and not kept: the dialog is modeless, so the user may change or close
// grid windows while it is open.
Form12* FormSel::activeWindow() const { return m_windows.current(); }

// Fills the dialog from the current document and table. Without a window or an open record set it
// returns false before raising the busy flag, so there is no mark to release later.
bool FormSel::load()
{
    Form12* w = activeWindow();
    if (!w || !w->recordset())
        return false;
    documents::DocSlot& s = m_host.docTable().current();
    common::writeToolTmp(QStringLiteral("筛选"));
    m_host.docTable().setStateFlag(documents::FilterDialog, true);
    m_loaded = true;
    valueEditing = false;
    listReady = false;
    tableAtOpen.clear();
    QString& state = m_host.options().text(velk6::textTableFilterState);
    // Taken before completeFilterState() rewrites the text further down, so that 还原 brings back
    // exactly what was found.
    stateAtOpen = state;
    m_slotAtOpen = m_host.docTable().currentSlot();

    // The table's columns; a detail table's last two are not offered.
    QStringList columns;
    if (m_host.state().tableNames.isEmpty() || m_host.state().tableNames.contains(s.tableName)) {
        db::Recordset rs;
        // The condition is never true: the query brings no rows, only the field names. A failed
        // query leaves the columns empty, and the list then shows just the stored conditions.
        if (rs.open(w->connection(), QStringLiteral("select * from ") + s.tableName + QStringLiteral(" where 1=2"), {},
                    db::CursorType::Static, db::LockType::ReadOnly))
            columns = rs.fieldNames();
    }
    const bool detail = s.currentTable != 0;
    // The last column index offered. With 20 columns it is 19 for table 0 and 17 for a detail
    // table; with no columns it is negative and the loop below does not run.
    const int n = int(columns.size()) - 1 - (detail ? 2 : 0);

    state = completeFilterState(state);
    const int k = qAbs(s.currentTable);
    // For each table number the state has element 1, the automatic conditions, element 2, the
    // advanced text, and element 3, which of the two was confirmed last. Each condition ends with
    // character 2, so two conditions split into three pieces, the last one empty and dropped. An
    // empty element gives one empty piece, which the loop skips.
    QStringList pieces = filterStatePart(state, 1, k).split(kFieldSep);
    if (pieces.size() > 1)
        pieces.removeLast();
    QSet<QString> listed;
    // Appends the list row and its fieldConditions entry together. Everything else finds the entry
    // by row number, so the list must not be sorted or thinned out on its own.
    auto addRow = [this](const QStringList& texts, bool ticked) {
        auto* item = new QListWidgetItem(texts.value(0), List1);
        item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
        item->setCheckState(ticked ? Qt::Checked : Qt::Unchecked);
        item->setToolTip(listTip(texts.value(0)));
        // A stored single condition splits into four texts, the last empty, and is padded to six;
        // a double one splits into seven and is cut to six. Handlers can then index 0 to 5 without
        // a check.
        QStringList six = texts.mid(0, 6);
        while (six.size() < 6)
            six << QString();
        fieldConditions << six;
    };
    for (const QString& piece : pieces) {
        if (piece.isEmpty())
            continue;
        const QStringList texts = piece.split(kEntrySep);
        addRow(texts, true);
        listed.insert(texts.value(0));
    }
    for (int c = 0; c <= n; ++c) {
        // The first 12 columns of table 0 and the first 10 of a detail table are compared as they
        // stand, the later ones as numbers through val(). The wrapped form is also what is stored,
        // so the test against listed must use it; otherwise a column with a condition would appear
        // twice.
        const bool plain = (!detail && c <= 11) || (detail && c <= 9);
        const QString field = plain ? columns[c] : QStringLiteral("val(") + columns[c] + u')';
        if (!listed.contains(field))
            addRow({field}, false);
        Combo3->addItem(columns[c]);
    }
    listReady = true;
    if (List1->count() > 0)
        List1->setCurrentRow(0);
    // Setting the row already runs this through the signal, but an empty list sends none. The
    // direct call then still fills the operator boxes and disables the condition controls.
    List1_Click();
    // Command1_Click refuses to work while the current table has another name than this.
    tableAtOpen = s.tableName;
    setWindowTitle(tableAtOpen + QStringLiteral("表 自动筛选条件"));
    Check1[0]->setChecked(true);
    Check1[1]->setChecked(true);
    Label1[4]->setText(QStringLiteral("筛选条件编辑框(&E)") + QChar(10)
                       + QStringLiteral("可用_代表一个字符；用%代表多个字符。关键词之间可用Shift+Enter换行。"));
    showPage(false);
    return true;
}

void FormSel::showUp()
{
    show();
    raise();
    activateWindow();
}

bool FormSel::advancedInFront() const { return m_pages && m_pages->currentIndex() == 1; }

// Brings one page to the front and moves with it what depends on the page: the enabled frame, the
// button Enter presses, the word in the title and the keep-on-top state, which each page has in a
// check box of its own.
void FormSel::showPage(bool advanced)
{
    m_pages->setCurrentIndex(advanced ? 1 : 0);
    Frame1[1]->setEnabled(advanced);
    Frame1[0]->setEnabled(!advanced);
    Command1[advanced ? 4 : 1]->setDefault(true);
    Command1[advanced ? 1 : 4]->setDefault(false);
    QString title = windowTitle();
    if (advanced)
        title.replace(QStringLiteral("自动"), QStringLiteral("高级"));
    else
        title.replace(QStringLiteral("高级"), QStringLiteral("自动"));
    setWindowTitle(title);
    Check1_Click(advanced ? 1 : 0);
}

void FormSel::openAdvanced(const QString& text)
{
    Text1->setPlainText(text);
    showPage(true);
    // The caption is also the state: Command1_Click closes the dialog when button 5 reads 取消 and
    // goes back to the automatic page otherwise. A change of the word here must be made there too.
    Command1[5]->setText(QStringLiteral("取消"));
    Command1[5]->setToolTip(QString());
}

// Refilled for each row because the choice depends on the column: one with 时间 in its name gets the
// six comparisons but no text matching. The empty first word means no condition, and builtFilter()
// skips a row whose first operator is empty.
void FormSel::combo2AddItem()
{
    const QString item = List1->currentItem() ? List1->currentItem()->text() : QString();
    QStringList words {QString(), QStringLiteral("等于"), QStringLiteral("不等于"), QStringLiteral("大于"),
                       QStringLiteral("大于或等于"), QStringLiteral("小于"), QStringLiteral("小于或等于")};
    if (!item.contains(QStringLiteral("时间")))
        words << QStringLiteral("始于") << QStringLiteral("非始于") << QStringLiteral("止于") << QStringLiteral("非止于")
              << QStringLiteral("包含") << QStringLiteral("不包含");
    for (QComboBox* c : Combo2) {
        c->clear();
        c->addItems(words);
    }
}

void FormSel::combo1AddValItem()
{
    const bool editing = valueEditing;
    // List1's current row has already moved on when List1_Click calls this, while the boxes still
    // show the former row's values. With the flag on, the changes below would store those values
    // under the new row.
    valueEditing = false;
    const QString kept0 = Combo1[0]->currentText(), kept1 = Combo1[1]->currentText();
    for (QComboBox* c : Combo1)
        c->clear();
    QString column = List1->currentItem() ? List1->currentItem()->text() : QString();
    // The grid knows the column by its bare name, so "val(单价)" is looked up as "单价".
    column.remove(QStringLiteral("val(")).remove(u')');
    Form12* w = activeWindow();
    db::Recordset* rs = w ? w->recordset() : nullptr;
    const int col = w ? w->DataGrid1->columnIndex(column) : -1;
    if (rs && col >= 0) {
        // The distinct non-empty texts the window shows in the column, sorted.
        QSet<QString> seen;
        for (QString& t : shownColumn(*rs, col))
            if (!t.isEmpty())
                seen.insert(std::move(t));
        QStringList values(seen.begin(), seen.end());
        // Sorted as text, so "10" comes before "9" in a column of numbers too.
        std::sort(values.begin(), values.end());
        for (QComboBox* c : Combo1)
            c->addItems(values);
    }
    Combo1[0]->setEditText(kept0);
    Combo1[1]->setEditText(kept1);
    valueEditing = editing;
}

void FormSel::enableConditions(bool on)
{
    for (QWidget* c : {static_cast<QWidget*>(Combo2[0]), static_cast<QWidget*>(Combo2[1]), static_cast<QWidget*>(Combo1[0]),
                       static_cast<QWidget*>(Combo1[1]), static_cast<QWidget*>(Option1[0]), static_cast<QWidget*>(Option1[1])})
        c->setEnabled(on);
}

// Shows the entry of the current row. The operator lists are filled first, as findText() below can
// only find words offered for this column.
void FormSel::List1_Click()
{
    if (!listReady)
        return;
    combo2AddItem();
    combo1AddValItem();
    Option1[0]->setChecked(false);
    Option1[1]->setChecked(false);
    const int row = List1->currentRow();
    if (row < 0 || row >= fieldConditions.size()) {
        enableConditions(false);
        return;
    }
    const QStringList& c = fieldConditions[row];
    const bool editing = valueEditing;
    valueEditing = false;
    // A stored word that the list does not offer gives -1, raised here to 0, the empty entry. Only
    // the display is affected: the stored operator stays until the user chooses another.
    Combo2[0]->setCurrentIndex(std::max(0, Combo2[0]->findText(c[1])));
    Combo1[0]->setEditText(c[2]);
    Option1[0]->setChecked(c[3] == QStringLiteral(" and "));
    Option1[1]->setChecked(c[3] == QStringLiteral(" or "));
    Combo2[1]->setCurrentIndex(std::max(0, Combo2[1]->findText(c[4])));
    Combo1[1]->setEditText(c[5]);
    valueEditing = editing;
    // An unticked row still shows its conditions, but they can be edited only once it is ticked.
    enableConditions(List1->item(row)->checkState() == Qt::Checked);
}

// Joins the ticked rows that have a first operator. With | for character 3, the entry 单价, 大于, 5, "
// and ", 小于, 9 becomes "单价|大于|5| and |小于|9|" and character 2. The second half needs both joiner
// and operator; lacking either, the text ends after "5|". No usable row gives an empty text.
QString FormSel::builtFilter() const
{
    QString out;
    for (int i = 0; i < List1->count() && i < fieldConditions.size(); ++i) {
        const QStringList& c = fieldConditions[i];
        if (List1->item(i)->checkState() != Qt::Checked || c[1].isEmpty())
            continue;
        out += c[0] + kEntrySep + c[1] + kEntrySep + c[2] + kEntrySep;
        if (!c[3].isEmpty() && !c[4].isEmpty())
            out += c[3] + kEntrySep + c[4] + kEntrySep + c[5] + kEntrySep;
        out += kFieldSep;
    }
    return out;
}

void FormSel::Check1_Click(int index)
{
    // The hidden page's box has no say: load() ticks both boxes, and showPage() applies the right
    // one when the page changes.
    if (index != (advancedInFront() ? 1 : 0))
        return;
    keepOnTop(*this, Check1[size_t(index)]->isChecked());
}

// Tries the automatic conditions on the window and keeps them only if at least one record is left.
// Index 1 closes the dialog afterwards, index 3 leaves it open and in front.
bool FormSel::applyAutomatic(int index)
{
    Form12* w = activeWindow();
    if (!w)
        return false;
    documents::DocSlot& s = m_host.docTable().current();
    const int k = qAbs(s.currentTable);
    QString& state = m_host.options().text(velk6::textTableFilterState);
    // Element 3 becomes "1" so that the automatic conditions are the ones in force; the advanced
    // text in element 2 is left as it was.
    const QString next = withFilterElement(withFilterElement(state, 1, k, builtFilter()), 3, k, QStringLiteral("1"));
    const QString previousState = state, previousFilter = s.userFilter;
    state = next;
    QStringList messages;
    s.userFilter = combineStoredConditions(state, k, &messages);
    const int error = w->requeryTable();
    db::Recordset* rs = w->recordset();
    // A filter the database refuses leaves the former rows in the window:
    // it fails like one that leaves no record.
    if (error != 0 || !rs || rs->recordCount() == 0) {
        // Both are put back before any message is shown, so that the requeries below run with the
        // former filter and bring the former rows back.
        state = previousState;
        s.userFilter = previousFilter;
        // Another program holds the file: the busy notice says it.
        if (error != 0 && w->tableView().tellBusy(db::Error {error, w->lastQueryErrorText(), {}}, QStringLiteral("筛选"))) {
            w->requeryTable();
            return false;
        }
        // The reason goes in front where there is one: the database's error, or else the messages
        // gathered while combining the conditions. Otherwise the user reads just that no record
        // matched.
        QString text = QStringLiteral("没有符合条件的记录，筛选失败！");
        if (error != 0)
            text = w->lastQueryErrorText() + QChar(10) + QStringLiteral("筛选失败！");
        else if (!messages.isEmpty())
            text = messages.join(QChar(10)) + QChar(10) + text;
        common::myMsgBox(this, text, QStringLiteral("筛选"), common::Critical, QStringLiteral("知道了"));
        w->requeryTable();
        return false;
    }
    if (index == 3)
        showUp();
    s.modified = true;
    if (index == 1)
        close();
    // Form12::command copies the store's filter text into the window's own options, which go back
    // into the store when the window is activated. Without this the former filter would return
    // then. The command clears its label at the end, so the same word works again next time.
    w->command(QStringLiteral("筛选"));
    m_host.records().saveDocument(false, true);
    return true;
}

void FormSel::Command1_Click(int index)
{
    Form12* w = activeWindow();
    const QString title = Command1[size_t(index)]->text();
    documents::DocSlot& s = m_host.docTable().current();
    // The conditions belong to the columns of the table the dialog was opened on. On another table
    // they would be stored under that table's number, so each button, the closing ones included,
    // first asks the user to switch back.
    if (!w || s.tableName != tableAtOpen) {
        common::myMsgBox(this, QStringLiteral("请切换到《") + tableAtOpen + QStringLiteral("》表，再点击该按钮"), title,
                         common::Critical);
        return;
    }
    const int k = qAbs(s.currentTable);
    QString& state = m_host.options().text(velk6::textTableFilterState);
    switch (index) {
    case 0: {
        // 还原 puts back what this document had: on another document it
        // would write the first one's filters over this one's.
        if (m_host.docTable().currentSlot() != m_slotAtOpen) {
            const QString name = QFileInfo(m_host.docTable().slot(m_slotAtOpen).fullPath).fileName();
            common::myMsgBox(this, QStringLiteral("请切换到《") + name + QStringLiteral("》文档，再点击该按钮"), title,
                             common::Critical);
            return;
        }
        // The document is saved only if the stored text differs, but the filter is worked out and
        // the query run in either case.
        if (state != stateAtOpen) {
            state = stateAtOpen;
            m_host.records().saveDocument(false, true);
        }
        s.userFilter = combineStoredConditions(state, k);
        w->requeryTableOrTell(title);
        // The window's own copy of the options takes the restored state.
        w->command(QStringLiteral("筛选"));
        close();
        break;
    }
    case 1:
    case 3:
        applyAutomatic(index);
        break;
    case 2: {
        const QString built = builtFilter();
        // The ticked conditions come first; with none, the conditions stored for the table are the
        // starting text. The first five characters of the combined text are left off, and a
        // shorter text gives an empty box. Nothing is stored until button 4 confirms it.
        const QString text = built.isEmpty() ? combineStoredConditions(state, k) : combineConditions(built);
        Text1->setPlainText(text.mid(5));
        showPage(true);
        break;
    }
    case 4: {
        const QString text = Text1->toPlainText();
        // An empty text is not taken as a filter: the button does nothing and the dialog stays
        // open.
        if (text.isEmpty())
            return;
        // Element 3 becomes "2", which puts the advanced text in force. Element 1 keeps the
        // automatic conditions, so the next load() lists them again.
        const QString next = withFilterElement(withFilterElement(state, 2, k, text), 3, k, QStringLiteral("2"));
        if (next != state) {
            state = next;
            m_host.records().saveDocument(false, true);
        }
        s.userFilter = combineStoredConditions(state, k);
        s.modified = true;
        w->requeryTableOrTell(title);
        w->command(QStringLiteral("筛选"));
        close();
        break;
    }
    case 5:
        if (Command1[5]->text() == QStringLiteral("取消")) {
            close();
            return;
        }
        // fieldConditions has not been touched meanwhile, so the automatic page comes back as it
        // was left.
        showPage(false);
        break;
    default:
        break;
    }
}

// Escape acts as the button of the page in front: 还原 on the automatic page, button 5 on the
// advanced one. It goes through click(), so the table check in Command1_Click applies here too.
void FormSel::reject() { Command1[advancedInFront() ? 5 : 0]->click(); }

void FormSel::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    // Each page has its own auto-size box and the one in front decides. The sizes are handed over
    // in twips, not pixels.
    followActivation(*this, advancedInFront() ? CheckAutoSize2->isChecked() : CheckAutoSize->isChecked(), kFullWidth, kFullHeight, kShrunkWidth, kShrunkHeight);
}

void FormSel::closeEvent(QCloseEvent* e)
{
    // Emptied first, so that a signal still arriving from the boxes finds no entry for its row and
    // writes nothing.
    fieldConditions.clear();
    releaseBusyMark(m_host.docTable(), documents::FilterDialog, m_loaded);
    // The close box closes and nothing else (QDialog would reject, which is 还原).
    QWidget::closeEvent(e);
}

bool FormSel::eventFilter(QObject* watched, QEvent* e)
{
    // One flag serves both value boxes. Going from one to the other sends the focus-out before the
    // focus-in, so the flag ends up on. The event itself is passed on.
    if (e->type() == QEvent::FocusIn || e->type() == QEvent::FocusOut)
        for (QComboBox* c : Combo1)
            if (watched == c)
                valueEditing = e->type() == QEvent::FocusIn;
    return QDialog::eventFilter(watched, e);
}

} // namespace tablewindow
