// Compartment table files and the look-ups at a level and a trim.
#include "velk6/computation/compartments.h"
#include "velk6/computation/vesselstate.h"
#include "platform/text/gbk.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace computation;

namespace {

// 3 trims 0, 0.2, 0.4; 4 levels 0, 0.5, 1, 1.5; volume = 10 × level × (1 + trim).
const QByteArray table = " 3 \r\n 4 \r\n0\r\n0.2\r\n0.4\r\n0\r\n0.5\r\n1\r\n1.5\r\n"
                         "0\r\n0\r\n0\r\n5\r\n6\r\n7\r\n10\r\n12\r\n14\r\n15\r\n18\r\n21\r\n";

// EXPECT is used because ASSERT cannot leave a function that returns a value; after a failure an
// empty table lets the test end in an orderly way.
CabinTable loaded()
{
    const auto t = readCabinTable(table);
    EXPECT_TRUE(t.has_value());
    return t.value_or(CabinTable());
}

// Collects messages as "title:text". The sink holds a pointer to this object, which therefore has
// to outlive it.
struct Messages {
    QStringList shown;
    CabinMessage sink() { return [this](const QString& text, const QString& title) { shown << title + QLatin1Char(':') + text; }; }
};

} // namespace

// Trims and levels are counted from 1, since row 0 and column 0 of the cells hold the headers.
// Cell (4, 3) is 10 × 1.5 × 1.4 = 21.
TEST(CabinTableFile, ReadsTheLayoutAndKeepsTheLastTable)
{
    const CabinTable t = loaded();
    EXPECT_EQ(t.trimCount(), 3);
    EXPECT_EQ(t.levelCount(), 4);
    EXPECT_EQ(t.trim(2), 0.2);
    EXPECT_EQ(t.level(4), 1.5);
    EXPECT_EQ(t.cell(4, 3), 21);
    EXPECT_EQ(t.cell(0, 0), 0);

    // A file may hold several tables one after another: the small second one replaces the first
    // completely, and the blank lines behind it do no harm.
    const auto two = readCabinTable(table + " 1 \r\n 1 \r\n0\r\n2\r\n99\r\n\r\n\r\n");
    ASSERT_TRUE(two);
    EXPECT_EQ(two->trimCount(), 1);
    EXPECT_EQ(two->cell(1, 1), 99);
}

// Counts, numbers and the order of levels are all checked. A good first table does not save a file
// whose second one is cut short, although the last table is the one kept.
TEST(CabinTableFile, RefusesDamagedFiles)
{
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", ""},
        {"text for a count", "three\r\n4\r\n"},
        {"counts beyond the items", " 3 \r\n 4 \r\n0\r\n0.2\r\n"},
        {"huge counts", "32767\r\n32767\r\n1\r\n"},
        {"count zero", "0\r\n4\r\n"},
        {"negative count", "-2\r\n4\r\n0\r\n1\r\n"},
        {"text for a volume", " 1 \r\n 1 \r\n0\r\n0\r\nabc\r\n"},
        {"a second table cut short", table + " 2 \r\n 2 \r\n0\r\n"},
        {"a level of 1e9 m", " 1 \r\n 2 \r\n0\r\n0\r\n1E9\r\n0\r\n5\r\n"},
        {"a level of 655 km", " 1 \r\n 2 \r\n0\r\n0\r\n655000\r\n0\r\n5\r\n"},
        {"levels falling", " 1 \r\n 3 \r\n0\r\n0\r\n2\r\n1\r\n0\r\n5\r\n6\r\n"},
    };
    for (const auto& c : cases) {
        // Declared inside the loop, so a reason left from an earlier case cannot pass for this
        // one.
        QString why;
        EXPECT_FALSE(readCabinTable(c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.isEmpty()) << c.name;
    }
}

TEST(CabinVolume, InterpolatesFromTheNearerPoint)
{
    const CabinTable t = loaded();
    // The fifth case shows that the columns and rows are combined fully: at trim 0.15 rows 3 and 4
    // give 11.5 and 17.25, and their mean is 14.375. Adding the two slopes to cell 18 separately
    // would give 18 - 3 - 0.75 = 14.25.
    const struct {
        double level, trim, volume;
    } cases[] = {
        {1.0, 0.2, 12},      // both on headers: the cell itself
        {1.5, 0.4, 21},      // the last level and trim are inside
        {0.75, 0.2, 9},      // halfway between rows: the mean
        {1.0, 0.3, 13},      // halfway between columns
        {1.25, 0.15, 14.375}, // between both: from row 4 (a tie takes the upper row) and column 2
        {0, 0, 0},
    };
    for (const auto& c : cases) {
        const auto v = cabinVolume(t, c.level, c.trim, {});
        ASSERT_TRUE(v) << c.level << " " << c.trim;
        EXPECT_NEAR(*v, c.volume, 1e-9) << c.level << " " << c.trim;
    }
}

