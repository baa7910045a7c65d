// The main window under the offscreen platform, driven by object names: the
// command line, the template copy, a report's pair opened at start, saving
// and save-as with their questions, the recent reports, closing.
#include "designerfixture.h"

#include "rptcraft/instructioneditor.h"
#include "rptcraft/scripteditor/workbookwindow.h"
#include "platform/winui/twips.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/sheetview.h"
#include "tests/common/filedialogs.h"
#include "tests/common/standinprogram.h"
#include "tests/common/terminate.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QScreen>
#include <QLineEdit>
#include <QListView>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>

#include <csignal>

using namespace rptcraft;
using designertest::DesignerTest;
namespace rs = reportscript;

namespace {

class RptcraftWindow : public DesignerTest {};

QStringList recentCaptions(const DesignerWindow& w)
{
    QStringList out;
    for (QAction* a : w.recentItems())
        out << a->text() + (a->isEnabled() ? QString() : QStringLiteral(" (disabled)"));
    return out;
}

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

TEST_F(RptcraftWindow, OpensThePairOfTheCommandLineAndSavesItWithItsQuestions)
{
    const QString base = elsewhere.path() + QStringLiteral("/日报");
    const QStringList script = {instruction(QLatin1Char('1'), QStringLiteral("日报"), QStringLiteral("B2")),
                                instruction(QLatin1Char(' '), QStringLiteral("月报"), QStringLiteral("C3")), QString()};
    writePair(base, script);
    DesignerWindow w;
    w.show();
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base) + QChar(1))));
    EXPECT_EQ(w.reportPath(), base + QStringLiteral(".xlsx"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("报表名：") + base);
    ASSERT_TRUE(w.workbookWindow());
    EXPECT_TRUE(w.workbookWindow()->isVisible());
    EXPECT_EQ(w.workbookWindow()->book()->sheet(0).name(), QStringLiteral("日报"));
    auto* list = w.findChild<QListView*>(QStringLiteral("List1"));
    ASSERT_EQ(list->model()->rowCount(), 3);
    EXPECT_EQ(w.lines().lines(), script);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label2_0"))->text(), QStringLiteral("第1行"));
    EXPECT_TRUE(w.lines().scriptSaved);

    // the 窗口 items wait for their windows; every other command is there
    for (const char* name : {"显示编辑窗口", "显示筛选窗口", "显示预览窗口"})
        EXPECT_FALSE(w.action(QString::fromUtf8(name))->isEnabled()) << name;
    for (const char* name : {"新建报表", "打开报表", "另存为", "保存表格", "关闭报表", "打开记录", "关闭记录",
                             "findText", "目标定位", "类型", "修改", "字体", "关于", "使用说明"})
        EXPECT_TRUE(w.action(QString::fromUtf8(name))->isEnabled()) << name;

    ASSERT_EQ(uitest::clickedEntry(list, 2), QString());
    use(w, "插入暂停符");
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), rs::pauseLine());
    EXPECT_FALSE(w.lines().scriptSaved);

    // save: the sheet without a page title is warned about; cancel keeps the file
    const QByteArray before = bytes(base + QStringLiteral(".rdsl"));
    common::scriptAnswers({{2, std::nullopt}});
    use(w, "保存");
    EXPECT_EQ(lastText(), QStringLiteral("工作表{月报}无页标题，无法输出{月报}的内容。\n\n继续保存吗？"));
    EXPECT_EQ(bytes(base + QStringLiteral(".rdsl")), before);

    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    use(w, "保存");
    EXPECT_TRUE(w.lines().scriptSaved);
    EXPECT_EQ(lastText(), QStringLiteral("保存完毕...\n"));
    EXPECT_EQ(bytes(base + QStringLiteral(".rdsl")), rs::encodeScript(w.lines().lines()));
    auto recent = winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles"));
    ASSERT_EQ(recent.size(), 1);
    EXPECT_EQ(recent.front().second, base);
    EXPECT_TRUE(recent.front().first.startsWith(QStringLiteral("日报20")));
    EXPECT_EQ(recentCaptions(w), QStringList{QStringLiteral("&1：") + base});

    // a second save adds no second entry
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    use(w, "保存");
    EXPECT_EQ(winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")).size(), 1);

    QImage shot = w.grab().toImage();
    EXPECT_FALSE(shot.isNull());
    if (const QByteArray to = qgetenv("RPTCRAFT_GRAB_FOLDER"); !to.isEmpty()) {
        shot.save(QString::fromLocal8Bit(to) + QStringLiteral("/rptcraft_main.png"));
        w.workbookWindow()->grab().save(QString::fromLocal8Bit(to) + QStringLiteral("/rptcraft_workbook.png"));
    }
    EXPECT_TRUE(w.close());
    EXPECT_FALSE(w.workbookWindow()->isVisible());
    EXPECT_FALSE(w.workbookWindow()->book());
}

