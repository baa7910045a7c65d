// velk6 as its main puts it together (assembleVelk6), driven through its own
// main window: every item of the menu bar, of the context menus and every
// toolbar button has its command, is enabled exactly when the command state
// says so, and does its job when used: its menus opened with the mouse, its
// shortcut pressed or its button clicked.
#include "tests/common/filedialogs.h"
#include "tests/common/menuinput.h"
#include "tests/velk6/computation/tankrecord.h"
#include "tests/velk6/tablewindow/gridfixture.h"
#include "velk6/app/assemble.h"
#include "velk6/computation/computationhost.h"
#include "velk6/shell/calculationshellimpl.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/tablewindowhostimpl.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/settings.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QAction>
#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QPlainTextEdit>
#include <QStatusBar>
#include <QDialog>
#include <QTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QSet>
#include <QTest>
#include <functional>
#include <QToolBar>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

// Scripted answers to the boxes to come, by button.
void answer(std::initializer_list<int> buttons)
{
    QList<common::ScriptedAnswer> list;
    for (int b : buttons)
        list << common::ScriptedAnswer{b, std::nullopt};
    common::scriptAnswers(list);
}

class Velk6Whole : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(tanktest::copyShippedTankFiles(m_program), QString());
    }

public:
    void startWhole()
    {
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(QStringLiteral("tkdt6.tkb"))));
        // F5 falls back on the 常用 scheme for a tank without a preset one:
        // the demo scheme is that scheme too, and it asks to sum up.
        velk6::OptionStore& o = app->options;
        tanktest::useDemoScheme(o);
        for (int row = 0; row < velk6::methodRows; ++row)
            o.schemeMethods[std::size_t(o.element(row, 1))] = o.schemeMethods[std::size_t(o.element(row, 0))];
        for (int row = 0; row < velk6::inputRows; ++row)
            o.schemeInputs[std::size_t(o.element(row, 1))] = o.schemeInputs[std::size_t(o.element(row, 0))];
        o.optionTexts[42] = o.optionTexts[41];
        o.optionTexts[32] = QStringLiteral("00000100000000000000");
        // Both bars shown, an empty clipboard.
        showWindow();
        QGuiApplication::clipboard()->clear();
    }
    velk6::MDIForm1& form() { return app->mainWindow(); }

    // A document with one batch and a measurement of 1#罐 in it, the tank
    // details of the selected batches shown and the record's 液位_m cell
    // clicked.
    tablewindow::Form12* documentOnTankRecord()
    {
        tablewindow::Form12* w = newDocumentWithBatch(batch, QStringLiteral("2024-6-1 8:00:00"), QStringLiteral("长江1"));
        if (!w)
            return nullptr;
        const tanktest::TankRecord first = tanktest::tankRecord(batch + u8("-0001"), u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3"));
        insert(1, u8("罐明细"), first.names, first.values);
        const tanktest::TankRecord r = tanktest::tankRecord(key, u8("末次"), u8("2024-6-1 8:00:00"), u8("25.3"));
        insert(1, u8("罐明细"), r.names, r.values);
        EXPECT_EQ(w->requeryTable(), 0);
        common::scriptAnswers({});
        clickButton("汇总");
        clickCell(w, shownKeys(w).indexOf(batch) + 1, u8("船名"));
        clickButton("罐明细");
        clickCell(w, shownKeys(w).indexOf(key) + 1, u8("液位_m"));
        return w;
    }
    // Each item and button by name with its enabled state.
    QStringList states()
    {
        QStringList out;
        for (QAction* a : form().commandItems()) {
            if (a->isSeparator())
                continue;
            out << (a->isEnabled() ? QStringLiteral("+") : QStringLiteral("-")) + a->objectName();
        }
        return out;
    }

    const QString batch = u8("B20240601000001");
    const QString key = batch + u8("-0002");
};

} // namespace

TEST_F(Velk6Whole, EveryItemHasItsCommandAndEveryHookIsFilled)
{
    startWhole();
    EXPECT_EQ(app->assemblyFaults(), QStringList{});
}