TEST(CabinVolume, OutsideTheTableIsReportedAndGivesNoVolume)
{
    const CabinTable t = loaded();
    // The values lie one thousandth outside, except the last. The result is no volume instead of
    // the nearest border value, with exactly one message.
    const struct {
        double level, trim;
        const char* message;
    } cases[] = {
        {1.501, 0.2, "舱容计算:液位溢出！"},
        {-0.001, 0.2, "舱容计算:液位溢出！"},   // below the first level counts as outside
        {1.0, 0.401, "舱容计算:吃水差溢出！"},
        {1.0, -0.1, "舱容计算:吃水差溢出！"},
    };
    for (const auto& c : cases) {
        Messages m;
        EXPECT_FALSE(cabinVolume(t, c.level, c.trim, m.sink()));
        EXPECT_EQ(m.shown, QStringList{QString::fromUtf8(c.message)});
    }
    // A table without rows has no level to be inside of, so it is reported as a level overflow.
    Messages m;
    EXPECT_FALSE(cabinVolume(CabinTable(), 0, 0, m.sink()));
    EXPECT_EQ(m.shown, QStringList{QStringLiteral("舱容计算:液位溢出！")});
}

// At trim 0.2 the volume is 12 × level, so one millimetre holds 0.012. A volume of 12.0012 needs
// 1.0001 m and is rounded up to 1.001, because the level found must hold at least the given
// volume.
TEST(CabinLevel, SmallestMillimetreHoldingTheVolume)
{
    const CabinTable t = loaded();
    Messages m;
    EXPECT_EQ(cabinLevel(t, 0, 0.2, m.sink()), 0.0);
    EXPECT_EQ(cabinLevel(t, 12, 0.2, m.sink()), 1.0);
    // 12.0012 lies between the volumes at 1000 and 1001 mm: the upper one.
    EXPECT_EQ(cabinLevel(t, 12.0012, 0.2, m.sink()), 1.001);
    EXPECT_TRUE(m.shown.isEmpty());

    // The last row holds 21 at trim 0.4, so 21.1 fits at no level.
    EXPECT_FALSE(cabinLevel(t, 21.1, 0.4, m.sink()));
    EXPECT_EQ(m.shown, QStringList{QStringLiteral("由容积求高度:舱内介质容积溢出！")});
    m.shown.clear();
    // A trim outside the table is reported once, not at every millimetre.
    EXPECT_FALSE(cabinLevel(t, 5, 0.5, m.sink()));
    EXPECT_EQ(m.shown, QStringList{QStringLiteral("舱容计算:吃水差溢出！")});
}

TEST(CabinLevel, FindsWhatTheMillimetreProbeFinds)
{
    // The probe the search stands in for: every millimetre from the first
    // level (or 0) up, the first whose volume holds the given one.
    auto probe = [](const CabinTable& t, double volume, double trim) -> std::optional<double> {
        const int top = int(std::lround(t.level(t.levelCount()) * 1000));
        // A level of whole millimetres times 1000 can land a hair above the integer. The small
        // amount taken off keeps ceil from skipping that first millimetre.
        for (int h = std::max(0, int(std::ceil(t.level(1) * 1000 - 1e-9))); h <= top; ++h)
            if (const auto v = cabinVolume(t, h / 1000.0, trim, {}); v && *v >= volume)
                return h / 1000.0;
        return std::nullopt;
    };
    // The fixed seed repeats the same tables on each run with the same library, so a failure can
    // be reproduced.
    std::mt19937 random(43);
    std::uniform_real_distribution<double> unit(0, 1);
    std::vector<CabinTable> tables {loaded()};
    for (int n = 0; n < 12; ++n) {
        // Gives 1 to 4 trims and 2 to 31 levels; one trim means there is no second column to
        // interpolate with.
        const int trims = 1 + int(unit(random) * 4), levels = 2 + int(unit(random) * 30);
        CabinTable t = CabinTable::sized(trims, levels);
        for (int c = 1; c <= trims; ++c)
            t.setCell(0, c, -0.5 + 0.25 * c);
        // Every third table starts at level 0, the others somewhere below 1 m, so the search has
        // to begin at the first level and not at 0.
        double level = n % 3 == 0 ? 0 : unit(random);
        for (int l = 1; l <= levels; ++l) {
            t.setCell(l, 0, std::round(level * 1000) / 1000);
            // The step of at least 1 mm keeps the levels rising after they are rounded to
            // millimetres.
            level += 0.001 + unit(random) * 0.4;
            // Volumes do not fall from row to row. With n 1, 5 and 9 they stay equal, and the
            // smallest of many levels with the same volume has to be found.
            for (int c = 1; c <= trims; ++c)
                t.setCell(l, c, l == 1 ? unit(random) : t.cell(l - 1, c) + (n % 4 == 1 ? 0 : unit(random) * 7));
        }
        tables.push_back(t);
    }
    // Volumes falling with the level: probed as before.
    CabinTable falling = loaded();
    // Column 2 now runs 0, 6, 3, 18. A volume of 5 is first held at 0.417 m and again from about
    // 1.067 m; a search by halving could settle on the later place, while the probe gives the
    // first.
    falling.setCell(3, 2, 3);
    tables.push_back(falling);
    int compared = 0;
    for (const CabinTable& t : tables)
        for (int k = 0; k < 200; ++k) {
            const double trim = t.trim(1) + (t.trim(t.trimCount()) - t.trim(1)) * unit(random);
            // The factor 1.1 lets volumes exceed what the table holds, so the case without a level
            // is compared too.
            const double volume = t.cell(t.levelCount(), t.trimCount()) * 1.1 * unit(random);
            EXPECT_EQ(cabinLevel(t, volume, trim, {}), probe(t, volume, trim)) << volume << " " << trim;
            ++compared;
        }
    // The loaded table, twelve random ones and the falling one make 14; the count shows that no
    // table was left out.
    EXPECT_EQ(compared, 200 * 14);
}