TEST_F(RptcraftWindow, EachDesignerUnwrapsTheTemplateUnderANameOfItsOwnAndDeletesOnlyThat)
{
    // what another reader of the template unwrapped under the old shared name
    const QString shared = program.path() + QStringLiteral("/rcdf.modl.tmp");
    ASSERT_TRUE(db::extractContainer(db::templatePath(program.path()), shared).ok());
    const QByteArray sharedBytes = bytes(shared);
    {
        DesignerWindow w;
        ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
        const QString copy = w.templateCopy().path();
        EXPECT_NE(copy, shared);
        EXPECT_TRUE(QFileInfo(copy).isFile());
        EXPECT_EQ(QFileInfo(copy).path(), program.path());
        EXPECT_TRUE(w.close());
        EXPECT_FALSE(QFile::exists(copy));
    }
    EXPECT_EQ(bytes(shared), sharedBytes);

    // a missing template ends the start with its message
    QFile::remove(db::templatePath(program.path()));
    DesignerWindow w;
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_FALSE(w.start(*parseDesignerArgs(QString(QChar(1)))));
    EXPECT_EQ(lastText(), QStringLiteral("即将退出报表设计，原因是：\n\n以下模板文件丢失：\n") + db::templatePath(program.path()));
    EXPECT_EQ(common::shownBoxes().back().captions.value(0), QStringLiteral("退出"));

    // a template that is no container (its header length is no number) too
    QFile bad(db::templatePath(program.path()));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("velk5     abcdefghij" + QByteArray(64, 'x'));
    bad.close();
    DesignerWindow again;
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_FALSE(again.start(*parseDesignerArgs(QString(QChar(1)))));
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("即将退出报表设计，原因是：\n"))) << qPrintable(lastText());
    EXPECT_FALSE(lastText().contains(QStringLiteral("以下模板文件丢失")));
}

TEST_F(RptcraftWindow, AStartWithAMissingWorkbookEndsWithTheStartFailure)
{
    const QString base = program.path() + QStringLiteral("/报表");
    ASSERT_TRUE(rs::writeScript(base + QStringLiteral(".rdsl"), {QStringLiteral(" {a}")}));
    DesignerWindow w;
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_FALSE(w.start(*parseDesignerArgs(arg1(base))));
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("即将退出报表设计，原因是：\n"))) << qPrintable(lastText());
    EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("退出"));
}

TEST_F(RptcraftWindow, FailedSaveKeepsTheOldScriptAndSaysSo)
{
    const QString base = program.path() + QStringLiteral("/报表");
    writePair(base, {QStringLiteral(" {a}")});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    w.lines().insertEmpty();
    // a folder in the script's place: the file cannot be replaced
    const QString script = base + QStringLiteral(".rdsl");
    QFile::remove(script);
    ASSERT_TRUE(QDir().mkdir(script));
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_FALSE(w.saveScript(base + QStringLiteral(".xlsx")));
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("保存失败！\n")));
    EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("保存设计"));
    EXPECT_TRUE(QFileInfo(script).isDir());
    // inside the program folder: no recent entry
    EXPECT_TRUE(winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")).isEmpty());
    common::scriptAnswers({{7, std::nullopt}});
    w.close();
}

