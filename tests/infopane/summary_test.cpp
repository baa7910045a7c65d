// infopane's validity line over tank databases of valid, expired and
// not-yet-valid calibrations, the missing capacity-table library, and the
// text lines.
#include "infopane/formmsg.h"
#include "infopane/summary.h"

#include "common/msgbox.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/velktank.h"
#include "platform/db/connection.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// The moment handed to summarize as the present. Its time of day matters: when no tank has
// expired, the line shows it in full as 2024-3-5 14:07:09, while the end dates appear without a
// time.
const QDateTime kNow(QDate(2024, 3, 5), QTime(14, 7, 9));

QDateTime day(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0));
}

// Gives each test a new database file with an empty tank table. Rows go in through conn, and
// line() reads the same file back through the library's own class, so the whole way from table to
// text is covered.
class Validity : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        path = folder.filePath(QStringLiteral("tkdt6.tkb"));
        ASSERT_TRUE(conn.open(path, db::Connection::Mode::Create).ok());
        ASSERT_TRUE(gaugetab::createTankTable(conn).ok());
    }
    void add(const QString& name, const QDateTime& from, const QDateTime& to, bool enabled = true)
    {
        gaugetab::TankRow r;
        r.tkname = name;
        r.dateA = from;
        r.dateZ = to;
        r.Pin = QStringLiteral("汽油");
        r.enable = enabled;
        ASSERT_TRUE(gaugetab::insertTankRow(conn, r).ok());
    }
    QString line()
    {
        // A new reader for each call, so a test can add rows between two calls and see them
        // counted.
        gaugetab::velktankRdqn tables(path);
        return infopane::validityLine(infopane::summarize(&tables, kNow));
    }
    static QString expected(const QString& earliest, const QString& latest)
    {
        return QStringLiteral("　　　储罐有效期限　　——　") + earliest + QStringLiteral("部分到期，") + latest + QStringLiteral("全部到期");
    }

    // Members are destroyed in reverse order, so conn goes before the folder deletes the file it
    // has open.
    QTemporaryDir folder;
    QString path;
    db::Connection conn;
};

// All three enabled tanks are valid at kNow, so the first date is the moment itself and not the
// nearest end, 2025-12-31. The second is the latest end, 2027-5-31; the disabled tank's 2030 does
// not count.
TEST_F(Validity, AllValidShowsTheMomentAndTheLatestEnd)
{
    add(QStringLiteral("1#罐"), day(2023, 1, 1), day(2026, 1, 1));
    add(QStringLiteral("2#罐"), day(2022, 6, 1), day(2027, 5, 31));
    add(QStringLiteral("3#罐"), day(2024, 1, 1), day(2025, 12, 31));
    add(QStringLiteral("停用罐"), day(2020, 1, 1), day(2030, 1, 1), false);
    EXPECT_EQ(line(), expected(QStringLiteral("2024-3-5 14:07:09"), QStringLiteral("2027-5-31")));
}

TEST_F(Validity, ExpiredAndNotYetValidTanks)
{
    // A tank with two rows counts once, with today's calibration; one whose
    // calibrations ended keeps its last end; one that starts later has none.
    add(QStringLiteral("1#罐"), day(2018, 1, 1), day(2021, 1, 1));
    add(QStringLiteral("1#罐"), day(2021, 1, 1), day(2025, 1, 1));
    add(QStringLiteral("2#罐"), day(2015, 1, 1), day(2019, 6, 30));
    add(QStringLiteral("2#罐"), day(2019, 1, 1), day(2023, 6, 30));
    // Tank 1 counts with 2025-1-1 from its second row, and tank 2 with 2023-6-30, the later of its
    // two past ends. The smaller of these is the first date and the larger the second.
    EXPECT_EQ(line(), expected(QStringLiteral("2023-6-30"), QStringLiteral("2025-1-1")));
    // The start is midnight of kNow's own date, and the tank still counts as having no
    // calibration: the first date falls to 1900-1-1, and its end in 2028 does not raise the
    // second.
    add(QStringLiteral("3#罐"), day(2024, 3, 5), day(2028, 3, 5));
    EXPECT_EQ(line(), expected(QStringLiteral("1900-1-1"), QStringLiteral("2025-1-1")));
}

