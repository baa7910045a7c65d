// velk6's toolbar and status bar with a document open, on velk6 as it is
// assembled: a right release beside the buttons, the blink of the scheme
// warning, the panels at both screen widths, their tips, their copy to the
// clipboard and the grip that moves the bar.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/showntext.h"
#include "platform/winui/widgets/balloontip.h"
#include "platform/winui/widgets/sound.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/barstack.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>

namespace {

// Starts velk6 with both bars visible and plays the mouse to them by sending events straight to
// the panels, so the tests do not depend on where the real pointer is.
class BarsShown : public gridtest::GridTest {
protected:
    void TearDown() override
    {
        // The recording switch and the list of played sounds live outside the fixture, so they are
        // put back here; otherwise a later test would start with the sounds of this one.
        winui::sound::setRecording(false);
        winui::sound::clearPlayed();
        GridTest::TearDown();
    }
    // velk6 shown with its bars, a new document's tank details shown.
    velk6::MDIForm1& shownWindow()
    {
        // The program has to be started before app->mainWindow() can be asked for, and the bars
        // are switched before the document is made.
        start();
        showWindow();
        velk6::MDIForm1& form = app->mainWindow();
        // A bar that is already checked is left alone, since triggering its item again would
        // switch it off. Two tries at most keep a switch that does not respond from looping for
        // ever.
        for (const char* bar : {"View_工具栏", "View_状态栏"})
            for (int i = 0; i < 2 && !form.action(QString::fromUtf8(bar))->isChecked(); ++i)
                trigger(bar);
        // EXPECT is used because an ASSERT returns without a value and cannot stand in a function
        // that returns a reference.
        EXPECT_TRUE(newDocument());
        showTable(1);
        QApplication::processEvents();
        return form;
    }
    QLabel* panel(int p) { return app->mainWindow().panel(p); }
    QPoint middle(int p) { return panel(p)->rect().center(); }
    void move(QWidget* w, QPoint at, Qt::MouseButtons buttons = Qt::NoButton)
    {
        // A move event carries no button of its own; a held button goes into the buttons argument,
        // which is what makes a move count as a drag. Local and global positions are both given so
        // that either can be used by the receiver.
        QMouseEvent e(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
    // The move lands on the middle of panel p, shifted down by dy pixels; a negative dy goes up.
    void moveOver(int p, Qt::MouseButtons buttons = Qt::NoButton, int dy = 0)
    {
        move(panel(p), middle(p) + QPoint(0, dy), buttons);
    }
};

// The two derived classes add nothing and only give the tests separate suite names.
class StatusBar : public BarsShown {};
class ToolbarWithDocument : public BarsShown {};

TEST_F(ToolbarWithDocument, RightReleaseBesideTheButtonsLeavesNoMark)
{
    velk6::MDIForm1& form = shownWindow();
    // Starting on the summary gives the click at the end something to change: table 1 being
    // current afterwards shows that it was obeyed.
    showTable(0);
    // Two pixels from the right end, at half height, there is bar but no button; the assertion
    // after it confirms this, as a click on a button would test something else.
    const QPoint beside(form.Toolbar1->width() - 2, form.Toolbar1->height() / 2);
    ASSERT_EQ(form.Toolbar1->actionAt(beside), nullptr);
    QTest::mouseClick(form.Toolbar1, Qt::RightButton, {}, beside);
    // A mark left behind by the right button would still be there when the next left click is
    // handled.
    EXPECT_EQ(form.toolbarMouseButton, 0);
    // The next plain click on a table's button shows that table of the
    // selected batches.
    QTest::mouseClick(form.Toolbar1->widgetForAction(form.toolbarButton(12)), Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(slot(1).currentTable, 1);
}

TEST_F(ToolbarWithDocument, BlinkBeepsWithTheAlarmEvenWhenSoundsAreOff)
{
    // The sound file is in place and recording is on before velk6 starts; the test then reads the
    // list of played sounds and needs no audible output.
    writeFile(QStringLiteral("di.wav"), "RIFF");
    winui::sound::setRecording(true);
    velk6::MDIForm1& form = shownWindow();
    // Sounds stay off for both rounds of the loop, so the difference in beeps can come only from
    // the alarm flag.
    app->options.flag(velk6::flagSounds) = false;
    for (bool alarm : {true, false}) {
        app->options.flag(velk6::flagSchemeAlarm) = alarm;
        winui::sound::clearPlayed();
        QStringList phases;
        for (int tick = 0; tick < 4; ++tick) {
            // The timer's handler is called directly, which makes four ticks exact and needs no
            // waiting.
            form.Timer2_Timer();
            phases << (form.messageImageShown() ? QStringLiteral("on") : QStringLiteral("off"));
        }
        EXPECT_EQ(phases, (QStringList {QStringLiteral("on"), QStringLiteral("off"), QStringLiteral("on"), QStringLiteral("off")}));
        // Four ticks make two full on and off cycles, and with the alarm set that is two sounds,
        // not four. Without it the image still blinks but nothing is played.
        EXPECT_EQ(winui::sound::played().size(), alarm ? 2 : 0);
    }
}

TEST_F(StatusBar, DoubleClickCopiesTheFourPanels)
{
    velk6::MDIForm1& form = shownWindow();
    // Panel 6 is left without a text on purpose: it still takes its place in the copy, as the
    // empty line between 批次 and A.
    form.setPanelText(4, QStringLiteral("打开文档..."));
    form.setPanelText(5, QStringLiteral("批次"));
    form.setPanelText(7, QStringLiteral("A"));
    QTest::mouseDClick(form.panel(5), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("打开文档...\r\n批次\r\n\r\nA"));
}

// A selection's figures (panel 6) show whole beside a long batch text
// (panel 5), which gives way and is cut, at both screen widths.
TEST_F(StatusBar, TheFiguresShowWholeBesideALongBatchText)
{
    velk6::MDIForm1& form = shownWindow();
    const QString batch = QStringLiteral(" 主线   动向:收  开始:2026-12-17 13:34:31  结束:2026-12-17 13:34:31  船名:长江油588  品名:柴油  货主:华东石化  合计:1545.755t");
    const QString stats = QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364.456  最大=11364.456  最小=11364.455");
    form.setPanelText(5, batch);
    form.setPanelText(6, stats);
    // The same texts stay in place while the width changes, so the bar has to share out its room
    // again on a resize and not only when a text is set.
    for (const int width : {1024, 1280}) {
        form.resize(width, 700);
        // The resize leaves layout work in the event queue, and the widths below mean something
        // only after that has run.
        QApplication::processEvents();
        QApplication::processEvents();
        QLabel* figures = form.panel(6);
        EXPECT_GE(figures->contentsRect().width(), figures->fontMetrics().horizontalAdvance(stats)) << width;
        // Width alone would not be enough: a panel can be wide and still reach past the window's
        // right edge. Its right end is therefore mapped into the window's coordinates.
        EXPECT_LE(figures->mapTo(&form, QPoint(figures->width(), 0)).x(), form.width()) << width;
        // Panel 5 has to be narrower than its text, which shows that the room was really short and
        // that this panel gave it up; the next check keeps it from shrinking below 260.
        EXPECT_LT(form.panel(5)->contentsRect().width(), form.panel(5)->fontMetrics().horizontalAdvance(batch)) << width;
        EXPECT_GE(form.panel(5)->width(), 260) << width;
    }
}

// Beside long texts in panels 5 and 6 every panel keeps its designed width
// on the bar: the operation state (panel 4, where a pending edit shows
// "...") above all; the figures show whole where the bar has room for them.
TEST_F(StatusBar, EveryPanelKeepsItsWidthBesideLongTexts)
{
    velk6::MDIForm1& form = shownWindow();
    const QString batch = QStringLiteral(" 主线   动向:收  开始:2026-12-17 13:34:31  结束:2026-12-17 13:34:31  船名:长江油588  品名:柴油  货主:华东石化  合计:1545.755t");
    const QString stats = QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364.456  最大=11364.456  最小=11364.455");
    const QString many = QStringLiteral("12个数据中有12个数值  求和=136373.47195  平均=11364.4559958  最大=1234567.891  最小=-11364.4559958");
    const QString sort = QStringLiteral("罐号 ASC, 时间 DESC, 首／末 ASC, 表号／舱号 ASC, 车船号 DESC, 管线号 ASC, 流量计号 ASC");
    // Indexed by the panel number, which starts at 1, so entry 0 is a filler.
    const int designed[8] = {0, 12, 4, 4, 72, 260, 180, 40};
    // Two texts for panel 4, three for panel 6 and two window widths make twelve layouts, all run
    // on the same window, so each one also starts from the layout before it.
    for (const QString& four : {QStringLiteral("..."), QStringLiteral("保存时间：2026-12-17 13:34:31")})
        for (const QString& six : {stats, many, sort})
            for (const int width : {1024, 1280}) {
                // The trace names the combination, since a failed panel number alone would not
                // tell which of the twelve it belongs to.
                SCOPED_TRACE(six.left(12).toStdString() + " " + four.toStdString() + " " + std::to_string(width));
                form.setPanelText(4, four);
                form.setPanelText(5, batch);
                form.setPanelText(6, six);
                form.setPanelText(7, QStringLiteral("A"));
                form.resize(width, 700);
                QApplication::processEvents();
                QApplication::processEvents();
                // Each panel must keep its width and also end inside the window; keeping the
                // widths by pushing the last panels off the edge would fail the second check.
                for (int p = 1; p <= 7; ++p) {
                    EXPECT_GE(form.panel(p)->width(), designed[p]) << p;
                    EXPECT_LE(form.panel(p)->mapTo(&form, QPoint(form.panel(p)->width(), 0)).x(), form.width()) << p;
                }
                QLabel* state = form.panel(4);
                // The room inside the panel is measured against "..." even while the longer save
                // time is shown, so the sign of a pending edit fits at any of these moments.
                EXPECT_GE(state->contentsRect().width(), state->fontMetrics().horizontalAdvance(QStringLiteral("..."))) << "...";
                // Only the shortest of the three texts is required to show whole at both widths;
                // the other two just have to leave every panel its width.
                if (six == stats) {
                    EXPECT_GE(form.panel(6)->contentsRect().width(), form.panel(6)->fontMetrics().horizontalAdvance(six));
                }
            }
}

// A panel's text cut to its width ends with "…" where it is cut, never
// inside a number: the number is left out whole.
TEST_F(StatusBar, APanelIsNeverCutInsideANumber)
{
    // All widths are measured with the application's font, so the cases hold for whatever font the
    // test machine has.
    const QFontMetrics m(QApplication::font());
    const QString stats = QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364.456  最大=-11364.456");
    // At the width of "平均=11364.4…" the cut falls inside 11364.456, so the text goes back to "平均="
    // before the ellipsis. A minus sign belongs to its number: a cut after "最大=-1" leaves "最大=". A
    // cut inside a word, as after "平", drops nothing more.
    const struct {
        QString upTo;   // the width: that of this start of the text and "…"
        QString shown;
    } cases[] = {
        {stats, stats},                                                              // room for all
        {QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364.4"), QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=")},
        {QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364"), QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=")},
        {QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=1"), QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=")},
        {QStringLiteral("3个数据中有3个数值  求和=34093.368  平"), QStringLiteral("3个数据中有3个数值  求和=34093.368  平")},
        {QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364.456  最大=-1"), QStringLiteral("3个数据中有3个数值  求和=34093.368  平均=11364.456  最大=")},
        {QStringLiteral("3个数据中有3"), QStringLiteral("3个数据中有3")},                 // a number that ends at the cut is whole
    };
    for (const auto& c : cases) {
        // The full text is measured without an ellipsis, as none is added when everything fits.
        // The one pixel on top keeps a text that fits exactly from being cut.
        const int width = (c.upTo == stats ? m.horizontalAdvance(stats) : m.horizontalAdvance(c.upTo + QChar(0x2026))) + 1;
        const QString expected = c.upTo == stats ? stats : c.shown + QChar(0x2026);
        EXPECT_EQ(common::elidedLine(stats, m, width), expected) << c.upTo.toStdString();
    }
}

// A panel is one line high: a text of several lines shows on one line,
// whole, while the tip and the clipboard get the text as written.
TEST_F(StatusBar, MultiLinePanelsShowWholeOnOneLine)
{
    velk6::MDIForm1& form = shownWindow();
    form.resize(1024, 768);
    QApplication::processEvents();
    const QString batch = QStringLiteral(" 非主线 \n无汇总记录！");
    const QString stats = QStringLiteral("5个数据中有3个数值\n 求和=7.5\n 平均=2.5\n 最大=4\n 最小=1");
    // With panels 4 and 7 emptied, the copy made at the end begins and ends with a bare line
    // break.
    form.setPanelText(4, QString());
    form.setPanelText(5, batch);
    form.setPanelText(6, stats);
    form.setPanelText(7, QString());
    QApplication::processEvents();
    // A line break turns into one space and the spaces around it stay: the blank before the break
    // and the one put in its place make the two seen here.
    EXPECT_EQ(form.panel(5)->text(), QStringLiteral(" 非主线  无汇总记录！"));
    EXPECT_EQ(form.panel(6)->text(), QStringLiteral("5个数据中有3个数值  求和=7.5  平均=2.5  最大=4  最小=1"));
    for (int p : {5, 6}) {
        QLabel* l = form.panel(p);
        EXPECT_GE(l->contentsRect().width(), l->fontMetrics().horizontalAdvance(l->text())) << p;
        // The height is checked as well as the width, because a label that still held two lines
        // could be wide enough and yet be clipped.
        EXPECT_GE(l->contentsRect().height(), l->fontMetrics().height()) << p;
    }
    // The label's own text is the flattened one, so the text as written has to be read back
    // through panelText; the tip and the copy below use that form too.
    EXPECT_EQ(form.panelText(5), batch);
    winui::BalloonTip* tip = form.balloonTips[6];
    moveOver(5);
    EXPECT_EQ(tip->TipText, batch + QStringLiteral("\n（双击复制）"));
    QTest::mouseDClick(form.panel(5), Qt::LeftButton);
    EXPECT_EQ(QApplication::clipboard()->text(), QStringLiteral("\r\n") + batch + QStringLiteral("\r\n") + stats + QStringLiteral("\r\n"));
}

TEST_F(StatusBar, TipsOfThePanels)
{
    velk6::MDIForm1& form = shownWindow();
    QStatusBar* bar = form.StatusBar1;
    // A fixed width gives the panels room, so the moves below land on them.
    bar->resize(900, bar->height());
    QApplication::processEvents();
    winui::BalloonTip* tip = form.balloonTips[6];
    form.setPanelText(5, QStringLiteral("0801批"));
    form.setPanelText(7, QStringLiteral("B"));
    QStringList shown;
    // The title is emptied first and serves as a sign: it is filled again only if this move made
    // the tip show, and only then is an entry added.
    auto moveTo = [&](int p) {
        tip->Title.clear();
        moveOver(p);
        if (!tip->Title.isEmpty())
            shown << tip->Title + QLatin1Char('|') + tip->TipText;
    };
    // Five moves give four entries, as the second move over panel 4 stays within the same panel.
    // Coming back to it from panel 5 shows its tip again.
    moveTo(4);
    moveTo(4);
    moveTo(5);
    moveTo(4);
    moveTo(7);
    EXPECT_EQ(shown, (QStringList {QStringLiteral("【操作状态】|就绪"), QStringLiteral("【批次信息】|0801批\n（双击复制）"),
                                   QStringLiteral("【操作状态】|就绪"),
                                   QStringLiteral("【文档管理员信息】|当前文档管理员ID:B\n（双击复制）")}));
    // Panel 1 is used as a marker for the panel whose tip was shown last, here 7.
    EXPECT_EQ(form.panelText(1), QStringLiteral("7"));
    EXPECT_EQ(tip->Icon, 1);
    // The tip is attached to the whole status bar, not to the single panel label under the
    // pointer.
    EXPECT_EQ(tip->control(), bar);

    // Panel 6: statistics, a numeric sort key, another key, nothing.
    struct Case {
        // The title depends on the text of panel 6 together with the slot's sort clause: a key
        // wrapped in format(...) is titled as a numeric sort, a plain key is not. With nothing to
        // copy, the tip also lacks the double-click hint.
        const char* text;
        const char* sort;
        const char* title;
        const char* tipText;
    } cases[] = {
        {"5个数值 合计 12", "00000000.0000", "【区域快速计算】", "5个数值 合计 12\n（双击复制）"},
        {"液位_m", "format(液位_m,'00000000.0000')", "【按数值排序关键字】", "液位_m\n（双击复制）"},
        {"罐号", "罐号", "【排序关键字】", "罐号\n（双击复制）"},
        {"", "", "【排序关键字】", "物理顺序，无关键字"},
    };
    for (const Case& c : cases) {
        // Emptying the marker makes the next move count as entering the panel anew; without it the
        // repeated moves over panel 6 would leave the tip of the first case standing.
        form.setPanelText(1, QString());
        form.setPanelText(6, QString::fromUtf8(c.text));
        slot(1).sortClause = QString::fromUtf8(c.sort);
        moveOver(6);
        EXPECT_EQ(tip->Title, QString::fromUtf8(c.title)) << c.text;
        EXPECT_EQ(tip->TipText, QString::fromUtf8(c.tipText)) << c.text;
    }
    // The grip empties the marker and shows the move cursor.
    moveOver(2);
    EXPECT_EQ(form.panelText(1), QString());
    EXPECT_EQ(bar->cursor().shape(), Qt::SizeAllCursor);
}

TEST_F(StatusBar, RightClickOnTheGripShowsOnlyTheBarSwitches)
{
    velk6::MDIForm1& form = shownWindow();
    QMenu* view = form.menu(QStringLiteral("View_视图"));
    // The object names of the visible items are taken in menu order, so the comparisons below
    // check both which items show and their order.
    auto visibleItems = [&] {
        QStringList names;
        for (const QAction* a : view->actions())
            if (a->isVisible())
                names << a->objectName();
        return names;
    };
    // Taken before the grip is clicked, as the popup hides items of the shared View menu and they
    // have to be back once it closes.
    const QStringList before = visibleItems();
    // An ordinary panel comes first as the counter-check: the menu belongs to the grip, panel 2,
    // alone among the two clicked.
    QTest::mouseClick(panel(5), Qt::RightButton, {}, middle(5));
    EXPECT_FALSE(view->isVisible());
    QTest::mouseClick(panel(2), Qt::RightButton, {}, middle(2));
    ASSERT_TRUE(view->isVisible());
    EXPECT_EQ(visibleItems(), (QStringList {QStringLiteral("View_工具栏"), QStringLiteral("View_编辑栏"),
                                            QStringLiteral("View_记录清单"), QStringLiteral("View_状态栏")}));
    // The default item is the switch of the bar that was clicked, which is the status bar here.
    EXPECT_EQ(view->defaultAction(), form.action(QStringLiteral("View_状态栏")));
    view->hide();
    // The events are run before the check so that work put off at the closing of the menu is done.
    // A menu left shortened would also be short when opened from the menu bar.
    QApplication::processEvents();
    EXPECT_EQ(visibleItems(), before);
    EXPECT_EQ(view->defaultAction(), nullptr);
}

TEST_F(StatusBar, DraggingTheGripMovesTheBarToTheOtherEdge)
{
    velk6::MDIForm1& form = shownWindow();
    // A reference to the live option, so the assignment below sets it and the later comparisons
    // see what the drag wrote.
    QString& placement = app->options.text(velk6::placementText(3));
    // The digit after the 1 tells the edge, 2 for bottom and 1 for top; the drag changes it and
    // leaves the part after the underscore alone.
    placement = QStringLiteral("12_9000");
    // Cleared so that a true value later on can only come from the drag.
    app->options.optionsChanged = false;
    // A drag takes two moves with the button held: the first gives the starting point, the second
    // lies two pixels higher and sends the bar to the top.
    moveOver(2, Qt::LeftButton);
    moveOver(2, Qt::LeftButton, -2);
    EXPECT_EQ(form.bars->stack().edgeOf(velk6::barStatusBar), velk6::Edge::Top);
    EXPECT_EQ(placement, QStringLiteral("11_9000"));
    EXPECT_TRUE(app->options.optionsChanged);
    // The panel has moved with its bar, so the drag back starts with a fresh point on it before
    // going two pixels down.
    moveOver(2, Qt::LeftButton);
    moveOver(2, Qt::LeftButton, 2);
    EXPECT_EQ(form.bars->stack().edgeOf(velk6::barStatusBar), velk6::Edge::Bottom);
    EXPECT_EQ(placement, QStringLiteral("12_9000"));
}

} // namespace