TEST_F(RptcraftWindow, EmptyScriptAndClosingQuestions)
{
    const QString base = program.path() + QStringLiteral("/新报表");
    writePair(base, {});
    DesignerWindow w;
    common::scriptAnswers({{1, std::nullopt}});
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    EXPECT_EQ(lastText(), QStringLiteral("这个报表执行方案内容为空！\n"));
    EXPECT_EQ(w.lines().lines(), QStringList{QString()});

    // unsaved changes: Cancel keeps the report open, No closes it
    w.lines().insertPause();
    common::scriptAnswers({{2, std::nullopt}});
    EXPECT_FALSE(w.close());
    EXPECT_TRUE(w.workbookWindow());
    common::scriptAnswers({{7, std::nullopt}});
    EXPECT_TRUE(w.close());
    EXPECT_EQ(lastText(), QStringLiteral("当前报表的脚本已改变，是否保存？"));

    // no report, unsaved lines: 不退出 keeps the program running
    DesignerWindow bare;
    ASSERT_TRUE(bare.start(*parseDesignerArgs(QString(QChar(1)))));
    bare.lines().insertPause();
    common::scriptAnswers({{2, std::nullopt}});
    EXPECT_FALSE(bare.close());
    EXPECT_EQ(common::shownBoxes().back().captions.value(0), QStringLiteral("退出"));
    common::scriptAnswers({{1, std::nullopt}});
    EXPECT_TRUE(bare.close());
    EXPECT_EQ(winui::settings::getSetting(QStringLiteral("kvor"), bare.windowTitle(), QStringLiteral("Width")),
              QStringLiteral("10000"));
}

TEST_F(RptcraftWindow, ANewWorkbookIsAskedAboutWhenItCloses)
{
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)) + QChar(1))));
    EXPECT_TRUE(w.newReport());
    EXPECT_EQ(w.reportPath(), program.path() + QStringLiteral("/Book1.xlsx"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("报表名："));
    ASSERT_TRUE(w.workbookWindow());
    EXPECT_FALSE(w.workbookWindow()->hasFile());
    EXPECT_FALSE(w.workbookWindow()->findChild<QAction*>(QStringLiteral("编辑版式"))->isEnabled());

    // save, discard or cancel: cancel keeps the report
    common::scriptAnswers({{2, std::nullopt}});
    use(w, "关闭报表");
    EXPECT_EQ(lastText(), QStringLiteral("是否保存对“Book1”的更改？"));
    EXPECT_EQ(common::shownBoxes().back().style, common::YesNoCancel | common::Exclamation);
    EXPECT_FALSE(w.reportPath().isEmpty());

    // yes: the workbook goes where the save dialog says, then the report closes
    const QString kept = elsewhere.path() + QStringLiteral("/留下");
    common::scriptAnswers({{6, std::nullopt}});
    auto shown = testsupport::answeringFileDialogs({kept}, [&] { use(w, "关闭报表"); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].folder + u'/' + shown[0].name, program.path() + QStringLiteral("/Book1.xlsx"));
    EXPECT_TRUE(shown[0].save);
    EXPECT_TRUE(QFile::exists(kept + QStringLiteral(".xlsx")));
    EXPECT_TRUE(w.reportPath().isEmpty());
    EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("/Book1.rdsl")));
    EXPECT_FALSE(w.newReport());
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("报表名：(双击打开一个报表)"));
    EXPECT_EQ(w.lines().lines(), QStringList{QString()});

    // 新建报表 with no report open makes one here; then a second asks for a second designer
    use(w, "新建报表");
    EXPECT_TRUE(w.newReport());
    const testsupport::StandInProgram second(program.path(), QStringLiteral("rptcraft"));
    common::scriptAnswers({{1, std::nullopt}});
    use(w, "新建报表");
    EXPECT_EQ(second.started(), (QList<QStringList>{{second.path(), QString(QChar(1)) + QChar(1)}}));
    EXPECT_TRUE(w.newReport());
    // discard
    common::scriptAnswers({{7, std::nullopt}});
    EXPECT_TRUE(w.close());
}

