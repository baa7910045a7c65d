// The shared library gaugetab as its callers meet it: created through the
// object factory from a program folder that holds gaugetab.so and the demo
// tkdt6.tkb of the build.
#include "gaugetab/velktankrdqn.h"
#include "platform/text/vberror.h"
#include "platform/winui/objectfactory.h"
#include "platform/winui/programfolder.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using gaugetab::_velktankRdqn;

namespace {

const QString kBuiltFolder = QStringLiteral(VELK_PROGRAM_DIR_BUILD);

QString builtFile(const char* name)
{
    return kBuiltFolder + QLatin1Char('/') + QLatin1String(name);
}

class GaugetabLibrary : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        winui::setProgramFolder(folder.path());
    }
    void TearDown() override { winui::setProgramFolder(QString()); }
    void install(bool library, bool database)
    {
        if (library) {
            ASSERT_TRUE(QFile::copy(builtFile("gaugetab.so"), folder.filePath(QStringLiteral("gaugetab.so"))));
        }
        if (database) {
            ASSERT_TRUE(QFile::copy(builtFile("tkdt6.tkb"), folder.filePath(QStringLiteral("tkdt6.tkb"))));
        }
    }
    winui::Created<_velktankRdqn> create()
    {
        return winui::createObject<_velktankRdqn>(QString::fromLatin1(gaugetab::kProgId));
    }

    QTemporaryDir folder;
};

} // namespace

TEST_F(GaugetabLibrary, DemoTanksThroughTheCreatedObject)
{
    install(true, true);
    auto created = create();
    ASSERT_TRUE(created) << created.message.toStdString();
    _velktankRdqn& tanks = *created.object;
    EXPECT_EQ(tanks.vision(), QStringLiteral("%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    EXPECT_EQ(tanks.members().size(), 26);
    EXPECT_EQ(tanks.getAllTanksName(), QStringLiteral(",1#罐,2#罐,3#罐,4#罐,5#罐,"));
    EXPECT_EQ(tanks.getAllTanksName(QStringLiteral("汽油")), QStringLiteral(",3#罐,4#罐,"));

    tanks.setWorkDate(QDateTime(QDate(2025, 6, 1), QTime(8, 0)));
    for (const char* name : {"1#罐", "2#罐", "3#罐", "4#罐", "5#罐"}) {
        SCOPED_TRACE(name);
        tanks.setTankName(QString::fromUtf8(name));
        EXPECT_FALSE(tanks.Abstract().startsWith(QStringLiteral("☆错误☆")));
        // The top of each table gives the filed largest volume and back.
        tanks.setHy(tanks.Hmax());
        EXPECT_EQ(tanks.getV(), QString());
        EXPECT_EQ(tanks.Vy(), tanks.Vmax());
        EXPECT_EQ(tanks.getH(), QString());
        EXPECT_EQ(tanks.Hy(), tanks.Hmax());
        EXPECT_EQ(tanks.getVp(), QString());
    }
    EXPECT_TRUE(tanks.Abstract().startsWith(QStringLiteral("☆注意☆ 罐容积表过期！检定期自 2020-5-1 到 2024-4-30")));

    tanks.setTankName(QStringLiteral("2#罐"));
    EXPECT_EQ(tanks.FloatLid(), QStringLiteral("42600"));
    EXPECT_EQ(tanks.TankShell(), QStringLiteral("保温"));
    tanks.setHy(QStringLiteral("17500"));
    EXPECT_EQ(tanks.getVp(), QString());
    EXPECT_EQ(tanks.Vp(), QStringLiteral("7000"));

    tanks.setWorkDate(QDateTime(QDate(2021, 1, 1), QTime(0, 0)));
    tanks.setTankName(QStringLiteral("3#罐"));
    EXPECT_EQ(tanks.DateA(), QStringLiteral("2019-4-8"));
}

TEST_F(GaugetabLibrary, ErrorsOfTheLibraryReachTheCaller)
{
    install(true, false);
    QFile empty(folder.filePath(QStringLiteral("tkdt6.tkb")));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    auto created = create();
    ASSERT_TRUE(created);
    EXPECT_THROW(created.object->getAllTanksName(), text::VbError);
    created.object->setTankName(QStringLiteral("1#罐"));
    EXPECT_TRUE(created.object->Abstract().startsWith(QStringLiteral("☆错误☆")));
}

// Without tkdt6.tkb the object still comes up, and a selection says which
// file is missing.
TEST_F(GaugetabLibrary, AMissingTankDatabaseIsNamed)
{
    install(true, false);
    auto created = create();
    ASSERT_TRUE(created);
    created.object->setTankName(QStringLiteral("1#罐"));
    EXPECT_EQ(created.object->Abstract(), QStringLiteral("☆错误☆ 无法读取罐容积表数据库：缺以下文件：")
                                              + folder.filePath(QStringLiteral("tkdt6.tkb")));
}

TEST_F(GaugetabLibrary, MissingOrBrokenLibraries)
{
    auto missing = create();
    EXPECT_FALSE(missing);
    EXPECT_EQ(missing.failure, winui::CreateFailure::LibraryMissing);
    EXPECT_EQ(winui::registerLibrary(QStringLiteral("gaugetab")), winui::CreateFailure::LibraryMissing);

    // Registering after the file came back makes creation work again.
    install(true, true);
    EXPECT_EQ(winui::registerLibrary(QStringLiteral("gaugetab")), winui::CreateFailure::None);
    EXPECT_TRUE(create());

    EXPECT_EQ(winui::createObject<_velktankRdqn>(QStringLiteral("gaugetab.velkOther")).failure,
              winui::CreateFailure::ClassNotFound);
    EXPECT_EQ(winui::createRawObject(QString::fromLatin1(gaugetab::kProgId), "gaugetab._velktankRdqn/0").failure,
              winui::CreateFailure::ClassNotFound);

    QTemporaryDir broken;
    QFile garbage(broken.filePath(QStringLiteral("gaugetab.so")));
    ASSERT_TRUE(garbage.open(QIODevice::WriteOnly));
    garbage.write("not a library");
    garbage.close();
    winui::setProgramFolder(broken.path());
    const auto bad = create();
    EXPECT_EQ(bad.failure, winui::CreateFailure::LibraryBroken);
    EXPECT_FALSE(bad.message.isEmpty());
}
