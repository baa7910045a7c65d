/*
 * Runs the tank page: two radio buttons choose valid or void tanks, one box lists the tank names
 * of that state, a second lists the calibration dates of the chosen name, and the buttons act on
 * that choice. Opening the file and listing the tanks can both wait until the page is shown, so
 * the click handlers begin with ensureControls() and openDue() and give up when the connection is
 * not open. Commands that change rows list again through Option1_Click, which takes the state from
 * the radio buttons, so the wanted button must be checked before the call.
 */
#include "equiplist/tanktab.h"
#include "platform/winui/widgets/windowend.h"

#include "common/msgbox.h"
#include "equiplist/desktop.h"
#include "equiplist/formgb.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankselect.h"
#include "platform/text/clock.h"
#include "platform/text/vbformat.h"
#include "platform/workbook/recordsheet.h"
#include "platform/workbook/xlsx.h"

#include <QComboBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

namespace equiplist {

namespace {
const QChar LF(10);
} // namespace

TankTab::TankTab(const QString& folder, QWidget* parent, Controls controls) : QWidget(parent), m_folder(folder)
{
    // exec() returns once the dialog is closed, so the afterEditor() that follows the runner sees
    // the recordset as the editor left it.
    m_runEditor = [](db::Recordset& rs, bool isNew, QWidget* owner) {
        FormGB editor(rs, isNew, owner);
        editor.exec();
    };
    if (controls == Controls::Now)
        makeControls();
}

TankTab::~TankTab()
{
    // Done while the members still exist; after this body m_rs is destroyed before m_conn, because
    // it is declared after it.
    winui::endWindowConnections(this);
}

void TankTab::setVisible(bool visible)
{
    if (visible)
        ensureControls();   // made before it is shown, so they are shown with it
    // This may lead straight into showEvent(), which does the due open and listing. Under a hidden
    // parent that event comes later, so the controls can exist while the open is still due.
    QWidget::setVisible(visible);
}

void TankTab::makeControls()
{
    auto* outer = new QVBoxLayout(this);
    auto* frame = new QGroupBox(this);
    auto* grid = new QGridLayout(frame);
    // Option1[1] also tells whether the controls exist: ensureControls(), state(),
    // enableCommands() and openDatabase() test it for null.
    Option1[1] = new QRadioButton(QStringLiteral("有效的"), frame);
    Option1[1]->setObjectName(QStringLiteral("Option1(1)"));
    Option1[1]->setToolTip(QStringLiteral("刷新罐号、检定日期，只列出勾选了“有效”项的罐信息"));
    Option1[0] = new QRadioButton(QStringLiteral("作废的"), frame);
    Option1[0]->setObjectName(QStringLiteral("Option1(0)"));
    Option1[0]->setToolTip(QStringLiteral("刷新罐号、检定日期，只列出没有勾选“有效”项的罐信息"));
    auto* options = new QHBoxLayout;
    options->addWidget(Option1[1]);
    options->addWidget(Option1[0]);
    options->addStretch();
    grid->addLayout(options, 0, 0, 1, 4);
    for (int i = 0; i < 2; ++i) {
        Combo1[size_t(i)] = new QComboBox(frame);
        Combo1[size_t(i)]->setObjectName(QStringLiteral("Combo1(%1)").arg(i));
        Combo1[size_t(i)]->setEditable(false);
        Combo1[size_t(i)]->setMinimumWidth(200);
    }
    Combo1[0]->setToolTip(QStringLiteral("会刷新检定日期"));
    Combo1[1]->setToolTip(QStringLiteral("根据罐号自动刷新内容"));
    grid->addWidget(new QLabel(QStringLiteral("要查询或编辑的罐号:"), frame), 1, 0);
    grid->addWidget(Combo1[0], 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("罐检定日期:"), frame), 1, 2);
    grid->addWidget(Combo1[1], 1, 3);