TEST_F(RptcraftWindow, SaveAsTakesNewNamesAndAsksBeforeReplacingEitherFile)
{
    const QString base = program.path() + QStringLiteral("/日报");
    const QStringList script = {instruction(QLatin1Char('1'), QStringLiteral("日报"), QStringLiteral("A1"))};
    writePair(base, script);
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    w.lines().insertPause();
    const QByteArray oldBook = bytes(base + QStringLiteral(".xlsx"));
    const QByteArray oldScript = bytes(base + QStringLiteral(".rdsl"));

    // a new name outside the program folder: both files written, the hint shown
    const QString week = elsewhere.path() + QStringLiteral("/周报");
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    const auto shown = testsupport::answeringFileDialogs({week}, [&] { use(w, "另存为"); });
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0].title, QStringLiteral("另存为..."));
    EXPECT_EQ(shown[0].filters, QStringList {QStringLiteral("报表文件 (*.xlsx)")});
    EXPECT_EQ(shown[0].folder, program.path());
    EXPECT_EQ(w.reportPath(), week + QStringLiteral(".xlsx"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("报表名：<") + week + QStringLiteral(">"));
    EXPECT_TRUE(QFile::exists(week + QStringLiteral(".xlsx")));
    EXPECT_EQ(bytes(week + QStringLiteral(".rdsl")), rs::encodeScript(w.lines().lines()));
    EXPECT_EQ(w.workbookWindow()->filePath(), week + QStringLiteral(".xlsx"));
    EXPECT_TRUE(w.lines().scriptSaved);
    EXPECT_TRUE(lastText().startsWith(QStringLiteral("提示：只有保存到工作路径(") + program.path()));
    EXPECT_EQ(bytes(base + QStringLiteral(".xlsx")), oldBook);
    EXPECT_EQ(bytes(base + QStringLiteral(".rdsl")), oldScript);
    const auto recent = winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles"));
    ASSERT_EQ(recent.size(), 1);
    EXPECT_TRUE(recent.front().first.startsWith(QStringLiteral("周报")));

    // either file of a pair that exists is replaced only on Yes
    struct Case {
        bool book, script;
        int answer;
        bool replaced;
    } cases[] = {{true, false, 7, false}, {false, true, 7, false}, {false, true, 6, true}, {true, true, 6, true}};
    int n = 0;
    for (const Case& c : cases) {
        const QString target = program.path() + QStringLiteral("/备份%1").arg(++n);
        if (c.book) {
            ASSERT_TRUE(QFile::copy(base + QStringLiteral(".xlsx"), target + QStringLiteral(".xlsx")));
        }
        if (c.script) {
            QFile f(target + QStringLiteral(".rdsl"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("old\r\n");
        }
        common::scriptAnswers({{c.answer, std::nullopt}, {1, std::nullopt}});
        EXPECT_EQ(testsupport::answeringFileDialogs({target + QStringLiteral(".xlsx")}, [&] { use(w, "另存为"); }).size(), 1);
        EXPECT_EQ(common::shownBoxes().front().title, QStringLiteral("另存为"));
        EXPECT_TRUE(common::shownBoxes().front().text.startsWith(QStringLiteral("下面的文件已存在：\n")));
        EXPECT_EQ(common::shownBoxes().front().style, 308);
        EXPECT_EQ(w.reportPath() == target + QStringLiteral(".xlsx"), c.replaced) << n;
        EXPECT_EQ(bytes(target + QStringLiteral(".rdsl")) == QByteArray("old\r\n"), c.script && !c.replaced) << n;
    }

    // An empty name, typed as the extension alone: refused with a box,
    // nothing written, the report as it was.
    const QString before = w.reportPath();
    for (const QString& empty : {program.path() + QStringLiteral("/.xlsx")}) {
        common::scriptAnswers({{1, std::nullopt}});
        EXPECT_EQ(testsupport::answeringFileDialogs({empty}, [&] { use(w, "另存为"); }).size(), 1);
        ASSERT_FALSE(common::shownBoxes().isEmpty()) << empty.toStdString();
        EXPECT_EQ(common::shownBoxes().back().text, QStringLiteral("报表名不能为空！"));
        EXPECT_EQ(common::shownBoxes().back().title, QStringLiteral("另存为"));
        EXPECT_EQ(w.reportPath(), before);
        EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("/.xlsx")));
        EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("/.rdsl")));
    }
    w.close();
}

