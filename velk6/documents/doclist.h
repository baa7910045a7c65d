#pragma once
// flist.dat, the document list of the program folder: an SQLite database
// reached through platform/db, opened for one operation at a time by every
// copy of velk6 and by the document manager.
//
//   列表  常用 CHAR(8) ("显示" = offered in the File menu), 路径 (folder without
//         a closing separator), 文件名, 打印任务, 修改时间 DATETIME
//         (1900-1-1 = never seen), 文件字节 DOUBLE (negative while missing)
//   历史  文件全名, 文件打开时间, 文件保存时间, 文件关闭时间 (DATETIME;
//         1900-1-1 = none), 缓存号 INTEGER (n of <n>.tmp), 缓存更新时间
//         DATETIME, 缓存字节 DOUBLE
//
// Paths and names reach SQL only as bound parameters. A write that meets a
// busy database waits up to kListBusyMs and then fails with a message; none
// is dropped silently. A flist.dat that is not a sound document list is never
// replaced while it may hold rows.
#include "common/schemefile.h"
#include "platform/db/connection.h"
#include "platform/db/dberror.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <future>
#include <optional>
#include <utility>

class QAction;
class QMenu;
class QWidget;

namespace documents {

inline constexpr int kListBusyMs = 5000;

QString listDatabasePath();   // programFolder + "/flist.dat"
// True when flist.dat is still a Jet file of the Windows system (one that
// could not be converted): this run goes without a document list.
bool windowsListDatabase();
// 1900-1-1 0:00:00, the "no time" of every date-time column.
QDateTime noTime();

// Creates the database at path; the tables and seed rows only when path is
// the program folder's flist.dat. The file is built beside path and moved in
// only when no file of that name exists by then.
db::Status createListDatabase(const QString& path);

enum class ListState { Ready, Created, Damaged, Windows };
struct ListCheck {
    ListState state = ListState::Damaged;
    db::Status status;   // Damaged: why
    std::optional<db::Connection> list;   // Ready: the list, open, for the reads that follow
};
// Start-up: a missing flist.dat (or an empty file left by a creation that
// broke off) is created; an existing one must open and hold both tables,
// otherwise it is Damaged and left as it stands. Windows: it is still the
// Windows system's list, which could not be converted; the documents open
// without a list.
ListCheck ensureListDatabase();

// Opens flist.dat read-write with the bounded busy wait.
db::Result<db::Connection> openListDatabase();

// Folder and name of a document path (split at the last "/"), and back.
struct DocumentName {
    QString folder, name;
};
DocumentName splitDocumentPath(const QString& path);
QString joinDocumentPath(const QString& folder, const QString& name);

// ---- the menus ------------------------------------------------------------

// The sort clause for docListSortKey: one of the six column names of 列表,
// optionally with " DESC"; anything else gives "" (the rows come unordered).
QString listOrderClause(const QString& sortKey);
// The paths of the rows of 列表 whose 常用 is "显示", in the order asked for.
// Each reader of the list takes the caller's open list, or opens its own.
db::Result<QStringList> shownDocuments(const QString& sortKey, db::Connection* list = nullptr);
// The non-automatic schemes: the *.cp files of the folder, sorted by name,
// without ".cp" (the one listing beside the scheme file's reader).
using common::schemeNames;

// The folders of every row of 列表, each once, sorted.
db::Result<QStringList> listedFolders(db::Connection* list = nullptr);

// Caption of menu item k: "&" + k + "：" + text; and the text back (after the first "：").
QString menuItemCaption(int k, const QString& text);
QString menuItemText(const QString& caption);

// The two indexed menus the list fills: the File menu's common documents
// (File_常用记录文件(0) is the fixed 文档管理器 item, 1..N the documents) and
// the 计算 menu's schemes (Run_明细计算(0..3) the fixed schemes, (4) the
// separator, 5.. the non-automatic schemes). Items are found and named by
// their object names.
struct CommonFileMenus {
    QMenu* fileMenu = nullptr;
    QMenu* runMenu = nullptr;
    QWidget* owner = nullptr;                              // owner of the message about a damaged list
    std::function<void(int panel, const QString&)> setPanel;   // status-bar panels 1 and 4
    std::function<void(int value)> setProgress;
    db::Connection* list = nullptr;                        // the list, when the caller holds it open
};
struct RefilledItems {
    QList<QAction*> documents;   // File_常用记录文件(1..N)
    QList<QAction*> schemes;     // Run_明细计算(5..)
    db::Status status;           // reading the list
};
// loadCommonFileList: refills the document items and/or the scheme items.
// A list that cannot be read leaves no document items and says so in a box.
RefilledItems loadCommonFileList(bool reloadDocuments, bool reloadSchemes, const QString& sortKey,
                                 const CommonFileMenus& menus);
// An opening of a document not listed yet: one more File menu item with
// the index of the items before it.
QAction* appendCommonDocumentItem(QMenu* fileMenu, const QString& path);
// The box about a flist.dat that cannot be read (nothing is changed).
void reportDamagedList(QWidget* owner, const db::Status& status);

// ---- rows -------------------------------------------------------------

// 打印任务 of a listed document; nullopt when it is not listed.
db::Result<std::optional<QString>> listedPrintTask(const QString& folder, const QString& name,
                                                   db::Connection* list = nullptr);
// At the start, with the list the start has read: the look-up an opening
// makes is run once on it, on a thread of its own that then closes it. The
// query's translation for the list's tables is kept by the process, and the
// first opening's look-up, on a connection of its own as every opening's,
// costs what later ones do (1.7 ms where it took 7 ms). The future is
// ready when the look-up has run; dropped, it does not wait for it.
std::future<void> readyListedLookup(db::Connection list);
// The opening of an unlisted document: ("显示", folder, name, "", 1900-1-1, 0).
db::Status addListedDocument(const QString& folder, const QString& name);
// Save as: a listed target gets 常用 "显示" and the print task; otherwise a row
// with the print task, the file time and size. Result: true when a row was added.
db::Result<bool> listSavedDocument(const QString& folder, const QString& name, const QString& printTask,
                                   const QDateTime& fileTime, double size);
// The print-task editor: sets or clears 打印任务 of a listed document.
db::Status setListedPrintTask(const QString& folder, const QString& name, const QString& printTask);

// 历史: an opening (open time also as cache time, size 0), and its later times.
// Its cache <n>.tmp / <n>.top stays after it closed; which row a number's
// files belong to: common/historyowners.h. An opening's own row is of its
// number and its document, opened at or after the opening's time (a save as
// opens the new name's row with the new file's time); older rows of the same
// number and document are those of openings whose cache went before.
db::Status addHistory(const QString& fullPath, const QDateTime& openTime, int cacheNo);
// The row addHistory wrote, taken back when that opening failed after all.
db::Status removeHistory(const QString& fullPath, const QDateTime& openTime, int cacheNo);
// The row of an opening of number cacheNo that ended (a kill) before its
// working copy took its name, found while its empty claim, made at
// claimedAt, is swept: a row of the number opened since then that never
// closed. Answers how many rows went.
db::Result<qint64> removeUnwrittenHistory(int cacheNo, const QDateTime& claimedAt);
// The save time and the close time of an opening (openTime: the slot's) go
// into its own row only; the close answers how many rows got it (0: no row
// names the opening).
db::Status setHistorySaveTime(int cacheNo, const QString& fullPath, const QDateTime& openTime, const QDateTime& time);
// The 历史 row of an opening and the save time of a save, written in the
// order asked on a thread of their own, so that neither the opening nor the
// save waits for the list database's flushes. Every other use of 历史 in
// this process (the close, save as, the pruning, taking an opening's row
// back) waits for them first; so does the end of the program.
void queueHistoryAdd(const QString& fullPath, const QDateTime& openTime, int cacheNo);
// A save's time, once the folder of placedFile (the file the save put in
// place) has been flushed: 历史 records a save that a power failure cannot undo.
void queueHistorySaveTime(int cacheNo, const QString& fullPath, const QDateTime& openTime, const QDateTime& time,
                          const QString& placedFile);
void waitForHistoryWrites();
db::Result<qint64> setHistoryCloseTime(int cacheNo, const QString& fullPath, const QDateTime& openTime,
                                       const QDateTime& time);

// The open time of the newest row of each number (the row whose opening
// made the number's cache files).
db::Result<QHash<qint64, QDateTime>> newestOpenings(db::Connection* list = nullptr);
// Rows written before the caches were kept (many rows of one number, each
// once the owner of a copy that went at its close): every row but the newest
// of its number is marked as having no cache (no cache time, size 0), as the
// document manager shows a cache that is gone. No file is touched. Answers
// how many rows were marked.
db::Result<qint64> markSupersededCaches(db::Connection* list = nullptr);

// For the pruning of history caches at shutdown.
struct HistoryRow {
    int cacheNo = 0;
    QDateTime openTime;
    QDateTime closeTime;
    bool ownsCache = false;   // the newest row of its number
};
// Every document with at least one row closed after 1900-1-1.
db::Result<QStringList> closedHistoryDocuments();
// Its closed rows, newest close first.
db::Result<QList<HistoryRow>> closedHistoryRows(const QString& fullPath);
// Deletes the rows of these openings of one document, each by its number
// and open time.
db::Status deleteHistoryRows(const QString& fullPath, const QList<HistoryRow>& rows);

// "yyyy-mm-dd hh:nn:ss" (or any date text the system reads) as a date-time
// value; an invalid QDateTime when the text is not a date.
QDateTime dateTimeFromText(const QString& text);

} // namespace documents
