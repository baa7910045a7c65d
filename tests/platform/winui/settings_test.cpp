#include "winui/settings.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace winui::settings;

class SettingsTest : public ::testing::Test {
protected:
    void SetUp() override { setStoreFolder(dir.path()); }
    void TearDown() override { setStoreFolder({}); }
    QTemporaryDir dir;
};

TEST_F(SettingsTest, KeysMatchWithoutCaseAndKeepFirstSpelling)
{
    saveSetting(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Left"), QStringLiteral("1000"));
    saveSetting(QStringLiteral("VELKX"), QStringLiteral("MAIN"), QStringLiteral("LEFT"), QStringLiteral("1200"));
    EXPECT_EQ(getSetting(QStringLiteral("velkX"), QStringLiteral("Main"), QStringLiteral("left")), QStringLiteral("1200"));
    const auto all = getAllSettings(QStringLiteral("velkX"), QStringLiteral("main"));
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0].first, QStringLiteral("Left"));
}

TEST_F(SettingsTest, SectionNamesWithBlanksDotsSlashesAndAwkwardValues)
{
    const QString app = QStringLiteral("kvor");
    const QString section = QStringLiteral("查看 1.2/报表");
    saveSetting(app, section, QStringLiteral("a=b"), QStringLiteral("x=y\nz\\w"));
    saveSetting(app, section, QStringLiteral("second"), QStringLiteral("2"));
    EXPECT_EQ(getSetting(app, section, QStringLiteral("a=b")), QStringLiteral("x=y\nz\\w"));
    const auto all = getAllSettings(app, section);
    ASSERT_EQ(all.size(), 2);
    EXPECT_EQ(all[1].first, QStringLiteral("second"));
    EXPECT_EQ(getSetting(app, QStringLiteral("missing"), QStringLiteral("k"), QStringLiteral("dflt")), QStringLiteral("dflt"));
}

TEST_F(SettingsTest, BadNumberReadsAsZeroAndMissingAsDefault)
{
    saveSetting(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Top"), QStringLiteral("abc"));
    EXPECT_EQ(getSettingInt(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Top"), 1000), 0);
    EXPECT_EQ(getSettingInt(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("Width"), 16000), 16000);
}

TEST_F(SettingsTest, DeleteKeyAndSection)
{
    const QString app = QStringLiteral("a");
    saveSetting(app, QStringLiteral("s"), QStringLiteral("k1"), QStringLiteral("1"));
    saveSetting(app, QStringLiteral("s"), QStringLiteral("k2"), QStringLiteral("2"));
    deleteSetting(app, QStringLiteral("S"), QStringLiteral("K1"));
    EXPECT_EQ(getAllSettings(app, QStringLiteral("s")).size(), 1);
    deleteSetting(app, QStringLiteral("s"));
    EXPECT_TRUE(getAllSettings(app, QStringLiteral("s")).isEmpty());
}
