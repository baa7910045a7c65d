/*
 * Builds the record tables from one fixed list of definitions and wraps them into a template file.
 * The list is made on first use and then shared: the names handed out and the SQL that creates the
 * tables both come from it, so they agree in spelling and order. Writing a template creates a
 * scratch database beside the target, fills it in one transaction, passes it with a header to
 * writeContainer and deletes it. The first step to fail ends the work, and its Status goes back to
 * the caller.
 */
#include "platform/db/recordtables.h"

#include "platform/db/container.h"

#include <QFile>

namespace db {

namespace {

// The name arrives as a narrow literal and is decoded as UTF-8, so these literals must reach the
// compiled program as UTF-8 bytes or the Chinese names change.
ColumnDef t(const char* name, int size) { return {QString::fromUtf8(name), ColumnKind::Text, size}; }
// The 0 never reaches the SQL: jetType writes a size only in its default branch.
ColumnDef longText(const char* name) { return {QString::fromUtf8(name), ColumnKind::LongText, 0}; }
ColumnDef dateTime(const char* name) { return {QString::fromUtf8(name), ColumnKind::DateText, 0}; }

QList<TableDef> makeDefs()
{
    TableDef summary{QStringLiteral("汇总"),
                     {t("汇总号", 15), t("★", 255), dateTime("开始时间"), dateTime("结束时间"), t("船名", 20),
                      t("品名", 20), t("保温", 2), t("货主", 50), t("动向", 10), t("地点", 20), t("申请人", 50),
                      longText("备注"), t("结算毛量_t", 20), t("结算净量_t", 20), t("结算毛桶", 20),
                      t("结算净桶", 20), t("罐毛量_t", 20), t("罐净量_t", 20), t("罐毛桶", 20), t("罐净桶", 20),
                      t("罐个数", 20), t("管线毛量_t", 20), t("管线净量_t", 20), t("管线毛桶", 20),
                      t("管线净桶", 20), t("管线个数", 20), t("流量计毛量_t", 20), t("流量计净量_t", 20),
                      t("流量计毛桶", 20), t("流量计净桶", 20), t("流量计个数", 20), t("车船毛量_t", 20),
                      t("车船净量_t", 20), t("车船毛桶", 20), t("车船净桶", 20), t("舱个数", 20),
                      t("合计毛量_t", 20), t("合计净量_t", 20), t("合计毛桶", 20), t("合计净桶", 20),
                      t("申请地点", 20), t("计量", 12), t("复核", 12), t("备用", 20)}};

    // In the four detail tables 首／末 stands at position 7 and 备注 at 9. A column put in before them
    // in one table breaks that match.
    TableDef tank{QStringLiteral("罐明细"),
                  {t("明细号", 20), t("★", 255), dateTime("时间"), t("罐号", 20), t("品名", 10), t("液位_m", 8),
                   t("明水高_m", 8), t("首／末", 10), t("保温", 2), longText("备注"), t("油温_℃", 8),
                   t("视温度_℃", 10), t("视密度_g／cm3", 10), t("含水率％", 6), t("表载体积_m3", 16),
                   t("明水体积_m3", 10), t("标准密度_g／cm3", 10), t("静压力修正值_m3", 10), t("VCF", 10),
                   t("标准体积_m3", 14), t("毛油量_t", 14), t("净油量_t", 14), t("毛桶", 14), t("净桶", 14),
                   t("环境温度_℃", 10), t("浮顶", 10), t("15℃密度_g／cm3", 10), t("桶／吨系数", 10),
                   t("钢膨系数", 10), t("F值", 10), t("f值", 10), t("收付毛量_t", 20), t("收付净量_t", 20),
                   t("收付毛桶", 20), t("收付净桶", 20), t("io", 67), longText("opt")}};

    // 管线明细: 罐明细 with the pipeline columns in place of the tank ones and no 浮顶.
    TableDef pipe{QStringLiteral("管线明细"), tank.columns};
    // These positions count from 0 in the tank list: 3 is 罐号, 5 液位_m, 6 明水高_m, 14 表载体积_m3. A
    // column inserted ahead of them in tank makes the replacements hit the wrong ones. Changing
    // pipe leaves tank as it is, since QList copies its shared data on the first write.
    pipe.columns[3] = t("管线号", 10);
    pipe.columns[5] = t("管线长度_m", 10);
    pipe.columns[6] = t("管线内径_m", 6);
    pipe.columns[14] = t("管线容积_m3", 16);
    // Position 25 is 浮顶. Everything after it moves down one, so 15℃密度_g／cm3 is 26 in the tank
    // table and 25 here.
    pipe.columns.removeAt(25);

    TableDef meter{QStringLiteral("流量计明细"),
                   {t("明细号", 20), t("★", 255), dateTime("时间"), t("流量计号", 10), t("品名", 10),
                    t("首次读数_m3", 20), t("末次读数_m3", 20), t("首／末", 10), t("修正系数", 20),
                    longText("备注"), t("油温_℃", 8), t("视温度_℃", 10), t("视密度_g／cm3", 10),
                    t("含水率％", 6), t("压力_kPa", 20), t("体积压力系数", 10), t("明水体积_m3", 10),
                    t("标准密度_g／cm3", 10), t("静压力修正值_m3", 10), t("VCF", 10), t("标准体积_m3", 14),
                    t("毛油量_t", 14), t("净油量_t", 14), t("毛桶", 14), t("净桶", 14),
                    t("15℃密度_g／cm3", 10), t("桶／吨系数", 10), t("F值", 10), t("f值", 10),
                    t("收付毛量_t", 20), t("收付净量_t", 20), t("收付毛桶", 20), t("收付净桶", 20), t("io", 67),
                    longText("opt")}};

    // 品名 is at position 5 here, not 4 as in the other detail tables, because 表号／舱号 comes before
    // it.
    TableDef vessel{QStringLiteral("车船明细"),
                    {t("明细号", 20), t("★", 255), dateTime("时间"), t("车船号", 20), t("表号／舱号", 20),
                     t("品名", 10), t("液位_m", 8), t("首／末", 10), t("保温", 2), longText("备注"),
                     t("明水高_m", 8), t("吃水差_m", 8), t("油温_℃", 8), t("视温度_℃", 10),
                     t("视密度_g／cm3", 10), t("含水率％", 6), t("表载体积_m3", 16), t("明水体积_m3", 10),
                     t("标准密度_g／cm3", 10), t("静压力修正值_m3", 10), t("VCF", 10), t("标准体积_m3", 14),
                     t("毛油量_t", 14), t("净油量_t", 14), t("毛桶", 14), t("净桶", 14), t("环境温度_℃", 10),
                     t("15℃密度_g／cm3", 10), t("桶／吨系数", 10), t("钢膨系数", 10), t("F值", 10),
                     t("f值", 10), t("收付毛量_t", 20), t("收付净量_t", 20), t("收付毛桶", 20),
                     t("收付净桶", 20), t("io", 67), longText("opt")}};

    return {summary, tank, pipe, meter, vessel};
}

QString jetType(const ColumnDef& c)
{
    switch (c.kind) {
    case ColumnKind::LongText: return QStringLiteral("MEMO");
    case ColumnKind::DateText: return QStringLiteral("DATETEXT");
    default: return QStringLiteral("TEXT(%1)").arg(c.size);
    }
}

} // namespace

QString templatePath(const QString& programFolder)
{
    return programFolder + u'/' + QLatin1String(kTemplateFileName);
}

const QList<TableDef>& recordTableDefs()
{
    // A function-local static is built once, on the first call, even when threads race for it; the
    // reference returned stays good until the program ends.
    static const QList<TableDef> defs = makeDefs();
    return defs;
}

QStringList recordTableNames()
{
    QStringList out;
    for (const auto& t : recordTableDefs())
        out << t.name;
    return out;
}

// Runs two statements per table, ten in all, and reaches the commit only when every one succeeded.
Status createRecordTables(Connection& conn)
{
    Transaction tx(conn);
    if (!tx.status())
        return tx.status();
    for (const auto& table : recordTableDefs()) {
        QStringList cols;
        for (const auto& c : table.columns)
            cols << QStringLiteral("[%1] %2").arg(c.name, jetType(c));
        // The two-argument form of arg fills both places in one pass, so nothing inside a name or
        // column list is taken for a placeholder. A column comes out as [罐号] TEXT(20).
        auto r = conn.execute(QStringLiteral("CREATE TABLE [%1] (%2)").arg(table.name, cols.join(QStringLiteral(", "))));
        if (!r)
            return r.status();
        // The index is named after table and column, as 汇总_汇总号, which keeps the five names
        // distinct.
        r = conn.execute(QStringLiteral("CREATE INDEX [%1_%2] ON [%1] ([%2])").arg(table.name, table.columns[0].name));
        if (!r)
            return r.status();
    }
    return tx.commit();
}

QString templateHeaderText()
{
    // The result is 65 characters long, and the last 42 are real NUL characters. It must be
    // handled by its length: code that stops at the first NUL would see only the zeros.
    return QString(23, u'0') + QString(42, QChar(0));
}

Status writeTemplate(const QString& path)
{
    return writeTemplate(path, templateHeaderText());
}

Status writeTemplate(const QString& path, const QString& headerText)
{
    const QString dbPath = path + QStringLiteral(".db");
    // Any file already at path + ".db" is deleted, so that name must not belong to anything worth
    // keeping.
    QFile::remove(dbPath);
    {
        Connection conn;
        if (auto st = conn.open(dbPath, Connection::Mode::Create); !st)
            return st;
        if (auto st = createRecordTables(conn); !st) {
            // The connection is still in scope here, so it is closed by hand first; Windows
            // refuses to delete a file that is held open.
            conn.close();
            QFile::remove(dbPath);
            return st;
        }
    }
    // The inner block has ended the connection's life before the database file is packed. The
    // outcome is kept in st so that the scratch file is removed after success and failure alike.
    const Status st = writeContainer(path, makeHeader(kTemplateVersion, headerText, QByteArray(8, ' ')), dbPath);
    QFile::remove(dbPath);
    return st;
}

} // namespace db
