#pragma once
// flist.dat as the document manager uses it: table 列表 (常用, 路径, 文件名,
// 打印任务, 修改时间, 文件字节) and 历史 (文件全名, 文件打开时间, 文件保存时间,
// 文件关闭时间, 缓存号, 缓存更新时间, 缓存字节), in the program folder. velk6
// makes the file; docshelf never creates or replaces it.
//
// Every path, name and mark reaches SQL as a bound value, so a document named
// with an apostrophe is one row like any other.
#include "platform/db/connection.h"
#include "platform/db/errordetail.h"
#include "platform/db/recordset.h"

#include <QDateTime>
#include <QString>
#include <QStringList>

#include <future>

namespace docshelf {

QString listDatabasePath();            // programFolder + "/flist.dat"
const QStringList& listColumns();      // the six columns of 列表 in table order
// Whether key (without " DESC") names a column: it occurs, with a blank on
// each side, in " 常用 路径 文件名 打印任务 修改时间 文件字节 ".
bool namesListColumn(const QString& key);
// The document's full path: folder + "/" + name.
QString joinPath(const QString& folder, const QString& name);

// The rows of 列表 and 历史 that no document stands behind are never shown:
// the first row of each, which velk6 writes when it makes the file (blank
// folder and name; 缓存号 0 and no opening time), and the row velk6 lists
// for a new document of the program folder (new<n>.rcdf) that was never
// saved: missing on disk and never seen there (修改时间 still 1900-1-1).
// The list query (ordered by orderKey when it is not empty) and its values.
QString listQuery(const QString& orderKey);
// The order a loading of the list window gives the sort key: the key when
// it occurs in " 常用 路径 文件名 打印任务 修改时间 文件字节 " (a key with
// " DESC" never does), else none (natural order).
QString loadingOrder(const QString& sortKey);
db::Params listQueryParams();
// The history query of a view: its WHERE condition, which the view's own
// values bind, then the order; the seed's value follows the view's.
QString historyQuery(const QString& where, const QString& order);
db::Params historyQueryParams(const db::Params& viewParams);

// Opens flist.dat read-write; a missing file is an error, never created.
db::Status openList(db::Connection& conn, const QString& path = listDatabasePath());

// The start's refresh of file facts for every row, in one transaction: a
// file found gets its size, modification time and 常用 without "(文件无)"; a
// missing one gets "(文件无)" and minus the absolute stored size.
db::Status refreshFileFacts(db::Connection& conn);

// openList, refreshFileFacts and the list query in the loading order of
// sortKey on a thread of their own: the start begins them while the list
// window is built, and its loading takes the connection, the rows and the
// status from there. The file's path and the query's values are found
// before the thread starts (the program folder is read on the calling
// thread only).
struct PreparedList {
    db::Connection conn;
    db::Status status;                       // of the opening and refresh
    db::Recordset rows;                      // open when the query ran
    db::Status query;                        // of the list query
    std::optional<db::ErrorDetail> detail;   // the engine's, for the dialog log
};
std::future<PreparedList> prepareList(const QString& sortKey);

// The commands' statements on the row (路径, 文件名).
db::Status setShownMark(db::Connection& conn, const QString& folder, const QString& name, const QString& mark);
db::Status deleteListRow(db::Connection& conn, const QString& folder, const QString& name);
db::Status clearPrintTask(db::Connection& conn, const QString& folder, const QString& name);
db::Result<bool> listRowExists(db::Connection& conn, const QString& folder, const QString& name);
db::Status insertListRow(db::Connection& conn, const QString& folder, const QString& name, const QDateTime& time,
                         double size);

// 历史: one row is one opening of a document by velk6 (common/historyowners.h
// tells which row a number's cache files belong to).
struct CacheRow {
    QString fullName;
    qint64 cacheNo = 0;
    QDateTime openTime;   // 文件打开时间: with the name and number, the row
};
// The cache facts of the rows of a view, each written into its own row, in
// one transaction; a row whose cache belongs to a later opening gets the
// facts of a missing cache.
db::Status refreshCacheFacts(db::Connection& conn, const QList<CacheRow>& rows, const QString& folder);
// The row alone (no other opening's row of its number or document).
db::Status deleteHistoryRow(db::Connection& conn, const CacheRow& row);

// The "no time" of every date column: 1900-1-1 0:00:00.
QDateTime noTime();
// The facts of cache n in folder: size of n.tmp plus n.top, the later time;
// 1900-1-1 and 0 when n.tmp is missing.
struct CacheFacts {
    QDateTime time;
    qint64 bytes = 0;
};
CacheFacts cacheFacts(const QString& folder, qint64 cacheNo);

} // namespace docshelf
