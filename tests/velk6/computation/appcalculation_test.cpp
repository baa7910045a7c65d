// The 计算 menu, the alarm and the scheme text on the running velk6: its main
// window and option store, a document slot over a working copy made from the
// template, and a grid that hands out its record set.
#include "velk6/program/standins.h"
#include "velk6/computation/appcalculation.h"

#include "tests/common/menuinput.h"
#include "tests/velk6/shell/shellfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "velk6/shell/calculationshellimpl.h"
#include "velk6/shell/commandstate.h"
#include "velk6/documents/stateflags.h"
#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QMenu>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

using namespace computation;
using velk6::OptionStore;

namespace {

std::string s(const QString& t) { return t.toStdString(); }

class RecordsetGrid : public velk6::GridStandIn {
public:
    db::Recordset* rs = nullptr;
    QStringList log;
    db::Recordset* recordSet(int) const override { return rs; }
    std::optional<QString> currentKey(int) const override { return rs ? std::optional<QString>(rs->text(0)) : std::nullopt; }
    void showTable(int t) override { log << QStringLiteral("showTable(%1)").arg(t); }
    int requeryTable() override
    {
        log << QStringLiteral("requeryTable");
        return 0;
    }
};

const QString batch = QStringLiteral("200801010800001");

class AppCalculationTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        shelltest::ensureApplication();
        ASSERT_TRUE(dir.isValid());
        const QString program = dir.filePath(QStringLiteral("program"));
        QDir().mkpath(program);
        qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(program));
        qputenv("VELK_CHANNEL_DIR", QFile::encodeName(dir.filePath(QStringLiteral("channel"))));
        winui::setProgramFolder(program);
        winui::settings::setStoreFolder(dir.filePath(QStringLiteral("settings")));
        common::scriptAnswers({});

        work = program + QStringLiteral("/1.tmp");
        ASSERT_TRUE(db::extractContainer(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/rcdf.modl"), work));
        db::Connection conn;
        ASSERT_TRUE(conn.open(work));
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 汇总 (汇总号, ★) values (?, '新')"), {batch}));
        ASSERT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号, 罐号, 首／末, 收付毛量_t, 收付净量_t, 收付毛桶, "
                                                "收付净桶, opt) values (?, 'T2', '末次', '1.5', '1.25', '10', '9', '')"),
                                 {batch + QStringLiteral("-0001")}));

        app = std::make_unique<velk6::Velk6App>();
        auto grid = std::make_unique<RecordsetGrid>();
        this->grid = grid.get();
        app->services.grid = std::move(grid);
        slot = app->docTable.takeSlot();
        app->docTable.markInUse(slot);
        app->docTable.setCurrentSlot(slot);
        documents::DocSlot& d = app->docTable.slot(slot);
        d.workPath = work;
        d.mainBatch = batch;
        d.formatVersion = 5;
        d.rangeLastRow = -1;
        app->focus.editOrigin = 1;
        show(1);

        OptionStore& o = app->options;
        const QChar G(3), L(4), V(5);
        o.optionTexts[5] = QString(L) + L + L + G + V + QStringLiteral("T2") + V + L + L + L;   // T2: 备用1
        o.optionTexts[32] = QStringLiteral("00000000000000000000");
        for (int scheme = 0; scheme < 4; ++scheme)
            o.optionTexts[std::size_t(41 + scheme)] = QString(53, u'2');
        o.schemeMethods[std::size_t(OptionStore::element(9, 2))] = true;   // 备用1 differs in row 9
    }

    void TearDown() override
    {
        rs.close();
        app.reset();
        common::clearScript();
        winui::setProgramFolder(QString());
        winui::settings::setStoreFolder(QString());
        qunsetenv("VELK_PROGRAM_FOLDER");
        qunsetenv("VELK_CHANNEL_DIR");
    }

    // The window shows table k (0 汇总, 1 罐明细) with its first record current.
    void show(int k)
    {
        documents::DocSlot& d = app->docTable.slot(slot);
        d.currentTable = k;
        d.tableName = k == 0 ? QStringLiteral("汇总") : QStringLiteral("罐明细");
        rs.close();
        db::Connection conn;
        ASSERT_TRUE(conn.open(work));
        ASSERT_TRUE(rs.open(conn, QStringLiteral("select * from ") + d.tableName));
        grid->rs = &rs;
    }

    // An item used as the user uses it (F5, or its menu opened and the item
    // clicked), once the command state has enabled it: the document's window
    // open with the grid on a data column of the shown table.
    void use(QAction* item)
    {
        ASSERT_NE(item, nullptr);
        velk6::MDIForm1& form = app->mainWindow();
        app->docTable.setStateFlag(documents::WindowOpen, true);
        app->docTable.setStateFlag(documents::documentFlag(slot), true);
        app->focus.currentColumn = 3;
        form.show();
        QApplication::setActiveWindow(&form);
        velk6::refreshCommands();
        ASSERT_TRUE(item->isEnabled()) << item->objectName().toStdString() << " is grey";
        QString why;
        ASSERT_TRUE(uitest::useItem(form, item, &why)) << why.toStdString();
    }

    QTemporaryDir dir;
    QString work;
    std::unique_ptr<velk6::Velk6App> app;
    RecordsetGrid* grid = nullptr;
    db::Recordset rs;
    int slot = 0;
    QStringList computed;
};