namespace {

// The command-state rules of the main window: an item or button is enabled
// exactly when every term holds ("!x" negated, "x|y" either). Items and
// buttons not listed keep the state their command gave them: enabled once
// bound, except the commandless ones, which stay disabled.
struct Rule {
    const char* item;
    const char* when;
};
constexpr Rule kRules[] = {
    {"File_文件", "editBoxIdle noFuncEdit"},
    {"File_保存", "docOpen editBoxIdle entryAllowed"},
    {"File_另存为", "docOpen editBoxIdle"},
    {"File_打印", "docOpen editBoxIdle"},
    {"File_加密码", "docOpen"},
    {"File_管理员", "docOpen editBoxIdle"},
    {"Edit_编辑", "docOpen !gridBusy !editBoxBusy editBoxIdle noFuncEdit entryAllowed"},
    {"Edit_删除记录", "docOpen adminA|cellEditable"},
    {"Edit_记录导出", "!batchView"},
    {"Edit_记录导入", "batchCopied !batchView"},
    {"Edit_全选", "gridFocus"},
    {"Edit_选整行", "gridFocus"},
    {"Edit_剪切", "gridFocus notSwitching cellEditable"},
    {"Edit_复制", "gridFocus notSwitching"},
    {"Edit_粘贴", "clipText gridFocus notSwitching cellEditable"},
    {"Edit_标记(2)", "detailView"},
    {"Edit_还原", "notSwitching !funcItem cellEditable"},
    {"Edit_搜索上次数据", "singleCell cellEditable notSwitching !funcItem"},
    {"Edit_沿用上行数据", "singleCell cellEditable notSwitching !funcItem"},
    {"View_焦点填空", "itemBound itemFocused"},
    {"View_切换输入输出属性", "itemBound itemFocused cellEditable entryAllowed"},
    {"Run_计算运行", "docOpen !gridBusy !editBoxBusy editBoxIdle noFuncEdit entryAllowed"},
    {"Run_自动计算", "docOpen cellEditable"},
    {"Run_分类汇总", "!batchView cellEditable"},
    {"Run_汇总合计", "!batchView cellEditable"},
    {"Run_明细计算(0)", "batchView cellEditable"},
    {"Run_明细计算(1)", "batchView cellEditable"},
    {"Run_明细计算(2)", "batchView cellEditable"},
    {"Run_明细计算(3)", "batchView cellEditable"},
    {"qUery_查看", "docOpen !gridBusy !editBoxBusy editBoxIdle noFuncEdit"},
    {"qUery_明细浏览切换", "docOpen detailView"},
    {"qUery_光标定位(0)", "singleCell !funcItem"},
    {"qUery_光标定位(1)", "singleCell !funcItem"},
    {"qUery_光标定位(2)", "singleCell !funcItem"},
    {"qUery_光标定位(3)", "singleCell !funcItem"},
    {"qUery_光标定位(4)", "singleCell !funcItem"},
    {"qUery_光标定位(5)", "singleCell !funcItem"},
    {"qUery_光标定位(6)", "singleCell !funcItem"},
    {"qUery_突出显示当前批次", "docOpen"},
    {"qUery_突出显示相同批次", "oneRowSelected|docSingleCell"},
    {"qUery_Excel分析", ""},
    {"qUery_计算信息", "docOpen"},
    {"View_视图", "!gridBusy !editBoxBusy editBoxIdle noFuncEdit"},
    {"View_下拉列表设置", "editBarShown"},
    {"View_自动分组", "docOpen"},
    {"View_列表排序", "docOpen"},
    {"View_清单项目设置", "entryBarShown"},
    {"View_行数设定", "docOpen entryAllowed"},
    {"View_列数设定", "docOpen entryAllowed"},
    {"View_清单样式", "docOpen"},
    {"View_显示无名项", "docOpen"},
    {"View_宽度倍数", "docOpen itemBound|funcItem itemFocused"},
    {"View_插入项目", "docOpen itemFocused entryAllowed"},
    {"View_删除项目", "docOpen itemFocused entryAllowed"},
    {"View_添加项目", "docOpen !itemBound !funcItem itemFocused entryAllowed"},
    {"View_取消项目", "docOpen itemBound|funcItem itemFocused entryAllowed"},
    {"View_插入函数", "docOpen !itemBound itemFocused entryAllowed"},
    {"View_函数命名", "docOpen !itemBound itemFocused entryAllowed"},
    {"View_刷新清单", "docOpen"},
    {"View_锁定清单", "docOpen"},
    {"View_清单字号", "docOpen"},
    {"View_改变记录表光标", "docOpen"},
    {"View_记录表行首显示", "entryBarShown docOpen"},
    {"View_拆分窗口", "docOpen"},
    {"Tool_工具", "!gridBusy !editBoxBusy editBoxIdle noFuncEdit"},
    {"RK_Cell_单元格编辑", "docOpen !gridBusy"},
    {"RK_Cell_剪切单元格", "gridFocus notSwitching cellEditable entryAllowed"},
    {"RK_Cell_复制单元格", "gridFocus notSwitching"},
    {"RK_Cell_粘贴单元格", "clipText gridFocus notSwitching cellEditable entryAllowed"},
    {"RK_Cell_还原单元格", "notSwitching cellEditable entryAllowed"},
    {"RK_Cell_搜索上次数据单元格", "singleCell cellEditable notSwitching entryAllowed"},
    {"RK_Cell_沿用上行数据单元格", "singleCell cellEditable notSwitching entryAllowed"},
    {"RK_Cell_向上找", "singleCell"},
    {"RK_Cell_向下找", "singleCell"},
    {"RK_Cell_突出显示当前批次r", "docOpen"},
    {"RK_Cell_突出显示相同批次r", "oneRowSelected|docSingleCell"},
    {"RK_Cell_cell标记序号", "singleCell cellEditable notSwitching entryAllowed"},
    {"RK_Format_格式", "docOpen !gridBusy"},
    {"RK_Format_切换", "docOpen detailView"},
    {"RK_Format_首列跟踪", "entryBarShown docOpen"},
    {"RK_Format_格式用Excel分析", ""},
    {"RK_Listing_切换IOr", "itemBound itemFocused cellEditable entryAllowed"},
    {"RK_Listing_锁定清单", "docOpen"},
    {"RK_Listing_行数设定r", "docOpen entryAllowed"},
    {"RK_Listing_列数设定r", "docOpen entryAllowed"},
    {"RK_Listing_显示无名项r", "docOpen"},
    {"RK_Listing_宽度倍数r", "docOpen itemBound|funcItem itemFocused"},
    {"RK_Listing_插入项目r", "docOpen entryAllowed"},
    {"RK_Listing_删除项目r", "docOpen entryAllowed"},
    {"RK_Listing_添加内容r", "!itemBound !funcItem itemFocused entryAllowed"},
    {"RK_Listing_清除内容r", "itemBound|funcItem itemFocused entryAllowed"},
    {"RK_Listing_插入函数r", "!itemBound itemFocused entryAllowed"},
    {"RK_Listing_函数命名r", "!itemBound entryAllowed"},
    {"打开文件", "editBoxIdle noFuncEdit"},
    {"保存文件", "docOpen editBoxIdle noFuncEdit entryAllowed"},
    {"打印报表", "docOpen editBoxIdle noFuncEdit"},
    {"添加记录", "docOpen !gridBusy editBoxIdle entryAllowed"},
    {"计算", "docOpen !gridBusy editBoxIdle cellEditable entryAllowed"},
    {"填空", "docOpen !gridBusy editBoxIdle"},
    {"清盘", "docOpen !gridBusy editBoxIdle"},
    {"排序", "docOpen !gridBusy editBoxIdle"},
    {"汇总", "docOpen editBoxIdle|funcItem"},
    {"罐明细", "docOpen editBoxIdle|funcItem"},
    {"管线明细", "docOpen editBoxIdle|funcItem"},
    {"流量计明细", "docOpen editBoxIdle|funcItem"},
    {"车船明细", "docOpen editBoxIdle|funcItem"},
};

// The conditions that hold in a state; every other one is false.
using Conditions = QSet<QString>;

bool holds(const char* when, const Conditions& c)
{
    for (const QString& term : QString::fromUtf8(when).split(u' ', Qt::SkipEmptyParts)) {
        bool any = false;
        for (QString alt : term.split(u'|')) {
            const bool negated = alt.startsWith(u'!');
            if (negated)
                alt.remove(0, 1);
            any = any || (c.contains(alt) != negated);
        }
        if (!any)
            return false;
    }
    return true;
}

} // namespace

