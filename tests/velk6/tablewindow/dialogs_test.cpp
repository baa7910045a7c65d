// The filter dialog FormSel and the sort dialog FormSor on a document's
// 罐明细 rows: what they list, store and refuse, and the stateFlags and
// tool.tmp they hold while open.
#include "tests/common/menuinput.h"
#include "tests/velk6/tablewindow/tankrows.h"

#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/formsel.h"
#include "velk6/tablewindow/formsor.h"
#include "velk6/tablewindow/querytext.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFocusEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <sqlite3.h>

using namespace gridtest;
using tablewindow::Form12;
using tablewindow::FormSel;
using tablewindow::FormSor;

namespace {
const QChar c1(1), c2(2), c3(3), c4(4);

QString part(const QString& state, int p) { return state.split(c4).value(p); }
// The state as the writers leave it: four parts, five elements in parts 1 to 3.
QString completeFilterStateOf(const QString& state)
{
    QStringList parts = tablewindow::completeFilterState(state).split(c4).mid(0, 4);
    for (int p = 1; p < parts.size(); ++p) {
        QStringList e = parts[p].split(c1);
        while (e.size() < 5)
            e << QString();
        parts[p] = e.mid(0, 5).join(c1);
    }
    return parts.join(c4);
}
} // namespace

class Dialogs : public Commands {
protected:
    FormSel* openSel()
    {
        trigger("qUery_筛选条件");
        return cmds().formSel();
    }
    // Ticks the field as a clerk does (its row clicked, its tick switched
    // with Space) and sets its first condition: the operator chosen from its
    // drop-down, the value typed into the box.
    void condition(FormSel* d, const QString& field, const QString& op, const QString& value)
    {
        const auto items = d->List1->findItems(field, Qt::MatchExactly);
        ASSERT_EQ(items.size(), 1) << field.toStdString();
        const QModelIndex entry = d->List1->indexFromItem(items[0]);
        ASSERT_EQ(uitest::clickedEntry(d->List1, entry.row()), "");
        if (items[0]->checkState() != Qt::Checked) {
            ASSERT_EQ(uitest::toggledTick(d->List1, entry.row()), "");
        }
        const int i = d->Combo2[0]->findText(op);
        ASSERT_GE(i, 0);
        ASSERT_TRUE(uitest::choose(d->Combo2[0], i));
        ASSERT_TRUE(uitest::fillIn(d->Combo1[0], value));
    }
    void click(QWidget* control) { ASSERT_EQ(uitest::clicked(control), ""); }
    void choose(QComboBox* box, const QString& entry) { ASSERT_TRUE(uitest::choose(box, box->findText(entry))); }
    void tick(QCheckBox* box, bool on) { EXPECT_EQ(uitest::ticked(box, on), ""); }
};

TEST_F(Dialogs, TheFilterDialogListsTheFieldsAndStoresOnlyItsTablesElements)
{
    Form12* w = tankRows();
    app->options.optionTexts[45] = "s0" + QString(c1) + "s1" + c1 + c1 + c1 + c1;
    FormSel* d = openSel();
    ASSERT_TRUE(d);
    EXPECT_EQ(app->services.dialogs->dialog(documents::FilterDialog), d);
    EXPECT_TRUE(app->docTable.stateFlag(documents::FilterDialog));
    EXPECT_EQ(common::readToolTmpTitle(), "筛选");
    EXPECT_EQ(d->windowTitle(), "罐明细表 自动筛选条件");
    EXPECT_TRUE(d->Check1[0]->isChecked());
    // 37 columns less io and opt; from column 10 on compared by value
    ASSERT_EQ(d->List1->count(), 35);
    EXPECT_EQ(d->List1->item(4)->text(), "品名");
    EXPECT_EQ(d->List1->item(10)->text(), "val(" + w->DataGrid1->model()->columnNames()[10] + ")");
    EXPECT_EQ(d->List1->item(5)->toolTip(), "液位_m");
    EXPECT_EQ(d->List1->item(10)->toolTip(), "“" + w->DataGrid1->model()->columnNames()[10] + "” 的数值");
    // a time field offers six operator words; the values are the distinct texts shown
    EXPECT_EQ(uitest::clickedEntry(d->List1, 2), "");
    EXPECT_EQ(d->Combo2[0]->count(), 7);
    EXPECT_EQ(uitest::clickedEntry(d->List1, 4), "");
    EXPECT_EQ(d->Combo2[0]->count(), 13);
    QStringList values;
    for (int i = 0; i < d->Combo1[0]->count(); ++i)
        values << d->Combo1[0]->itemText(i);
    EXPECT_EQ(values, QStringList({"ABC", "o'k", "柴油", "汽油"}));

    condition(d, "品名", "等于", "柴油");
    click(d->Command1[3]);   // 应用
    const QString state = app->options.optionTexts[45];
    EXPECT_EQ(part(state, 0), "s0" + QString(c1) + "s1" + c1 + c1 + c1 + c1);
    EXPECT_EQ(part(state, 1), QString(c1) + "品名" + c3 + "等于" + c3 + "柴油" + c3 + c2 + c1 + c1 + c1);
    EXPECT_EQ(part(state, 3), QString(c1) + "1" + c1 + c1 + c1);
    EXPECT_EQ(slot(1).userFilter, " AND (品名 = '柴油')");
    EXPECT_EQ(w->DataGrid1->recordCount(), 3);
    EXPECT_EQ(w->viewCopy().texts.at(45), state);
    EXPECT_TRUE(slot(1).modified);
    EXPECT_TRUE(d->isVisible());

    // a filter that leaves no record is refused and the dialog stays
    condition(d, "品名", "等于", "煤油");
    click(d->Command1[1]);   // 确定
    EXPECT_EQ(lastBox().text, "没有符合条件的记录，筛选失败！");
    EXPECT_EQ(lastBox().title, "筛选");
    EXPECT_EQ(app->options.optionTexts[45], state);
    EXPECT_EQ(slot(1).userFilter, " AND (品名 = '柴油')");
    EXPECT_EQ(w->DataGrid1->recordCount(), 3);
    ASSERT_TRUE(cmds().formSel());

    // the close box changes nothing else and gives back the busy marks
    d->close();
    QApplication::processEvents();
    EXPECT_FALSE(cmds().formSel());
    EXPECT_FALSE(app->docTable.stateFlag(documents::FilterDialog));
    EXPECT_FALSE(common::readToolTmpTitle());
    EXPECT_EQ(app->options.optionTexts[45], state);
}

