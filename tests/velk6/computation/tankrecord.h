#pragma once
// The measurement of 1#罐 that the computation tests in velk6 put into a
// working copy, and the demo tank database behind the capacity-table object.
#include "gaugetab/velktank.h"
#include "platform/db/recordtables.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/program/optionstore.h"

#include <QFile>
#include <QStringList>
#include <QVariantList>

namespace tanktest {

#ifdef VELK_PROGRAM_DIR_BUILD
// d0.dll to d6.dll and the demo tank database as the build ships them, copied
// into a test's program folder; the name of the file that could not be
// copied, or an empty text.
inline QString copyShippedTankFiles(const QString& programFolder)
{
    for (const char* name : {"d0.dll", "d1.dll", "d2.dll", "d3.dll", "d4.dll", "d5.dll", "d6.dll", "tkdt6.tkb"}) {
        const QString target = programFolder + QLatin1Char('/') + QLatin1String(name);
        QFile::remove(target);
        if (!QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + QLatin1String(name), target))
            return QLatin1String(name);
    }
    return {};
}
#endif

class DemoTables : public velk6::CapacityTableLibrary {
public:
    explicit DemoTables(const QString& path) { m_object = std::make_unique<gaugetab::velktankRdqn>(path); }
    bool create() override { return true; }
};

// Every column of a 罐明细 row (blank unless measured) and its values.
struct TankRecord {
    QStringList names;
    QVariantList values;
};

inline TankRecord tankRecord(const QString& key, const QString& mark, const QString& time, const QString& oilTemp)
{
    auto s = [](const char* utf8) { return QString::fromUtf8(utf8); };
    TankRecord r;
    for (const db::TableDef& def : db::recordTableDefs())
        if (def.name == s("罐明细"))
            for (const db::ColumnDef& c : def.columns)
                if (c.kind != db::ColumnKind::DateText) {
                    r.names << c.name;
                    r.values << QStringLiteral("");
                }
    auto set = [&](const char* name, const QString& v) { r.values[r.names.indexOf(s(name))] = v; };
    set("明细号", key);
    set("罐号", s("1#罐"));
    set("首／末", mark);
    set("品名", s("柴油"));
    set("液位_m", s("8.5"));
    set("明水高_m", s("0.05"));
    set("油温_℃", oilTemp);
    set("视温度_℃", s("22.5"));
    set("视密度_g／cm3", s("0.8412"));
    set("含水率％", s("0.05"));
    r.names << s("时间");
    r.values << time;
    return r;
}

// Scheme 0 these tests compute with: its methods, inputs and decimals, and
// no immediate summary.
inline void useDemoScheme(velk6::OptionStore& o)
{
    for (int row : {4, 5, 14, 18})
        o.schemeMethods[std::size_t(velk6::OptionStore::element(row, 0))] = true;
    for (int row : {0, 1, 2, 3, 4, 5})
        o.schemeInputs[std::size_t(velk6::OptionStore::element(row, 0))] = true;
    o.optionTexts[41] = QStringLiteral("33111444233345333332233223154553322332233223322332233");
    o.optionTexts[32] = QStringLiteral("00000000000000000000");
}

} // namespace tanktest