// Every item and button in each named state, against the rules above. The
// whole menus named there must follow the state the moment it changes (a
// pending edit written, the summary's question answered), not at the next
// click on the grid.
TEST_F(Velk6Whole, EveryItemFollowsTheCommandStateRulesInEachState)
{
    startWhole();
    const Conditions bars = {u8("noFuncEdit"), u8("editBoxIdle"), u8("editBarShown"), u8("entryBarShown")};
    Conditions onRecord = bars;
    // The template's entry bar has an item for each field a clerk types, and
    // one of those items is the bar's current item.
    for (const char* c : {"docOpen", "singleCell", "docSingleCell", "gridFocus", "cellEditable", "batchView", "notSwitching",
                          "entryAllowed", "detailView", "itemBound", "itemFocused"})
        onRecord << u8(c);
    Conditions pending = onRecord;
    pending << u8("gridBusy");

    auto check = [&](const char* state, const Conditions& c) {
        SCOPED_TRACE(state);
        QStringList wrong;
        QSet<QString> ruled;
        for (const Rule& r : kRules) {
            const QString name = u8(r.item);
            ruled << name;
            QAction* a = form().action(name);
            if (!a)
                for (int i = 2; i <= 17 && !a; ++i)
                    if (QAction* b = form().toolbarButton(i); b && b->objectName() == name)
                        a = b;
            if (!a) {
                wrong << name + u8(" missing");
                continue;
            }
            if (a->isEnabled() != holds(r.when, c))
                wrong << (a->isEnabled() ? u8("+") : u8("-")) + name;
        }
        for (QAction* a : form().commandItems()) {
            const QString name = a->objectName();
            if (a->isSeparator() || a->menu() || ruled.contains(name) || name == u8("消息"))
                continue;
            const bool expected = !velk6::MDIForm1::commandlessItems().contains(name);
            if (a->isEnabled() != expected)
                wrong << (a->isEnabled() ? u8("+") : u8("-")) + name;
        }
        EXPECT_EQ(wrong, QStringList{});
    };

    check("no document", bars);
    tablewindow::Form12* w = documentOnTankRecord();
    ASSERT_TRUE(w);
    check("a document on a 罐明细 data cell", onRecord);

    // A pending edit: a value typed into the cell, then written with Enter.
    tablewindow::RecordGrid* g = w->DataGrid1;
    app->options.optionFlags[25] = true;
    clickCell(w, shownKeys(w).indexOf(key) + 1, u8("液位_m"));
    g->sendKey(Qt::Key_F2);
    QLineEdit* editor = g->split(g->currentSplit())->cellEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "1");
    ASSERT_EQ(slot(1).statusText, "...");
    check("a pending edit", pending);
    QTest::keyClick(editor, Qt::Key_Return);
    ASSERT_EQ(slot(1).statusText, "");
    check("the edit written", onRecord);

    // A filter set: 快速筛选全等 on the cell.
    clickCell(w, shownKeys(w).indexOf(key) + 1, u8("罐号"));
    QTest::keyClick(g->split(0), Qt::Key_F12);
    QApplication::processEvents();
    ASSERT_NE(slot(1).userFilter, "");
    check("a filter set", onRecord);

    // After the summary's question answered: F5 computes, 汇总.
    answer({1, 1});
    QTest::keyClick(g->split(0), Qt::Key_F5);
    QApplication::processEvents();
    ASSERT_TRUE(boxTitles().contains(u8("罐明细计算——常用方案"))) << boxes().join(u'\n').toStdString();
    check("after the summary's question", onRecord);

    // While a box of an opening is up, with no document open.
    answer({1, 7, 7});
    trigger("File_全部关闭");
    ASSERT_FALSE(app->docTable.stateFlag(documents::WindowOpen));
    const QString bad = docs + u8("/坏.rcdf");
    {
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a record document");
    }
    testsupport::FileDialogAnswers opening({bad});
    int seen = 0;
    common::setBoxHook([&](const common::ShownBox&) {
        ++seen;
        check("a box of an opening", bars);
        return common::ScriptedAnswer{1, std::nullopt};
    });
    trigger("File_打开");
    common::setBoxHook({});
    EXPECT_EQ(opening.shown().size(), 1);
    EXPECT_EQ(seen, 1);
}

