#include "common/historyowners.h"

#include "platform/db/recordset.h"

namespace common {

db::Result<QHash<qint64, QDateTime>> newestOpenings(db::Connection& list)
{
    db::Recordset rs(list);
    if (auto st = rs.open(QStringLiteral("select 缓存号, 文件打开时间 from 历史"), {}, db::CursorType::Static,
                          db::LockType::ReadOnly);
        !st)
        return st.error();
    QHash<qint64, QDateTime> newest;
    // A read-only set holds its rows from the open: a move fails only at the end.
    for (; !rs.eof(); (void)rs.moveNext()) {
        const qint64 n = rs.value(0).toLongLong();
        const QDateTime opened = rs.value(1).toDateTime();
        auto it = newest.find(n);
        if (it == newest.end())
            newest.insert(n, opened);
        else if (opened > *it)
            *it = opened;
    }
    return newest;
}

bool ownsCache(const QHash<qint64, QDateTime>& newest, qint64 cacheNo, const QDateTime& openTime)
{
    return !(newest.value(cacheNo) > openTime);
}

} // namespace common
