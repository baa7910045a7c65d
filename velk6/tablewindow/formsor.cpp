/*
 * Lets the user pick up to five sort keys for the table in the active document window, and turns
 * them into the sort clause that window is queried with. load() must succeed before showUp(): it
 * reads the table's columns into the five rows and restores the clause held by the current
 * document slot. OK and Apply then run the other way, from the rows through keys() into the slot's
 * sortClause, a requery and the stored options text. The dialog is modeless, so sortDialogTable
 * remembers which table the rows belong to, and a click is refused when another table is current.
 */
#include "velk6/tablewindow/formsor.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "platform/db/recordset.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/fixeddialog.h"
#include "velk6/program/docslot.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/tableviews.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/sorttexts.h"
#include "velk6/tablewindow/tablewindowhost.h"
#include "velk6/tablewindow/toolwindow.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tablewindow {

namespace {
// At 96 dpi a pixel is 15 twips, so the full size comes to 418 by 260 pixels.
constexpr int kFullWidth = 6270, kFullHeight = 3900;   // twips
constexpr int kShrunkWidth = 2000, kShrunkHeight = 390;
const QString kTitle = QStringLiteral("记录排序");
// The runtime's error of a list choice the list does not hold.
constexpr int kInvalidProperty = 380;
} // namespace

// The dialog deletes itself on close, so no pointer to it may be used once close() has run and
// control is back in the event loop.
FormSor::FormSor(GridWindows& windows)
    : QDialog(windows.host().mainWindow()), m_host(windows.host()), m_windows(windows)
{
    winui::makeFixedDialog(this, winui::FixedFrame::ToolWindow);
    setObjectName(QStringLiteral("FormSor"));
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setWindowTitle(QStringLiteral("排序"));
    build();
}

// Deletion by the parent window sends no close event, so the busy mark is released here as well as
// in closeEvent.
FormSor::~FormSor()
{
    winui::endWindowConnections(this);
    releaseBusyMark(m_host.docTable(), documents::SortDialog, m_loaded);
}

void FormSor::build()
{
    static const char* const kAsc[5] = {"升序(&Q)", "升序(&W)", "升序(&E)", "升序(&R)", "升序(&T)"};
    static const char* const kNum[5] = {"按数值排序(A)", "按数值排序(&S)", "按数值排序(&D)", "按数值排序(&F)", "按数值排序(&G)"};
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(8, 6, 8, 6);
    // Without this the layout would impose its minimum size, and the window could not shrink to
    // the small size used by changeEvent.
    outer->setSizeConstraint(QLayout::SetNoConstraint);
    auto* rows = new QGridLayout;
    rows->setHorizontalSpacing(8);
    for (int r = 0; r < 5; ++r) {
        // Both %1 marks take the same number: row 0 reads 第1关键字(&1):, and with the buddy set below
        // Alt+1 moves to its combo box.
        Label1[size_t(r)] = new QLabel(QStringLiteral("第%1关键字(&%1):").arg(r + 1), this);
        Combo1[size_t(r)] = new QComboBox(this);
        Combo1[size_t(r)]->setObjectName(QStringLiteral("Combo1(%1)").arg(r));
        Combo1[size_t(r)]->setMinimumContentsLength(12);
        Label1[size_t(r)]->setBuddy(Combo1[size_t(r)]);
        Check1[size_t(r)] = new QCheckBox(QString::fromUtf8(kAsc[r]), this);
        Check1[size_t(r)]->setObjectName(QStringLiteral("Check1(%1)").arg(r));
        Check1[size_t(r)]->setChecked(true);
        Check2[size_t(r)] = new QCheckBox(QString::fromUtf8(kNum[r]), this);
        Check2[size_t(r)]->setObjectName(QStringLiteral("Check2(%1)").arg(r));
        rows->addWidget(Label1[size_t(r)], r, 0);
        rows->addWidget(Combo1[size_t(r)], r, 1);
        rows->addWidget(Check1[size_t(r)], r, 2);
        rows->addWidget(Check2[size_t(r)], r, 3);
        connect(Combo1[size_t(r)], &QComboBox::currentIndexChanged, this, [this, r] { Combo1_Click(r); });
    }
    rows->setColumnStretch(1, 1);
    outer->addLayout(rows);
    auto* buttons = new QHBoxLayout;
    // The order fixes the index Command1_Click receives: 0 OK, 1 cancel, 2 apply, 3 help.
    const QStringList captions {QStringLiteral("确定"), QStringLiteral("取消"), QStringLiteral("应用(&Y)"),
                                QStringLiteral("说明(&H)")};
    Check0 = new QCheckBox(QStringLiteral("窗口保持可见"), this);
    Check0->setObjectName(QStringLiteral("Check0"));
    Check0->setToolTip(QStringLiteral("排序窗口始终在最上层"));
    CheckAutoSize = new QCheckBox(QStringLiteral("窗口自动缩放"), this);
    CheckAutoSize->setObjectName(QStringLiteral("CheckAutoSize"));
    CheckAutoSize->setToolTip(QStringLiteral("排序窗口失去焦点时缩小，得到焦点时还原。"));
    CheckAutoSize->setChecked(true);
    auto* checks = new QHBoxLayout;
    checks->addWidget(Check0);
    checks->addWidget(CheckAutoSize);
    checks->addStretch();
    outer->addLayout(checks);
    buttons->addStretch();
    for (int i = 0; i < 4; ++i) {
        Command1[size_t(i)] = new QPushButton(captions[i], this);
        Command1[size_t(i)]->setObjectName(QStringLiteral("Command1(%1)").arg(i));
        // Buttons in a QDialog are auto-default, so a focused one would take Enter; with that off,
        // Enter stays with Command1(0).
        Command1[size_t(i)]->setAutoDefault(false);
        buttons->addWidget(Command1[size_t(i)]);
        connect(Command1[size_t(i)], &QPushButton::clicked, this, [this, i] { Command1_Click(i); });
    }
    Command1[0]->setDefault(true);
    outer->addLayout(buttons);
    connect(Check0, &QCheckBox::toggled, this, [this] { Check0_Click(); });
    setFixedSize(winui::twipsToPixels(kFullWidth), winui::twipsToPixels(kFullHeight));
}