TEST_F(Dialogs, RestoreAfterApplyStaysRestoredAndIsRefusedOnAnotherDocument)
{
    Form12* a = tankRows();
    const QString atOpen = app->options.optionTexts[45];
    FormSel* d = openSel();
    condition(d, "品名", "等于", "柴油");
    click(d->Command1[3]);
    ASSERT_EQ(a->DataGrid1->recordCount(), 3);

    // a second document showing the same table
    Form12* b = newDocument();
    ASSERT_NE(a, b);
    showTable(1);
    const QString ofB = app->options.optionTexts[45];
    click(d->Command1[0]);   // 还原 on B: refused
    EXPECT_TRUE(lastBox().text.contains("文档，再点击该按钮")) << lastBox().text.toStdString();
    EXPECT_EQ(app->options.optionTexts[45], ofB);
    ASSERT_TRUE(cmds().formSel());

    app->records().activateWindow(1);
    ASSERT_EQ(app->docTable.currentSlot(), 1);
    click(d->Command1[0]);   // 还原 on A
    EXPECT_FALSE(cmds().formSel());
    EXPECT_EQ(completeFilterStateOf(app->options.optionTexts[45]), completeFilterStateOf(atOpen));
    EXPECT_EQ(slot(1).userFilter, "");
    EXPECT_EQ(a->DataGrid1->recordCount(), 6);
    // it stays restored when the windows change places
    app->records().activateWindow(2);
    app->records().activateWindow(1);
    EXPECT_EQ(app->options.optionTexts[45], a->viewCopy().texts.at(45));
    EXPECT_EQ(tablewindow::filterStatePart(app->options.optionTexts[45], 3, 1), "");
}

TEST_F(Dialogs, TheAdvancedPageAndTheRefusalOnAnotherTable)
{
    Form12* w = tankRows();
    FormSel* d = openSel();
    // 高级 with nothing ticked and no stored filter: an empty text
    click(d->Command1[2]);
    EXPECT_TRUE(d->advancedInFront());
    EXPECT_EQ(d->Text1->toPlainText(), "");
    EXPECT_EQ(d->windowTitle(), "罐明细表 高级筛选条件");
    click(d->Command1[5]);   // 返回
    EXPECT_FALSE(d->advancedInFront());
    condition(d, "品名", "包含", "油");
    click(d->Command1[2]);
    EXPECT_EQ(d->Text1->toPlainText(), "(品名 like '%油%')");
    EXPECT_EQ(uitest::typedOver(d->Text1, "罐号='T1'"), "");
    click(d->Command1[4]);
    EXPECT_FALSE(cmds().formSel());
    EXPECT_EQ(slot(1).userFilter, " and 罐号='T1'");
    EXPECT_EQ(tablewindow::filterStatePart(app->options.optionTexts[45], 2, 1), "罐号='T1'");
    EXPECT_EQ(tablewindow::filterStatePart(app->options.optionTexts[45], 3, 1), "2");
    EXPECT_EQ(column(w, kTank), QStringList({"T1", "T1", "t1"}));   // the database compares text without case

    // 高级筛选 opens on the stored text; 取消 closes with nothing changed
    const QString state = app->options.optionTexts[45];
    trigger("qUery_高级筛选");
    d = cmds().formSel();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Text1->toPlainText(), "罐号='T1'");
    EXPECT_EQ(d->Command1[5]->text(), "取消");
    click(d->Command1[5]);
    EXPECT_FALSE(cmds().formSel());
    EXPECT_EQ(app->options.optionTexts[45], state);

    // another table shown: every button is refused
    d = openSel();
    showTable(0);
    for (int i : {0, 1, 3}) {
        click(d->Command1[size_t(i)]);
        EXPECT_EQ(lastBox().text, "请切换到《罐明细》表，再点击该按钮");
    }
    EXPECT_EQ(app->options.optionTexts[45], state);
    EXPECT_TRUE(cmds().formSel());
}

