#include "platform/db/connection.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/velktank.h"
#include "platform/text/vberror.h"
#include "tests/common/midtransaction.h"

#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QFile>
#include <QFileInfo>

#include <random>
#include <thread>

using namespace gaugetab;

namespace {

QDateTime day(int y, int m, int d, int hour = 0)
{
    return QDateTime(QDate(y, m, d), QTime(hour, 0));
}

QString items(const QStringList& points)
{
    return points.join(QChar(4));
}

// A complete table of 5 L per mm up to `top` mm.
QString fiveLitresPerMillimetre(int top)
{
    std::vector<int64_t> v;
    for (int h = 0; h <= top; ++h)
        v.push_back(5 * int64_t(h));
    return encodePackedTable(v);
}

TankRow row(const QString& name, const QDateTime& from, const QDateTime& to, const QString& msg = {})
{
    TankRow r;
    r.tkname = name;
    r.dateA = from;
    r.dateZ = to;
    r.msg = msg;
    r.Vmax = QStringLiteral("100000");
    r.Hmax = QStringLiteral("20000");
    r.CZGD = QStringLiteral("12500");
    r.Pin = QStringLiteral("汽油");
    r.Vb1Mod = 1;
    r.Vb1 = fiveLitresPerMillimetre(20000);
    r.Vb2Mod = 0;
    r.HdP = QStringLiteral("10000");
    r.VdP = QStringLiteral("0");
    return r;
}

class TankDatabase : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QString::fromLatin1(kTankDatabaseFile));
        ASSERT_TRUE(conn.open(path, db::Connection::Mode::Create).ok());
        ASSERT_TRUE(createTankTable(conn).ok());
    }
    void add(const TankRow& r) { ASSERT_TRUE(insertTankRow(conn, r).ok()); }
    std::unique_ptr<velktankRdqn> object() { return std::make_unique<velktankRdqn>(path); }
    std::unique_ptr<velktankRdqn> selected(const QString& name, const QDateTime& when)
    {
        auto o = object();
        o->setWorkDate(when);
        o->setTankName(name);
        return o;
    }

    QTemporaryDir folder;
    QString path;
    db::Connection conn;
};

} // namespace

TEST_F(TankDatabase, ChoosesTheCalibrationValidAtTheMeasurementDate)
{
    add(row(QStringLiteral("T1"), day(2010, 1, 1), day(2014, 1, 1), QStringLiteral("记录A")));
    add(row(QStringLiteral("T1"), day(2012, 6, 1), day(2016, 6, 1), QStringLiteral("记录B")));
    struct Case {
        QDateTime when;
        QString abstract, dateA, dateZ;
    };
    const Case cases[] = {
        {day(2013, 1, 1), QStringLiteral("记录A"), QStringLiteral("2010-1-1"), QStringLiteral("2014-1-1")},
        {day(2015, 1, 1), QStringLiteral("记录B"), QStringLiteral("2012-6-1"), QStringLiteral("2016-6-1")},
        // Valid until the day before dateZ: at midnight of dateZ it has expired.
        {day(2014, 1, 1), QStringLiteral("记录B"), QStringLiteral("2012-6-1"), QStringLiteral("2016-6-1")},
        {day(2017, 1, 1),
         QStringLiteral("☆注意☆ 罐容积表过期！检定期自 2010-1-1 到 2016-6-1\n\n记录B"),
         QStringLiteral("2012-6-1"), QStringLiteral("2016-6-1")},
        // A calibration on the measurement day counts only after midnight.
        {day(2010, 1, 1, 8), QStringLiteral("记录A"), QStringLiteral("2010-1-1"), QStringLiteral("2014-1-1")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.when.toString(Qt::ISODate).toStdString());
        const auto o = selected(QStringLiteral("t1"), c.when);   // names compare without regard to case
        EXPECT_EQ(o->Abstract(), c.abstract);
        EXPECT_EQ(o->DateA(), c.dateA);
        EXPECT_EQ(o->DateZ(), c.dateZ);
        EXPECT_EQ(o->TankName(), QStringLiteral("t1"));
        EXPECT_EQ(o->OilType(), QStringLiteral("汽油"));
        EXPECT_EQ(o->Hreference(), QStringLiteral("12500"));
    }
}

