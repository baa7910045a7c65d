// The entry bar inside velk6: binding on activation and table switch, the
// refresh with its Null mark, the lock and its end, the menu commands and the
// editing focus cycle, on documents made from the template.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "velk6/program/standins.h"
#include "platform/winui/widgets/balloontip.h"
#include "velk6/computation/computationhost.h"
#include "velk6/computation/vesselstate.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/optionstore.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenu>
#include <QMouseEvent>
#include <QRadioButton>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTest>

using namespace gridtest;
using velk6::entrybar::EntryBar;

namespace {

const QString B1 = QStringLiteral("090307000000001");

class Bar : public GridTest {
protected:
    void startBar()
    {
        start();
        showWindow();
    }
    EntryBar& bar() { return *dynamic_cast<EntryBar*>(app->services.entryBar.get()); }
    QLabel* label(int i) { return bar().items().label(i); }
    QLineEdit* cell(int i) { return bar().items().text(i); }
    QString& option(int i) { return app->options.optionTexts[std::size_t(i)]; }

    // A document whose 罐明细 shows one row of batch B1 (时间 Null, 油温_℃
    // 12.5) on a 1 x 4 bar: item 1 时间, item 4 油温_℃.
    tablewindow::Form12* tankDocument()
    {
        startBar();
        tablewindow::Form12* w = newDocument();
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath));
        EXPECT_TRUE(conn.execute(QStringLiteral("delete from 汇总")));
        addBatch(1, B1, QStringLiteral("2009-3-7 8:0:0"), QStringLiteral("长江1"));
        insert(1, QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("时间"), QStringLiteral("油温_℃")},
               {B1 + QStringLiteral("-0001"), QVariant(), QStringLiteral("12.5")});
        option(49) = QStringLiteral("1x4y1z0");
        option(50) = slot(1).formatVersion > 3 ? QStringLiteral("020**0**0100") : QStringLiteral("02****10");
        option(51) = QString();
        app->services.grid->viewG2m(1);
        showTable(-1);
        // An empty view of the selected batches got a new record on the
        // way; B1's row alone stays, and is clicked.
        EXPECT_TRUE(conn.execute(QStringLiteral("delete from 罐明细 where 明细号 <> ?"), {B1 + QStringLiteral("-0001")}));
        showTable(-1);
        clickCell(w, 1, QStringLiteral("明细号"));
        return w;
    }
    void grab(const QString& name)
    {
        const QString dir = QDir::temp().filePath(QStringLiteral("velk6-entrybar-shots"));
        QDir().mkpath(dir);
        app->mainWindow().Picture3[2]->grab().save(dir + u'/' + name + QStringLiteral(".png"));
    }
};

TEST_F(Bar, ShowingATableBindsItsItemsAndMarksANullField)
{
    tankDocument();
    ASSERT_EQ(slot(1).tableName, QStringLiteral("罐明细"));
    ASSERT_EQ(bar().state().itemCount(), 4);
    EXPECT_EQ(bar().state().itemFields, QStringList({QString(), QStringLiteral("时间"), QString(), QString(),
                                                     QStringLiteral("油温_℃")}));
    EXPECT_EQ(bar().state().fieldSlots[2], 0);   // the slot string was empty
    EXPECT_EQ(cell(4)->text(), QStringLiteral("12.5"));
    EXPECT_EQ(label(4)->text(), QStringLiteral("油温_℃"));
    EXPECT_FALSE(label(4)->font().strikeOut());
    // The Null 时间: struck through, padded, and the warning as the cell's tip.
    EXPECT_EQ(label(1)->text(), QStringLiteral("  时间  "));
    EXPECT_TRUE(label(1)->font().strikeOut());
    EXPECT_EQ(cell(1)->toolTip(), velk6::entrybar::nullTip());
    // Full grid off: unnamed items show no cell.
    EXPECT_TRUE(cell(2)->isHidden());
    EXPECT_FALSE(app->mainWindow().action(QStringLiteral("View_显示无名项"))->isChecked());
    grab(QStringLiteral("null-mark"));
}