TEST(CabinLookup, AnImplausibleTableIsNamedAndNotLoaded)
{
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("9.cc.dat")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(" 1 \r\n 2 \r\n0\r\n0\r\n1E9\r\n0\r\n5\r\n");
    // Closing writes the buffered bytes out before the look-up reads the file.
    f.close();
    VesselState s;
    lookupCabin(s, dir.path(), QString(), QStringLiteral("9"));
    EXPECT_TRUE(s.cabin.isEmpty());
    EXPECT_TRUE(s.tankFilingText.contains(QStringLiteral("容积表文件已损坏（第2液位1000000000米不合理"))) << s.tankFilingText.toStdString();
}

TEST(CabinLookup, VehicleTableFirstThenTheGenericOneAndAReportForNone)
{
    QTemporaryDir dir;
    auto write = [&](const QString& name, const QByteArray& bytes) {
        // The file is closed when f goes out of scope, so it is complete before the first look-up.
        QFile f(dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    write(QStringLiteral("3.cc.dat"), table);
    write(QStringLiteral("A_3.cc.dat"), " 1 \r\n 1 \r\n0\r\n2\r\n99\r\n");
    write(QStringLiteral("bad.cc.dat"), " 3 \r\n 40 \r\n0\r\n");

    VesselState s;
    // A_3 is tried before 3. Its single level of 2 m becomes 2000, as the state keeps millimetres.
    lookupCabin(s, dir.path(), QStringLiteral("A"), QStringLiteral("3"));
    EXPECT_EQ(s.vesselTableName, QStringLiteral("A_3"));
    EXPECT_EQ(s.cabin.cell(1, 1), 99);
    EXPECT_EQ(s.vesselMaxLevel, 2000);

    // There is no B_3, so the generic table serves. The same state is used again and has to lose
    // the values of A_3; 21 m³ become 21000 litres.
    lookupCabin(s, dir.path(), QStringLiteral("B"), QStringLiteral("3"));
    EXPECT_EQ(s.vesselTableName, QStringLiteral("3"));
    EXPECT_EQ(s.vesselMaxVolume, 21000);
    EXPECT_EQ(s.vesselMaxLevel, 1500);
    EXPECT_EQ(s.tankFilingText, QStringLiteral("容积表名称　：　3 (通用)\n\n最大容量　　：　21,000 L\n\n最大液位　　：　1,500 mm\n\n"
                                               "吃水差总数　：　3\n\n最大吃水差　：　0.4 m"));

    // A file that does not exist and one that is cut short end alike. The state still holds table
    // 3 from before, so the zero counts show that it was emptied.
    for (const QString& missing : {QStringLiteral("7"), QStringLiteral("bad")}) {
        lookupCabin(s, dir.path(), QString(), missing);
        EXPECT_TRUE(s.noUsableTable()) << missing.toStdString();
        EXPECT_TRUE(s.tankFilingText.startsWith(QStringLiteral("表号　：　") + missing));
        EXPECT_EQ(s.cabin.trimCount(), 0);
        EXPECT_EQ(s.cabin.levelCount(), 0);
    }
}
