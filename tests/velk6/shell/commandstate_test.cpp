// The states of velk6's menu items, toolbar buttons and edit bar as the
// command-state rules set them, on velk6 as it is assembled, with a document
// made from the template.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "velk6/program/docslot.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QTest>

namespace shelltest {
namespace {

// Each kind of index is its own type: a switch or text index cannot stand
// for a stateFlags entry, nor the other way round.
template <class Index>
concept StateFlagIndex = requires(const velk6::DocumentServices& d, const documents::DocTable& t, Index i) {
    // Both the service interface and the document table must accept the index, and through const
    // references; if either refuses it, the concept is false.
    d.stateFlag(i);
    t.stateFlag(i);
};
template <class Index>
concept OptionFlagIndex = requires(const velk6::OptionStore& o, Index i) { o.flag(i); };
template <class Index>
concept OptionTextIndex = requires(const velk6::OptionStore& o, Index i) { o.text(i); };
// These are checked while compiling. A plain int is refused as well, so a bare number cannot slip
// in where a flag of a certain kind is meant.
static_assert(StateFlagIndex<documents::StateFlag> && !StateFlagIndex<velk6::OptionFlag> && !StateFlagIndex<int>);
static_assert(OptionFlagIndex<velk6::OptionFlag> && !OptionFlagIndex<documents::StateFlag> && !OptionFlagIndex<velk6::OptionText>);
static_assert(OptionTextIndex<velk6::OptionText> && !OptionTextIndex<velk6::OptionFlag> && !OptionTextIndex<int>);

// The members are public because the setup functions of the table reach them through a
// CommandState reference, which protected access from a derived test class does not allow.
class CommandState : public gridtest::GridTest {
public:
    // Finds a control by its name in the table and tells its state: "#12" is toolbar button 12,
    // other names are tried first as menu actions and then as widgets by object name.
    bool enabled(const QString& name)
    {
        velk6::MDIForm1& form = app->mainWindow();
        if (name.startsWith(QLatin1Char('#')))
            return form.toolbarButton(name.mid(1).toInt())->isEnabled();
        // For this name true means read-only, so its place in an "on" list says that the edit box
        // is locked, not that it can be used.
        if (name == QLatin1String("Text2.locked"))
            return form.Text2->isReadOnly();
        if (QAction* a = form.action(name))
            return a->isEnabled();
        if (QWidget* w = form.findChild<QWidget*>(name))
            return w->isEnabled();
        // Without this failure a misspelt name in an "off" list would pass, since false is just
        // what is expected there.
        ADD_FAILURE() << "no control " << name.toStdString();
        return false;
    }
    // velk6 started anew, its main window shown, the clipboard empty.
    void startAnew()
    {
        // The running program is destroyed before a new one is started, so two never exist side by
        // side and no flag or focus value is carried over.
        app.reset();
        start();
        app->mainWindow().show();
        QApplication::setActiveWindow(&app->mainWindow());
        // The clipboard outlives the program, and a text left by an earlier test would switch the
        // paste items on.
        QGuiApplication::clipboard()->clear();
        QApplication::processEvents();
    }
    // A new document holding one batch with one 罐明细 record.
    void oneRecordDocument()
    {
        // A failed ASSERT leaves only this helper, not the test that called it; the test has to
        // ask for fatal failures itself.
        ASSERT_TRUE(newDocumentWithBatch(kBatch, QStringLiteral("2024-1-1 8:00:00"), QStringLiteral("长江1")));
        addDetail(1, QStringLiteral("罐明细"), kDetail);
    }
    // The row of the key clicked in the table shown (0 the summary, 1 the
    // tank details of the selected batches), on a cell that is not the key.
    void clickRecord(int table, const QString& key, const QString& column)
    {
        showTable(table);
        tablewindow::Form12* w = current();
        ASSERT_TRUE(w);
        // Rows count from 1 while the list of keys counts from 0. A missing key gives -1 + 1 = 0,
        // which the next check catches before a click goes astray.
        const qint64 row = shownKeys(w).indexOf(key) + 1;
        ASSERT_GT(row, 0) << key.toStdString();
        clickCell(w, row, column);
        ASSERT_EQ(app->focus.editOrigin, 1) << "the grid took the click";
        // Column 0 is the key column, where a cell cannot be edited, so a click that ended there
        // would give the command rules a different case.
        ASSERT_NE(app->focus.currentColumn, 0);
    }
    // A detail view of an open, active document, the grid focused on an
    // editable cell of an unsigned record.
    void detailDocument()
    {
        // The batch has to be clicked in the summary first, because table 1 lists the details of
        // the selected batches.
        summaryView();
        // A column the entry bar holds no item of: the edit box follows no
        // item then.
        showTable(1);
        ASSERT_TRUE(current());
        QString column;
        // The first column is skipped as it holds the key. The search then takes the first named
        // column that is not among the entry bar's fields.
        for (const QString& name : current()->DataGrid1->model()->columnNames().mid(1))
            if (!name.isEmpty() && !app->listing.itemFields.contains(name)) {
                column = name;
                break;
            }
        ASSERT_FALSE(column.isEmpty()) << app->listing.itemFields.join(u' ').toStdString();
        clickRecord(1, kDetail, column);
        // Item 0 means that the edit box follows no item; cases that need one set it themselves
        // afterwards.
        ASSERT_EQ(app->focus.currentItem, 0) << column.toStdString();
    }
    // Leaves the focus on the batch's 船名 cell in table 0, which is also the starting point of the
    // detail view.
    void summaryView()
    {
        oneRecordDocument();
        clickRecord(0, kBatch, QStringLiteral("船名"));
    }

