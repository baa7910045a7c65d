/*
 * Creates, checks, reads and updates the list database and turns its rows into menu items. Row
 * operations go through withList, which runs them on the caller's open connection or on one opened
 * for that call, and errors travel back as Status or Result values. The 历史 writes that must not
 * hold up an opening or a save are chained on background threads in one process-wide HistoryWrites
 * object. Functions whose answer depends on those writes wait for the chain first; the functions
 * the chain itself runs must not. Menu items carry their index in their object name, and later
 * refills find them by it.
 */
#include "velk6/documents/doclist.h"

#include "common/aside.h"
#include "common/historyowners.h"
#include "common/msgbox.h"
#include "velk6/documents/sharedtextfile.h"

#include "platform/db/jetreader.h"
#include "platform/db/recordset.h"
#include "platform/text/seqfile.h"
#include "platform/text/syserror.h"
#include "platform/text/vbdate.h"
#include "platform/winui/programfolder.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QRegularExpression>
#include <QScopeGuard>
#include <cerrno>
#include <functional>
#include <future>
#include <mutex>

namespace documents {
namespace {

// Both the value written to 常用 and the one shownDocuments filters by; the first row inserted by
// defineTables spells the same text literally, so the two have to change together.
const QString kShown = QStringLiteral("显示");
const QString kDocumentItems = QStringLiteral("File_常用记录文件");
const QString kSchemeItems = QStringLiteral("Run_明细计算");
// Scheme items below this index are fixed: a refill removes and creates items from 5 upward and
// only shows or hides item 4.
constexpr int kFirstSchemeItem = 5;

// The names listOrderClause accepts for sorting. They have to match the columns defineTables gives
// 列表; a column absent here yields an unsorted list, not an error.
const QStringList& listColumns()
{
    static const QStringList columns = {QStringLiteral("常用"),     QStringLiteral("路径"),
                                        QStringLiteral("文件名"),   QStringLiteral("打印任务"),
                                        QStringLiteral("修改时间"), QStringLiteral("文件字节")};
    return columns;
}

db::Status defineTables(db::Connection& conn)
{
    // Run in order, tables before their first rows. The inserts here and in the row functions
    // below name no columns, so adding or reordering a column means changing each of them. The
    // first 历史 row has the "no time" close time, which keeps it out of the queries for closed
    // documents.
    const QStringList statements = {
        QStringLiteral("CREATE TABLE 列表 (常用 CHAR(8), 路径 TEXT(255), 文件名 TEXT(255), 打印任务 TEXT(255), "
                       "修改时间 DATETIME, 文件字节 DOUBLE)"),
        QStringLiteral("CREATE TABLE 历史 (文件全名 TEXT(255), 文件打开时间 DATETIME, 文件保存时间 DATETIME, "
                       "文件关闭时间 DATETIME, 缓存号 INTEGER, 缓存更新时间 DATETIME, 缓存字节 DOUBLE)"),
        QStringLiteral("INSERT INTO 列表 VALUES ('显示', ' ',' ', ' ','1900-1-1 0:00:00', 0)"),
        QStringLiteral("INSERT INTO 历史 VALUES ('c:\\file.velk', '1900-1-1 0:00:00','1900-1-1 0:00:00',"
                       "'1900-1-1 0:00:00', '0','1900-1-1 0:00:00',0 )"),
    };
    // Stops at the first failure. The half-defined database is then only the temporary file of
    // createListDatabase, which is deleted on return.
    for (const QString& sql : statements)
        if (auto r = conn.execute(sql); !r)
            return r.status();
    return {};
}

// Index of an item named base + "(k)"; -1 for any other action.
int itemIndex(const QAction* a, const QString& base)
{
    const QString name = a->objectName();
    if (!name.startsWith(base + u'(') || !name.endsWith(u')'))
        return -1;
    bool ok = false;
    // With base "Run_明细计算" (8 characters) and name "Run_明细计算(12)" (12 characters) this takes 2
    // characters from position 9, "12". Text that is not a number gives -1, which no caller asks
    // for as an index.
    const int k = name.mid(base.size() + 1, name.size() - base.size() - 2).toInt(&ok);
    return ok ? k : -1;
}

QAction* findItem(QMenu* menu, const QString& base, int k)
{
    for (QAction* a : menu->actions())
        if (itemIndex(a, base) == k)
            return a;
    return nullptr;
}

void removeItemsFrom(QMenu* menu, const QString& base, int first)
{
    // actions() returns a list of its own, so removing from the menu does not disturb the loop.
    // Actions of other names have index -1 and stay as long as first is 0 or more.
    for (QAction* a : menu->actions())
        if (itemIndex(a, base) >= first) {
            menu->removeAction(a);
            // The item leaves the menu at once, but the object lives until the event loop runs
            // again, so a refill started from one of these actions does not destroy it while its
            // signal is still being handled.
            a->deleteLater();
        }
}

// The action that follows item k (the insertion point after it); nullptr = the end.
QAction* actionAfter(QMenu* menu, const QString& base, int k)
{
    const QList<QAction*> actions = menu->actions();
    QAction* anchor = findItem(menu, base, k);
    // A missing item k is treated like one at the very end: the result is nullptr, and
    // insertAction then appends.
    const qsizetype at = anchor ? actions.indexOf(anchor) : -1;
    return at >= 0 && at + 1 < actions.size() ? actions[at + 1] : nullptr;
}

// The menu is the parent and so owns the action; callers get a pointer that is good until
// removeItemsFrom takes the item away. The object name set here is what itemIndex later parses.
QAction* makeItem(QMenu* menu, const QString& base, int k, const QString& caption, QAction* before)
{
    auto* a = new QAction(caption, menu);
    a->setObjectName(base + QStringLiteral("(%1)").arg(k));
    a->setVisible(true);
    menu->insertAction(before, a);
    return a;
}

// Runs f on the given connection, or on a fresh one that lasts for this call only. A failed open
// is returned in f's own result type, so callers need not tell it from a failed statement. What f
// returns must not depend on the connection, which may be gone by then.
template <class F>
auto withList(F&& f, db::Connection* list = nullptr) -> decltype(f(std::declval<db::Connection&>()))
{
    if (list)
        return f(*list);
    auto conn = openListDatabase();
    if (!conn)
        return conn.status();
    return f(conn.value());
}

// For statements whose row count does not matter: the count is dropped, so an update or delete
// that matched no row also reports success.
db::Status executeOn(const QString& sql, const db::Params& params)
{
    return withList([&](db::Connection& c) -> db::Status { return c.execute(sql, params).status(); });
}

} // namespace

QString listDatabasePath() { return winui::programFile(QStringLiteral("flist.dat")); }

bool windowsListDatabase() { return db::jetImageAt(listDatabasePath()); }

QDateTime noTime() { return QDateTime(QDate(1900, 1, 1), QTime(0, 0)); }

QDateTime dateTimeFromText(const QString& text)
{
    const auto d = text::parseDate(text);
    return d ? *d : QDateTime();
}

db::Status createListDatabase(const QString& path)
{
    // Built beside the target and moved in whole, so that no other program
    // opens a half-made list and two copies starting at once make one file.
    // Its name carries host and process, so that one a kill left is swept.
    int why = 0;
    const QString temp = text::makeTempBeside(path, QStringLiteral("tmp"), &why);
    if (temp.isEmpty()) {
        QFile target(path);
        return db::Error::make(db::err::ContainerIo, QStringLiteral("文件读写错误：") + text::fileErrorReason(target, why),
                               text::systemErrorText(why));
    }
    // Runs on every way out from here, after the connection of the inner block is gone. On success
    // the temporary file is removed as well, because its bytes have been handed to
    // sharedfile::create by then.
    const auto dropTemp = qScopeGuard([&] {
        QFile::remove(temp);
        QFile::remove(temp + QStringLiteral("-journal"));
    });
    {
        db::Connection conn;
        if (auto st = conn.open(temp, db::Connection::Mode::ReadWrite); !st)
            return st;
        // Compared as absolute paths, so that a relative spelling of the list's own path still
        // gets its tables. Any other path becomes a database without them.
        if (QFileInfo(path).absoluteFilePath() == QFileInfo(listDatabasePath()).absoluteFilePath())
            if (auto st = defineTables(conn); !st)
                return st;
        // Closed before the file is read back below, so that the bytes copied are those of a
        // finished database.
        conn.close();
    }
    QFile built(temp);
    if (!built.open(QIODevice::ReadOnly)) {
        // Taken before any other call can overwrite errno.
        const int why = errno;
        return db::Error::make(db::err::ContainerIo, QStringLiteral("文件读写错误：") + text::fileErrorReason(built, why),
                               built.errorString());
    }
    QString error;
    // Results other than Failed count as success, including the case where another copy of the
    // program put its list there first; that file is kept.
    if (sharedfile::create(path, built.readAll(), &error) == sharedfile::Made::Failed)
        return db::Status::failure(db::err::ContainerIo, error);
    return {};
}

ListCheck ensureListDatabase()
{
    // The state starts as Damaged, so the early returns below that set only a status report a
    // damaged list. The open connection is handed over only with Ready; after Created or Windows,
    // list is empty.
    const QString path = listDatabasePath();
    const QFileInfo info(path);
    ListCheck check;
    // An empty file holds no rows: a creation that broke off.
    if (info.exists() && info.isFile() && info.size() == 0)
        QFile::remove(path);
    if (!QFileInfo::exists(path)) {
        check.status = createListDatabase(path);
        // Decided by whether a file stands at the path now, since another copy may have created it
        // meanwhile; status still holds what this copy's own attempt returned.
        check.state = QFileInfo::exists(path) ? ListState::Created : ListState::Damaged;
        return check;
    }
    // Asked before the open: a Jet file is no SQLite database and would otherwise be reported as
    // damaged.
    if (windowsListDatabase()) {
        check.state = ListState::Windows;
        return check;
    }
    auto conn = openListDatabase();
    if (!conn) {
        check.status = conn.status();
        return check;
    }
    // A database that opens but lacks one of the tables is not a document list; the missing
    // table's name becomes the message.
    for (const char* table : {"列表", "历史"})
        if (!conn->table(QString::fromUtf8(table))) {
            check.status = db::Status::failure(db::err::TableNotFound, QString::fromUtf8(table));
            return check;
        }
    check.state = ListState::Ready;
    check.list = std::move(conn.value());
    return check;
}

db::Result<db::Connection> openListDatabase()
{
    db::Connection conn;
    // Set before the open, so that no statement on the returned connection runs without the
    // bounded wait.
    conn.setBusyTimeout(kListBusyMs);
    if (auto st = conn.open(listDatabasePath(), db::Connection::Mode::ReadWrite); !st)
        return st.error();
    return conn;
}

DocumentName splitDocumentPath(const QString& path)
{
    // "/data/a/x.velk" gives "/data/a" and "x.velk"; "/x.velk" gives an empty folder, and
    // joinDocumentPath restores both. A path without a slash also has an empty folder, but joining
    // it puts a slash in front.
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash < 0)
        return {QString(), path};
    return {path.left(slash), path.mid(slash + 1)};
}