// Each way to compute the record on view computes the 罐明细 record of the
// demo tank: the key, the 计算 menu's items, the toolbar button.
TEST_F(Velk6Whole, F5TheCalculationMenuAndTheToolbarComputeTheTankRecord)
{
    startWhole();
    struct Case {
        const char* way;
        std::function<void(Velk6Whole&, tablewindow::Form12*)> run;
    };
    const Case cases[] = {
        {"F5", [](Velk6Whole& t, tablewindow::Form12* w) { QTest::keyClick(w->DataGrid1->split(0), Qt::Key_F5); }},
        {"Run_自动计算", [](Velk6Whole& t, tablewindow::Form12*) { t.trigger("Run_自动计算"); }},
        {"Run_明细计算(1)", [](Velk6Whole& t, tablewindow::Form12*) { t.trigger("Run_明细计算(1)"); }},
        {"计算 button", [](Velk6Whole& t, tablewindow::Form12*) { t.clickButton("计算"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.way);
        tablewindow::Form12* w = documentOnTankRecord();
        ASSERT_TRUE(w);
        answer({1, 2});   // the preset scheme: 常用; the summary: not now
        c.run(*this, w);
        QApplication::processEvents();
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        EXPECT_EQ(conn.scalar(QStringLiteral("select 毛油量_t from 罐明细 where 明细号 = ?"), {key})->toString(), u8("2451.945"));
        EXPECT_TRUE(form().panelText(4).startsWith(u8("执行了常用方案，罐明细") + key)) << form().panelText(4).toStdString();
        // 当前方案 then takes the scheme the record keeps.
        answer({2});
        (void)conn.execute(QStringLiteral("update 罐明细 set 毛油量_t = '' where 明细号 = ?"), {key});
        trigger("Run_明细计算(0)");
        EXPECT_EQ(conn.scalar(QStringLiteral("select 毛油量_t from 罐明细 where 明细号 = ?"), {key})->toString(), u8("2451.945"));
        answer({1, 7, 7});
        trigger("File_全部关闭");
        ASSERT_FALSE(app->docTable.stateFlag(documents::WindowOpen));
    }
}

// 汇总 after the computation writes the batch's summary and shows it in
// status panel 5 at once.
TEST_F(Velk6Whole, SummingUpAfterTheComputationRefreshesTheBatchStatus)
{
    startWhole();
    tablewindow::Form12* w = documentOnTankRecord();
    ASSERT_TRUE(w);
    form().setPanelText(5, QString());
    slot(1).batchSummaryText.clear();
    answer({1, 1});   // 常用方案, 汇总
    QTest::keyClick(w->DataGrid1->split(0), Qt::Key_F5);
    QApplication::processEvents();
    EXPECT_TRUE(form().panelText(4).endsWith(u8("汇总更新完毕。"))) << form().panelText(4).toStdString();
    EXPECT_TRUE(form().panelText(5).startsWith(u8(" 主线 "))) << form().panelText(5).toStdString();
    EXPECT_EQ(form().panelText(5), slot(1).batchSummaryText);
}

// 取消筛选 by its key and from the grid's pop-up menu.
TEST_F(Velk6Whole, CtrlYAndThePopUpCancelAFilter)
{
    startWhole();
    tablewindow::Form12* w = documentOnTankRecord();
    ASSERT_TRUE(w);
    const int shown = int(w->DataGrid1->recordCount());
    ASSERT_EQ(shown, 2);
    for (const char* way : {"Ctrl+Y", "RK_Format_取消筛选r"}) {
        SCOPED_TRACE(way);
        clickCell(w, shownKeys(w).indexOf(key) + 1, u8("首／末"));
        QTest::keyClick(w->DataGrid1->split(0), Qt::Key_F12);
        QApplication::processEvents();
        ASSERT_EQ(w->DataGrid1->recordCount(), 1);
        ASSERT_NE(slot(1).userFilter, "");
        if (QString::fromUtf8(way) == u8("Ctrl+Y"))
            QTest::keyClick(w->DataGrid1->split(0), Qt::Key_Y, Qt::ControlModifier);
        else
            trigger(way);
        QApplication::processEvents();
        EXPECT_EQ(slot(1).userFilter, "");
        EXPECT_EQ(w->DataGrid1->recordCount(), shown);
    }
}

namespace {

// What a user can see of the running program, to tell that a command did
// something: boxes, windows, the document and its working copy, the grid,
// the bars, marks and options, the tools started, the clipboard.
QString seen(Velk6Whole& t)
{
    QStringList out;
    out << QString::number(common::shownBoxes().size());
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible())
            out << w->metaObject()->className() + (u':' + w->objectName()) + w->windowTitle();
    velk6::MDIForm1& form = t.app->mainWindow();
    for (int p = 1; p <= 7; ++p)
        out << form.panelText(p);
    for (QAction* a : form.commandItems())
        out << (a->isChecked() ? u8("✓") : u8("·")) + (a->isVisible() ? u8("") : u8("(hidden)"));
    for (QWidget* bar : {static_cast<QWidget*>(form.Toolbar1), static_cast<QWidget*>(form.StatusBar1), form.Picture3[1], form.Picture3[2]})
        out << QString::number(bar->isVisible()) + QString::number(bar->geometry().top());
    out << form.Text2->toPlainText();
    // The bars' boxes and entry cells as shown.
    for (QAbstractButton* b : form.findChildren<QAbstractButton*>())
        if (b->isVisible() && b->isCheckable())
            out << b->objectName() + QString::number(b->isChecked());
    for (QLineEdit* cell : form.findChildren<QLineEdit*>())
        if (cell->isVisible())
            out << cell->objectName() + u'=' + cell->text();
    for (qint64 task : t.app->state.toolTasks)
        out << QString::number(task);
    out << QGuiApplication::clipboard()->text();
    out << QString::number(QFileInfo(t.programFile(u8("对话记录.txt"))).size());
    if (QWidget* focus = form.focusWidget())
        out << focus->objectName();
    for (bool f : t.app->options.optionFlags)
        out << QString::number(f);
    for (const QString& text : t.app->options.optionTexts)
        out << text;
    const velk6::EditFocus& f = t.app->focus;
    out << QString::number(f.currentItem) << QString::number(f.editOrigin) << QString::number(f.funcEditItem);
    for (int k = 1; k <= t.app->docTable.slotCount(); ++k) {
        documents::DocSlot& s = t.app->docTable.slot(k);
        out << QString::number(t.app->docTable.stateFlag(documents::documentFlag(k))) << s.userFilter << s.statusText
            << QString::number(s.currentTable) << s.mainBatch << QString::number(s.modified) << s.lastEditKey
            << QString::number(s.rangeFrameState);
        QFile work(s.workPath);
        if (work.open(QIODevice::ReadOnly))
            out << QString::number(qHash(work.readAll()));
        if (tablewindow::Form12* w = t.window(k)) {
            tablewindow::RecordGrid* g = w->DataGrid1;
            out << w->windowTitle() << QString::number(g->recordCount()) << QString::number(g->bookmark())
                << QString::number(g->col()) << QString::number(g->selBookmarks().size()) << g->caption()
                << QString::number(g->marqueeStyle());
            for (int c = 0; c < g->columnCount(); ++c)
                out << QString::number(g->split(0)->columnWidth(c));
            if (QWidget* sub = w->parentWidget())
                out << QString::number(sub->geometry().width()) + u'x' + QString::number(sub->geometry().height());
            for (int c = 0; c < g->columnCount(); ++c)
                out << g->cellText(g->bookmark(), c);
            for (QWidget* child : w->findChildren<QWidget*>())
                if (child->isVisible())
                    out << child->objectName();
        }
    }
    return out.join(u'\x1f');
}

} // namespace

// Every item and button enabled on a document on a 罐明细 data cell, once
// triggered, changes what the user sees: a record, a window, a box, a mark.
TEST_F(Velk6Whole, EveryEnabledItemDoesSomethingOneCanSee)
{
    // The programs of the desktop leave a mark instead of opening.
    const QString started = m_dir.filePath(QStringLiteral("started"));
    QDir().mkpath(started);
    for (const char* program : {"Calculator", "Keyboard", "TextViewer", "HelpViewer", "Spreadsheet"})
        winui::settings::saveSetting(QStringLiteral("velkX"), QStringLiteral("programs"), u8(program),
                                     QStringLiteral("/usr/bin/touch ") + started + u'/' + u8(program));
    startWhole();
    // A dialog of a command, a file dialog too, is looked at and closed.
    QStringList dialogs;
    QTimer closer;
    closer.setInterval(20);
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            dialogs << modal->metaObject()->className();
            if (auto* d = qobject_cast<QDialog*>(modal))
                d->reject();
            else
                modal->close();
        }
    });
    closer.start();

    auto onRecord = [&]() -> tablewindow::Form12* {
        if (app->docTable.stateFlag(documents::WindowOpen)) {
            // The File menu waits while the edit box or a function's cell
            // holds the typing: the clerk leaves it with Esc first.
            for (int i = 0; i < 2 && !form().action(u8("File_文件"))->isEnabled(); ++i) {
                QWidget* typing = QApplication::focusWidget();
                QTest::keyClick(typing && typing->window() == &form() ? typing : form().Text2, Qt::Key_Escape);
                QApplication::processEvents();
            }
            answer({1, 7, 7, 7, 7, 7});
            trigger("File_全部关闭");
        }
        answer({});
        return documentOnTankRecord();
    };
    ASSERT_TRUE(onRecord());
    QStringList items;
    for (QAction* a : form().commandItems())
        if (!a->isSeparator() && !a->menu() && a->objectName() != u8("File_退出"))
            items << a->objectName();
    QStringList idle, unreached;
    for (const QString& name : std::as_const(items)) {
        QAction* a = nullptr;
        for (QAction* b : form().commandItems())
            if (b->objectName() == name)
                a = b;
        ASSERT_TRUE(a) << name.toStdString();
        // Only what a user can reach: the item and every menu above it enabled.
        bool reachable = a->isEnabled();
        for (QAction* b : uitest::menuPath(form(), a))
            if (b != a)
                reachable = reachable && b->isEnabled() && !velk6::MDIForm1::commandlessItems().contains(b->objectName());
        if (!reachable)
            continue;
        // A refresh shows what another user wrote meanwhile.
        if (name.contains(u8("刷新"))) {
            db::Connection other;
            ASSERT_TRUE(other.open(slot(1).workPath));
            ASSERT_TRUE(other.execute(QStringLiteral("update 罐明细 set 备注 = ? where 明细号 = ?"), {name, key}));
        }
        // The entry bar's refresh lays an unchanged bar out just as it was;
        // what the clerk sees of it is its refusal on a locked bar. The bar
        // is locked through its menu first and unlocked afterwards.
        const bool lockFirst = name.contains(u8("刷新清单"));
        if (lockFirst)
            trigger("View_锁定清单");
        // Arranging shows on a window that does not fill the area.
        if (name.startsWith(u8("Window_mnu")))
            if (QWidget* sub = window(1)->parentWidget()) {
                sub->showNormal();
                sub->setGeometry(10, 10, 300, 200);
            }
        answer({});
        dialogs.clear();
        const QString before = seen(*this);
        // A companion that keeps velk6's windows disabled while it runs
        // has ended before the clerk goes on.
        (void)QTest::qWaitFor([&] { return form().isEnabled(); }, 10000);
        QString why;
        if (!uitest::useItem(form(), a, &why)) {
            unreached << name + u8(" / ") + why;
            continue;
        }
        // A program of the desktop leaves its mark when it has run, however
        // slow the machine is today.
        (void)QTest::qWaitFor([&] { return !dialogs.isEmpty() || !QDir(started).isEmpty() || seen(*this) != before; }, 10000);
        if (seen(*this) == before && dialogs.isEmpty() && QDir(started).isEmpty())
            idle << name;
        if (lockFirst) {
            EXPECT_TRUE(boxes().contains(u8("录入栏设置|录入栏已被锁定，不能刷新！"))) << boxes().join(u'\n').toStdString();
            trigger("View_锁定清单");
        }
        QDir(started).removeRecursively();
        QDir().mkpath(started);
        // The bars a command hid come back, as the clerk brings them back.
        for (const char* bar : {"View_工具栏", "View_记录清单", "View_编辑栏", "View_状态栏"})
            if (QAction* b = form().action(u8(bar)); b && b->isCheckable() && !b->isChecked() && b->isEnabled()
                                                      && form().action(u8("View_视图"))->isEnabled())
                trigger(bar);
        // The windows a command opened go, so that the next one shows its own.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &form() && !top->isAncestorOf(&form()))
                top->hide();
        if (app->docTable.slotCount() != 1 || !window(1) || slot(1).currentTable != 1 || !slot(1).userFilter.isEmpty()
            || app->focus.editOrigin != 1 || app->focus.funcEditItem != 0) {
            ASSERT_TRUE(onRecord()) << name.toStdString();
        }
    }
    EXPECT_EQ(unreached, QStringList{});
    EXPECT_EQ(idle, QStringList{});
    closer.stop();
}

