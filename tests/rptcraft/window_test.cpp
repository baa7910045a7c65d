// The main window under the offscreen platform, driven by object names: the
// command line, a report's script loaded at start, commands from the menus,
// saving with the page-title question and the recent reports, and closing.
#include "rptcraft/scripteditor/designerwindow.h"
#include "rptcraft/scripteditor/reportscript.h"

#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QListWidget>
#include <QMenuBar>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "qtprint.h"

using namespace rptcraft;
namespace rs = reportscript;

namespace {

class RptcraftWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!qApp) {
            static int argc = 1;
            static char name[] = "rptcraft_window_test";
            static char* argv[] = {name, nullptr};
            new QApplication(argc, argv);
        }
        ASSERT_TRUE(program.isValid() && elsewhere.isValid() && store.isValid());
        winui::setProgramFolder(program.path());
        winui::settings::setStoreFolder(store.path());
        common::setProfile(common::companionProfile(QStringLiteral("《报表设计》")));
        common::scriptAnswers({});
    }
    void TearDown() override
    {
        common::clearScript();
        winui::settings::setStoreFolder(QString());
        winui::setProgramFolder(QString());
    }
    static void writeScriptFile(const QString& path, const QStringList& lines)
    {
        ASSERT_TRUE(rs::writeScript(path, lines));
    }
    static QByteArray bytes(const QString& path)
    {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    QTemporaryDir program, elsewhere, store;
};

} // namespace

TEST(RptcraftArgs, CommandLineTable)
{
    const QChar c1(1), c2(2);
    struct Case {
        QString line;
        bool starts;
        QString base;
        bool hasDocument;
        QString document;
        bool newReport;
    } cases[] = {
        {QString(), false, {}, false, {}, false},
        {QStringLiteral("/p/日报"), false, {}, false, {}, false},
        {QString(c1), true, {}, false, {}, false},
        {QString(c1) + c1, true, {}, false, {}, true},
        {QString(c1) + QStringLiteral("/p/日报") + c1, true, QStringLiteral("/p/日报"), false, {}, false},
        {QString(c1) + QStringLiteral("/p/日报") + c2 + QStringLiteral("/d/1.rcdf"), true, QStringLiteral("/p/日报"),
         true, QStringLiteral("/d/1.rcdf"), false},
        {QString(c1) + QStringLiteral("/p/日报") + c2, true, QStringLiteral("/p/日报"), true, QString(), false},
        {QString(c1) + c2 + QStringLiteral("/d/1.rcdf") + c2 + QStringLiteral("x"), true, QString(), true,
         QStringLiteral("/d/1.rcdf"), false},
    };
    for (const Case& c : cases) {
        const auto a = parseDesignerArgs(c.line);
        ASSERT_EQ(a.has_value(), c.starts) << qPrintable(c.line);
        if (!a)
            continue;
        EXPECT_EQ(a->basePath, c.base);
        EXPECT_EQ(a->hasDocument, c.hasDocument);
        EXPECT_EQ(a->documentPath, c.document);
        EXPECT_EQ(a->newReport, c.newReport);
    }
}