QString joinDocumentPath(const QString& folder, const QString& name) { return folder + u'/' + name; }

// ---- the menus ------------------------------------------------------------

QString listOrderClause(const QString& sortKey)
{
    // A column name cannot be a bound parameter, so the key goes into the SQL text, and only after
    // it has matched a known column. "修改时间 DESC" becomes " order by 修改时间 DESC".
    QString column = sortKey;
    column.remove(QStringLiteral(" DESC"));
    if (!listColumns().contains(column))
        return {};
    return QStringLiteral(" order by ") + column + (sortKey.contains(QStringLiteral(" DESC")) ? QStringLiteral(" DESC") : QString());
}

db::Result<QStringList> shownDocuments(const QString& sortKey, db::Connection* list)
{
    return withList([&](db::Connection& c) -> db::Result<QStringList> {
        db::Recordset rs(c);
        if (auto st = rs.open(QStringLiteral("select * from 列表 where 常用 = ?") + listOrderClause(sortKey), {kShown},
                              db::CursorType::Static, db::LockType::ReadOnly);
            !st)
            return st.error();
        QStringList paths;
        // A read-only set holds its rows from the open: a move fails only at the end.
        for (; !rs.eof(); (void)rs.moveNext()) {
            // The row the list is created with names no document (a blank
            // folder and name): it keeps the table from being empty, and the
            // menu offers only documents.
            const QString folder = rs.text(QStringLiteral("路径")), name = rs.text(QStringLiteral("文件名"));
            if (!folder.trimmed().isEmpty() && !name.trimmed().isEmpty())
                paths << joinDocumentPath(folder, name);
        }
        return paths;
    }, list);
}