TEST_F(TankDatabase, TanksWithoutAUsableTableGetStandbyTables)
{
    add(row(QStringLiteral("T1"), day(2010, 1, 1), day(2014, 1, 1)));
    TankRow off = row(QStringLiteral("OFF"), day(2010, 1, 1), day(2014, 1, 1));
    off.enable = false;
    add(off);

    for (const QDateTime& early : {day(2010, 1, 1), day(2009, 5, 5), QDateTime()}) {
        auto o = object();
        if (early.isValid())
            o->setWorkDate(early);   // otherwise WorkDate stays the zero date
        o->setTankName(QStringLiteral("T1"));
        EXPECT_EQ(o->Abstract(), QStringLiteral("☆错误☆ 容积表最早检定时间2010-1-1"));
        EXPECT_EQ(o->OilType(), QStringLiteral("汽油"));
        EXPECT_EQ(o->DateA(), QStringLiteral("1900-1-1"));
        EXPECT_EQ(o->DateZ(), QStringLiteral("1900-1-1"));
        EXPECT_EQ(o->Hreference(), QStringLiteral("0"));
        o->setHy(QStringLiteral("0"));
        EXPECT_EQ(o->getV(), QString());
        EXPECT_EQ(o->Vy(), QStringLiteral("0"));
        o->setHy(QStringLiteral("1"));
        EXPECT_EQ(o->getV(), QStringLiteral("★错误！高度超出,无法计算容积。"));
    }

    for (const QString& name : {QStringLiteral("T9"), QStringLiteral("OFF")}) {
        const auto o = selected(name, day(2012, 1, 1));
        EXPECT_EQ(o->Abstract(), QStringLiteral("☆错误☆ 无此计量容器号"));
        EXPECT_EQ(o->DateA(), QStringLiteral("2006-8-1"));
        EXPECT_EQ(o->DateZ(), QStringLiteral("2010-7-31"));
        EXPECT_EQ(o->OilType(), QString());
        EXPECT_EQ(o->Vmax(), QStringLiteral("0"));
        EXPECT_EQ(o->tables().table.endMark, 2);
        EXPECT_EQ(o->tables().pressure.volumes, (std::vector<int32_t>{0, 0, -1, 0}));
    }
}

TEST_F(TankDatabase, NamesReachTheQueryOnlyAsValues)
{
    add(row(QStringLiteral("T1"), day(2010, 1, 1), day(2014, 1, 1), QStringLiteral("T1")));
    add(row(QStringLiteral("O'Brien"), day(2010, 1, 1), day(2014, 1, 1), QStringLiteral("quoted")));

    EXPECT_EQ(selected(QStringLiteral("x' or '1'='1"), day(2012, 1, 1))->Abstract(),
              QStringLiteral("☆错误☆ 无此计量容器号"));
    EXPECT_EQ(selected(QStringLiteral("O'Brien"), day(2012, 1, 1))->Abstract(), QStringLiteral("quoted"));
}