// On false the dialog has already been closed and is due for deletion, so the caller must not show
// it.
bool FormSor::load()
{
    // Stays empty until every check has passed; Command1_Click compares the active table with it.
    sortDialogTable.clear();
    common::writeToolTmp(QStringLiteral("排序"));
    // Set before the first check, so that a failing load also reaches releaseBusyMark with the
    // flag up when it closes.
    m_loaded = true;
    Form12* w = m_windows.current();
    if (!w || w->DataGrid1->col() < 0) {
        common::myMsgBox(this, QStringLiteral("请先点击记录文档（或按F2返回记录文档）"), kTitle, common::Critical,
                         QStringLiteral("知道了"));
        close();
        return false;
    }
    m_host.docTable().setStateFlag(documents::SortDialog, true);
    documents::DocSlot& s = m_host.docTable().current();
    // Shared exit for the failures below: tellBusy gets the error first, and the plain message
    // appears only if it returns false. The result is false so that callers can return it
    // directly.
    auto fail = [this, w](int number, const QString& description) {
        if (!w->tableView().tellBusy(db::Error {number, description, {}}, kTitle))
            common::myMsgBox(this, QString::number(number) + description, kTitle, common::Critical, QStringLiteral("知道了"));
        close();
        return false;
    };
    // An empty name list skips this check and leaves a missing table to the query below.
    if (!m_host.state().tableNames.isEmpty() && !m_host.state().tableNames.contains(s.tableName))
        return fail(3078, QStringLiteral("找不到输入表或查询“") + s.tableName + QStringLiteral("”。"));
    db::Recordset rs;
    // The condition is never true, so the query yields the column names without fetching a record.
    const db::Status st = rs.open(w->connection(), QStringLiteral("select * from ") + s.tableName + QStringLiteral(" where 1=2"),
                                  {}, db::CursorType::Static, db::LockType::ReadOnly);
    if (!st)
        return fail(st.error().number, st.error().description);
    QStringList columns = rs.fieldNames();
    // Any table number but 0 leaves out the last two columns: 7 become 5. With a single column the
    // count is held at 0, because mid() takes a negative length as "all the rest".
    if (s.currentTable != 0)
        columns = columns.mid(0, std::max<qsizetype>(0, columns.size() - 2));
    rs.close();
    for (int r = 0; r < 5; ++r) {
        Combo1[size_t(r)]->clear();
        // The blank first entry stands for an unused row; while it is chosen, Combo1_Click keeps
        // both check boxes disabled.
        Combo1[size_t(r)]->addItem(QString());
        Combo1[size_t(r)]->addItems(columns);
        Combo1_Click(r);
    }
    if (!s.sortClause.isEmpty()) {
        const ReadSort read = readSortClause(s.sortClause, columns);
        // Tested before the rows are filled, since findText gives -1 for an unknown column and the
        // key would silently turn blank.
        if (read.missingColumn)
            return fail(kInvalidProperty, QStringLiteral("无效属性值"));
        for (int r = 0; r < read.rows.size(); ++r) {
            const SortKey& key = read.rows[r];
            Combo1[size_t(r)]->setCurrentIndex(Combo1[size_t(r)]->findText(key.column));
            Check1[size_t(r)]->setChecked(key.ascending);
            Check2[size_t(r)]->setChecked(key.numeric);
        }
    }
    sortDialogTable = s.tableName;
    setWindowTitle(sortDialogTable + QStringLiteral("表 排序"));
    Check0->setChecked(true);
    // setChecked emits toggled only on a change, so the direct call applies the state even if the
    // box was already ticked.
    Check0_Click();
    return true;
}

