/*
 * Loads the main window over fake documents and a fake capacity-table library, and checks what it
 * makes of its options file and settings store: the order of its bars, captions, marks, placement
 * and messages. Options.dat and the settings have to be written before loadedWindow(), because the
 * load reads them. A test that loads again builds a new Velk6App and must give it FakeDocuments
 * anew, as the services hang on the app. The fakes note their calls in the shared world, whose log
 * the tests read beside the widgets. Options changed in memory after the load take effect through
 * loadOptions or applyBarPlacements.
 */
#include "shellfixture.h"

#include "common/optionsfile.h"
#include "velk6/shell/barstack.h"
#include "platform/winui/settings.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QRadioButton>
#include <QStatusBar>
#include <QToolBar>

namespace shelltest {
namespace {

using velk6::barEditBar;
using velk6::barEntryBar;
using velk6::barProgress;
using velk6::barStatusBar;
using velk6::barToolbar;

// The helpers here write the options file a load will read and turn bar numbers into readable
// names for the stack checks.
class MainWindow : public ShellTest {
protected:
    void writeOptions(const std::map<int, QString>& texts, const std::map<int, bool>& flags = {})
    {
        // The file is written from a fresh store, so each option not named in the maps has the
        // store's default.
        velk6::OptionStore store;
        for (const auto& [i, t] : texts)
            store.optionTexts[i] = t;
        for (const auto& [i, f] : flags)
            store.optionFlags[i] = f;
        ASSERT_TRUE(store.writeFile(programFile(QStringLiteral("Options.dat"))));
    }
    static QStringList names(const QList<int>& bars)
    {
        // The bar number is used directly as the index, so the order must stay that of the numbers
        // 0 to 4.
        static const char* const kNames[] = {"progress", "toolbar", "edit", "entry", "status"};
        QStringList out;
        for (int b : bars)
            out << QString::fromLatin1(kNames[b]);
        return out;
    }
};

TEST_F(MainWindow, ControlsCarryTheSystemsNames)
{
    velk6::MDIForm1& form = loadedWindow();
    EXPECT_EQ(form.metaObject()->className(), QByteArray("velk6::MDIForm1"));
    // A member of a control array has its index in its object name, as in Edit_clsNull(8), and is
    // found by that whole text.
    for (const char* name : {"File_打开", "File_常用记录文件(0)", "Edit_clsNull(8)", "Edit_标记_序号(4)",
                             "Run_明细计算(3)", "qUery_光标定位(6)", "View_焦点填空", "View_添加子项(0)",
                             "Tool_建立数据库", "Help_澈岚工作室", "RK_Cell_cell标记序号", "RK_Listing_函数命名r",
                             "RK_分组右键_命名"})
        EXPECT_NE(form.findChild<QAction*>(QString::fromUtf8(name)), nullptr) << name;
    for (const char* name : {"Text2", "Combo1", "Option1(4)", "Check1", "Label4(2)", "Label5", "Label2(3)",
                             "Label3(5)", "LabelLock", "Picture3(1)", "Picture3(2)", "Toolbar1", "StatusBar1",
                             "Panels(7)", "ProgressBar1"})
        EXPECT_NE(form.findChild<QWidget*>(QString::fromUtf8(name)), nullptr) << name;
    for (const char* key : {"打开文件", "保存文件", "打印报表", "添加记录", "计算", "填空", "清盘", "排序", "汇总",
                            "罐明细", "管线明细", "流量计明细", "车船明细", "消息"})
        EXPECT_NE(form.Toolbar1->findChild<QAction*>(QString::fromUtf8(key)), nullptr) << key;
    // Separators count in the button numbers: 汇总 is 11 and 罐明细 12 because the separator takes 10.
    EXPECT_EQ(form.toolbarButton(12)->objectName(), QStringLiteral("罐明细"));
    EXPECT_TRUE(form.toolbarButton(10)->isSeparator());
    EXPECT_FALSE(form.toolbarButton(17)->isVisible());

    QStringList bar;
    for (QAction* a : form.menuBar()->actions())
        bar << a->objectName();
    EXPECT_EQ(bar, (QStringList {"File_文件", "Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具",
                                 "Window_窗口", "Help_帮助"}));
    // Bitmaps by visible position: the hidden separator before 报表设计 does not count.
    EXPECT_FALSE(form.action(QStringLiteral("Tool_报表设计"))->icon().isNull());
    EXPECT_TRUE(form.action(QStringLiteral("Tool_屏幕键盘"))->icon().isNull());
    EXPECT_FALSE(form.action(QStringLiteral("qUery_突出显示上次编辑"))->icon().isNull());
    EXPECT_FALSE(form.action(QStringLiteral("Tool_建立数据库"))->isEnabled());
    // A command of a subsystem not built yet is there and disabled.
    EXPECT_FALSE(form.action(QStringLiteral("Edit_删除记录"))->isEnabled());
    EXPECT_TRUE(form.action(QStringLiteral("Window_mnuWCascade"))->isEnabled());
    EXPECT_TRUE(form.action(QStringLiteral("Tool_选项"))->isEnabled());
}

TEST_F(MainWindow, BarsStackAsTheirPlacementsSay)
{
    // visible follows the order of options 17 to 20: toolbar, edit bar, entry bar, status bar.
    struct Case {
        QStringList texts;   // 17 to 20
        QStringList top, bottom;
        std::array<bool, 4> visible;
    } cases[] = {
        {{"11_0", "11_600", "12_5400", "12_5700"}, {"toolbar", "edit"}, {"progress", "status", "entry"}, {true, true, true, true}},
        {{"11_600", "11_0", "11_900", "12_0"}, {"edit", "toolbar", "entry"}, {"progress", "status"}, {true, true, true, true}},
        {{"12_100", "12_100", "11_0", "12_50"}, {"entry"}, {"progress", "toolbar", "edit", "status"}, {true, true, true, true}},
        {{"01_0", "11_400", "10_0", "1_"}, {"toolbar", "edit"}, {"progress", "entry", "status"}, {false, true, true, true}},
        {{"", "", "", ""}, {}, {"progress", "toolbar", "edit", "entry", "status"}, {false, false, false, false}},
    };
    for (const Case& c : cases) {
        // In a placement such as 11_600 the first digit is visibility, the second the side (1 top,
        // 2 bottom) and the rest the position. 10_0 and an empty text land at the bottom, an empty
        // one hidden. A hidden bar keeps its place in the stack: 01_0 still comes before 11_400 at
        // the top.
        writeOptions({{17, c.texts[0]}, {18, c.texts[1]}, {19, c.texts[2]}, {20, c.texts[3]}});
        app = std::make_unique<velk6::Velk6App>();
        app->services.documents = std::make_unique<FakeDocuments>(world);
        velk6::MDIForm1& form = loadedWindow();
        // The top runs by rising position: 11_600, 11_0 and 11_900 give edit, toolbar, entry.
        EXPECT_EQ(names(form.bars->stack().top()), c.top) << c.texts.join(QLatin1Char(' ')).toStdString();
        // The bottom is listed from the window's edge inwards, so the progress bar comes first and
        // the others by falling position: 12_5700 before 12_5400. Equal positions keep the order
        // of the bar numbers, as toolbar and edit do at 12_100.
        EXPECT_EQ(names(form.bars->stack().bottom()), c.bottom) << c.texts.join(QLatin1Char(' ')).toStdString();
        const char* switches[4] = {"View_工具栏", "View_编辑栏", "View_记录清单", "View_状态栏"};
        for (int b = 0; b < 4; ++b) {
            // Bar 0 is the progress bar, which has no option or switch, hence b + 1. isHidden() is
            // asked because isVisible() would also be false while the main window itself is not
            // shown.
            EXPECT_EQ(!form.bars->bar(b + 1)->isHidden(), c.visible[b]) << b;
            EXPECT_EQ(form.action(QString::fromUtf8(switches[b]))->isChecked(), c.visible[b]) << b;
        }
    }
}

TEST_F(MainWindow, ShutdownPlacementsReadBackToTheSameStack)
{
    // Both bars of each side have position 0, so the order to be kept comes from the bar numbers
    // alone.
    writeOptions({{17, "11_0"}, {18, "12_0"}, {19, "11_0"}, {20, "12_0"}});
    velk6::MDIForm1& form = loadedWindow();
    form.resize(900, 600);
    // The window is shown and laid out before the placements are taken from it, so that the bars
    // have their real geometry.
    form.show();
    QApplication::processEvents();
    // Copies of the lists are kept, since the later calls may change the stack.
    const QList<int> top = form.bars->stack().top(), bottom = form.bars->stack().bottom();
    form.refreshBarPlacements();
    const QString toolbar = app->options.optionTexts[17];
    EXPECT_TRUE(toolbar.startsWith(QStringLiteral("11_"))) << toolbar.toStdString();
    EXPECT_TRUE(app->options.optionTexts[18].startsWith(QStringLiteral("12_")));
    // Applying the placements just written must give the same stack. The positions themselves are
    // left open; only the side, the visibility and the order count.
    form.applyBarPlacements();
    EXPECT_EQ(form.bars->stack().top(), top);
    EXPECT_EQ(form.bars->stack().bottom(), bottom);
}

TEST_F(MainWindow, SummaryChoiceMarksOneItemOfEachSubmenu)
{
    // The first digit chooses the sum's item and the second the total's: 23 marks 罐量 in the one
    // submenu and 流量计 in the other.
    writeOptions({{16, "23"}});
    velk6::MDIForm1& form = loadedWindow();
    form.loadOptions(2);   // applying twice adds no second mark
    QStringList marked;
    for (int i = 0; i < 7; ++i)
        for (const char* array : {"Run_分类汇总_选择", "Run_汇总合计_选择"})
            if (QAction* a = form.action(QStringLiteral("%1(%2)").arg(QString::fromUtf8(array)).arg(i)))
                if (a->text().contains(QStringLiteral("【自动算法】")))
                    marked << a->text();
    EXPECT_EQ(marked, (QStringList {"罐量(&G)【自动算法】", "流量计(&L)【自动算法】"}));

    app->options.optionTexts[16] = QStringLiteral("00");
    // The earlier mark has to go again: loading the options must clear marks as well as set them.
    form.loadOptions(2);
    for (int i = 0; i < 7; ++i) {
        if (QAction* a = form.action(QStringLiteral("Run_汇总合计_选择(%1)").arg(i))) {
            EXPECT_FALSE(a->text().contains(QStringLiteral("【自动算法】")));
        }
    }
}

// Each item of the 明细表 submenu is reached by a key of its own.
TEST_F(MainWindow, DetailTablesSubmenuGivesEachItemItsOwnKey)
{
    velk6::MDIForm1& form = loadedWindow();
    QMenu* details = form.menu(QStringLiteral("qUery_明细表"));
    ASSERT_TRUE(details);
    QMap<QChar, QStringList> byKey;
    for (QAction* a : details->actions()) {
        const qsizetype amp = a->text().indexOf(u'&');
        // An ampersand at the very end names no key and is passed over. Keys are compared in
        // capitals, as &a and &A are the same key to the clerk.
        if (!a->isSeparator() && amp >= 0 && amp + 1 < a->text().size())
            byKey[a->text().at(amp + 1).toUpper()] << a->text();
    }
    // Items without a key never reach the map, so the fixed number shows when one has lost its
    // key; the loop below shows when two share one.
    EXPECT_EQ(byKey.size(), 9);
    for (auto it = byKey.cbegin(); it != byKey.cend(); ++it)
        EXPECT_EQ(it.value().size(), 1) << it.value().join(u' ').toStdString();
}

TEST_F(MainWindow, OptionsSetCaptionChecksAndSchemeNames)
{
    // Text 37 holds five captions parted by \x01 and counted from 0, so the fourth, 丁, belongs to
    // Option1[3].
    writeOptions({{1, "夏季方案"}, {2, "冬季"}, {4, "二号油库"}, {37, QStringLiteral("甲\x01乙\x01丙\x01丁\x01戊")}},
                 {{0, true}, {31, true}, {33, true}, {37, true}});
    velk6::MDIForm1& form = loadedWindow();
    EXPECT_EQ(form.windowTitle(), QStringLiteral("二号油库"));
    // Scheme name n goes to item n + 1 and gets the digit n as its key.
    EXPECT_EQ(form.action(QStringLiteral("Run_明细计算(2)"))->text(), QStringLiteral("夏季方案(&1)"));
    EXPECT_EQ(form.action(QStringLiteral("Run_明细计算(3)"))->text(), QStringLiteral("冬季(&2)"));
    EXPECT_TRUE(form.action(QStringLiteral("View_列表排序"))->isChecked());
    EXPECT_TRUE(form.action(QStringLiteral("RK_Format_隐藏废记录"))->isChecked());
    EXPECT_TRUE(form.action(QStringLiteral("RK_Listing_焦点填空"))->isChecked());
    // The filter starts with " and", so it fits only behind a condition that is already there.
    EXPECT_EQ(app->options.voidFilter, QStringLiteral(" and not ★ like '%作废%'"));
    EXPECT_EQ(form.Option1[3]->text(), QStringLiteral("丁"));
    EXPECT_TRUE(form.Check1->isChecked());
    // The literals are split after \x01 on purpose: a hex escape takes in every hex digit that
    // follows, so a 0 written straight after it would become part of the character.
    EXPECT_EQ(form.maintenanceArgs(), QStringLiteral("甲\x01乙\x01丙\x01丁\x01戊\x01") + QStringLiteral("0\x01") + QStringLiteral("0\x01"));
}

TEST_F(MainWindow, ViewSwitchesFlipOnlyTheVisibilityDigit)
{
    writeOptions({{17, "11_0"}, {18, ""}, {19, "12_300"}, {20, "02_0"}});
    velk6::MDIForm1& form = loadedWindow();
    useItem("View_编辑栏");
    // An empty placement means a hidden bar and has no digit to flip. It becomes 0, and the bar
    // stays hidden.
    EXPECT_EQ(app->options.optionTexts[18], QStringLiteral("0"));
    EXPECT_TRUE(form.Picture3[1]->isHidden());
    EXPECT_FALSE(form.action(QStringLiteral("View_下拉列表设置"))->isEnabled());
    EXPECT_TRUE(app->options.optionsChanged);

    useItem("View_工具栏");
    // Side and position are kept, so a later click brings the bar back to its old place.
    EXPECT_EQ(app->options.optionTexts[17], QStringLiteral("01_0"));
    EXPECT_TRUE(form.Toolbar1->isHidden());
    EXPECT_FALSE(form.action(QStringLiteral("View_工具栏"))->isChecked());

    // The entry bar with no document: shown, nothing filled, commands refreshed.
    useItem("View_记录清单");
    // Twice on the same switch: 12_300 becomes 02_300 and then 12_300 again, with the position 300
    // unharmed.
    useItem("View_记录清单");
    EXPECT_EQ(app->options.optionTexts[19], QStringLiteral("12_300"));
    EXPECT_FALSE(world.log.join(QLatin1Char(' ')).contains(QStringLiteral("refreshListing")));

    // The status bar goes to the very edge, below the progress bar.
    useItem("View_状态栏");
    EXPECT_EQ(app->options.optionTexts[20], QStringLiteral("12_0"));
    // After a load the progress bar is the first of the bottom list; a status bar switched on goes
    // in front of it.
    EXPECT_EQ(form.bars->stack().bottom().first(), barStatusBar);
    EXPECT_FALSE(form.StatusBar1->isHidden());
}

TEST_F(MainWindow, PlacementFromTheSettingsStore)
{
    {
        // Nothing stored: maximised, restoring to 1000, 1000, 16000 × 8000 twips.
        velk6::MDIForm1& form = loadedWindow();
        // Window state 2 is maximised and 0 is normal, as in the stored WindowState below.
        EXPECT_EQ(form.windowStateCode(), 2);
        // Fifteen twips make a pixel, and the integer division gives 66.
        EXPECT_EQ(form.pos(), QPoint(1000 / 15, 1000 / 15));
    }
    const QString a = QStringLiteral("velkX"), s = QStringLiteral("main");
    winui::settings::saveSetting(a, s, QStringLiteral("Left"), QStringLiteral("1500"));
    winui::settings::saveSetting(a, s, QStringLiteral("Top"), QStringLiteral("3000"));
    winui::settings::saveSetting(a, s, QStringLiteral("width"), QStringLiteral("9000"));
    winui::settings::saveSetting(a, s, QStringLiteral("Height"), QStringLiteral("6000"));
    winui::settings::saveSetting(a, s, QStringLiteral("WindowState"), QStringLiteral("0"));
    // A new app is needed for a second load; the braces keep each form reference from being used
    // after its app has been replaced.
    app = std::make_unique<velk6::Velk6App>();
    app->services.documents = std::make_unique<FakeDocuments>(world);
    {
        velk6::MDIForm1& form = loadedWindow();
        EXPECT_EQ(form.windowStateCode(), 0);
        // 1500 and 3000 twips are 100 and 200 pixels; below, 9000 by 6000 twips are 600 by 400.
        EXPECT_EQ(form.pos(), QPoint(100, 200));
        EXPECT_EQ(form.size(), QSize(600, 400));
    }
    // Maximised: the stored bounds give way to the defaults.
    winui::settings::saveSetting(a, s, QStringLiteral("WindowState"), QStringLiteral("2"));
    app = std::make_unique<velk6::Velk6App>();
    app->services.documents = std::make_unique<FakeDocuments>(world);
    velk6::MDIForm1& form = loadedWindow();
    EXPECT_EQ(form.windowStateCode(), 2);
    EXPECT_EQ(form.pos(), QPoint(1000 / 15, 1000 / 15));
}

TEST_F(MainWindow, EditBoxHeightAddsToTheEditBar)
{
    // The height is kept as a number, because the window it came from goes with the old app.
    const int plain = loadedWindow().Picture3[1]->height();
    winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("main"), QStringLiteral("EditBoxHeight"), QStringLiteral("600"));
    app = std::make_unique<velk6::Velk6App>();
    app->services.documents = std::make_unique<FakeDocuments>(world);
    velk6::MDIForm1& form = loadedWindow();
    // 600 twips at 15 to the pixel add 40 pixels, while editBoxExtraHeight keeps the value in
    // twips.
    EXPECT_EQ(form.Picture3[1]->height(), plain + 40);
    EXPECT_EQ(form.editBoxExtraHeight, 600);
}

TEST_F(MainWindow, CapacityTableMessagesOfTheLoad)
{
    // first tells whether the library can be created at once, afterRegistering whether it can
    // after being registered. If the first try works nothing is said; otherwise one box tells how
    // the registering went.
    struct Case {
        bool first, afterRegistering;
        QStringList boxes;
    } cases[] = {
        {true, true, {}},
        {false, true, {"velk数据引用|自动注册引用成功。\n新版本号 6.1.2"}},
        {false, false, {"velk数据引用|自动注册引用失败，可能文件gaugetab.so丢失或损坏。\n这会造成无法正常计算，建议重新安装。"}},
    };
    for (const Case& c : cases) {
        common::scriptAnswers({});
        app = std::make_unique<velk6::Velk6App>();
        auto fake = std::make_unique<FakeTables>();
        // The fake is set up before it is handed over, as the move leaves this pointer empty.
        fake->createWorks = c.first;
        fake->worksAfterRegistering = c.afterRegistering;
        // The library has to be in place before loadedWindow(), since the load is what tries it
        // and shows the box.
        app->setCapacityTableLibrary(std::move(fake));
        app->services.documents = std::make_unique<FakeDocuments>(world);
        loadedWindow();
        // The whole list is compared, so a box left from an earlier case or shown twice would fail
        // too.
        EXPECT_EQ(boxes(), c.boxes);
    }
}

TEST_F(MainWindow, DocumentListAndCommandLineAtTheLoad)
{
    // The path has a blank in it: the command line must be taken as one file name and not cut
    // there.
    app->state.commandLine = QStringLiteral("/数据/二号 罐.rcdf");
    velk6::MDIForm1& form = loadedWindow();
    // The order counts: the list database is started before the file from the command line is
    // opened.
    EXPECT_EQ(world.log, (QStringList {"startListDatabase", "openRecordFile(/数据/二号 罐.rcdf,0)"}));
    EXPECT_TRUE(form.ProgressBar1->isHidden());
    EXPECT_TRUE(form.panelText(4).isEmpty());
}

TEST_F(MainWindow, ResizeRelaysTheEntryBarOfAnOpenDocument)
{
    writeOptions({{18, "11_0"}, {19, "11_0"}});
    velk6::MDIForm1& form = loadedWindow();
    world.open(1);
    // Calls made by the load and by opening the document are dropped, so the entry found below
    // comes from the resizing.
    world.log.clear();
    form.resize(700, 500);
    // The handler is called directly because Qt sends a hidden window its resize event only when
    // it is about to be shown.
    form.MDIForm_Resize();
    EXPECT_TRUE(world.log.contains(QStringLiteral("layoutListing(5,0,1)")));
    // The rebuilding flag must be down again once the entry bar has been laid out.
    EXPECT_FALSE(app->listing.listingRebuilding);
}

} // namespace
} // namespace shelltest