TEST_F(Bar, FullGridAndFontSizeCommandsStoreTheirStrings)
{
    tankDocument();
    // 全网格 writes "-1" behind the z and shows every cell.
    trigger("View_显示无名项");
    EXPECT_EQ(option(49), QStringLiteral("1x4y1z-1"));
    EXPECT_FALSE(cell(2)->isHidden());
    EXPECT_TRUE(app->mainWindow().action(QStringLiteral("RK_Listing_显示无名项r"))->isChecked());

    option(6) = QStringLiteral("9//11");
    slot(1).modified = false;
    common::scriptAnswers({{1, QStringLiteral("14")}});
    trigger("View_清单字号");
    EXPECT_EQ(option(6), QStringLiteral("9/14/11//"));
    EXPECT_EQ(label(4)->font().pointSizeF(), 14.0);
    EXPECT_TRUE(slot(1).modified);
    // Refused answers change nothing.
    for (const char* answer : {"0", "18", "abc"}) {
        common::scriptAnswers({{1, QString::fromUtf8(answer)}, {1, std::nullopt}});
        trigger("View_清单字号");
        EXPECT_EQ(option(6), QStringLiteral("9/14/11//")) << answer;
    }
    grab(QStringLiteral("font-14-full-grid"));
}

TEST_F(Bar, ReshapingMarksTheDocumentAndSurvivesActivation)
{
    tankDocument();
    slot(1).modified = false;
    QTest::mouseClick(cell(1), Qt::LeftButton);
    ASSERT_EQ(app->focus.currentItem, 1);
    // A 1-row bar takes no row below its last; the item inserted in the row
    // pushes the named 油温_℃ out, which is asked once.
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    trigger("View_插入一行");
    trigger("RK_Listing_插入一项r");
    EXPECT_EQ(boxTitles().size(), 2);
    EXPECT_EQ(bar().state().itemFields.value(2), QStringLiteral("时间"));
    EXPECT_TRUE(slot(1).modified);
    const QString items = option(50);
    // Activating the window again brings back its own copy, which the
    // command updated.
    current()->activate();
    EXPECT_EQ(option(50), items);
    EXPECT_EQ(bar().state().itemFields.value(2), QStringLiteral("时间"));
}

TEST_F(Bar, LockShowsItsMarkWarnsOnAnotherWindowAndEndsWithItsDocument)
{
    tankDocument();
    velk6::MDIForm1& form = app->mainWindow();
    app->focus.currentItem = 4;
    common::scriptAnswers({{1, std::nullopt}});
    trigger("View_锁定清单");
    ASSERT_TRUE(bar().locked());
    EXPECT_TRUE(form.action(QStringLiteral("RK_Listing_锁定清单"))->isChecked());
    EXPECT_FALSE(form.LabelLock->isHidden());
    EXPECT_EQ(form.LabelLock->text(), QString(QChar(0x2639)));
    EXPECT_EQ(form.LabelLock->palette().color(QPalette::WindowText), QColor(255, 0, 0));
    EXPECT_EQ(form.LabelLock->size(), form.LabelLock->sizeHint());   // sized as it shows
    EXPECT_FALSE(form.Text2->isEnabled());
    EXPECT_EQ(bar().state().lock.lockSqlHead(), QStringLiteral("update 罐明细 set   "));
    EXPECT_EQ(bar().layoutListing(4, false, false), 0);
    grab(QStringLiteral("locked"));

    // Another document: the locked window's deactivation warns.
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}, {1, std::nullopt}});
    newDocument();
    ASSERT_EQ(app->docTable.currentSlot(), 2);
    EXPECT_TRUE(boxTitles().contains(QStringLiteral("锁定无效")));
    EXPECT_TRUE(bar().locked());

    // Closing the locked document ends the lock.
    common::scriptAnswers({{7, std::nullopt}, {7, std::nullopt}, {7, std::nullopt}});
    app->records().closeWindow(1);
    EXPECT_FALSE(bar().locked());
    EXPECT_TRUE(form.LabelLock->isHidden());
    EXPECT_TRUE(form.Text2->isEnabled());
}

TEST_F(Bar, CtrlF2CyclesGridCellEditBox)
{
    tablewindow::Form12* w = tankDocument();
    velk6::MDIForm1& form = app->mainWindow();
    // Ctrl+F2 is the shortcut of 切换编辑器.
    ASSERT_EQ(form.action(QStringLiteral("Edit_切换编辑器"))->shortcut(), QKeySequence(QStringLiteral("Ctrl+F2")));
    auto press = [] {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F2, Qt::ControlModifier);
        QApplication::processEvents();
    };
    // From the grid's 油温_℃ cell to the entry cell bound to it, its text selected.
    clickCell(w, 1, QStringLiteral("油温_℃"));
    ASSERT_EQ(app->focus.editOrigin, 1);
    press();
    EXPECT_EQ(bar().focusedCell(), 4);
    EXPECT_EQ(QApplication::focusWidget(), cell(4));
    EXPECT_EQ(cell(4)->selectedText(), QStringLiteral("12.5"));
    // From the entry cell to the edit box.
    press();
    EXPECT_EQ(QApplication::focusWidget(), form.Text2);
    // From the edit box back to the grid.
    press();
    EXPECT_EQ(app->focus.editOrigin, 1);
    EXPECT_TRUE(current()->isAncestorOf(QApplication::focusWidget()) || QApplication::focusWidget() == current());
}

} // namespace

