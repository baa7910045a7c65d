/*
 * Reads and writes the tables 列表 and 历史 of flist.dat. The query builders and the functions giving
 * their parameters belong together: values fill the ? marks by position, so a change to one needs
 * the same change in the other. prepareList() does the loading on a worker thread: open, refresh
 * of the file facts, then the list query. Updates and deletes find a 列表 row by folder and name,
 * and a 历史 row by full name, cache number and opening time.
 */
#include "docshelf/listdb.h"

#include "common/historyowners.h"

#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>

#include <cmath>
#include <sys/stat.h>

namespace docshelf {

namespace {

const QString kMissing = QStringLiteral("(文件无)");
const QString kWhereRow = QStringLiteral(" WHERE 路径 = ? and 文件名 = ?");

QString dropTrailingBlanks(QString s)
{
    while (s.endsWith(u' '))
        s.chop(1);
    return s;
}

struct ListRow {
    QString mark, folder, name;
    double size = 0;
    QDateTime time;
};

} // namespace

QString listDatabasePath() { return winui::programFile(QStringLiteral("flist.dat")); }

const QStringList& listColumns()
{
    static const QStringList columns = {QStringLiteral("常用"),     QStringLiteral("路径"),
                                        QStringLiteral("文件名"),   QStringLiteral("打印任务"),
                                        QStringLiteral("修改时间"), QStringLiteral("文件字节")};
    return columns;
}

// The blanks around the key keep a part of a name from matching: 路 is refused, while 路径 DESC is
// reduced to 路径 and accepted.
bool namesListColumn(const QString& key)
{
    QString bare = key;
    bare.remove(QStringLiteral(" DESC"));
    return !key.isEmpty()
           && QStringLiteral(" 常用 路径 文件名 打印任务 修改时间 文件字节 ").contains(u' ' + bare + u' ');
}

QString joinPath(const QString& folder, const QString& name) { return folder + u'/' + name; }

// Stands for "no time" in both tables. The queries compare stored values with it, so changing it
// would bring rows into view that they now leave out.
QDateTime noTime() { return QDateTime(QDate(1900, 1, 1), QTime(0, 0)); }

QString listQuery(const QString& orderKey)
{
    // Leaves out rows with neither folder nor name, and rows of the program folder that have a
    // new….rcdf name, the missing mark and noTime() all at once. The order key is appended as text
    // because SQL cannot bind a column name.
    QString sql = QStringLiteral("select * from 列表 where not ((trim(路径) = '' and trim(文件名) = '')"
                                 " or (路径 = ? and 文件名 like 'new%.rcdf' and 常用 like ? and 修改时间 = ?))");
    if (!orderKey.isEmpty())
        sql += QStringLiteral(" order by ") + orderKey;
    return sql;
}

QString loadingOrder(const QString& sortKey)
{
    // A key with DESC does not occur in this text, so 路径 sorts the loading query while 路径 DESC
    // leaves it without an order.
    return !sortKey.isEmpty() && QStringLiteral(" 常用 路径 文件名 打印任务 修改时间 文件字节 ").contains(sortKey) ? sortKey
                                                                                                            : QString();
}

db::Params listQueryParams() { return {winui::programFolder(), kMissing + u'%', noTime()}; }

QString historyQuery(const QString& where, const QString& order)
{
    // The parentheses keep an OR in a view's condition from bypassing the second test. Its ? comes
    // last, which is why historyQueryParams() appends noTime() after the view's values.
    return QStringLiteral("select * from 历史 where (") + where + QStringLiteral(") and not (缓存号 = 0 and 文件打开时间 = ?)")
        + order;
}

db::Params historyQueryParams(const db::Params& viewParams) { return db::Params(viewParams) << noTime(); }

db::Status openList(db::Connection& conn, const QString& path)
{
    return conn.open(path, db::Connection::Mode::ReadWrite);
}

db::Status refreshFileFacts(db::Connection& conn)
{
    // The rows first (one short read), then the updates of the rows whose
    // facts changed in one transaction; a start that finds every file as it
    // was last seen writes nothing.
    QList<ListRow> rows;
    {
        db::Recordset rs(conn);
        if (auto st = rs.open(QStringLiteral("select 常用, 路径, 文件名, 文件字节, 修改时间 from 列表"), db::CursorType::Static,
                              db::LockType::ReadOnly);
            !st)
            return st;
        rows.reserve(int(rs.recordCount()));
        for (; !rs.eof(); (void)rs.moveNext())
            rows.append({rs.text(0), rs.text(1), rs.text(2), rs.value(3).toDouble(), rs.value(4).toDateTime()});
    }
    struct Change {
        // Points into rows, which must not be changed until the updates are done.
        const ListRow* row;
        QString mark;
        QDateTime time;   // invalid: the file is missing, its time stays
        double size;
    };
    QList<Change> changes;
    for (const ListRow& row : rows) {
        struct stat st;
        const QByteArray path = QFile::encodeName(joinPath(row.folder, row.name));
        if (::stat(path.constData(), &st) == 0 && S_ISREG(st.st_mode)) {
            QString mark = row.mark;
            // The file is there, so an old missing mark is cut out: a mark of just (文件无) becomes
            // empty.
            mark.remove(kMissing);
            mark = dropTrailingBlanks(mark);
            // Fractions of a second are dropped, so they cannot make an unchanged file differ from
            // its stored time.
            const QDateTime time = QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec);
            if (mark != row.mark || time != row.time || double(st.st_size) != row.size)
                changes.append({&row, mark, time, double(st.st_size)});
        } else if (row.mark != kMissing || row.size != -std::fabs(row.size)) {
            // The last known size is kept as a negative number: 2048 becomes -2048. At the next
            // refresh mark and sign already match, so the row is not written again.
            changes.append({&row, kMissing, QDateTime(), -std::fabs(row.size)});
        }
    }
    if (changes.isEmpty())
        return {};
    db::Transaction tx(conn);
    if (!tx.status())
        return tx.status();
    // A failed row update leaves that row as it was; the others go on.
    for (const Change& c : changes) {
        if (c.time.isValid())
            (void)conn.execute(QStringLiteral("Update 列表 SET 常用 = ?, 修改时间 = ?, 文件字节 = ?") + kWhereRow,
                               {c.mark, c.time, c.size, c.row->folder, c.row->name});
        else
            (void)conn.execute(QStringLiteral("Update 列表 SET 常用 = ?, 文件字节 = ?") + kWhereRow,
                               {c.mark, c.size, c.row->folder, c.row->name});
    }
    return tx.commit();
}