    const struct {
        int index;
        const char* caption;
        const char* tip;
    } command1[] = {{0, "打开", "显示符合以上条件的罐数据"}, {1, "新建", "追加一个新的罐容表数据"}};
    // The index is both the slot in the array and the number given to the click handler. Slots 0
    // and 2 of Command11 get no button and stay null.
    const struct {
        int index;
        const char* caption;
        const char* tip;
    } command11[] = {{1, "信息浏览", "生成一个包含所有罐属性的Excle文件"},
                     {3, "删除", "删除符合以上条件的罐数据"},
                     {4, "压缩", "压缩数据文件，清除所有“作废”的罐数据，即清除所有未勾选“有效”项的数据"}};
    auto* buttons = new QHBoxLayout;
    for (const auto& c : command1) {
        auto* b = new QPushButton(QString::fromUtf8(c.caption), frame);
        b->setObjectName(QStringLiteral("Command1(%1)").arg(c.index));
        b->setToolTip(QString::fromUtf8(c.tip));
        Command1[size_t(c.index)] = b;
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i = c.index] { Command1_Click(i); });
    }
    for (const auto& c : command11) {
        auto* b = new QPushButton(QString::fromUtf8(c.caption), frame);
        b->setObjectName(QStringLiteral("Command11(%1)").arg(c.index));
        b->setToolTip(QString::fromUtf8(c.tip));
        Command11[size_t(c.index)] = b;
        buttons->addWidget(b);
        connect(b, &QPushButton::clicked, this, [this, i = c.index] { Command11_Click(i); });
    }
    buttons->addStretch();
    grid->addLayout(buttons, 2, 0, 1, 4);
    grid->setColumnStretch(4, 1);
    outer->addWidget(frame);
    outer->addStretch();

    for (int i = 0; i < 2; ++i)
        connect(Option1[size_t(i)], &QRadioButton::clicked, this, [this, i] { Option1_Click(i); });
    // activated is emitted for a user's choice, not for setCurrentIndex(), so code that selects a
    // name must call Combo1_Click(0) itself. The date box needs no handler: its choice is read
    // when a command runs.
    connect(Combo1[0], &QComboBox::activated, this, [this] { Combo1_Click(0); });
    // setChecked() does not emit clicked, so no query runs here.
    Option1[1]->setChecked(true);
    enableCommands();
}

bool TankTab::state() const
{
    return !Option1[1] || Option1[1]->isChecked();   // 有效的 until the controls are made
}

void TankTab::enableCommands()
{
    if (!Option1[1])
        return;   // the controls are made with the state of the connection
    const bool open = m_conn.isOpen();
    for (auto* b : Command1)
        b->setEnabled(open);
    for (auto* b : Command11)
        if (b)
            b->setEnabled(open);
}

// Can be called again to reopen: the old recordset and connection are closed first. A page that is
// already visible is opened and listed at once, even when Deferred is asked for.
void TankTab::openDatabase(Opening opening)
{
    const QString path = m_folder + QLatin1Char('/') + QString::fromLatin1(gaugetab::kTankDatabaseFile);
    m_rs.close();
    m_conn.close();
    const bool later = opening == Opening::Deferred && !isVisible();
    // Only an existing file is worth waiting for. A missing one goes through openFile() now, which
    // reports it and leaves the connection closed.
    m_openDue = later && QFileInfo::exists(path);
    if (!m_openDue)
        openFile(path);
    // Kept apart from m_openDue: after a missing file nothing is left to open, yet the first
    // showing still runs the listing, which then just leaves the boxes empty.
    m_listingDue = later;
    if (later && !Option1[1])
        return;   // the controls are made as a start leaves them
    ensureControls();
    enableCommands();
    Option1[1]->setChecked(true);
    if (later) {
        // Names and dates of the database closed above must not stay selectable until the new
        // listing.
        Combo1[0]->clear();
        Combo1[1]->clear();
        m_dates.clear();
        return;
    }
    Option1_Click(1);
}