// "=" in an empty entry cell starts a custom function's edit: the batch
// status is refreshed and no grid takes an in-place edit meanwhile.
TEST_F(Velk6Whole, AFunctionEditRefreshesTheBatchStatusAndStopsInPlaceEdits)
{
    startWhole();
    tablewindow::Form12* w = documentOnTankRecord();
    ASSERT_TRUE(w);
    app->options.optionFlags[25] = true;   // cells editable in the grid
    clickCell(w, shownKeys(w).indexOf(key) + 1, u8("液位_m"));
    ASSERT_TRUE(w->DataGrid1->allowUpdate());
    ASSERT_TRUE(startFunctionEdit());
    ASSERT_EQ(app->focus.funcEditItem, 21);
    EXPECT_TRUE(form().panelText(5).startsWith(u8(" 主线 "))) << form().panelText(5).toStdString();
    EXPECT_FALSE(w->DataGrid1->allowUpdate());
}

// Confirming the formula ends the edit: the grid takes in-place edits again
// on its current cell as far as the record's rules allow, without waiting for
// the next row or column change.
struct FunctionConfirmCase {
    const char* key;   // after the batch number; a letter at position 17 is an administrator's
    bool editable;
};
class FunctionConfirm : public Velk6Whole, public testing::WithParamInterface<FunctionConfirmCase> {};