namespace {

TEST_F(Bar, InputOutputSwitchOfTheCurrentItem)
{
    tankDocument();
    bar().state().fieldSlots[2] = 4;   // 油温_℃ shows category 2
    auto& inputs = app->options.schemeInputs;
    const std::size_t row2 = std::size_t(velk6::OptionStore::element(2, 0));
    inputs[row2] = true;
    app->state.schemeChanged = false;
    app->focus.currentItem = 4;
    bar().switchListingIO();
    EXPECT_FALSE(inputs[row2]);
    EXPECT_TRUE(app->state.schemeChanged);
    const QColor grey = label(4)->palette().color(QPalette::WindowText);
    bar().switchListingIO();
    EXPECT_TRUE(inputs[row2]);
    EXPECT_NE(label(4)->palette().color(QPalette::WindowText), grey);
    // No current item, or a locked scheme: refused, nothing flips.
    common::scriptAnswers({{1, std::nullopt}, {1, std::nullopt}});
    app->focus.currentItem = 0;
    bar().switchListingIO();
    app->focus.currentItem = 4;
    app->options.schemeMethods[std::size_t(velk6::OptionStore::element(21, 0))] = true;
    bar().switchListingIO();
    EXPECT_TRUE(inputs[row2]);
    EXPECT_EQ(boxTitles(), QStringList({QStringLiteral(" 切换 I/O"), QStringLiteral("切换 I/O")}));
}

} // namespace

namespace {

// 品名 set up on item 2 two cells wide: the strings of the table kind are
// written at once and come back with the document.
TEST_F(Bar, ABindingSurvivesSaveAndReopen)
{
    tankDocument();
    slot(1).modified = false;
    bar().addListingItem(4, 2, 1);   // column 4 is 品名
    EXPECT_EQ(bar().state().itemFields.value(2), QStringLiteral("品名"));
    EXPECT_TRUE(slot(1).modified);
    const bool spans = slot(1).formatVersion > 3;
    const QString items = option(50);
    EXPECT_EQ(items, spans ? QStringLiteral("020041**0100") : QStringLiteral("0204**10"));
    const QString slotText = option(51);
    EXPECT_EQ(slotText.mid(2 * 25, 2), QStringLiteral("02"));   // 品名 is category 25
    const QString path = saveAsAndClose(QStringLiteral("bound.rcdf"));
    option(50).clear();
    open(path);
    showTable(-1);
    EXPECT_EQ(option(50), items);
    EXPECT_EQ(option(51), slotText);
    EXPECT_EQ(bar().state().itemFields.value(2), QStringLiteral("品名"));
    EXPECT_EQ(bar().state().itemSpans.value(2), spans ? 1 : 0);
}

} // namespace