db::Result<QStringList> listedFolders(db::Connection* list)
{
    // Not filtered as in shownDocuments: the blank folder of the row the list is created with is
    // among the results while that row exists.
    return withList([&](db::Connection& c) -> db::Result<QStringList> {
        db::Recordset rs(c);
        if (auto st = rs.open(QStringLiteral("select distinct 路径 from 列表 order by 路径"), {}, db::CursorType::Static,
                              db::LockType::ReadOnly);
            !st)
            return st.error();
        QStringList folders;
        // A read-only set holds its rows from the open: a move fails only at the end.
        for (; !rs.eof(); (void)rs.moveNext())
            folders << rs.text(QStringLiteral("路径"));
        return folders;
    }, list);
}

// The "&" makes the first digit the item's shortcut key, so items 1 and 10 to 19 share the 1.
QString menuItemCaption(int k, const QString& text) { return u'&' + QString::number(k) + u'：' + text; }

QString menuItemText(const QString& caption)
{
    // The first colon is the one menuItemCaption put after the number, so a path holding the same
    // character comes back whole: "&3：/a/b：c.velk" gives "/a/b：c.velk".
    const qsizetype colon = caption.indexOf(u'：');
    return colon < 0 ? QString() : caption.mid(colon + 1);
}

void reportDamagedList(QWidget* owner, const db::Status& status)
{
    const QChar LF(10);
    common::myMsgBox(owner,
                     QStringLiteral("常用文档列表文件无法读取：") + LF + listDatabasePath() + LF + LF + status.message() + LF
                         + LF + QStringLiteral("该文件未作任何改动，常用文档菜单暂不列出文档。"),
                     QStringLiteral("常用文档列表"), 48, QStringLiteral("知道了"));
}