// On failure the connection is closed and the user told; callers learn the outcome from
// m_conn.isOpen(). An open that succeeds can still bring a message, naming stored tanks that
// cannot be listed.
void TankTab::openFile(const QString& path)
{
    if (auto st = QFileInfo::exists(path) ? m_conn.open(path) : db::Status::failure(db::err::UnspecifiedError); !st) {
        m_conn.close();
        common::myMsgBox(window(),
                         QStringLiteral("罐容表数据库不能打开，罐容积页不列出任何罐：") + LF + path + LF +
                             (QFileInfo::exists(path) ? st.message() : QStringLiteral("文件不存在。")),
                         QStringLiteral("罐容积"), 48);
        return;
    }
    if (const auto names = gaugetab::unlistableTankNames(m_conn); names && !names->isEmpty())
        common::myMsgBox(window(), unlistableStoredText(*names), QStringLiteral("罐容积"), 48);
}

void TankTab::openDue()
{
    if (!m_openDue)
        return;
    // Cleared before the open, so a call that arrives while openFile() is still busy does not open
    // the file a second time, and a failed open is not repeated at every click.
    m_openDue = false;
    openFile(m_folder + QLatin1Char('/') + QString::fromLatin1(gaugetab::kTankDatabaseFile));
    enableCommands();
}

void TankTab::showEvent(QShowEvent* e)
{
    openDue();
    // Option1_Click() clears m_listingDue, so showing the page again later keeps the current
    // selection.
    if (m_listingDue)
        Option1_Click(1);
    QWidget::showEvent(e);
}

// The index is ignored; the state comes from the radio buttons. Reopens m_rs on all rows of that
// state and refills the names, leaving no name selected and no dates listed.
void TankTab::Option1_Click(int)
{
    ensureControls();
    openDue();
    m_listingDue = false;
    Combo1[0]->clear();
    Combo1[1]->clear();
    m_dates.clear();
    if (!m_conn.isOpen())
        return;
    (void)gaugetab::openTankRows(m_rs, m_conn, state());
    const auto names = gaugetab::tankNamesOfState(m_conn, state());
    if (names)
        Combo1[0]->addItems(*names);
    Combo1[0]->setCurrentIndex(-1);
    (void)m_rs.moveLast();
    if (!m_rs.eof())
        (void)m_rs.moveNext();   // after a listing the set stands at its end
}

// For index 1 only the due work is done. m_dates is filled in step with the date box, so a
// position in the box is also the position in m_dates; the box shows just the short text, while
// queries need the full value.
void TankTab::Combo1_Click(int index)
{
    ensureControls();
    openDue();
    if (index != 0)
        return;
    Combo1[1]->clear();
    m_dates.clear();
    if (!m_conn.isOpen() || Combo1[0]->currentIndex() < 0)
        return;
    const auto dates = gaugetab::tankDatesOf(m_conn, Combo1[0]->currentText(), state());
    if (!dates)
        return;
    m_dates = *dates;
    for (const QDateTime& d : m_dates)
        Combo1[1]->addItem(gaugetab::shortDateText(d));
    Combo1[1]->setCurrentIndex(-1);
}

std::optional<QDateTime> TankTab::chosenDate() const
{
    const int i = Combo1[1]->currentIndex();
    // A lone date gives nullopt even when it is selected, so the caller then passes name and state
    // without a date. With two dates and the second selected, m_dates[1] is returned.
    if (Combo1[1]->count() < 2 || i < 0 || i >= int(m_dates.size()))
        return std::nullopt;
    return m_dates[size_t(i)];
}