void FormSor::showUp()
{
    show();
    raise();
    activateWindow();
}

void FormSor::Combo1_Click(int row)
{
    const bool chosen = !Combo1[size_t(row)]->currentText().isEmpty();
    Check1[size_t(row)]->setEnabled(chosen);
    Check2[size_t(row)]->setEnabled(chosen);
}

void FormSor::Check0_Click() { keepOnTop(*this, Check0->isChecked()); }

// The result has five entries in row order, with an empty column name for each unused row.
QList<SortKey> FormSor::keys() const
{
    QList<SortKey> out;
    for (int r = 0; r < 5; ++r)
        out << SortKey {Combo1[size_t(r)]->currentText(), Check1[size_t(r)]->isChecked(), Check2[size_t(r)]->isChecked()};
    return out;
}

void FormSor::Command1_Click(int index)
{
    if (index == 1) {
        close();
        return;
    }
    if (index == 3) {
        const QChar lf(10);
        common::myMsgBox(this,
                         QStringLiteral("第1关键字为主键。") + lf + QStringLiteral("对于主键相同的记录按第2关键字排序；") + lf
                             + QStringLiteral("主键、第2关键字都相同的记录按第3关键字排序，以此类推。") + lf + lf
                             + QStringLiteral("按数值排序时，只可对8位整数和4位小数(共12位)进行排序，若超出12位则会排序出错。"),
                         kTitle, common::Information, QStringLiteral("知道了"));
        return;
    }
    Form12* w = m_windows.current();
    documents::DocSlot& s = m_host.docTable().current();
    // The user may have switched windows since load(), and these column names fit only the table
    // they were read from.
    if (!w || s.tableName != sortDialogTable) {
        common::myMsgBox(this, QStringLiteral("请切换到《") + sortDialogTable + QStringLiteral("》表，再点击该按钮"),
                         Command1[size_t(index)]->text(), common::Critical, QStringLiteral("知道了"));
        return;
    }
    // Kept so that a failed requery can put the old clause back and query again with it.
    const QString previous = s.sortClause;
    s.sortClause = sortClauseOf(keys());
    if (!m_host.docTable().inUse(m_host.docTable().currentSlot()))
        return;
    if (const int error = w->requeryTable(); error != 0) {
        // Another program holds the file: the busy notice says it.
        if (!w->tableView().tellBusy(db::Error {error, w->lastQueryErrorText(), {}}, kTitle))
            common::myMsgBox(this, w->lastQueryErrorText() + QChar(10) + QStringLiteral("排序失败"), kTitle, common::Critical,
                             QStringLiteral("知道了"));
        s.sortClause = previous;
        w->requeryTable();
    }
    QString& state = m_host.options().text(velk6::textTableFilterState);
    // Written after any rollback, so a failed sort stores the previous clause. The absolute value
    // makes table numbers 3 and -3 share one entry.
    state = storeSortSetting(state, qAbs(s.currentTable), s.sortClause);
    w->view_g2m();
    s.modified = true;
    // Apply takes the same path as OK but leaves the dialog open for another try.
    if (index == 0)
        close();
}

// Sends Esc the same way as the cancel button, through closeEvent and its release of the busy
// mark.
void FormSor::reject() { close(); }

void FormSor::changeEvent(QEvent* e)
{
    QDialog::changeEvent(e);
    if (e->type() != QEvent::ActivationChange)
        return;
    // Runs on gaining and on losing activation; the check box is read each time, so ticking it
    // takes effect at the next switch.
    followActivation(*this, CheckAutoSize->isChecked(), kFullWidth, kFullHeight, kShrunkWidth, kShrunkHeight);
}

void FormSor::closeEvent(QCloseEvent* e)
{
    releaseBusyMark(m_host.docTable(), documents::SortDialog, m_loaded);
    // The close box closes and nothing else (QDialog would reject, which is 还原).
    QWidget::closeEvent(e);
}

} // namespace tablewindow