// Each half runs only when it is asked for and its menu is given. The returned actions belong to
// the menus, and the next refill removes them, so callers must not keep them beyond it.
RefilledItems loadCommonFileList(bool reloadDocuments, bool reloadSchemes, const QString& sortKey,
                                 const CommonFileMenus& menus)
{
    auto panel = [&](int p, const QString& s) {
        if (menus.setPanel)
            menus.setPanel(p, s);
    };
    auto progress = [&](int v) {
        if (menus.setProgress)
            menus.setProgress(v);
    };
    RefilledItems out;
    if (reloadDocuments && menus.fileMenu) {
        // Removed before the list is read, so a failed read leaves the menu without documents
        // instead of with outdated ones. Starting at 1 keeps the fixed item 0.
        removeItemsFrom(menus.fileMenu, kDocumentItems, 1);
        panel(1, {});
        panel(4, QStringLiteral("搜索常用文档..."));
        progress(40);
        const db::Result<QStringList> paths = shownDocuments(sortKey, menus.list);
        progress(50);
        panel(4, QStringLiteral("刷新常用文档列表..."));
        if (!paths) {
            out.status = paths.status();
            // The Windows system's list was named at the start, once.
            if (!windowsListDatabase())
                reportDamagedList(menus.owner, out.status);
        } else if (paths->isEmpty()) {
            progress(99);
        } else {
            // The second half of the bar is shared among the documents. Three give a step of 16
            // and the values 66, 82 and 98; rounding down keeps the sum from passing 100. The
            // empty list is handled above, so there is no division by zero.
            const int step = 50 / static_cast<int>(paths->size());
            int value = 50;
            // Found once for all items: inserting each before the same action keeps them in list
            // order, between item 0 and whatever followed it.
            QAction* before = actionAfter(menus.fileMenu, kDocumentItems, 0);
            for (int k = 1; k <= paths->size(); ++k) {
                out.documents << makeItem(menus.fileMenu, kDocumentItems, k, menuItemCaption(k, paths->at(k - 1)), before);
                progress(value += step);
            }
        }
        panel(4, {});
    }
    if (reloadSchemes && menus.runMenu) {
        removeItemsFrom(menus.runMenu, kSchemeItems, kFirstSchemeItem);
        panel(1, {});
        panel(4, QStringLiteral("搜索非自动计算方案..."));
        const QStringList names = schemeNames(winui::programFolder());
        QAction* before = actionAfter(menus.runMenu, kSchemeItems, kFirstSchemeItem - 1);
        // Captions count from 1 while indexes go on from the fixed items: the first scheme is item
        // 5 with the caption "&1：".
        for (int k = 1; k <= names.size(); ++k)
            out.schemes << makeItem(menus.runMenu, kSchemeItems, kFirstSchemeItem - 1 + k,
                                    menuItemCaption(k, names[k - 1]), before);
        // The separator is hidden when no scheme follows it.
        if (QAction* separator = findItem(menus.runMenu, kSchemeItems, kFirstSchemeItem - 1))
            separator->setVisible(!names.isEmpty());
        panel(4, {});
    }
    return out;
}