TEST_F(TankDatabase, CopiesTheRecordAndBuildsItsTables)
{
    TankRow r = row(QStringLiteral("F"), day(2010, 1, 1), day(2030, 1, 1), QString());
    r.msg = QVariant();   // no description: Abstract stays empty
    r.FD = QStringLiteral("42600");
    r.FHmin = QStringLiteral("1650");
    r.FHmax = QStringLiteral("2100");
    r.sfHmin = QStringLiteral("500");
    r.sfHmax = QVariant();   // no value: the reset value stays
    r.BaoWen = true;
    r.Vb1Mod = 0;
    r.Hb1Step = 10;
    r.Vb1Step = 1;
    r.Vb1 = items({"0,0", "100,5000"});
    r.Vb2Mod = 1;
    r.Hb2Step = 100;
    r.Vb2Step = 1;
    r.Vb2 = items({"0,0", "100,2000"});
    add(r);
    TankRow three = row(QStringLiteral("C"), day(2010, 1, 1), day(2030, 1, 1));
    three.Hb1Step = 10;
    three.Vb1 = encodePackedTable({7, 50, 120});
    add(three);

    const auto f = selected(QStringLiteral("F"), day(2020, 1, 1));
    EXPECT_EQ(f->Abstract(), QString());
    EXPECT_EQ(f->FloatLid(), QStringLiteral("42600"));
    EXPECT_EQ(f->HminUncertain(), QStringLiteral("1650"));
    EXPECT_EQ(f->HmaxUncertain(), QStringLiteral("2100"));
    EXPECT_EQ(f->HminSafety(), QStringLiteral("500"));
    EXPECT_EQ(f->HmaxSafety(), QStringLiteral("0"));
    EXPECT_EQ(f->TankShell(), QStringLiteral("保温"));
    EXPECT_EQ(f->tables().table.heights, (std::vector<int32_t>{0, 1000, -1}));
    EXPECT_EQ(f->tables().pressure.heights, (std::vector<int32_t>{0, 0, 10000, -1}));
    f->setHy(QStringLiteral("5000"));
    EXPECT_EQ(f->getVp(), QString());
    EXPECT_EQ(f->Vp(), QStringLiteral("1000"));

    const auto c = selected(QStringLiteral("C"), day(2020, 1, 1));
    EXPECT_EQ(c->TankShell(), QString());
    EXPECT_EQ(c->tables().table.heights, (std::vector<int32_t>{0, 0, 10, 20, -1}));
    EXPECT_EQ(c->tables().table.volumes, (std::vector<double>{0, 7, 50, 120, -1}));
    EXPECT_EQ(c->tables().pressure.volumes, (std::vector<int32_t>{9, 10000, 0}));
}

TEST_F(TankDatabase, LargestTableIsStoredUnchanged)
{
    std::mt19937 rng(7);
    std::uniform_int_distribution<int64_t> step(0, 5000);
    std::vector<int64_t> values{999999};
    while (values.size() < size_t(kMaxPackedValues))
        values.push_back(values.back() + step(rng));
    const QString packed = encodePackedTable(values);
    ASSERT_TRUE(packed.contains(QChar(0)) && packed.contains(QChar('\r')) && packed.contains(QChar('\n')));
    TankRow r = row(QStringLiteral("BIG"), day(2010, 1, 1), day(2030, 1, 1));
    r.Vb1 = packed;
    add(r);

    const auto records = enabledTankRecords(conn, QStringLiteral("BIG"));
    ASSERT_TRUE(records.ok());
    ASSERT_EQ(records->size(), 1u);
    EXPECT_EQ(records->front().Vb1.toString(), packed);

    const auto o = selected(QStringLiteral("BIG"), day(2020, 1, 1));
    o->setHy(QString::number(kMaxPackedValues - 1));
    EXPECT_EQ(o->getV(), QString());
    EXPECT_EQ(o->Vy(), QString::number(values.back()));
}

TEST_F(TankDatabase, AFailedSelectionLeavesNoTableOfTheTankBefore)
{
    add(row(QStringLiteral("T1"), day(2010, 1, 1), day(2030, 1, 1), QStringLiteral("T1")));
    const auto first = selected(QStringLiteral("T1"), day(2020, 1, 1));
    first->setHy(QStringLiteral("100"));
    ASSERT_EQ(first->getV(), QString());
    ASSERT_EQ(first->Vy(), QStringLiteral("500"));

    // A second object on this thread whose database cannot be opened
    // replaces the connection the first one works through.
    const auto second = std::make_unique<velktankRdqn>(folder.filePath(QStringLiteral("missing.tkb")));
    first->setTankName(QStringLiteral("T1"));
    EXPECT_TRUE(first->Abstract().startsWith(QStringLiteral("☆错误☆")));
    EXPECT_EQ(first->Hreference(), QStringLiteral("0"));
    EXPECT_EQ(first->getV(), QStringLiteral("★错误！高度超出,无法计算容积。"));
    EXPECT_THROW(first->getAllTanksName(), text::VbError);

    // Another thread has its own connection.
    std::thread([&] {
        velktankRdqn own(path);
        own.setWorkDate(day(2020, 1, 1));
        own.setTankName(QStringLiteral("T1"));
        EXPECT_EQ(own.Abstract(), QStringLiteral("T1"));
    }).join();
    first->setTankName(QStringLiteral("T1"));
    EXPECT_TRUE(first->Abstract().startsWith(QStringLiteral("☆错误☆")));
}