TEST_F(Validity, NoTanksAndNoObject)
{
    // With nothing to count, the first date stays at the moment and the second at 1900-1-1. A null
    // object gives the same line, so a caller without the library needs no case of its own.
    EXPECT_EQ(line(), expected(QStringLiteral("2024-3-5 14:07:09"), QStringLiteral("1900-1-1")));
    EXPECT_EQ(infopane::validityLine(infopane::summarize(nullptr, kNow)),
              expected(QStringLiteral("2024-3-5 14:07:09"), QStringLiteral("1900-1-1")));
}

TEST(ValidityOfAnUnreadableDatabase, NamesTheFileInsteadOfDates)
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("tkdt6.tkb"));
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // These bytes do not form an SQLite header, so the file exists but cannot be read as a
    // database. It is closed before the reader opens it, which puts the bytes on disk.
    f.write(QByteArray(4096, 'x'));
    f.close();
    gaugetab::velktankRdqn tables(path);
    const QString line = infopane::validityLine(infopane::summarize(&tables, kNow));
    EXPECT_TRUE(line.startsWith(QStringLiteral("　　　储罐有效期限　　——　无法读取罐容积表数据库："))) << line.toStdString();
    EXPECT_TRUE(line.contains(path)) << line.toStdString();
}

TEST(AboutBox, WithoutTheLibraryItSaysSoAndShowsItsLines)
{
    static int argc = 1;
    static char name[] = "infopane_test";
    static char* argv[] = {name, nullptr};
    if (!QApplication::instance())
        new QApplication(argc, argv);
    QTemporaryDir folder;
    winui::setProgramFolder(folder.path());
    winui::settings::setStoreFolder(folder.filePath(QStringLiteral("settings")));
    // The box is recorded instead of shown, so the test can check its title, text and style after
    // Form_Load returns.
    common::scriptAnswers({});
    infopane::FormMsg form(QStringLiteral("6.0000.0"), folder.path(), QSize(1024, 768));
    form.Form_Load(kNow);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("velk"));
    EXPECT_EQ(common::shownBoxes()[0].text, QStringLiteral("未注册或缺文件。"));
    EXPECT_EQ(common::shownBoxes()[0].style, 48);
    EXPECT_FALSE(form.hasTables());
    const QStringList lines = form.textLines();
    ASSERT_EQ(lines.size(), 13);
    EXPECT_EQ(lines[2], QStringLiteral("　　　名称及版本　　　——《澈岚报表 V6.0000.0》"));
    EXPECT_EQ(lines[3], QStringLiteral("　　　工作(安装)路径　——　") + folder.path());
    EXPECT_EQ(lines[6], QStringLiteral("　　　设备数据来源　　——　本油库储罐及相关设备"));
    // Without the library the line carries the same dates as for a null object.
    EXPECT_EQ(lines[7], QStringLiteral("　　　储罐有效期限　　——　2024-3-5 14:07:09部分到期，1900-1-1全部到期"));
    // Saved after Form_Load, yet the next textLines() call shows it: the name is read on each
    // call, and 本油库 stands in while none is stored.
    ASSERT_TRUE(winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("about"), QStringLiteral("company"),
                                             QStringLiteral("某某油库"))
                    .ok);
    EXPECT_EQ(form.textLines()[6], QStringLiteral("　　　设备数据来源　　——　某某油库储罐及相关设备"));
    common::clearScript();
    // The folders and the script belong to the process, not to the form, so they are reset for the
    // tests that follow.
    winui::settings::setStoreFolder(QString());
    winui::setProgramFolder(QString());
}

} // namespace