// ---- sort dialog ----------------------------------------------------------------------------

TEST_F(Dialogs, NumericKeysSortByValueAndComeBackWhenReopened)
{
    Form12* w = tankRows();
    at(w, 3, kLevel);   // 10
    trigger("qUery_记录排序");
    FormSor* d = cmds().formSor();
    ASSERT_TRUE(d);
    EXPECT_EQ(app->services.dialogs->dialog(documents::SortDialog), d);
    EXPECT_TRUE(app->docTable.stateFlag(documents::SortDialog));
    EXPECT_EQ(common::readToolTmpTitle(), "排序");
    EXPECT_EQ(d->windowTitle(), "罐明细表 排序");
    EXPECT_TRUE(d->Check0->isChecked());
    // an empty row first, then every column but io and opt
    EXPECT_EQ(d->Combo1[0]->count(), 1 + 35);
    EXPECT_EQ(d->Combo1[0]->currentText(), "");
    EXPECT_FALSE(d->Check1[0]->isEnabled());

    choose(d->Combo1[0], "液位_m");
    EXPECT_TRUE(d->Check2[0]->isEnabled());
    tick(d->Check2[0], true);
    click(d->Command1[2]);   // 应用
    QStringList levels = column(w, kLevel);
    levels.removeAll("-5");
    levels.removeAll("abc");
    EXPECT_EQ(levels, QStringList({"2.5", "9", "10", "100"}));
    EXPECT_EQ(w->DataGrid1->cellText(0, kLevel), "10");   // the record kept
    const QString clause = "format(液位_m,\"00000000.0000\") ASC";
    EXPECT_EQ(slot(1).sortClause, clause);
    EXPECT_EQ(tablewindow::storedSort(app->options.optionTexts[45], 1), clause);
    EXPECT_TRUE(slot(1).modified);

    // a second key descending; reopening shows both rows
    choose(d->Combo1[2], "品名");
    tick(d->Check1[2], false);
    click(d->Command1[0]);   // 确定 closes
    EXPECT_FALSE(cmds().formSor());
    EXPECT_EQ(slot(1).sortClause, clause + ",品名 DESC");
    EXPECT_FALSE(app->docTable.stateFlag(documents::SortDialog));
    trigger("qUery_记录排序");
    d = cmds().formSor();
    ASSERT_TRUE(d);
    EXPECT_EQ(d->Combo1[0]->currentText(), "液位_m");
    EXPECT_TRUE(d->Check2[0]->isChecked());
    EXPECT_EQ(d->Combo1[1]->currentText(), "品名");
    EXPECT_FALSE(d->Check1[1]->isChecked());

    // another table shown: refused, nothing changes
    showTable(0);
    const QString before = slot(1).sortClause;
    click(d->Command1[2]);
    EXPECT_EQ(lastBox().text, "请切换到《罐明细》表，再点击该按钮");
    EXPECT_EQ(slot(1).sortClause, before);
}

TEST_F(Dialogs, ARefusedSortSaysSoAndKeepsTheOldOrder)
{
    Form12* w = tankRows();
    trigger("qUery_记录排序");
    FormSor* d = cmds().formSor();
    ASSERT_TRUE(d);
    choose(d->Combo1[0], "品名");
    const QStringList order = column(w, 0);
    // the column goes away under the window
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(slot(1).workPath).constData(), &db), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(db, "alter table 罐明细 rename column 品名 to 品名x", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(db);
    click(d->Command1[0]);
    // The grid may have told of the column gone first (its own check of the
    // file runs on a timer): the sort's own box is looked for among them.
    const auto boxes = common::shownBoxes();
    const auto said = std::find_if(boxes.begin(), boxes.end(), [](const common::ShownBox& b) { return b.title == "记录排序"; });
    ASSERT_NE(said, boxes.end());
    EXPECT_TRUE(said->text.endsWith("\n排序失败")) << said->text.toStdString();
    EXPECT_EQ(slot(1).sortClause, "");
    EXPECT_EQ(column(w, 0), order);
}