TEST_P(FunctionConfirm, GivesTheGridItsInPlaceEditsBack)
{
    startWhole();
    tablewindow::Form12* w = documentOnTankRecord();
    ASSERT_TRUE(w);
    app->options.optionFlags[25] = true;   // cells editable in the grid
    const QString k = batch + u8(GetParam().key);
    if (k != key) {
        const tanktest::TankRecord r = tanktest::tankRecord(k, u8("末次"), u8("2024-6-1 9:00:00"), u8("25.3"));
        insert(1, u8("罐明细"), r.names, r.values);
        ASSERT_EQ(w->requeryTable(), 0);
    }
    clickCell(w, shownKeys(w).indexOf(k) + 1, u8("液位_m"));
    ASSERT_EQ(w->DataGrid1->allowUpdate(), GetParam().editable);
    QLineEdit* cell = startFunctionEdit();
    ASSERT_TRUE(cell);
    ASSERT_EQ(app->focus.funcEditItem, 21);
    ASSERT_FALSE(w->DataGrid1->allowUpdate());
    QTest::keyClicks(cell, QStringLiteral("1+1"));
    QTest::keyClick(cell, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(app->focus.funcEditItem, 0);
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), k);
    EXPECT_EQ(w->DataGrid1->allowUpdate(), GetParam().editable);
}

