#include "common/msgbox.h"
#include "gaugetab/tankpack.h"
#include "gaugetab/tankpackbox.h"
#include "platform/winui/programfolder.h"

#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace gaugetab;

namespace {

class TankPackBox : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(folder.isValid());
        winui::setProgramFolder(folder.path());
        common::setProfile(common::equiplistProfile());
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::setProgramFolder(QString());
    }
    qint64 logSize() const { return QFileInfo(common::dialogLogPath()).size(); }

    QTemporaryDir folder;
};

} // namespace

TEST_F(TankPackBox, ItemRefusalsUseThePlainUnloggedBox)
{
    EXPECT_EQ(packTankTable(nullptr, QStringLiteral("100\r\n99")), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    const common::ShownBox& box = common::shownBoxes().front();
    EXPECT_EQ(box.title, QStringLiteral("压缩"));
    EXPECT_EQ(box.style, 16);
    EXPECT_EQ(box.text, QStringLiteral("发现文本中第2个数据是错误的数据：99 ,比前一个数据小！\n读取文本失败！"));
    EXPECT_FALSE(QFileInfo::exists(common::dialogLogPath()));
}

TEST_F(TankPackBox, CountRefusalIsLoggedAndGoodTextsShowNothing)
{
    EXPECT_EQ(packTankText(QStringLiteral("1\r\n2")).packed, packTankTable(nullptr, QStringLiteral("1\r\n2")));
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    EXPECT_EQ(packTankTable(nullptr, QString()), QString());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().front().title, QStringLiteral("数据压缩"));
    EXPECT_EQ(common::shownBoxes().front().text, QStringLiteral("罐容表数据个数出错(允许1-32766个容积值)！"));
    EXPECT_GT(logSize(), 0);
}