namespace {

// What the edit bar's controls, the group buttons, the grips and the
// groups' menu items deliver.
struct Recorder : velk6::entrybar::EntryCellEvents {
    QStringList seen;
    void Label4_Click(int i) override { seen << QStringLiteral("button %1").arg(i); }
    void Option1_Click(int i) override { seen << QStringLiteral("group %1").arg(i); }
    void Option1_MouseUp(int i, int button, int, double, double) override
    {
        seen << QStringLiteral("group up %1 %2").arg(i).arg(button);
    }
    void Check1_Click() override { seen << QStringLiteral("auto box"); }
    void View_下拉列表设置_Click() override { seen << QStringLiteral("submenu"); }
    void View_自动分组_Click() override { seen << QStringLiteral("auto item"); }
    void View_列表分组_Click(int i) override { seen << QStringLiteral("rename %1").arg(i); }
    void View_列表排序_Click() override { seen << QStringLiteral("sort"); }
    void RK_分组右键_命名_Click() override { seen << QStringLiteral("popup rename"); }
    void Label3_MouseMove(int i, int button, int, double, double) override
    {
        seen << QStringLiteral("grip %1 %2").arg(i).arg(button);
    }
};

TEST_F(Bar, EditBarButtonsGroupsAndGripsReachTheCellEvents)
{
    tankDocument();
    velk6::MDIForm1& form = app->mainWindow();
    const QStringList commands{QStringLiteral("View_自动分组"), QStringLiteral("View_列表分组(2)"),
                               QStringLiteral("View_列表排序"), QStringLiteral("RK_分组右键_命名")};
    // The running velk6 installs its cell events at start; the groups'
    // commands then reach whichever events are installed.
    Recorder rec;
    bar().setCellEvents(&rec);
    velk6::refreshCommands();
    for (const QString& name : commands)
        useItem(form.action(name));
    emit form.menu(QStringLiteral("View_下拉列表设置"))->aboutToShow();
    // Opening the 下拉列表设置 submenu on the way to an item reaches the
    // events too.
    EXPECT_EQ(rec.seen, (QStringList{QStringLiteral("submenu"), QStringLiteral("auto item"), QStringLiteral("submenu"),
                                     QStringLiteral("rename 2"), QStringLiteral("submenu"), QStringLiteral("sort"),
                                     QStringLiteral("popup rename"), QStringLiteral("submenu")}));

    // A group chosen by a click or by code; a right button released on one.
    rec.seen.clear();
    QTest::mouseClick(form.Option1[2], Qt::LeftButton);
    form.Option1[3]->setChecked(true);
    QTest::mouseClick(form.Option1[4], Qt::RightButton);
    QTest::mouseClick(form.Check1, Qt::LeftButton, {}, QPoint(6, form.Check1->height() / 2));
    EXPECT_EQ(rec.seen, (QStringList{QStringLiteral("group up 2 1"), QStringLiteral("group 2"), QStringLiteral("group 3"),
                                     QStringLiteral("group up 4 2"), QStringLiteral("auto box")}));

    // The buttons answer while the edit box edits (they are enabled then).
    rec.seen.clear();
    app->focus.editOrigin = -2;
    velk6::refreshCommands();
    ASSERT_FALSE(form.Label4[2]->isEnabled());   // ＝ waits for an entry cell
    for (int i : {1, 3, 2, 0})
        QTest::mouseClick(form.Label4[std::size_t(i)], Qt::LeftButton);
    EXPECT_EQ(rec.seen, (QStringList{QStringLiteral("button 1"), QStringLiteral("button 3"), QStringLiteral("button 0")}));

    // The toolbar's grip and the entry bar's, moved with the button held.
    rec.seen.clear();
    for (int i : {0, 5}) {
        QMouseEvent move(QEvent::MouseMove, QPointF(1, 4), QPointF(1, 4), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(form.Label3[std::size_t(i)], &move);
    }
    EXPECT_EQ(rec.seen, (QStringList{QStringLiteral("grip 0 1"), QStringLiteral("grip 5 1")}));

    // The edit bar as the user sees it, buttons and group buttons included,
    // laid out for a window of 1024 pixels on a screen of 1024 x 768: the
    // buttons side by side, none under another control.
    app->state.screenScaleX = 1;
    app->state.screenScaleY = 1;
    form.resize(1024, form.height());
    form.edittingFormat();
    for (std::size_t i = 0; i < 4; ++i) {
        QLabel* b = form.Label4[i];
        const QPoint centre = b->geometry().center();
        EXPECT_EQ(form.Picture3[1]->childAt(centre), b) << i;
        for (QWidget* other : {static_cast<QWidget*>(form.Text2), static_cast<QWidget*>(form.Label5)})
            EXPECT_FALSE(b->geometry().intersects(other->geometry())) << i;
    }
    EXPECT_LE(form.Check1->geometry().right(), form.Picture3[1]->width());
    const QString dir = QDir::temp().filePath(QStringLiteral("velk6-entrybar-shots"));
    QDir().mkpath(dir);
    form.Picture3[1]->grab().save(dir + QStringLiteral("/edit-bar.png"));
    bar().setCellEvents(nullptr);
}

// Counts what the entry bar asks of record editing.
struct FillEditing : velk6::EditingStandIn {
    int closes = 0;
    void closeFillConnection() override { ++closes; }
};

TEST_F(Bar, VesselTipsFollowTheRecordAndLeaveWithTheirItems)
{
    tankDocument();
    db::Recordset* rs = app->services.grid->recordSet(1);
    ASSERT_TRUE(rs);
    ASSERT_TRUE(rs->setValue(QStringLiteral("罐号"), QStringLiteral("T7")));
    auto& host = dynamic_cast<computation::ComputationHost&>(*app->services.computation);
    computation::VesselState& v = host.vesselState();

    // Adding 罐号 looks its tank up for the record.
    bar().addListingItem(int(rs->fieldNames().indexOf(QStringLiteral("罐号"))), 2, 0);
    EXPECT_EQ(v.kind, computation::VesselState::Kind::tank);
    EXPECT_EQ(v.vesselName, QStringLiteral("T7"));
    bar().addListingItem(int(rs->fieldNames().indexOf(QStringLiteral("浮顶"))), 3, 0);
    ASSERT_EQ(bar().state().fieldSlots[15], 2);
    ASSERT_EQ(bar().state().fieldSlots[14], 3);

    // The refresh shows the filing summary and the roof warning (no level: on its legs).
    v.tankFilingText = QStringLiteral("☆注意☆ 品名与备案不符！");
    v.tankUncertainBottom = 1800;
    v.tankUncertainTop = 2600;
    bar().refreshListing(slot(1).tableName, slot(1).currentTable);
    auto tips = app->mainWindow().balloonTips;
    EXPECT_EQ(tips[4]->control(), cell(2));
    EXPECT_EQ(tips[4]->Icon, 2);
    EXPECT_EQ(tips[4]->Title, QStringLiteral("备案数据摘要：T7"));
    EXPECT_EQ(cell(2)->palette().color(QPalette::Base), QColor(255, 255, 0));
    EXPECT_EQ(tips[5]->control(), cell(3));
    EXPECT_EQ(tips[5]->Title, QStringLiteral("浮顶落底！"));
    EXPECT_EQ(cell(3)->palette().color(QPalette::Base), QColor(255, 255, 0));
    grab(QStringLiteral("vessel-tips"));

    // Taking an item off takes its tip down.
    bar().cancelListingItem(3, true);
    EXPECT_EQ(tips[5]->control(), nullptr);
    EXPECT_EQ(tips[4]->control(), cell(2));
    bar().cancelListingItem(2, true);
    EXPECT_EQ(tips[4]->control(), nullptr);

    // Switching the Enter fill off closes the fill's reading; on keeps it.
    auto editing = std::make_unique<FillEditing>();
    FillEditing* fill = editing.get();
    app->services.editing = std::move(editing);
    bool& on = app->options.optionFlags[std::size_t(velk6::flagEnterFills)];
    on = true;
    bar().enterFillToggle();
    EXPECT_FALSE(on);
    EXPECT_EQ(fill->closes, 1);
    bar().enterFillToggle();
    EXPECT_TRUE(on);
    EXPECT_EQ(fill->closes, 1);
}

} // namespace

namespace {

// Completion in a cell from the rows of the grid's column: from the last row
// upwards, letter case counting, never the current record's own text, each
// call going on above the previous find.
TEST_F(Bar, CompletionOffersTheColumnsEarlierTextsInTurn)
{
    tankDocument();
    db::Recordset* rs = app->services.grid->recordSet(1);
    ASSERT_TRUE(rs);
    for (const char* tank : {"T12", "t13", "T14"})
        insert(1, QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("罐号")},
               {B1 + QStringLiteral("-") + QString::fromUtf8(tank), QString::fromUtf8(tank)});
    showTable(-1);
    rs = app->services.grid->recordSet(1);
    ASSERT_TRUE(rs);
    // B1's four rows first; the record the view switch added for the new
    // document's own batch (no 罐号) comes after them.
    ASSERT_GE(rs->recordCount(), 4);
    ASSERT_TRUE(rs->moveFirst());
    ASSERT_TRUE(rs->setValue(QStringLiteral("罐号"), QStringLiteral("T10")));   // the current record's own text
    const int column = int(rs->fieldNames().indexOf(QStringLiteral("罐号")));
    bar().addListingItem(column, 2, 0);
    app->options.optionFlags[27] = true;
    app->focus.currentColumn = column;
    app->mainWindow().Combo1->clear();
    QLineEdit* c = cell(2);
    auto type = [&](const QString& typed) {
        c->setText(typed);
        c->setModified(true);   // as typing leaves it
        c->setCursorPosition(int(typed.size()));
        bar().textAutoInput(c);
        return c->text();
    };
    bar().state().autoInputPosition = 0;
    QStringList offered;
    for (int i = 0; i < 3; ++i)
        offered << type(QStringLiteral("T1"));
    EXPECT_EQ(offered, (QStringList{QStringLiteral("T14"), QStringLiteral("T12"), QStringLiteral("T14")}));
    EXPECT_EQ(c->selectedText(), QStringLiteral("4"));
    bar().state().autoInputPosition = 0;
    EXPECT_EQ(type(QStringLiteral("T12")), QStringLiteral("T12"));   // more typed: from the rows found before
    EXPECT_EQ(type(QStringLiteral("t")), QStringLiteral("t13"));
    EXPECT_EQ(type(QStringLiteral("T10")), QStringLiteral("T10"));   // never the record being typed
    EXPECT_EQ(c->selectedText(), QString());
}

} // namespace