    const QString kBatch = QStringLiteral("240101080000001");
    // A detail key is its batch's key with a dash and a four-digit number added, so the record
    // belongs to the batch made just before it.
    const QString kDetail = kBatch + QStringLiteral("-0001");
};

TEST_F(CommandState, TableOfStates)
{
    // Each case brings the program into a state with setup and then names controls that must be on
    // or off. A control in neither list is not checked for that case.
    struct Case {
        const char* what;
        std::function<void(CommandState&)> setup;
        QStringList on, off;
    };
    const QList<Case> cases = {
        {"no document",
         [](CommandState&) {},
         {"File_文件", "View_视图", "Tool_工具", "#2", "qUery_Excel分析", "RK_Format_格式用Excel分析", "Edit_记录导出",
          "Text2.locked"},
         {"Edit_编辑", "Run_计算运行", "qUery_查看", "File_保存", "File_加密码", "#3", "#5", "#11",
          "Option1(0)", "Check1", "Combo1", "Label5", "View_自动分组", "RK_Cell_单元格编辑"}},
        {"a window not yet activated",
         [](CommandState& t) {
             // As an opening leaves it before the window's activation: the
             // focus still where it was without a document.
             t.oneRecordDocument();
             // The document exists, but its flag is cleared and the focus origin is back at 0, so
             // commands that need an active document must be off while those that need just an
             // open one stay on.
             t.app->docTable.setStateFlag(velk6::documentFlag(1), false);
             t.app->focus.editOrigin = 0;
         },
         {"File_加密码", "View_自动分组"},
         {"Edit_编辑", "Run_计算运行", "File_保存", "File_另存为", "#3"}},
        {"detail view, grid focused",
         [](CommandState& t) { t.detailDocument(); },
         {"Edit_编辑", "Run_计算运行", "Edit_剪切", "Edit_复制", "Edit_全选", "Run_明细计算(0)", "Run_明细计算(3)",
          "Edit_删除记录", "Edit_标记(2)", "qUery_明细浏览切换", "qUery_光标定位(0)", "#6", "File_保存",
          "Text2.locked"},
         {"Run_分类汇总", "Run_汇总合计", "Edit_粘贴", "Edit_记录导出", "Edit_记录导入"}},
        {"the summary table",
         [](CommandState& t) { t.summaryView(); },
         {"Run_分类汇总", "Run_汇总合计", "Edit_记录导出"},
         {"Run_明细计算(0)", "Run_明细计算(2)", "qUery_明细浏览切换", "Edit_标记(2)", "RK_Format_切换"}},
        {"edit box edits a grid value",
         [](CommandState& t) {
             t.detailDocument();
             // Set after the view is built, because clickRecord itself demands an origin of 1 and
             // would fail on any other value.
             t.app->focus.editOrigin = -1;
         },
         {"Label4(0)", "Label4(1)", "Label4(3)"},
         {"File_文件", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具", "#2", "#3", "#9", "#11", "#15"}},
        {"edit box edits a function item",
         [](CommandState& t) {
             t.detailDocument();
             t.app->focus.editOrigin = -2;
             t.app->focus.currentItem = 7;
             // The entry starts with the item number in two digits, "{07[", and currentItem is 7,
             // so the two match. Index 61 + 1 is the same entry 62 that a later case fills.
             t.app->options.optionTexts[61 + 1] = QStringLiteral("{07[流速\x01\x02说明]=a+b}");
         },
         {"#11", "#15"},
         {"#2", "File_文件"}},
        {"administrator required, none signed in",
         [](CommandState& t) {
             t.detailDocument();
             t.app->options.optionFlags[23] = true;
             t.app->focus.currentItem = 2;
             // The list is indexed by item number, so three entries are needed to bind item 2 to
             // 液位_m.
             t.app->listing.itemFields = {QString(), QString(), QStringLiteral("液位_m")};
         },
         {"View_宽度倍数", "File_另存为"},
         {"File_保存", "Edit_编辑", "Run_计算运行", "View_行数设定", "View_列数设定", "View_插入项目", "View_取消项目",
          "#3", "#5", "#6", "RK_Listing_行数设定r"}},
        {"focused item holds a function",
         [](CommandState& t) {
             t.detailDocument();
             t.app->focus.editOrigin = 2;
             t.app->focus.currentItem = 7;
             // Eight empty entries make index 7 valid but unbound: the item holds a function and
             // no field, and the two conditions are kept apart.
             t.app->listing.itemFields = QStringList(8, QString());
             t.app->options.optionTexts[62] = QStringLiteral("{07[f\x01\x02d]=1}");
         },
         {"View_插入函数", "View_函数命名", "View_取消项目", "View_宽度倍数"},
         {"View_添加项目", "RK_Listing_添加内容r", "Edit_还原"}},
        {"one row selected",
         [](CommandState& t) {
             t.detailDocument();
             // The value is the upper index of the selection, so 0 stands for one row and the next
             // case's 1 for two.
             t.app->focus.selectedUpper = 0;
         },
         {"qUery_突出显示相同批次", "RK_Cell_突出显示相同批次r"},
         {"qUery_光标定位(0)", "qUery_光标定位(6)", "Edit_搜索上次数据", "Edit_沿用上行数据", "RK_Cell_向上找"}},
        {"two rows selected",
         [](CommandState& t) {
             t.detailDocument();
             t.app->focus.selectedUpper = 1;
         },
         {},
         {"qUery_突出显示相同批次"}},
        {"a cell edit pending",
         [](CommandState& t) {
             t.detailDocument();
             // The status text itself is the signal: "..." in the slot marks a pending edit, and
             // the rules read it from there.
             t.app->docTable.slot(1).statusText = QStringLiteral("...");
         },
         {"File_文件"},
         {"Edit_编辑", "Run_计算运行", "qUery_查看", "RK_Cell_单元格编辑", "#5", "#7"}},
        {"a function being edited",
         [](CommandState& t) {
             t.detailDocument();
             t.app->focus.funcEditItem = 3;
         },
         {},
         {"File_文件", "View_视图", "Tool_工具", "#2", "#4"}},
        {"table switching",
         [](CommandState& t) {
             t.detailDocument();
             t.app->docTable.slot(1).statusText = QStringLiteral("切换记录表");
         },
         {"Edit_删除记录"},
         {"Edit_剪切", "Edit_复制", "Edit_还原"}},
        {"batches copied",
         [](CommandState& t) {
             t.summaryView();
             t.app->focus.batchCopyVersion = 5;
         },
         {"Edit_记录导入"},
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh program for each case keeps the fields written by one setup out of the next.
        startAnew();
        c.setup(*this);
        // Ends the whole test if a setup helper failed, since the states below would then be
        // compared against a view that was not built.
        if (HasFatalFailure())
            return;
        // The setups write the fields directly, which by itself does not touch the controls, so
        // the rules are applied by hand before the states are read.
        velk6::refreshCommands();
        for (const QString& name : c.on)
            EXPECT_TRUE(enabled(name)) << c.what << ": " << name.toStdString();
        for (const QString& name : c.off)
            EXPECT_FALSE(enabled(name)) << c.what << ": " << name.toStdString();
    }
}

TEST_F(CommandState, PasteFollowsTheClipboard)
{
    startAnew();
    detailDocument();
    QGuiApplication::clipboard()->clear();
    // The events are run before the refresh so that a notice of the clipboard's change has arrived
    // when the states are worked out; the same is done after the text is put in.
    QApplication::processEvents();
    velk6::refreshCommands();
    EXPECT_FALSE(enabled(QStringLiteral("Edit_粘贴")));
    QGuiApplication::clipboard()->setText(QStringLiteral("12.5"));
    QApplication::processEvents();
    velk6::refreshCommands();
    EXPECT_TRUE(enabled(QStringLiteral("Edit_粘贴")));
    EXPECT_TRUE(enabled(QStringLiteral("RK_Cell_粘贴单元格")));
}

// The conditions are worked out from a plain struct, so these rules are tested without starting
// the program; one struct is changed step by step and keeps its earlier values.
TEST(CommandConditions, KeysAndItems)
{
    velk6::CommandInputs in;
    in.documentOpen = in.slotActive = true;
    in.currentColumn = 0;
    in.currentKey = QStringLiteral("240101080000001-1234");
    EXPECT_FALSE(velk6::deriveConditions(in).cellEditable);   // the key column
    in.currentColumn = 2;
    EXPECT_TRUE(velk6::deriveConditions(in).cellEditable);
    in.currentKey.reset();                                      // no row: the first part stands
    EXPECT_TRUE(velk6::deriveConditions(in).cellEditable);
    in.currentItem = 12;
    // The two-digit item number matches as it stands, "{12["; for item 1 the same form without the
    // leading zero must fail, as the next step shows.
    in.customFunctions = QStringLiteral("{12[x]=1}");
    EXPECT_TRUE(velk6::deriveConditions(in).funcItem);
    in.currentItem = 1;
    in.customFunctions = QStringLiteral("{1[x]=1}");
    EXPECT_FALSE(velk6::deriveConditions(in).funcItem);        // two digits: {01[
    // Entry 0 is a filler, so item 1 finds 品名. The list has two entries, which puts item 5 past
    // its end.
    in.itemFields = {QString(), QStringLiteral("品名")};
    EXPECT_TRUE(velk6::deriveConditions(in).itemBound);
    in.currentItem = 5;                                         // beyond the list: unbound
    EXPECT_FALSE(velk6::deriveConditions(in).itemBound);
}

} // namespace
} // namespace shelltest
