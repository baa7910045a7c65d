/*
 * Connects the record editing commands to the main window and supplies the time a detail record
 * receives. installRecordEditing builds the object around its host, stores it in the host's
 * services and connects the menu if the main window exists; otherwise connectMenu has to be called
 * once it does. For times, detailTime picks between switching and the uniqueness check, and
 * shownResult turns the outcome into a text or a message.
 */
#include "velk6/editing/recordediting.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/text/clock.h"
#include "platform/text/vbdate.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/editing/detailtime.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>

namespace editing {

namespace {
// optionFlags read here.
constexpr int flagUniqueDetailTime = 32;
} // namespace

// The parameter is empty after the move, so m_host refers to the object through m_hostObject,
// which must be initialised first and must not be null.
RecordEditing::RecordEditing(std::unique_ptr<EditingHost> host) : m_hostObject(std::move(host)), m_host(*m_hostObject) {}

tablewindow::Form12* RecordEditing::activeWindow() const
{
    auto* grids = m_host.gridWindows();
    return grids ? grids->window(m_host.docTable().currentSlot()) : nullptr;
}

documents::DocSlot& RecordEditing::activeSlot() const { return m_host.docTable().current(); }

QWidget* RecordEditing::owner() const
{
    if (QWidget* w = activeWindow())
        return w;
    return m_host.mainWindow();
}

QWidget* RecordEditing::entryCell(int item) const
{
    QWidget* main = m_host.mainWindow();
    if (item < 1 || !main)
        return nullptr;
    // Cells count from 1 and are found by object name, so item 3 is the widget named Text1(3);
    // without such a widget the result is null.
    return main->findChild<QWidget*>(QStringLiteral("Text1(%1)").arg(item));
}

QString RecordEditing::cellText(int item) const
{
    QWidget* cell = entryCell(item);
    // qobject_cast accepts null, so a missing cell fails both tests and reads as empty text.
    if (auto* line = qobject_cast<QLineEdit*>(cell))
        return line->text();
    if (auto* plain = qobject_cast<QPlainTextEdit*>(cell))
        return plain->toPlainText();
    return {};
}

void RecordEditing::setCellText(int item, const QString& text)
{
    QWidget* cell = entryCell(item);
    if (auto* line = qobject_cast<QLineEdit*>(cell))
        line->setText(text);
    else if (auto* plain = qobject_cast<QPlainTextEdit*>(cell))
        plain->setPlainText(text);
}

void RecordEditing::connectMenu()
{
    // The flag is set only once a main window exists, so a call made too early can be repeated;
    // after that it keeps aboutToShow from being connected twice.
    if (m_menusConnected || !m_host.mainWindow())
        return;
    m_menusConnected = true;
    m_host.setCommand(QStringLiteral("Edit_新建记录"), [this] { addRecord(0, false); });
    for (const char* name : {"Edit_搜索上次数据", "RK_Cell_搜索上次数据单元格"})
        m_host.setCommand(QString::fromUtf8(name), [this] { carryForward(0, false); });
    for (const char* name : {"Edit_沿用上行数据", "RK_Cell_沿用上行数据单元格"})
        m_host.setCommand(QString::fromUtf8(name), [this] { fillDown(); });
    m_host.setCommand(QStringLiteral("Edit_选整行"), [this] { Edit_选整行_Click(); });
    if (QMenu* edit = m_host.menu(QStringLiteral("Edit_编辑")))
        QObject::connect(edit, &QMenu::aboutToShow, m_host.mainWindow(), [this] { Edit_编辑_Click(); });
}

// ---- detailTime ---------------------------------------------------------------------

std::optional<QString> RecordEditing::detailTime(const QString& timeText, bool checkUnique, const QString& key)
{
    const documents::DocSlot& s = activeSlot();
    const QDateTime now = text::clock::now();
    // Table 0 gets the present time whatever timeText and checkUnique hold.
    if (s.currentTable == 0)
        return text::plainDateTimeText(now);
    if (checkUnique)
        return uniqueDetailTime(s.workPath, s.tableName, timeText, key);
    const db::Result<QString> result = switchedTime(timeText, s.batchSummaryText, now);
    return shownResult(result);
}

std::optional<QString> RecordEditing::uniqueDetailTime(const QString& workPath, const QString& table,
                                                       const QString& timeText, const QString& key)
{
    // With the option off the text goes back as typed, unparsed and without opening the database.
    if (!m_host.options().optionFlags[flagUniqueDetailTime])
        return timeText;
    db::Connection conn;
    const db::Status opened = conn.open(workPath, db::Connection::Mode::ReadOnly);
    // A failed open is wrapped as a failed UniqueTime result, so it reaches the user through
    // shownResult just like a failed query or an unreadable time.
    const auto moved = opened ? uniqueTime(conn, table, timeText, key) : db::Result<UniqueTime>(opened);
    if (moved && moved->secondsAdded > 0)
        common::myMsgBox(owner(), movedTimeMessage(moved->secondsAdded), QStringLiteral("时间编辑"),
                         common::Exclamation);
    return shownResult(moved ? db::Result<QString>(moved->text) : db::Result<QString>(moved.error()));
}

// A failure comes back as an empty string, not as nullopt, so the optional holds a value on both
// paths.
std::optional<QString> RecordEditing::shownResult(const db::Result<QString>& result)
{
    if (!result) {
        common::plainMsgBox(owner(), result.description(), QString(), common::OkOnly);
        return QString();
    }
    return *result;
}

QStringList RecordEditing::unfilledHooks() const
{
    QStringList out;
    if (!m_host.gridWindows())
        out << QStringLiteral("EditingHost::gridWindows");
    if (!m_host.computation())
        out << QStringLiteral("EditingHost::computation");
    return out;
}

RecordEditing& installRecordEditing(std::unique_ptr<EditingHost> host)
{
    // Taken before host is moved: the move hands over the pointer, not the object, so h stays
    // valid. The same holds for e below, once the services own the editing object.
    EditingHost& h = *host;
    auto editing = std::make_unique<RecordEditing>(std::move(host));
    RecordEditing& e = *editing;
    h.services().editing = std::move(editing);
    if (h.mainWindow())
        e.connectMenu();
    return e;
}

} // namespace editing
