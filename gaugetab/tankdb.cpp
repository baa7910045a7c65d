#include "gaugetab/tankdb.h"

#include "platform/db/recordset.h"

#include <QSet>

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

namespace gaugetab {

namespace {
// The state as the SQL word: a yes/no field holds 1 or -1 for yes (the
// editor writes 1), and only the word true matches both.
QString stateWord(bool enabled)
{
    return enabled ? QStringLiteral("true") : QStringLiteral("false");
}
} // namespace

db::Result<QStringList> tankNamesOfState(db::Connection& conn, bool enabled)
{
    db::Recordset rs;
    if (auto st = rs.open(conn, QStringLiteral("select tkname from tk where enable=%1 order by id").arg(stateWord(enabled)), {},
                          db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        !st)
        return st.error();
    QStringList names;
    QSet<QString> seen;
    for (; !rs.eof(); (void)rs.moveNext()) {
        const QString name = rs.text(0);
        if (!seen.contains(name)) {   // exact comparison, as the list shows the names
            seen.insert(name);
            names.append(name);
        }
    }
    return names;
}

bool listableTankName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u',');
}

db::Result<QStringList> unlistableTankNames(db::Connection& conn)
{
    db::Recordset rs;
    if (auto st = rs.open(conn, QStringLiteral("select tkname from tk order by id"), {}, db::CursorType::ForwardOnly,
                          db::LockType::ReadOnly);
        !st)
        return st.error();
    QStringList names;
    for (; !rs.eof(); (void)rs.moveNext()) {
        const QString name = rs.text(0);
        if (!listableTankName(name) && !names.contains(name))
            names.append(name);
    }
    return names;
}

QString unlistableTankNamesText(const QStringList& names, const QString& mend)
{
    const QChar lf(10);
    QString list;
    for (const QString& n : names)
        list += lf + QStringLiteral("    “") + n + QStringLiteral("”");
    return QStringLiteral("罐容表数据库中以下罐号含有英文逗号“,”（或为空），罐号列表无法列出它们，录入时无法选用：") + list
           + lf + lf + mend;
}

db::Result<std::vector<QDateTime>> tankDatesOf(db::Connection& conn, const QString& name, bool enabled)
{
    db::Recordset rs;
    if (auto st = rs.open(conn, QStringLiteral("select dateA from tk where tkname=? and enable=%1 order by id").arg(stateWord(enabled)),
                          {name}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        !st)
        return st.error();
    std::vector<QDateTime> dates;
    for (; !rs.eof(); (void)rs.moveNext())
        dates.push_back(rs.value(0).toDateTime());
    return dates;
}

db::Status openTankRows(db::Recordset& rs, db::Connection& conn, bool enabled, const std::optional<QString>& name,
                        const std::optional<QDateTime>& dateA)
{
    QString sql = QStringLiteral("select * from tk where enable=") + stateWord(enabled);
    db::Params params;
    if (name) {
        sql += QStringLiteral(" and tkname=?");
        params.append(*name);
    }
    if (dateA) {
        sql += QStringLiteral(" and dateA=?");
        params.append(*dateA);
    }
    sql += QStringLiteral(" order by id");
    rs.close();
    return rs.open(conn, sql, params, db::CursorType::Keyset, db::LockType::Optimistic);
}

db::Result<qint64> deleteTankRows(db::Connection& conn, bool enabled, const QString& name,
                                  const std::optional<QDateTime>& dateA)
{
    const QString sql = QStringLiteral("delete from tk where enable=%1 and tkname=?").arg(stateWord(enabled));
    if (dateA)
        return conn.execute(sql + QStringLiteral(" and dateA=?"), {name, *dateA});
    return conn.execute(sql, {name});
}

db::Result<qint64> addNewTankRow(db::Connection& conn, const QDate& today)
{
    db::Transaction tr(conn);
    if (!tr.status())
        return tr.status().error();
    TankRow row;
    row.dateA = QDateTime(today, QTime(0, 0));
    row.dateZ = row.dateA;
    row.Vb1Mod = 1;
    row.Vb2Mod = 0;
    row.Vb1 = QString();
    row.Vb2 = QString();
    row.Hb1Step = 10;
    row.Vb1Step = 1;
    row.Hb2Step = 100;
    row.Vb2Step = 1;
    row.BaoWen = false;
    row.enable = true;
    const auto id = insertTankRow(conn, row);
    if (!id)
        return id.error();
    if (auto named = conn.execute(QStringLiteral("update tk set tkname=? where id=?"),
                                  {QStringLiteral("new") + QString::number(*id), *id});
        !named)
        return named.error();
    if (auto st = tr.commit(); !st)
        return st.error();
    return *id;
}

db::Result<qint64> deleteVoidTankRows(db::Connection& conn)
{
    return conn.execute(QStringLiteral("delete from tk where enable=false"));
}

db::Result<TankExport> tankExport(db::Connection& conn)
{
    static const char* const kFields[][2] = {
        {"tkname", "罐号"}, {"msg", "描述"}, {"dateA", "检定日期"}, {"dateZ", "检定有效期"},
        {"Vmax", "最大容积"}, {"Hmax", "最大高度"}, {"CZGD", "参照高度"}, {"FD", "浮顶重量"},
        {"FHmin", "禁用区间下限"}, {"FHmax", "禁用区间上限"}, {"Pin", "品名"}, {"sfHmin", "安全高度下限"},
        {"sfHmax", "安全高度上限"}, {"[HΔp]", "静压力液位"}, {"[VΔp]", "静压力容积"}, {"Vb1Mod", "容积表模式"},
        {"Vb2Mod", "静压力表模式"}, {"Hb1Step", "容积表高度单位"}, {"Vb1Step", "容积表容积单位"},
        {"Hb2Step", "静压力高度单位"}, {"Vb2Step", "静压力容积单位"}, {"BaoWen", "罐壁保温"}, {"enable", "有效"},
    };
    TankExport out;
    QStringList select;
    for (const auto& f : kFields) {
        select.append(QString::fromUtf8(f[0]));
        out.columns.append(QString::fromUtf8(f[1]));
    }
    db::Recordset rs;
    if (auto st = rs.open(conn, QStringLiteral("select ") + select.join(QStringLiteral(", ")) +
                                    QStringLiteral(" from tk order by id"),
                          {}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
        !st)
        return st.error();
    for (; !rs.eof(); (void)rs.moveNext()) {
        QVariantList row;
        for (int i = 0; i < out.columns.size(); ++i)
            row.append(rs.value(i));
        out.rows.push_back(std::move(row));
    }
    return out;
}

} // namespace gaugetab