// A record this login may edit, and one of administrator B, which it may not.
INSTANTIATE_TEST_SUITE_P(Velk6Whole, FunctionConfirm,
                         testing::Values(FunctionConfirmCase {"-0002", true}, FunctionConfirmCase {"-B003", false}),
                         [](const testing::TestParamInfo<FunctionConfirmCase>& i) {
                             return std::string(i.param.editable ? "OwnRecord" : "AnotherAdministratorsRecord");
                         });

// A velk6 put together without some of its subsystems names at start what
// is missing: the services nobody installed, the hooks nobody filled and the
// items left without a command.
TEST_F(Velk6Whole, APartlyAssembledVelk6NamesWhatIsMissing)
{
    app = std::make_unique<velk6::Velk6App>();
    velk6::installComputation(*app);
    velk6::installGridWindows(*app);
    ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
    const QStringList faults = app->assemblyFaults();
    for (const char* fault : {"hook not filled: EntryBarServices", "hook not filled: EditingServices",
                              "hook not filled: BulkEditServices", "hook not filled: ComputationHost::seams.fieldSlot",
                              "hook not filled: ComputationHost::seams.leaveEntryCell", "no command: Edit_新建记录",
                              "no command: Edit_删除记录", "no command: View_插入一行"})
        EXPECT_TRUE(faults.contains(u8(fault))) << fault;
    for (const QString& fault : faults)
        EXPECT_FALSE(fault.contains(u8("GridServices")) || fault.contains(u8("Run_")) || fault.contains(u8("qUery_")))
            << fault.toStdString();
}