TEST_F(Dialogs, AStoredSortOnAMissingColumnFailsToLoadTheDialog)
{
    Form12* w = tankRows();
    ASSERT_TRUE(w);
    slot(1).sortClause = "罐号x ASC";
    trigger("qUery_记录排序");
    EXPECT_FALSE(cmds().formSor());
    EXPECT_EQ(lastBox().title, "记录排序");
    EXPECT_TRUE(lastBox().text.startsWith("380")) << lastBox().text.toStdString();
    QApplication::processEvents();
    EXPECT_FALSE(app->docTable.stateFlag(documents::SortDialog));
    EXPECT_FALSE(common::readToolTmpTitle());
    // a header-click sort opens on its column, ascending
    slot(1).sortClause = "时间";
    trigger("qUery_记录排序");
    ASSERT_TRUE(cmds().formSor());
    EXPECT_EQ(cmds().formSor()->Combo1[0]->currentText(), "时间");
    EXPECT_TRUE(cmds().formSor()->Check1[0]->isChecked());
}

TEST_F(Dialogs, PicturesOfTheDialogs)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the dialog pictures";
    Form12* w = tankRows();
    app->mainWindow().resize(1100, 700);
    app->mainWindow().show();
    FormSel* sel = openSel();
    ASSERT_TRUE(sel);
    condition(sel, "品名", "包含", "柴油");
    QApplication::processEvents();
    EXPECT_TRUE(sel->grab().save(out + "/formsel_auto.png"));
    click(sel->Command1[2]);
    EXPECT_TRUE(sel->grab().save(out + "/formsel_advanced.png"));
    sel->close();
    trigger("qUery_记录排序");
    FormSor* sor = cmds().formSor();
    ASSERT_TRUE(sor);
    choose(sor->Combo1[0], "液位_m");
    tick(sor->Check2[0], true);
    QApplication::processEvents();
    EXPECT_TRUE(sor->grab().save(out + "/formsor.png"));
    sor->close();
    // the document information box as the user sees it
    common::clearScript();
    QTimer::singleShot(300, [out] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top->inherits("QDialog") && top->windowTitle() == "文档信息") {
                top->grab().save(out + "/docinfo.png");
                top->close();
            }
    });
    at(w, 1, 0);
    cmds().fileMsg();
}

// A value typed into a cell and not yet written: the filter, sort and hide
// commands are out of the clerk's reach until it is written; a table switch,
// which stays in reach, writes it first.
TEST_F(Dialogs, APendingCellEditIsGuardedBeforeEachCommand)
{
    Form12* w = tankRows();
    showWindow();
    app->options.optionFlags[25] = true;   // cells editable in the grid
    clickCell(w, 1, "品名");
    tablewindow::RecordGrid* g = w->DataGrid1;
    g->sendKey(Qt::Key_F2);
    QLineEdit* editor = g->split(g->currentSplit())->cellEditor();
    ASSERT_TRUE(editor);
    QTest::keyClicks(editor, "X");
    ASSERT_EQ(slot(1).statusText, "...");
    const bool hidden = app->options.flag(velk6::flagHideVoid);
    for (const char* item : {"qUery_筛选条件", "qUery_高级筛选", "qUery_记录排序", "qUery_隐藏作废", "RK_Format_筛选条件r",
                             "RK_Format_高级筛选r", "RK_Format_格式记录排序"}) {
        QString why;
        EXPECT_FALSE(uitest::useItem(app->mainWindow(), app->mainWindow().action(item), &why)) << item;
        EXPECT_TRUE(why.endsWith("the menu cannot be opened")) << item << ": " << why.toStdString();
    }
    EXPECT_FALSE(cmds().formSel());
    EXPECT_FALSE(cmds().formSor());
    EXPECT_EQ(app->options.flag(velk6::flagHideVoid), hidden);

    // A table switch stays in reach: the typed value is written before the
    // switch, nothing is lost.
    clickButton("汇总");
    EXPECT_EQ(slot(1).currentTable, 0);
    EXPECT_EQ(slot(1).statusText, "");
    db::Connection conn;
    ASSERT_TRUE(conn.open(slot(1).workPath));
    EXPECT_EQ(conn.scalar("select 品名 from 罐明细 where 明细号 = ?", {B1 + "-0001"}).value().toString(), "柴油X");
}