TEST_F(AppCalculationTest, MenuComputesWithThePresetOfTheVessel)
{
    CalcSeams seams;
    seams.computeRecord = [this](const QString& n, int i) {
        computed << QStringLiteral("%1,%2").arg(n).arg(i);
        return 0;
    };
    velk6::ShellCalculation shell(*app);
    AppCalculation calc(shell, seams);
    calc.connectMenu();
    velk6::MDIForm1& form = app->mainWindow();
    QAction* f5 = form.action(QStringLiteral("Run_自动计算"));
    ASSERT_NE(f5, nullptr);
    use(f5);
    EXPECT_EQ(s(computed.join(u';')), "备用1方案,2");
    EXPECT_TRUE(app->options.schemeMethods[std::size_t(OptionStore::element(9, 0))]);

    // 当前方案 on a record whose opt is empty is refused.
    QAction* current = form.action(QStringLiteral("Run_明细计算(0)"));
    use(current);
    EXPECT_EQ(computed.size(), 1);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(s(common::shownBoxes()[0].title), "当前方案");
}

TEST_F(AppCalculationTest, AlarmAndSchemeText)
{
    velk6::ShellCalculation shell(*app);
    AppCalculation calc(shell, {});
    velk6::MDIForm1& form = app->mainWindow();
    // Scheme 0 (all clear) differs from 备用1, the preset of T2, in row 9.
    calc.checkPresetScheme(0);
    EXPECT_TRUE(form.Timer2->isActive());
    EXPECT_TRUE(form.toolbarButton(17)->isEnabled());
    EXPECT_EQ(s(calc.matchPresetScheme()), "常用方案 备用2计算方案() ");
    EXPECT_EQ(s(calc.schemeInfoText()),
              "T2预设方案为：备用 1()\n实际使用方案为：常用方案 备用2计算方案() 。其中下列算法同预设方案不符：\n");
    calc.checkPresetScheme(-1);
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_FALSE(form.toolbarButton(17)->isEnabled());
}

// The warning raised by the scheme check: a click on its toolbar button stops
// the blink, takes the button away and shows the scheme information.
TEST_F(AppCalculationTest, TheRaisedMessageButtonShowsTheSchemeInformation)
{
    velk6::ShellCalculation shell(*app);
    AppCalculation calc(shell, {});
    struct Forward : velk6::ComputationStandIn {
        AppCalculation* calc = nullptr;
        QString schemeInfoText() override { return calc->schemeInfoText(); }
    };
    auto forward = std::make_unique<Forward>();
    forward->calc = &calc;
    app->services.computation = std::move(forward);
    velk6::MDIForm1& form = app->mainWindow();
    form.show();
    calc.checkPresetScheme(0);
    QAction* message = form.toolbarButton(17);
    ASSERT_TRUE(message->isEnabled() && message->isVisible());
    QTest::mouseClick(form.Toolbar1->widgetForAction(message), Qt::LeftButton);
    EXPECT_FALSE(form.Timer2->isActive());
    EXPECT_FALSE(message->isVisible());
    EXPECT_FALSE(message->isEnabled());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(s(common::shownBoxes()[0].title), "算法提示");
    EXPECT_EQ(common::shownBoxes()[0].text, calc.schemeInfoText());
}

TEST_F(AppCalculationTest, SummaryItemWritesTheBatchRow)
{
    show(0);
    app->docTable.slot(slot).unsummarisedBatches = batch + QStringLiteral(" ");
    velk6::ShellCalculation shell(*app);
    AppCalculation calc(shell, {});
    calc.connectMenu();
    QAction* tanks = app->mainWindow().action(QStringLiteral("Run_分类汇总_选择(1)"));
    ASSERT_NE(tanks, nullptr);
    use(tanks);
    db::Connection conn;
    ASSERT_TRUE(conn.open(work));
    EXPECT_EQ(s(conn.scalar(QStringLiteral("select 罐毛量_t & '/' & 罐个数 from 汇总 where 汇总号 = ?"), {batch})->toString()),
              "1.50/1");
    EXPECT_TRUE(app->docTable.slot(slot).unsummarisedBatches.isEmpty());
    EXPECT_TRUE(app->docTable.slot(slot).modified);
    EXPECT_EQ(s(grid->log.join(u',')), "requeryTable");
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(s(common::shownBoxes()[0].text), s(batch + QStringLiteral(" 汇总完毕。\n")));
}

// A scheme-file item of the 计算 menu runs Run_明细计算 with its index, which
// reads the file named by its caption and computes with scheme 0.
TEST_F(AppCalculationTest, SchemeFileItemGoesThroughTheCommand)
{
    QStringList read;
    CalcSeams seams;
    seams.computeRecord = [this](const QString& n, int i) {
        computed << QStringLiteral("%1,%2").arg(n).arg(i);
        return 0;
    };
    seams.readSchemeFile = [&read](const QString& path) {
        read << QFileInfo(path).fileName();
        return SchemeFileRead{QStringList(41, QStringLiteral("0")), {}};
    };
    velk6::ShellCalculation shell(*app);
    AppCalculation calc(shell, seams);
    struct Forward : velk6::ComputationStandIn {
        CalcCommands* commands = nullptr;
        void detailCalc(int index) override { commands->detailCalc(index); }
    };
    auto forward = std::make_unique<Forward>();
    forward->commands = &calc.commands();
    app->services.computation = std::move(forward);

    QMenu* run = app->mainWindow().menu(QStringLiteral("Run_计算运行"));
    ASSERT_NE(run, nullptr);
    QAction* item = run->addAction(QStringLiteral("&1：轻油"));
    item->setObjectName(QStringLiteral("Run_明细计算(5)"));
    velk6::connectSchemeItems(*app, {item});
    use(item);
    EXPECT_EQ(s(read.join(u';')), "轻油.cp");
    EXPECT_EQ(s(computed.join(u';')), "轻油,0");
}

} // namespace