TEST_F(RptcraftWindow, RecentReportsListThePairsAndPruneTheGoneOnes)
{
    writePair(program.path() + QStringLiteral("/日报"), {QString()});
    ASSERT_TRUE(rs::writeScript(program.path() + QStringLiteral("/月报.rdsl"), {QString()}));
    QDir(program.path()).mkdir(QStringLiteral("子"));
    writePair(program.path() + QStringLiteral("/子/年报"), {QString()});
    const QString both = elsewhere.path() + QStringLiteral("/周报");
    const QString noBook = elsewhere.path() + QStringLiteral("/旬报");
    const QString gone = elsewhere.path() + QStringLiteral("/季报");
    writePair(both, {QString()});
    ASSERT_TRUE(rs::writeScript(noBook + QStringLiteral(".rdsl"), {QString()}));
    for (const auto& [key, value] : {std::pair{QStringLiteral("周报1"), both}, std::pair{QStringLiteral("旬报1"), noBook},
                                     std::pair{QStringLiteral("季报1"), gone}})
        winui::settings::saveSetting(QStringLiteral("kvor"), QStringLiteral("recentFiles"), key, value);

    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
    EXPECT_EQ(recentCaptions(w), (QStringList{QStringLiteral("&1：日报"), QStringLiteral("&2：月报【无表】"),
                                              QStringLiteral("&3：") + both,
                                              QStringLiteral("&4：") + noBook + QStringLiteral(" (disabled)")}));
    EXPECT_EQ(winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")).size(), 2);

    // the item without its workbook asks for the pair, which says what is missing
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    use(w, w.recentItems().at(1));
    EXPECT_EQ(common::shownBoxes().front().text,
              QStringLiteral("下面的EXCEL工作簿没找到：\n") + program.path() + QStringLiteral("/月报.xlsx"));
    EXPECT_EQ(w.reportPath(), program.path() + QStringLiteral("/月报.xlsx"));
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("Label1_0"))->text(), QStringLiteral("报表名：") + program.path() + QStringLiteral("/月报"));
    // The report's workbook window comes in front of the designer, and the
    // Window menu brings it back there.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w.workbookWindow(); }))
        << "the workbook window stayed behind";
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &w; }));
    use(w, "显示报表表格");
    EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == w.workbookWindow(); }))
        << "窗口 > 报表表格 left the workbook window behind";

    // with a report open, the next opens in a second designer
    const testsupport::StandInProgram second(program.path(), QStringLiteral("rptcraft"));
    common::scriptAnswers({{2, std::nullopt}});
    use(w, w.recentItems().at(2));
    common::scriptAnswers({{1, std::nullopt}});
    use(w, w.recentItems().at(2));
    EXPECT_EQ(second.started(), (QList<QStringList>{{second.path(), QString(QChar(1)) + both + QChar(1)}}));

    // the open dialog: either file of a pair, and nothing else
    const QString upper = elsewhere.path() + QStringLiteral("/日报.XLSX");
    ASSERT_TRUE(QFile::copy(program.path() + QStringLiteral("/日报.xlsx"), upper));
    struct Pick {
        QString path;
        QString message;
    } picks[] = {{upper, QStringLiteral("这不是报表文件：\n") + upper},
                 {program.path() + QStringLiteral("/日报.rdsl"), QStringLiteral("无法同时打开两个文件,在新窗口中打开？")}};
    for (const Pick& p : picks) {
        common::scriptAnswers({{2, std::nullopt}});
        const auto shown = testsupport::answeringFileDialogs({p.path}, [&] { use(w, "打开报表"); });
        ASSERT_EQ(shown.size(), 1);
        EXPECT_EQ(shown[0].title, QStringLiteral("打开报表文件"));
        EXPECT_FALSE(shown[0].save);
        EXPECT_EQ(lastText(), p.message);
    }

    // once the workbook of a stored pair is gone too, the next rebuild drops it
    QFile::remove(noBook + QStringLiteral(".rdsl"));
    w.refreshSchemeMenu();
    EXPECT_EQ(winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")).size(), 1);
    EXPECT_EQ(w.recentItems().size(), 3);
    common::scriptAnswers({{7, std::nullopt}});
    w.close();
    EXPECT_EQ(second.noted().size(), 1) << "a second designer started where the clerk declined it";
}

TEST_F(RptcraftWindow, LayoutWorkHappensInTheSpreadsheetProgramAndTheWindowReadsItBack)
{
    const QString base = program.path() + QStringLiteral("/版式");
    writePair(base, {QString()});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base))));
    WorkbookWindow* book = w.workbookWindow();
    {
        const testsupport::XdgOpenStandIn spreadsheetProgram;
        use(*book, "编辑版式");
        EXPECT_EQ(spreadsheetProgram.opened(), QStringList{base + QStringLiteral(".xlsx")});
    }

    // the spreadsheet program saves a new layout while this window still has the old one
    workbook::Workbook newer;
    ASSERT_TRUE(newer.addSheet(QStringLiteral("第二页")).ok());
    ASSERT_TRUE(workbook::saveWorkbook(newer, base + QStringLiteral(".xlsx")).ok());
    const QByteArray written = bytes(base + QStringLiteral(".xlsx"));
    // saving from here now would put the older copy over it: refused. (The
    // window reads a changed file a moment after it learns of it; where that
    // came first, on a slow machine, it saves what it has read, the newer
    // layout: either way the newer layout stays.)
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    use(w, "保存表格");
    EXPECT_EQ(common::shownBoxes().front().text, QStringLiteral("保存Excel表格吗？"));
    if (lastText().startsWith(QStringLiteral("保存失败！\n"))) {
        EXPECT_EQ(bytes(base + QStringLiteral(".xlsx")), written);
    } else {
        EXPECT_EQ(common::shownBoxes().size(), 1) << qPrintable(lastText());
        EXPECT_EQ(book->book()->sheetCount(), 2) << "the older layout was saved over the newer one";
        const workbook::Opened onDisk = workbook::openWorkbook(base + QStringLiteral(".xlsx"));
        ASSERT_TRUE(onDisk);
        EXPECT_EQ(onDisk.book->sheetCount(), 2);
    }
    // the window reads the saved file
    EXPECT_TRUE(QTest::qWaitFor([&] { return book->book()->sheetCount() == 2; }, designertest::kWaitMs));
    EXPECT_EQ(book->book()->sheet(1).name(), QStringLiteral("第二页"));
    // and saves it again in place once it holds the newer content
    common::scriptAnswers({{1, std::nullopt}});
    use(w, "保存表格");
    EXPECT_EQ(common::shownBoxes().size(), 1);
    EXPECT_TRUE(w.close());
}