// Index 0 edits the chosen row; any other index adds a row and edits that one.
void TankTab::Command1_Click(int index)
{
    ensureControls();
    openDue();
    if (!m_conn.isOpen())
        return;
    if (index == 0) {
        if (Combo1[0]->currentIndex() < 0 || Combo1[1]->currentIndex() < 0) {
            common::myMsgBox(window(), QStringLiteral("请选择罐号和检定日期，以免出错！"), QStringLiteral("查询"), 16);
            return;
        }
        if (auto st = gaugetab::openTankRows(m_rs, m_conn, state(), Combo1[0]->currentText(), chosenDate()); !st) {
            common::myMsgBox(window(), QStringLiteral("罐表打不开：") + LF + st.message(), QStringLiteral("查询"), 16);
            return;
        }
        // The boxes can be older than the file, so the row may be gone by now; listing again
        // brings them up to date.
        if (m_rs.eof()) {
            common::myMsgBox(window(), QStringLiteral("这个罐表已不在数据库中。"), QStringLiteral("查询"), 16);
            Option1_Click(state() ? 1 : 0);
            return;
        }
        m_runEditor(m_rs, false, window());
        afterEditor(false);
        return;
    }
    const auto id = gaugetab::addNewTankRow(m_conn, text::clock::now().date());
    if (!id) {
        common::myMsgBox(window(), QStringLiteral("新建罐表失败！") + LF + id.message(), QStringLiteral("新建"), 16);
        return;
    }
    (void)gaugetab::openTankRows(m_rs, m_conn, true);
    (void)m_rs.moveLast();
    m_runEditor(m_rs, true, window());
    afterEditor(true);
}

// Brings the page in line with the row after editing: the row may have changed between valid and
// void, so its own flag picks the list to show. moveLast selects the last row of that list,
// otherwise the first one is selected.
void TankTab::afterEditor(bool moveLast)
{
    bool enabled = state();
    // The flag can be read only while the recordset stands on a row; otherwise the current state
    // is kept. abs() makes both 1 and -1 count as valid.
    if (!m_rs.eof() && !m_rs.bof())
        enabled = std::abs(m_rs.value(QStringLiteral("enable")).toInt()) != 0;
    Option1[enabled ? 1 : 0]->setChecked(true);
    Option1_Click(enabled ? 1 : 0);
    (void)(moveLast ? m_rs.moveLast() : m_rs.moveFirst());
    if (m_rs.eof() || m_rs.bof())
        return;
    // Option1_Click() left m_rs at its end, so the name and date are read after the move above.
    const QString name = m_rs.text(QStringLiteral("tkname"));
    const QDateTime dateA = m_rs.value(QStringLiteral("dateA")).toDateTime();
    // If the name is not listed, findText() gives -1, and Combo1_Click(0) then leaves the dates
    // empty.
    Combo1[0]->setCurrentIndex(Combo1[0]->findText(name, Qt::MatchExactly | Qt::MatchCaseSensitive));
    Combo1_Click(0);
    for (size_t i = 0; i < m_dates.size(); ++i)
        if (m_dates[i] == dateA) {
            Combo1[1]->setCurrentIndex(int(i));
            break;
        }
}

void TankTab::Command11_Click(int index)
{
    ensureControls();
    openDue();
    if (!m_conn.isOpen())
        return;
    switch (index) {
    case 1: exportBook(); break;
    case 3: deleteRow(); break;
    case 4: compact(); break;
    default: break;
    }
}

// With book1.xlsx and book2.xlsx present this gives book3.xlsx. The name is not reserved, so two
// calls without a save between them return the same path.
QString TankTab::nextBookPath() const
{
    int n = 1;
    while (QFileInfo::exists(m_folder + QStringLiteral("/book%1.xlsx").arg(n)))
        ++n;
    return m_folder + QStringLiteral("/book%1.xlsx").arg(n);
}