TEST_F(RptcraftWindow, OpensTheScriptOfTheCommandLineAndSavesItWithItsQuestions)
{
    const QString base = elsewhere.path() + QStringLiteral("/日报");
    const QStringList script = {
        rs::joinInstruction(QLatin1Char('1'), {QStringLiteral("日报"), QStringLiteral("B2")}),
        rs::joinInstruction(QLatin1Char(' '), {QStringLiteral("月报"), QStringLiteral("C3")}),
        QString(),
    };
    writeScriptFile(base + QStringLiteral(".rdsl"), script);
    DesignerWindow w;
    w.show();
    w.start(*parseDesignerArgs(QString(QChar(1)) + base + QChar(1)));
    EXPECT_EQ(w.reportPath(), base + QStringLiteral(".xlsx"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("报表名：") + base);
    auto* list = w.findChild<QListWidget*>(QStringLiteral("List1"));
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(w.lines().lines(), script);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2_0"))->text(), QStringLiteral("第1行"));
    EXPECT_TRUE(w.lines().scriptSaved);

    // commands the window cannot run yet stay disabled
    for (const char* name : {"新建报表", "打开报表", "另存为", "打开记录", "findText", "目标定位", "类型", "修改"})
        EXPECT_FALSE(w.action(QString::fromUtf8(name))->isEnabled()) << name;

    list->setCurrentRow(2);
    w.action(QStringLiteral("插入暂停符"))->trigger();
    EXPECT_EQ(list->item(2)->text(), rs::pauseLine());
    EXPECT_FALSE(w.lines().scriptSaved);

    // save: the sheet without a page title is warned about; cancel keeps the file
    const QByteArray before = bytes(base + QStringLiteral(".rdsl"));
    common::scriptAnswers({{2, std::nullopt}});
    w.action(QStringLiteral("保存"))->trigger();
    EXPECT_EQ(common::shownBoxes().back().text,
              QStringLiteral("工作表{月报}无页标题，无法输出{月报}的内容。\n\n继续保存吗？"));
    EXPECT_EQ(bytes(base + QStringLiteral(".rdsl")), before);

    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    w.action(QStringLiteral("保存"))->trigger();
    EXPECT_TRUE(w.lines().scriptSaved);
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("保存完毕...\n"));
    EXPECT_EQ(bytes(base + QStringLiteral(".rdsl")), rs::encodeScript(w.lines().lines()));
    auto recent = winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles"));
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.front().second, base);
    EXPECT_TRUE(recent.front().first.startsWith(QStringLiteral("日报20")));

    // a second save adds no second entry
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    w.action(QStringLiteral("保存"))->trigger();
    EXPECT_EQ(winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")).size(), 1);

    QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const QByteArray to = qgetenv("RPTCRAFT_GRAB_FOLDER"); !to.isEmpty())
        shot.save(QString::fromLocal8Bit(to) + QStringLiteral("/rptcraft_main.png"));
    EXPECT_TRUE(w.close());
}

TEST_F(RptcraftWindow, FailedSaveKeepsTheOldScriptAndSaysSo)
{
    const QString base = program.path() + QStringLiteral("/报表");
    writeScriptFile(base + QStringLiteral(".rdsl"), {QStringLiteral(" {a}")});
    DesignerWindow w;
    w.start(*parseDesignerArgs(QString(QChar(1)) + base));
    w.lines().insertEmpty();
    // a folder in the script's place: the file cannot be replaced
    const QString script = base + QStringLiteral(".rdsl");
    QFile::remove(script);
    ASSERT_TRUE(QDir().mkdir(script));
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_FALSE(w.saveScript(base + QStringLiteral(".xlsx")));
    EXPECT_TRUE(common::shownBoxes().back().text.startsWith(QStringLiteral("保存失败！\n")));
    EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("保存设计"));
    EXPECT_TRUE(QFileInfo(script).isDir());
    // inside the program folder: no recent entry
    EXPECT_TRUE(winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")).isEmpty());
}

TEST_F(RptcraftWindow, EmptyOrMissingScriptAndClosingQuestions)
{
    const QString base = program.path() + QStringLiteral("/新报表");
    DesignerWindow w;
    common::scriptAnswers({{1, std::nullopt}});
    w.start(*parseDesignerArgs(QString(QChar(1)) + base));
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("这个报表执行方案内容为空！\n"));
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".rdsl")));
    EXPECT_EQ(w.lines().lines(), QStringList{QString()});

    // unsaved changes: Cancel keeps the report open, No closes it
    w.lines().insertPause();
    common::scriptAnswers({{2, std::nullopt}});
    EXPECT_FALSE(w.close());
    common::scriptAnswers({{7, std::nullopt}});
    EXPECT_TRUE(w.close());
    EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("当前报表的脚本已改变，是否保存？"));

    // no report, unsaved lines: 不退出 keeps the program running
    DesignerWindow bare;
    bare.start(*parseDesignerArgs(QString(QChar(1))));
    bare.lines().insertPause();
    common::scriptAnswers({{2, std::nullopt}});
    EXPECT_FALSE(bare.close());
    EXPECT_EQ(common::shownBoxes().back().captions.value(0), QStringLiteral("退出"));
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_TRUE(bare.close());
    EXPECT_EQ(winui::settings::getSetting(QStringLiteral("kvor"), bare.windowTitle(), QStringLiteral("Width")),
              QStringLiteral("10000"));
}