QAction* appendCommonDocumentItem(QMenu* fileMenu, const QString& path)
{
    int count = 0;
    QAction* last = nullptr;
    // Item 0 counts too, so the count is the next free index: with items 0, 1 and 2 present the
    // new one is 3, captioned "&3：". This relies on the indexes having no gaps.
    for (QAction* a : fileMenu->actions())
        if (itemIndex(a, kDocumentItems) >= 0) {
            ++count;
            last = a;
        }
    QAction* before = last ? actionAfter(fileMenu, kDocumentItems, itemIndex(last, kDocumentItems)) : nullptr;
    return makeItem(fileMenu, kDocumentItems, count, menuItemCaption(count, path), before);
}

// ---- rows -------------------------------------------------------------

db::Result<std::optional<QString>> listedPrintTask(const QString& folder, const QString& name, db::Connection* list)
{
    // Three answers are kept apart: an error, no value for a document that is not listed, and an
    // empty text for one listed without a print task.
    return withList([&](db::Connection& c) -> db::Result<std::optional<QString>> {
        db::Recordset rs(c);
        if (auto st = rs.open(QStringLiteral("select * from 列表 where 路径 = ? and 文件名 = ?"), {folder, name},
                              db::CursorType::Static, db::LockType::ReadOnly);
            !st)
            return st.error();
        if (rs.eof())
            return std::optional<QString>();
        return std::optional<QString>(rs.text(QStringLiteral("打印任务")));
    }, list);
}

std::future<void> readyListedLookup(db::Connection list)
{
    // A document without folder and name, which no row lists: the answer is nobody's.
    return common::startDetached([list = std::move(list)]() mutable {
        (void)listedPrintTask(QString(), QString(), &list);
        list.close();
    });
}

db::Status addListedDocument(const QString& folder, const QString& name)
{
    // The table has no unique key, so a second call for the same document would add a second row;
    // callers look the document up first.
    return executeOn(QStringLiteral("insert into 列表 values (?, ?, ?, '', ?, 0)"), {kShown, folder, name, noTime()});
}

db::Result<bool> listSavedDocument(const QString& folder, const QString& name, const QString& printTask,
                                   const QDateTime& fileTime, double size)
{
    return withList([&](db::Connection& c) -> db::Result<bool> {
        auto updated = c.execute(QStringLiteral("update 列表 set 常用 = ?, 打印任务 = ? where 路径 = ? and 文件名 = ?"),
                                 {kShown, printTask, folder, name});
        if (!updated)
            return updated.status();
        // The count is of rows matched, changed or not, so saving again with the same print task
        // does not lead to an insert. A row already listed keeps its 修改时间 and 文件字节; the given time
        // and size are used only for a new row.
        if (updated.value() > 0)
            return false;
        auto added = c.execute(QStringLiteral("insert into 列表 values (?, ?, ?, ?, ?, ?)"),
                               {kShown, folder, name, printTask, fileTime.isValid() ? fileTime : noTime(), size});
        if (!added)
            return added.status();
        return true;
    });
}

db::Status setListedPrintTask(const QString& folder, const QString& name, const QString& printTask)
{
    return executeOn(QStringLiteral("update 列表 set 打印任务 = ? where 路径 = ? and 文件名 = ?"), {printTask, folder, name});
}

// Does not wait for the queued writes, because it runs as one of them: waiting for the last of the
// chain from inside it could mean waiting for itself.
db::Status addHistory(const QString& fullPath, const QDateTime& openTime, int cacheNo)
{
    return executeOn(QStringLiteral("insert into 历史 values (?, ?, ?, ?, ?, ?, 0)"),
                     {fullPath, openTime, noTime(), noTime(), cacheNo, openTime});
}

