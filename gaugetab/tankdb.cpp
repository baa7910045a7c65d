#include "gaugetab/tankdb.h"

#include "db/recordset.h"

namespace gaugetab {

db::Status createTankTable(db::Connection& conn)
{
    const auto created = conn.execute(QStringLiteral(
        "create table tk (tkname text(50), msg text(255), dateA datetime, dateZ datetime, "
        "Vmax text(50), Hmax text(50), CZGD text(50), FD text(50), FHmin text(50), FHmax text(50), "
        "Pin text(50), sfHmin text(50), sfHmax text(50), [HΔp] text(50), [VΔp] text(50), "
        "Vb1Mod smallint, Vb2Mod smallint, Vb1 memo, Hb1Step integer, Vb1Step integer, "
        "Vb2 memo, Hb2Step integer, Vb2Step integer, BaoWen yesno, enable yesno, "
        "id counter primary key)"));
    if (!created)
        return created.status();
    return conn.execute(QStringLiteral("create index tk_tkname on tk (tkname)")).status();
}

db::Result<qint64> insertTankRow(db::Connection& conn, const TankRow& r)
{
    const auto inserted = conn.execute(
        QStringLiteral("insert into tk (tkname, msg, dateA, dateZ, Vmax, Hmax, CZGD, FD, FHmin, FHmax, Pin, "
                       "sfHmin, sfHmax, [HΔp], [VΔp], Vb1Mod, Vb2Mod, Vb1, Hb1Step, Vb1Step, Vb2, Hb2Step, "
                       "Vb2Step, BaoWen, enable) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, "
                       "?, ?, ?, ?, ?, ?, ?, ?)"),
        {r.tkname, r.msg, r.dateA, r.dateZ, r.Vmax, r.Hmax, r.CZGD, r.FD, r.FHmin, r.FHmax, r.Pin, r.sfHmin,
         r.sfHmax, r.HdP, r.VdP, r.Vb1Mod, r.Vb2Mod, r.Vb1, r.Hb1Step, r.Vb1Step, r.Vb2, r.Hb2Step, r.Vb2Step,
         r.BaoWen, r.enable});
    if (!inserted)
        return inserted.error();
    const auto id = conn.scalar(QStringLiteral("select max(id) from tk"));
    if (!id)
        return id.error();
    return id->toLongLong();
}

db::Result<std::vector<TankRecord>> enabledTankRecords(db::Connection& conn, const QString& name)
{
    db::Recordset rs;
    if (auto st = rs.open(conn, QStringLiteral("select * from tk where enable=true and tkname=? order by dateA, id"),
                          {name}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        !st)
        return st.error();
    std::vector<TankRecord> records;
    for (; !rs.eof(); (void)rs.moveNext()) {
        TankRecord r;
        r.msg = rs.value(QStringLiteral("msg"));
        r.dateA = rs.value(QStringLiteral("dateA"));
        r.dateZ = rs.value(QStringLiteral("dateZ"));
        r.Vmax = rs.value(QStringLiteral("Vmax"));
        r.Hmax = rs.value(QStringLiteral("Hmax"));
        r.CZGD = rs.value(QStringLiteral("CZGD"));
        r.FD = rs.value(QStringLiteral("FD"));
        r.FHmin = rs.value(QStringLiteral("FHmin"));
        r.FHmax = rs.value(QStringLiteral("FHmax"));
        r.Pin = rs.value(QStringLiteral("Pin"));
        r.sfHmin = rs.value(QStringLiteral("sfHmin"));
        r.sfHmax = rs.value(QStringLiteral("sfHmax"));
        r.HdP = rs.value(QStringLiteral("HΔp"));
        r.VdP = rs.value(QStringLiteral("VΔp"));
        r.Vb1Mod = rs.value(QStringLiteral("Vb1Mod"));
        r.Vb2Mod = rs.value(QStringLiteral("Vb2Mod"));
        r.Vb1 = rs.value(QStringLiteral("Vb1"));
        r.Hb1Step = rs.value(QStringLiteral("Hb1Step"));
        r.Vb1Step = rs.value(QStringLiteral("Vb1Step"));
        r.Vb2 = rs.value(QStringLiteral("Vb2"));
        r.Hb2Step = rs.value(QStringLiteral("Hb2Step"));
        r.Vb2Step = rs.value(QStringLiteral("Vb2Step"));
        r.BaoWen = rs.value(QStringLiteral("BaoWen"));
        records.push_back(std::move(r));
    }
    return records;
}

db::Result<std::vector<std::pair<QString, QVariant>>> enabledTankNames(db::Connection& conn)
{
    db::Recordset rs;
    if (auto st = rs.open(conn, QStringLiteral("select tkname, Pin from tk where enable=true order by tkname"), {},
                          db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        !st)
        return st.error();
    std::vector<std::pair<QString, QVariant>> names;
    for (; !rs.eof(); (void)rs.moveNext())
        names.emplace_back(rs.text(0), rs.value(1));
    return names;
}

} // namespace gaugetab