TEST_F(TankDatabase, StateBeforeTheFirstSelection)
{
    const auto o = object();
    EXPECT_EQ(o->Abstract(), QString());
    EXPECT_EQ(o->DateA(), QString());
    EXPECT_EQ(o->WorkDate(), day(1899, 12, 30));
    o->setHy(QStringLiteral("1234.5"));
    EXPECT_EQ(o->Hy(), QStringLiteral("1234.5"));
    EXPECT_EQ(o->getV(), QStringLiteral("\n★错误！下标越界"));
    EXPECT_EQ(o->Vy(), QString());
    // WorkDate alone changes nothing until TankName is set again.
    add(row(QStringLiteral("T1"), day(2010, 1, 1), day(2030, 1, 1), QStringLiteral("T1")));
    o->setTankName(QStringLiteral("T1"));
    o->setWorkDate(day(2020, 1, 1));
    EXPECT_TRUE(o->Abstract().startsWith(QStringLiteral("☆错误☆ 容积表最早检定时间")));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d+\\.\\d+\\.\\d+$")).match(o->vision()).hasMatch());
}

TEST_F(TankDatabase, UllageExpressionsAndWaterLayers)
{
    // 5 L per mm, reference height 12500 mm, a silent hydrostatic look-up.
    add(row(QStringLiteral("T1"), day(2010, 1, 1), day(2030, 1, 1)));
    const auto o = selected(QStringLiteral("T1"), day(2020, 1, 1));
    struct Case {
        QString H, Hs;
        int16_t intCmm;
        QString result, Hy, Vy, Vw;
    };
    const QString noExpression = QStringLiteral("\n总体积：空高表达式错误！");
    const Case cases[] = {
        {"850", "", 1, "", "850", "4250", "0"},
        {"12000-350", "", 1, "\n(下尺12000mm浸尺350mm)", "850", "4250", "0"},
        {"12-0.35", "", 1000, "\n(下尺12000mm浸尺350mm)", "850", "4250", "0"},
        {"850", "100-300/50", 1, "", "850", "4250", "1250"},
        {"850", "0.1-0.3", 1000, "", "850", "4250", "1000"},
        {"850", "50", 1000, "\n明水：★错误！高度超出,无法计算容积。", "50000", "-99999", ""},
        {"-350", "", 1, noExpression, "", "", "0"},
        {"12000-", "", 1, noExpression, "", "", "0"},
        {"0.85", "", 1000, "", "0.85", "5", "0"},
        {"", "", 1, "", "", "0", "0"},
        {"30000", "", 1, "\n总容积：★错误！高度超出,无法计算容积。", "30000", "-99999", "0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE((c.H + QLatin1Char('|') + c.Hs).toStdString());
        o->setHy(QStringLiteral("x"));
        EXPECT_EQ(o->getVals(c.H, c.Hs, c.intCmm), c.result);
        if (!c.Hy.isEmpty()) {
            EXPECT_EQ(o->Hy(), c.Hy);
        }
        EXPECT_EQ(o->Vy(), c.Vy);
        EXPECT_EQ(o->Vw(), c.Vw);
    }
    EXPECT_EQ(o->Vp(), QString());   // the failed level look-up ends before getVp
    o->getVals(QStringLiteral("850"), QString());
    EXPECT_EQ(o->Vp(), QStringLiteral("0"));
    // A tape length too large for a 32-bit number of millimetres is raised.
    EXPECT_THROW(o->getVals(QStringLiteral("99999999-1"), QString(), 1000), text::VbError);
}

TEST_F(TankDatabase, TankNameLists)
{
    const auto named = [](const QString& name, const QVariant& pin) {
        TankRow r = row(name, day(2010, 1, 1), day(2030, 1, 1));
        r.Pin = pin;
        return r;
    };
    add(named(QStringLiteral("T1"), QStringLiteral("汽油")));
    TankRow again = named(QStringLiteral("T1"), QStringLiteral("汽油"));
    again.dateA = day(2014, 1, 1);
    add(again);
    add(named(QStringLiteral("T2"), QStringLiteral("汽油")));
    add(named(QStringLiteral("T3"), QStringLiteral("92#汽油")));
    add(named(QStringLiteral("T4"), QStringLiteral("柴油")));
    add(named(QStringLiteral("T5"), QStringLiteral("")));
    add(named(QStringLiteral("T6"), QVariant()));
    TankRow off = named(QStringLiteral("T7"), QStringLiteral("汽油"));
    off.enable = false;
    add(off);

    const auto o = object();
    EXPECT_EQ(o->getAllTanksName(), QStringLiteral(",T1,T2,T3,T4,T5,T6,"));
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("全部"), QStringLiteral(",T1,T2,T3,T4,T5,T6,")},
        {QStringLiteral("All"), QStringLiteral(",T1,T2,T3,T4,T5,T6,")},
        {QStringLiteral("汽油"), QStringLiteral(",T1,T2,T5,")},
        {QStringLiteral("柴油汽油"), QStringLiteral(",T1,T2,T4,T5,")},
        {QStringLiteral("ALL"), QStringLiteral(",T5,")},
        {QString(), QStringLiteral(",")},
    };
    for (const auto& [kind, expected] : cases)
        EXPECT_EQ(o->getAllTanksName(kind), expected) << kind.toStdString();

    ASSERT_TRUE(conn.execute(QStringLiteral("update tk set enable=false")).ok());
    EXPECT_EQ(o->getAllTanksName(), QStringLiteral(","));
}