namespace {

// The 历史 writes queued so far: each waits for the one before it. The
// object lives to the end of the program, whose exit waits for the last.
class HistoryWrites {
public:
    void queue(std::function<void()> write)
    {
        const std::lock_guard<std::mutex> lock(m_mutex);
        // The task holds a copy of the previous future and waits on it, which keeps the writes in
        // order although each has its own thread. That copy also keeps the older state alive, so
        // replacing m_last does not block in a future's destructor. Without launch::async a write
        // could be deferred until somebody waits.
        m_last = std::async(std::launch::async,
                            [before = m_last, write = std::move(write)] {
                                if (before.valid())
                                    before.wait();
                                write();
                            })
                     .share();
    }
    // Waiting for the last write covers those queued before it, as each waits for its predecessor.
    // The future is copied under the lock and awaited outside it, so other threads can go on
    // queueing; what they add after the copy is not waited for.
    void wait()
    {
        std::shared_future<void> last;
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            last = m_last;
        }
        if (last.valid())
            last.wait();
    }

private:
    std::mutex m_mutex;
    std::shared_future<void> m_last;
};

HistoryWrites& historyWrites()
{
    static HistoryWrites writes;
    return writes;
}

} // namespace

void queueHistoryAdd(const QString& fullPath, const QDateTime& openTime, int cacheNo)
{
    // The opening stands without its row: a row that cannot be written only
    // leaves the document manager's 历史 an opening short.
    historyWrites().queue([=] { (void)addHistory(fullPath, openTime, cacheNo); });
}

void queueHistorySaveTime(int cacheNo, const QString& fullPath, const QDateTime& openTime, const QDateTime& time,
                          const QString& placedFile)
{
    // Flush and update are one queued task, so the time is written after the flush call, and after
    // the row's own insert if that was queued earlier. An empty placedFile skips the flush.
    historyWrites().queue([=] {
        if (!placedFile.isEmpty())
            text::flushFolderOf(placedFile);
        // The save itself stands: a time that cannot be written only leaves 历史 a save short.
        (void)setHistorySaveTime(cacheNo, fullPath, openTime, time);
    });
}

void waitForHistoryWrites() { historyWrites().wait(); }

db::Status removeHistory(const QString& fullPath, const QDateTime& openTime, int cacheNo)
{
    // The row may still be in the queue. A delete that overtook its insert would match nothing,
    // and the row would then appear after all.
    waitForHistoryWrites();
    return executeOn(QStringLiteral("delete from 历史 where 缓存号 = ? and 文件全名 = ? and 文件打开时间 = ?"),
                     {cacheNo, fullPath, openTime});
}

db::Result<qint64> removeUnwrittenHistory(int cacheNo, const QDateTime& claimedAt)
{
    // The open time is stored in whole seconds, taken after the claim.
    const QDateTime since = QDateTime::fromSecsSinceEpoch(claimedAt.toSecsSinceEpoch());
    return withList([&](db::Connection& c) -> db::Result<qint64> {
        return c.execute(QStringLiteral("delete from 历史 where 缓存号 = ? and 文件关闭时间 = ? and 文件打开时间 >= ?"),
                         {cacheNo, noTime(), since});
    });
}

namespace {

// The row of an opening: its number's, its document's, opened at or after
// the opening (older rows of the number and the document are those of
// openings whose cache went before this one took the number).
const QString kOwnRow = QStringLiteral(" where 缓存号 = ? and 文件全名 = ? and 文件打开时间 >= ?");

// Accepts a column value that arrives as a date-time or as text; the text is parsed only when the
// direct conversion gives nothing valid.
QDateTime dateOf(const QVariant& v)
{
    const QDateTime t = v.toDateTime();
    return t.isValid() ? t : dateTimeFromText(v.toString());
}

} // namespace

// Called from the queued writes, so like addHistory it must not wait for them. The bound values
// follow the SQL: the new time first, then the three of kOwnRow.
db::Status setHistorySaveTime(int cacheNo, const QString& fullPath, const QDateTime& openTime, const QDateTime& time)
{
    return executeOn(QStringLiteral("update 历史 set 文件保存时间 = ?") + kOwnRow, {time, cacheNo, fullPath, openTime});
}

db::Result<qint64> setHistoryCloseTime(int cacheNo, const QString& fullPath, const QDateTime& openTime,
                                       const QDateTime& time)
{
    // The opening's insert has to be in the table first; otherwise the update would match nothing
    // and the answer 0 would wrongly say that no row names the opening.
    waitForHistoryWrites();
    return withList([&](db::Connection& c) -> db::Result<qint64> {
        return c.execute(QStringLiteral("update 历史 set 文件关闭时间 = ?") + kOwnRow, {time, cacheNo, fullPath, openTime});
    });
}