TEST_F(RptcraftWindow, ASecondDesignerStartsByItsPathWithTheReportOfItsArgument)
{
    ASSERT_TRUE(QFile::link(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rptcraft"), program.path() + QStringLiteral("/rptcraft")));
    qputenv("VELK_PROGRAM_FOLDER", program.path().toLocal8Bit());
    qputenv("VELK_SETTINGS_FOLDER", store.path().toLocal8Bit());
    const QString first = program.path() + QStringLiteral("/日报");
    const QString second = program.path() + QStringLiteral("/月报");
    writePair(first, {QString()});
    writePair(second, {QString()});
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(first))));
    const QString own = QFileInfo(w.templateCopy().path()).fileName();
    common::scriptAnswers({{1, std::nullopt}});
    w.openReport(second);
    EXPECT_EQ(w.reportPath(), first + QStringLiteral(".xlsx"));

    // the other designer shows itself by its own template copy
    auto others = [&] {
        QStringList copies = QDir(program.path()).entryList({QStringLiteral("rcdf.modl.*.tmp")}, QDir::Files);
        copies.removeAll(own);
        return copies;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return others().size() == 1; }, 20000));
    const qint64 pid = others().front().section(QLatin1Char('.'), 2, 2).toLongLong();
    ASSERT_GT(pid, 0);
    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(pid));
    ASSERT_TRUE(cmdline.open(QIODevice::ReadOnly));
    const QList<QByteArray> args = cmdline.readAll().split('\0');
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(args.value(0))).absoluteFilePath(), program.path() + QStringLiteral("/rptcraft"));
    EXPECT_EQ(QString::fromLocal8Bit(args.value(1)), QString(QChar(1)) + second + QChar(1));
    ASSERT_TRUE(QTest::qWaitFor([&] { return testsupport::catchesTerminate(pid); }, 20000));
    ::kill(pid_t(pid), SIGTERM);
    EXPECT_TRUE(QTest::qWaitFor([&] { return others().isEmpty(); }, 20000));
    qunsetenv("VELK_PROGRAM_FOLDER");
    qunsetenv("VELK_SETTINGS_FOLDER");
    w.close();
}