void TankTab::exportBook()
{
    const QString path = nextBookPath();
    const auto rows = gaugetab::tankExport(m_conn);
    if (!rows) {
        common::myMsgBox(window(), QStringLiteral("读取罐表失败！") + LF + rows.message(), QStringLiteral("信息浏览"), 16);
        return;
    }
    workbook::RecordTable table;
    table.columns = rows->columns;
    for (const QVariantList& r : rows->rows)
        table.rows.append(r);
    workbook::Workbook book;
    workbook::writeRecords(book, book.sheet(0), table);
    if (auto st = workbook::saveWorkbook(book, path); !st) {
        common::myMsgBox(window(), QStringLiteral("工作簿写不出：") + LF + path + LF + st.error,
                         QStringLiteral("信息浏览"), 16);
        return;
    }
    openInDesktop(path);
}

// Needs a name and a date selected. Afterwards the valid tanks are listed, even if a void one was
// deleted.
void TankTab::deleteRow()
{
    if (Combo1[0]->currentIndex() < 0 || Combo1[1]->currentIndex() < 0) {
        common::myMsgBox(window(), QStringLiteral("请选择罐号和检定日期，以免出错！"), QStringLiteral("查询"), 16);
        return;
    }
    const QString name = Combo1[0]->currentText();
    if (common::myMsgBox(window(),
                         QStringLiteral("删除后不可恢复！真的删除“") + name + QStringLiteral("”检定日期") +
                             Combo1[1]->currentText() + QStringLiteral("这个罐表？！"),
                         QStringLiteral("删除"), 65) == QLatin1String("2"))
        return;
    // Closes the set over these rows before they are deleted; Option1_Click() below opens it
    // again.
    m_rs.close();
    if (auto n = gaugetab::deleteTankRows(m_conn, state(), name, chosenDate()); !n)
        common::myMsgBox(window(), QStringLiteral("删除失败！") + LF + n.message(), QStringLiteral("删除"), 16);
    Option1[1]->setChecked(true);
    Option1_Click(1);
    (void)m_rs.moveFirst();
}

// Deletes the void rows first and then compacts, so that the compacting can give back their space.
// If only the second step fails, the rows are already gone, and the message depends on whether
// there were any.
void TankTab::compact()
{
    if (common::myMsgBox(window(), QStringLiteral("压缩后不可恢复！真的删除所有作废的罐表？"), QStringLiteral("压缩"), 65) ==
        QLatin1String("2"))
        return;
    const QString path = m_conn.path();
    m_rs.close();
    // Taken before the deletion, so the rate covers both steps.
    const qint64 before = QFileInfo(path).size();
    const auto fail = [this](const QString& what, const QString& why) {
        common::myMsgBox(window(), what + LF + why, QStringLiteral("文件修复"), 16);
    };
    if (auto n = gaugetab::deleteVoidTankRows(m_conn); !n) {
        fail(QStringLiteral("作废的罐表删不掉，文件未被改动："), n.message());
    } else if (auto st = m_conn.compact(); !st) {
        fail(n.value() > 0 ? QStringLiteral("作废的罐表已删除，但文件压缩失败（数据库仍完好，可稍后再压缩）：")
                           : QStringLiteral("文件压缩失败，文件未被改动："),
             st.message());
    } else {
        const qint64 after = QFileInfo(path).size();
        common::myMsgBox(window(), QStringLiteral("文件压缩前大小为%1").arg(before), QStringLiteral("文件修复"), 64);
        common::myMsgBox(window(), QStringLiteral("文件压缩后大小为%1").arg(after), QStringLiteral("文件修复"), 64);
        // From 2000 bytes to 1500 the rate is 500 / 2000 * 100 = 25.00. It is negative if the file
        // grew, and the test keeps an empty file from dividing by zero.
        const double rate = before > 0 ? double(before - after) / double(before) * 100.0 : 0.0;
        common::myMsgBox(window(), QStringLiteral("压缩率 = ") + text::formatNumber(rate, u"0.00") + QStringLiteral("%"),
                         QStringLiteral("文件修复"), 64);
    }
    Option1[1]->setChecked(true);
    Option1_Click(1);
}

} // namespace equiplist