db::Result<QHash<qint64, QDateTime>> newestOpenings(db::Connection* list)
{
    waitForHistoryWrites();
    return withList([&](db::Connection& c) { return common::newestOpenings(c); }, list);
}

db::Result<qint64> markSupersededCaches(db::Connection* list)
{
    const db::Result<QHash<qint64, QDateTime>> newest = newestOpenings(list);
    if (!newest)
        return newest.error();
    return withList([&](db::Connection& c) -> db::Result<qint64> {
        qint64 marked = 0;
        for (auto it = newest->begin(); it != newest->end(); ++it) {
            // If number 7 was opened at 9:00, 10:00 and 11:00, the newest is 11:00 and the two
            // older rows are marked. The last condition skips rows already marked, so a second run
            // answers 0, and a run broken off by an error can simply be repeated.
            const db::Result<qint64> r = c.execute(
                QStringLiteral("update 历史 set 缓存更新时间 = ?, 缓存字节 = 0 where 缓存号 = ? and 文件打开时间 < ? "
                               "and (缓存更新时间 <> ? or 缓存字节 <> 0)"),
                {noTime(), it.key(), it.value(), noTime()});
            if (!r)
                return r.error();
            marked += r.value();
        }
        return marked;
    }, list);
}

db::Result<QStringList> closedHistoryDocuments()
{
    waitForHistoryWrites();
    return withList([&](db::Connection& c) -> db::Result<QStringList> {
        db::Recordset rs(c);
        if (auto st = rs.open(QStringLiteral("select distinct 文件全名 from 历史 where 文件关闭时间 > ?"), {noTime()},
                              db::CursorType::Static, db::LockType::ReadOnly);
            !st)
            return st.error();
        QStringList names;
        // A read-only set holds its rows from the open: a move fails only at the end.
        for (; !rs.eof(); (void)rs.moveNext())
            names << rs.text(0);
        return names;
    });
}

db::Result<QList<HistoryRow>> closedHistoryRows(const QString& fullPath)
{
    // Taken over all documents, not just this one: a row here no longer owns its cache once
    // another document has opened under the same number. The call also waits for the queued
    // writes, so the rows read below are up to date.
    const db::Result<QHash<qint64, QDateTime>> newest = newestOpenings();
    if (!newest)
        return newest.error();
    return withList([&](db::Connection& c) -> db::Result<QList<HistoryRow>> {
        db::Recordset rs(c);
        if (auto st = rs.open(QStringLiteral("select 缓存号, 文件关闭时间, 文件打开时间 from 历史 where 文件全名 = ? and 文件关闭时间 > ? "
                                             "order by 文件关闭时间 desc"),
                              {fullPath, noTime()}, db::CursorType::Static, db::LockType::ReadOnly);
            !st)
            return st.error();
        QList<HistoryRow> rows;
        // A read-only set holds its rows from the open: a move fails only at the end.
        for (; !rs.eof(); (void)rs.moveNext()) {
            // The query yields the close time before the open time, while HistoryRow holds the
            // open time first, hence column 2 before column 1.
            HistoryRow r{static_cast<int>(rs.value(0).toLongLong()), dateOf(rs.value(2)), dateOf(rs.value(1)), false};
            r.ownsCache = common::ownsCache(*newest, r.cacheNo, r.openTime);
            rows << r;
        }
        return rows;
    });
}

db::Status deleteHistoryRows(const QString& fullPath, const QList<HistoryRow>& rows)
{
    // Nothing to delete: neither the queue is waited for nor the database opened.
    if (rows.isEmpty())
        return {};
    waitForHistoryWrites();
    return withList([&](db::Connection& c) -> db::Status {
        // One transaction for the whole batch; the commit is reached only when every delete has
        // succeeded.
        db::Transaction tx(c);
        if (!tx.status())
            return tx.status();
        for (const HistoryRow& r : rows)
            if (auto st = c.execute(QStringLiteral("delete from 历史 where 文件全名 = ? and 缓存号 = ? and 文件打开时间 = ?"),
                                    {fullPath, r.cacheNo, r.openTime});
                !st)
                return st.status();
        return tx.commit();
    });
}

} // namespace documents