namespace {

// The tank database at `to` as equiplist leaves it when killed in the middle
// of a save: rows half written into the file, the journal of the old pages
// beside it, and no process holding either.
void copyMidSave(const QString& from, const QString& to)
{
    testsupport::copyMidTransaction(from, to,
                                    "UPDATE tk SET msg='half'; "
                                    "INSERT INTO tk (tkname, msg, Vb1) SELECT tkname, 'half', Vb1 FROM tk;");
}

} // namespace

TEST_F(TankDatabase, AJournalLeftByAKilledSaveIsRolledBackByTheReader)
{
    for (int i = 0; i < 40; ++i)
        add(row(QStringLiteral("T%1").arg(i), day(2020, 1, 1), day(2030, 1, 1), QStringLiteral("filed")));
    const QString crashed = folder.filePath(QStringLiteral("crashed.tkb"));

    // Found at the opening (velk6 started after the kill).
    copyMidSave(path, crashed);
    ASSERT_GT(QFileInfo(crashed + QStringLiteral("-journal")).size(), 0);
    {
        velktankRdqn o(crashed);
        o.setWorkDate(day(2024, 1, 1));
        o.setTankName(QStringLiteral("T7"));
        EXPECT_EQ(o.Abstract(), QStringLiteral("filed"));
        EXPECT_EQ(o.getAllTanksName().count(QLatin1Char(',')), 41);
    }
    EXPECT_FALSE(QFileInfo(crashed + QStringLiteral("-journal")).size() > 0);

    // Found by a look-up (the save was killed while velk6 ran).
    velktankRdqn o(crashed);
    o.setWorkDate(day(2024, 1, 1));
    copyMidSave(path, crashed);
    o.setTankName(QStringLiteral("T8"));
    EXPECT_EQ(o.Abstract(), QStringLiteral("filed"));
    EXPECT_EQ(o.getAllTanksName().count(QLatin1Char(',')), 41);
}

TEST(TankDatabaseFile, ADamagedDatabaseIsNamedByEverySelection)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QString::fromLatin1(kTankDatabaseFile));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(3000, 'x'));
    f.close();
    velktankRdqn o(path);
    o.setTankName(QStringLiteral("T1"));
    EXPECT_TRUE(o.Abstract().startsWith(QStringLiteral("☆错误☆ 无法读取罐容积表数据库")));
    EXPECT_TRUE(o.Abstract().contains(path)) << o.Abstract().toStdString();
}