std::future<PreparedList> prepareList(const QString& sortKey)
{
    // Path, SQL and parameters are built on the calling thread and captured by value. A future
    // from std::async waits in its destructor, so dropping it unread still blocks until the worker
    // ends.
    return std::async(std::launch::async, [path = listDatabasePath(), sql = listQuery(loadingOrder(sortKey)),
                                           params = listQueryParams()] {
        PreparedList list;
        list.status = openList(list.conn, path);
        if (list.status)
            list.status = refreshFileFacts(list.conn);
        if (list.status)
            list.query = list.rows.open(list.conn, sql, params, db::CursorType::Static, db::LockType::ReadOnly);
        // The first row read brings the first screen of rows with it: the
        // window measures and paints them without a read of its own.
        if (list.rows.isOpen() && !list.rows.eof())
            (void)list.rows.text(0);
        list.detail = db::takeLastErrorDetail();
        return list;
    });
}

db::Status setShownMark(db::Connection& conn, const QString& folder, const QString& name, const QString& mark)
{
    return conn.execute(QStringLiteral("Update 列表 SET 常用 = ?") + kWhereRow, {mark, folder, name}).status();
}

db::Status deleteListRow(db::Connection& conn, const QString& folder, const QString& name)
{
    return conn.execute(QStringLiteral("DELETE FROM 列表 ") + kWhereRow, {folder, name}).status();
}

db::Status clearPrintTask(db::Connection& conn, const QString& folder, const QString& name)
{
    return conn.execute(QStringLiteral("Update 列表 SET 打印任务 = ''") + kWhereRow, {folder, name}).status();
}

db::Result<bool> listRowExists(db::Connection& conn, const QString& folder, const QString& name)
{
    auto n = conn.scalar(QStringLiteral("select count(*) from 列表 where 路径 = ? and 文件名 = ?"), {folder, name});
    // A failed query comes back as an error, not as false, so it cannot be taken for an absent
    // row.
    if (!n)
        return n.error();
    return n->toLongLong() > 0;
}

db::Status insertListRow(db::Connection& conn, const QString& folder, const QString& name, const QDateTime& time,
                         double size)
{
    // VALUES names no columns, so the values must stay in the column order of 列表. An invalid time
    // is stored as NULL.
    return conn
        .execute(QStringLiteral("Insert Into 列表 VALUES('显示', ?, ?, '', ?, ?)"),
                 {folder, name, time.isValid() ? QVariant(time) : QVariant(), size})
        .status();
}

CacheFacts cacheFacts(const QString& folder, qint64 cacheNo)
{
    CacheFacts f {noTime(), 0};
    const QString base = folder + u'/' + QString::number(cacheNo);
    const QFileInfo tmp(base + QStringLiteral(".tmp"));
    // Without the .tmp there is no cache to report: a .top left alone adds neither bytes nor time.
    if (!tmp.exists())
        return f;
    f.time = tmp.lastModified();
    f.bytes = tmp.size();
    const QFileInfo top(base + QStringLiteral(".top"));
    if (top.exists()) {
        // Both files count as one cache: 4000 bytes of .tmp and 96 of .top give 4096, with the
        // later of the two times.
        f.bytes += top.size();
        f.time = std::max(f.time, top.lastModified());
    }
    // Integer division cuts the time to whole seconds: 5999 ms / 1000 * 1000 = 5000 ms.
    f.time.setMSecsSinceEpoch(f.time.toMSecsSinceEpoch() / 1000 * 1000);
    return f;
}

db::Status refreshCacheFacts(db::Connection& conn, const QList<CacheRow>& rows, const QString& folder)
{
    const db::Result<QHash<qint64, QDateTime>> newest = common::newestOpenings(conn);
    if (!newest)
        return newest.error();
    db::Transaction tx(conn);
    if (!tx.status())
        return tx.status();
    for (const CacheRow& row : rows) {
        // A row whose number a later opening took gets empty facts, so the same files are not
        // reported for both openings.
        const CacheFacts f = common::ownsCache(*newest, row.cacheNo, row.openTime) ? cacheFacts(folder, row.cacheNo) : CacheFacts {noTime(), 0};
        (void)conn.execute(QStringLiteral("Update 历史 SET 缓存更新时间 = ?, 缓存字节 = ? WHERE 文件全名 = ? and 缓存号 = ? "
                                          "and 文件打开时间 = ?"),
                           {f.time, double(f.bytes), row.fullName, row.cacheNo, row.openTime});
    }
    return tx.commit();
}

// The opening time is part of the key because cache numbers are used again: without it, another
// opening of the same document under the same number would go too.
db::Status deleteHistoryRow(db::Connection& conn, const CacheRow& row)
{
    return conn
        .execute(QStringLiteral("delete from 历史 where 文件全名 = ? and 缓存号 = ? and 文件打开时间 = ?"),
                 {row.fullName, row.cacheNo, row.openTime})
        .status();
}

} // namespace docshelf