// The report pairs the build ships in the program folder open for editing
// without a message: the workbook with its sheet, every line of the script,
// and the page-title check before a save finds nothing to warn about.
TEST_F(RptcraftWindow, TheShippedReportPairsOpenWithoutAMessage)
{
    for (const QString& name : {QStringLiteral("收发油单"), QStringLiteral("批次汇总表")}) {
        const QString base = program.path() + QLatin1Char('/') + name;
        for (const QString& ext : {QStringLiteral(".xlsx"), QStringLiteral(".rdsl")})
            ASSERT_TRUE(QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/") + name + ext, base + ext));
        common::scriptAnswers({});
        DesignerWindow w;
        w.show();
        ASSERT_TRUE(w.start(*parseDesignerArgs(arg1(base) + QChar(1)))) << name.toStdString();
        EXPECT_TRUE(common::shownBoxes().isEmpty()) << common::shownBoxes().front().text.toStdString();
        ASSERT_TRUE(w.workbookWindow());
        EXPECT_EQ(w.workbookWindow()->book()->sheet(0).name(), name);
        const auto file = rs::readScript(base + QStringLiteral(".rdsl"), false);
        ASSERT_TRUE(file.ok);
        EXPECT_EQ(w.lines().lines(), file.lines);
        EXPECT_GT(file.lines.size(), 10);
        EXPECT_TRUE(rs::checkPageTitles(w.lines().lines()).isEmpty()) << rs::checkPageTitles(w.lines().lines()).toStdString();
        EXPECT_TRUE(w.close());
    }
}

TEST_F(RptcraftWindow, AStoredPlacementComesBackInTheTwipsItWasStoredIn)
{
    DesignerWindow first;
    ASSERT_TRUE(first.start(*parseDesignerArgs(QString(QChar(1)))));
    const QString section = first.windowTitle();
    first.close();
    const QString app = QStringLiteral("kvor");
    using winui::settings::getSetting;
    using winui::settings::saveSetting;
    // Twips that are no whole number of pixels (15 twips a pixel).
    saveSetting(app, section, QStringLiteral("Left"), QStringLiteral("3500"));
    saveSetting(app, section, QStringLiteral("Top"), QStringLiteral("2000"));
    saveSetting(app, section, QStringLiteral("Width"), QStringLiteral("8866"));
    saveSetting(app, section, QStringLiteral("Height"), QStringLiteral("5902"));
    saveSetting(app, section, QStringLiteral("WindowState"), QStringLiteral("0"));

    // Placed by start(), and placed before it is first shown as the program
    // does: it comes up where it was, and start() leaves it there.
    for (int round = 0; round < 3; ++round) {
        DesignerWindow w;
        QRect placed;
        if (round == 2) {
            w.placeAsStored();
            placed = w.geometry();
            EXPECT_EQ(placed.topLeft(), QPoint(winui::twipsToPixels(3500), winui::twipsToPixels(2000)));
            w.show();
            EXPECT_EQ(w.geometry(), placed);
            // a placement stored meanwhile is not taken up again
            saveSetting(app, section, QStringLiteral("Left"), QStringLiteral("4500"));
        }
        ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
        ASSERT_EQ(w.windowState(), Qt::WindowNoState);
        if (round == 2) {
            EXPECT_EQ(w.geometry(), placed);
        }
        w.close();
        EXPECT_EQ(getSetting(app, section, QStringLiteral("Left")), QStringLiteral("3500"));
        EXPECT_EQ(getSetting(app, section, QStringLiteral("Top")), QStringLiteral("2000"));
        EXPECT_EQ(getSetting(app, section, QStringLiteral("Width")), QStringLiteral("8866"));
        EXPECT_EQ(getSetting(app, section, QStringLiteral("Height")), QStringLiteral("5902"));
    }
    // Moved by the user: the new place in twips.
    DesignerWindow moved;
    ASSERT_TRUE(moved.start(*parseDesignerArgs(QString(QChar(1)))));
    moved.show();
    moved.setGeometry(moved.geometry().translated(10, 0));
    const int x = moved.geometry().x();
    moved.close();
    EXPECT_EQ(getSetting(app, section, QStringLiteral("Left")), QString::number(x * 15));
    EXPECT_EQ(getSetting(app, section, QStringLiteral("Top")), QStringLiteral("2000"));
}


// A newcomer's way from 新建报表 to a saved pair, by keys and clicks on the
// designer's own windows, started as velk6's Tools menu starts it: the new
// report's line is current and shown selected, so Ctrl+M edits it and 确定
// stores it there without asking which line; the title mark and Ctrl+S (the
// save-as of a new report) give a pair that velk6 can print. As the designer
// has always done, the new report's empty script is written at once, and it
// goes once the report is saved under its own name.
TEST_F(RptcraftWindow, ANewcomerGoesFromANewReportToASavedPairByKeysAndClicks)
{
    DesignerWindow w;
    ASSERT_TRUE(w.start(*parseDesignerArgs(QString(QChar(1)))));
    w.show();
    auto keys = [&](QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
        QApplication::setActiveWindow(target->window());
        QTest::keyClick(target, key, modifiers);
        QApplication::processEvents();
    };
    keys(&w, Qt::Key_N);
    ASSERT_TRUE(w.newReport());
    EXPECT_TRUE(QFile::exists(program.path() + QStringLiteral("/Book1.rdsl")));
    // The new workbook's window leaves the designer's menu bar and 报表名 line in view.
    ASSERT_TRUE(w.workbookWindow() && w.workbookWindow()->isVisible());
    for (QWidget* part : {static_cast<QWidget*>(w.menuBar()), static_cast<QWidget*>(w.findChild<QLabel*>(QStringLiteral("Label1_0")))})
        EXPECT_FALSE(w.workbookWindow()->frameGeometry().intersects(QRect(part->mapToGlobal(QPoint(0, 0)), part->size())))
            << part->objectName().toStdString();
    if (const QString dir = qEnvironmentVariable("VELK_GRAB_DIR"); !dir.isEmpty()) {
        QTest::qWait(300);
        w.screen()->grabWindow(0).save(dir + QStringLiteral("/rptcraft-new-report.png"));
    }
    auto* list = w.findChild<QListView*>(QStringLiteral("List1"));
    EXPECT_EQ(w.lines().current(), 0);
    EXPECT_TRUE(list->selectionModel()->isSelected(list->model()->index(0, 0)));

    keys(&w, Qt::Key_M);
    InstructionEditor* editor = w.findChild<InstructionEditor*>();
    ASSERT_TRUE(editor && editor->isVisible());
    EXPECT_EQ(uitest::filledIn(editor->sheetBox(), QStringLiteral("Sheet1")), QString());
    EXPECT_EQ(uitest::filledIn(editor->cellBox(), QStringLiteral("a1")), QString());
    QTest::mouseClick(editor->tabs()->tabBar(), Qt::LeftButton, {}, editor->tabs()->tabBar()->tabRect(1).center());
    // A list reached by its caption's access key, its entries stepped through with Down.
    auto pick = [&](QComboBox* box, Qt::Key access, const QString& item) {
        keys(editor, access, Qt::AltModifier);
        ASSERT_EQ(QApplication::focusWidget(), box);
        for (int i = 0; i < 40 && box->currentText() != item; ++i)
            keys(box, Qt::Key_Down, Qt::NoModifier);
        ASSERT_EQ(box->currentText(), item);
    };
    pick(editor->tableBox(), Qt::Key_T, QStringLiteral("罐明细"));
    pick(editor->fieldBox(), Qt::Key_L, QStringLiteral("罐号"));
    QTest::mouseClick(editor->okButton(), Qt::LeftButton);
    QApplication::processEvents();
    for (const common::ShownBox& box : common::shownBoxes())
        EXPECT_FALSE(box.text.contains(QStringLiteral("找不到正在编辑的报表文件"))) << box.text.toStdString();
    ASSERT_EQ(w.lines().count(), 2);
    const QStringList fields = rs::editFields(w.lines().line(0));
    EXPECT_EQ(fields.value(0), QStringLiteral("Sheet1"));
    EXPECT_EQ(fields.value(1), QStringLiteral("A1"));
    EXPECT_EQ(fields.value(2), QStringLiteral("罐明细"));
    EXPECT_EQ(fields.value(3), QStringLiteral("罐号"));
    EXPECT_FALSE(w.lines().scriptSaved);

    // 编辑 > 标记 > 标记为页标题, number 1; then Ctrl+S saves the new pair where the dialog says.
    w.lines().setCurrent(0);
    w.refreshList();
    common::scriptAnswers({{1, QStringLiteral("1")}});
    keys(&w, Qt::Key_E, Qt::AltModifier);
    for (Qt::Key key : {Qt::Key_Y, Qt::Key_T})
        if (QWidget* popup = QApplication::activePopupWidget())
            keys(popup, key, Qt::NoModifier);
    ASSERT_TRUE(w.lines().line(0).startsWith(QLatin1Char('1'))) << w.lines().line(0).toStdString();
    const QString base = program.path() + QStringLiteral("/罐号单");
    common::scriptAnswers({});
    EXPECT_EQ(testsupport::answeringFileDialogs({base}, [&] { keys(&w, Qt::Key_S); }).size(), 1);
    EXPECT_TRUE(w.lines().scriptSaved);
    EXPECT_FALSE(w.newReport());
    EXPECT_TRUE(QFile::exists(base + QStringLiteral(".xlsx")));
    const rs::ReadResult saved = rs::readScript(base + QStringLiteral(".rdsl"), false);
    ASSERT_TRUE(saved.ok);
    EXPECT_EQ(saved.lines.value(0), w.lines().line(0));
    EXPECT_EQ(rs::checkPageTitles(saved.lines), QString());
    // The new report's empty script went with its name: no report Book1 is left for the task editor to list.
    EXPECT_FALSE(QFile::exists(program.path() + QStringLiteral("/Book1.rdsl")));
}
