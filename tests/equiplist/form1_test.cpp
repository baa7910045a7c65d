// equiplist's main window under the offscreen platform, driven by object
// names: the start arguments, the help line, the name-list boxes (too-long
// warning, drops), the list boxes' focus, hover tip and double-click, and
// the exit question with its single reply.
#include "tests/common/menuinput.h"
#include "tests/common/replylistener.h"
#include "equiplist/form1.h"
#include "equiplist/tanktab.h"
#include "gaugetab/tankdb.h"
#include "gaugetab/tankpack.h"
#include "platform/db/connection.h"
#include "platform/winui/widgets/balloontip.h"

#include "fixture.h"

#include <QComboBox>
#include <QLabel>
#include <QListWidget>
#include <QMimeData>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTabBar>
#include <QTest>
#include <QTimer>
#include <QUrl>

using namespace equiplist;

namespace {

// Runs equiplist's main window against files in a private folder and checks what its lists show,
// what it writes back and what it replies on closing. A start line is five captions, a tab and a
// list within that tab, each ended by character 1: here tab 2 and list 3, so 2 × 5 + 3 = list 13
// has the focus. Input files are written before open(), which loads them and sets the boxes of
// loading apart; tests then click and type by object name. The literals are split after \x01
// because a hex escape would swallow a following A or B.
const QString kArgs = QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "2\x01" "3\x01");

// Adds a reply listener and a window opener to the folder fixture. The windows belong to the tests
// and are gone before TearDown runs.
class EquiplistWindow : public equiptest::Folder {
protected:
    void SetUp() override
    {
        // The base comes first, since it makes the application and sets the program folder.
        // TearDown goes the other way round and drops the listener while the folder is still set.
        Folder::SetUp();
        listener = std::make_unique<testsupport::ReplyListener>();
        ASSERT_TRUE(listener->listening()) << listener->error().toStdString();
    }
    void TearDown() override
    {
        listener.reset();
        Folder::TearDown();
    }
    // Builds and loads a window in one call. The line has to be one that parseMaintenanceArgs
    // accepts, because its result is used without a check.
    std::unique_ptr<Form1> open(const QString& line = kArgs)
    {
        auto form = std::make_unique<Form1>(dir.path(), *parseMaintenanceArgs(line));
        form->Form_Load();
        // Copied before the script is cleared, as clearing drops the record. From here on
        // shownBoxes() counts only what the test itself causes.
        loadBoxes = common::shownBoxes();
        common::clearScript();
        common::scriptAnswers({});
        return form;
    }
    // The page of a tab clicked on the tab bar.
    static void page(Form1& form, int t)
    {
        QTabBar* bar = form.findChild<QTabWidget*>(QStringLiteral("SSTab1"))->tabBar();
        // The tab is clicked with the mouse rather than set by index, so the window reacts as it
        // does for a user.
        QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, bar->tabRect(t).center());
        QApplication::processEvents();
    }
    // velk6's end of the channel, where the window's reply arrives.
    std::unique_ptr<testsupport::ReplyListener> listener;
    QStringList replies() const { return listener->texts(); }
    // The boxes shown during Form_Load by the latest open(); a second open() in the same test
    // overwrites them.
    QList<common::ShownBox> loadBoxes;
};

} // namespace

TEST_F(EquiplistWindow, StartArgumentsChooseTabFocusAndCaptions)
{
    auto form = open();
    EXPECT_EQ(form->windowTitle(), QStringLiteral("数据维护 V%1.%2.%3").arg(VELK_VERSION_MAJOR).arg(VELK_VERSION_MINOR).arg(VELK_VERSION_PATCH));
    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    EXPECT_EQ(tabs->currentIndex(), 2);
    EXPECT_EQ(tabs->tabText(2), QStringLiteral(" 船名/车船号 "));
    // Tab 2 holds lists 10 to 14, and position 3 within it is list 13.
    EXPECT_EQ(form->startList(), 13);
    // QApplication::focusWidget() is null while no window of the program is active, which may
    // happen offscreen. The window's own record of its focus is asked then.
    EXPECT_EQ(QApplication::focusWidget() ? QApplication::focusWidget()->objectName() : form->focusWidget()->objectName(),
              QStringLiteral("Text1(13)"));
    // The first caption of the start line heads the first list of four groups of five, hence the
    // step of 5. List 20 lies outside these groups and keeps its own caption.
    for (int i : {0, 5, 10, 15})
        EXPECT_EQ(form->label(i)->text(), QStringLiteral("原油")) << i;
    EXPECT_EQ(form->label(20)->text(), QStringLiteral("姓名"));
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label1"))->text(),
              QStringLiteral("“ 船名/车船号 ”为记忆列表内容(有分组)，分组名称用于油品自动填空。"));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("Label3"))->text().startsWith(QStringLiteral("提示：\n液位高度")));
    // tkdt6.tkb is missing here: one message, and no wait for it.
    ASSERT_EQ(loadBoxes.size(), 1);
    EXPECT_EQ(loadBoxes[0].title, QStringLiteral("罐容积"));

    // The blink: six ticks of the timer, Label1 visible at the end, the
    // start focus spent.
    auto* timer = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    // Six intervals are the length of the blink; the 3000 ms on top only allow for a slow machine.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer->isActive(); }, 6 * timer->interval() + 3000));
    EXPECT_TRUE(form->findChild<QLabel*>(QStringLiteral("Label1"))->isVisible());
    EXPECT_EQ(form->startList(), -1);
}

TEST_F(EquiplistWindow, ShortOrOddArgumentsKeepTheDefaults)
{
    // One value replaces one caption. The others keep their defaults and the window starts on tab
    // 0.
    auto a = open(QStringLiteral("甲\x01"));
    EXPECT_EQ(a->label(0)->text(), QStringLiteral("甲"));
    EXPECT_EQ(a->label(1)->text(), QStringLiteral("柴油管线名"));
    EXPECT_EQ(a->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 0);

    auto b = open(QStringLiteral("a\x01" "b\x01" "c\x01" "d\x01" "e\x01" "6\x01" "1\x01"));
    EXPECT_EQ(b->findChild<QTabWidget*>(QStringLiteral("SSTab1"))->currentIndex(), 6);
    // Tab 6 does not start in a name box, so the list position of the line must not put the focus
    // into one on another tab.
    EXPECT_FALSE(qobject_cast<NameListBox*>(b->focusWidget()));
}

TEST_F(EquiplistWindow, ClosingAsksOnlyAfterEditsAndRepliesOnce)
{
    {
        auto form = open();
        form->close();
        EXPECT_TRUE(common::shownBoxes().isEmpty());
        // Without edits there is no question, and the reply is character 3 alone.
        EXPECT_EQ(replies(), QStringList{QString(QChar(3))});
    }
    listener->take();
    // Five values, each ended by character 1, make one pipeline: name, length, a further number
    // and two left empty. They fill lists 24 to 28 side by side, so the 100 stands in list 25,
    // clicked below.
    write(QStringLiteral("gxdat.dat"), gbk("一号线\x01" "100\x01" "0.3\x01\x01\x01\r\n"));
    auto form = open();
    ASSERT_EQ(uitest::typedOver(form->nameBox(15), QStringLiteral("柴油\n汽油")), QString());
    ASSERT_EQ(uitest::clickedEntry(form->listBox(25), 0), QString());
    ASSERT_EQ(uitest::usedItem(*form, form->findChild<QAction*>(QStringLiteral("复制"))), QString());
    // The question names the changed lists, one to a line: list 15 by its caption from the start
    // line, and the pipeline column in which a value was copied.
    const QString q = QStringLiteral("退出前是否保存以下列表的修改:原油\n管线总长(米)\n");
    answers({{2, std::nullopt}});
    // Answer 2 calls the closing off: close() returns false, the window stays and no reply goes
    // out, so the edits are still there for the second try.
    EXPECT_FALSE(form->close());
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(replies().isEmpty());
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].text, q);
    EXPECT_EQ(common::shownBoxes()[0].style, 67);
    // Captions are counted from 0 and buttons from 1, so index 6 belongs to button 7. Answer 6
    // below is the button before it, the one that saves.
    EXPECT_EQ(common::shownBoxes()[0].captions.value(6), QStringLiteral("不保存"));

    answers({{6, std::nullopt}});
    EXPECT_TRUE(form->close());
    // After edits the reply carries the text of the question behind character 3, once, although
    // the window was asked to close twice.
    EXPECT_EQ(replies(), QStringList{QString(QChar(3)) + q});
    // oil0.dat belongs to list 15. The line feeds typed in the box are written as CR LF, and the
    // last name gets one too.
    EXPECT_EQ(read(QStringLiteral("oil0.dat")), gbk("柴油\r\n汽油\r\n"));
}

TEST_F(EquiplistWindow, TooLongNamesAreMarkedWhenTheBoxIsLeft)
{
    auto form = open();
    // The box typed over, then left for another box of its page.
    auto typeAndLeave = [&](int i, const QString& text) {
        NameListBox* box = form->nameBox(i);
        ASSERT_EQ(uitest::clicked(box), QString());
        // Ctrl+A and Delete empty the box first, so the length check sees just the new text.
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        uitest::type(box, text);
        NameListBox* other = nullptr;
        // Any visible, enabled name box will do, since the check runs when the focus leaves. Boxes
        // on tabs that are not shown count as invisible in Qt, so the choice stays on the current
        // page.
        for (NameListBox* b : form->findChildren<NameListBox*>())
            if (!other && b != box && b->isVisible() && b->isEnabled())
                other = b;
        ASSERT_TRUE(other);
        ASSERT_EQ(uitest::clicked(other), QString());
    };
    NameListBox* box = form->nameBox(20);
    typeAndLeave(20, QStringLiteral("张三\n一二三四五六七\n一二三四五六七八"));
    winui::BalloonTip* tip = form->listTip(20);
    EXPECT_EQ(tip->Title, QStringLiteral(" 其它 .姓名 超长错误"));
    // Seven Chinese characters at 2 bytes make 14, over the limit of 12. The third name has 16
    // bytes and is too long as well, but the tip reports the first one it meets, counting from 1.
    EXPECT_EQ(tip->TipText, QStringLiteral(" 其它 中的姓名最大长度限制为12字节，汉字算2个字节。\n发现第2个内容“一二三四五六七”为14字节，请修改！"));
    EXPECT_EQ(tip->control(), box);
    EXPECT_EQ(form->label(20)->palette().color(QPalette::WindowText), QColor(Qt::red));

    typeAndLeave(20, QStringLiteral("张三"));
    // Leaving the box again with a good text takes back both marks: the tip has no control any
    // more and the caption is no longer red.
    EXPECT_EQ(tip->control(), nullptr);
    EXPECT_NE(form->label(20)->palette().color(QPalette::WindowText), QColor(Qt::red));
    // five characters pass list 0, six do not
    typeAndLeave(0, QStringLiteral("一二三四五"));
    // Five characters count as 10 bytes, and no tip is attached to the box.
    EXPECT_EQ(form->listTip(0)->control(), nullptr);
}

TEST_F(EquiplistWindow, DropsAndLineFeedsInNames)
{
    QMimeData files;
    files.setUrls({QUrl::fromLocalFile(QStringLiteral("/tmp/一.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/b c.dat"))});
    // Dropped files become their local paths, each ended by CR LF, the last one too, so that every
    // path is a name of its own. Dropped text is taken as it stands.
    EXPECT_EQ(NameListBox::dropText(&files), QStringLiteral("/tmp/一.txt\r\n/tmp/b c.dat\r\n"));
    QMimeData plain;
    plain.setText(QStringLiteral("汽油"));
    EXPECT_EQ(NameListBox::dropText(&plain), QStringLiteral("汽油"));

    // Names are separated by CR LF. The bare line feed between 甲 and 乙 is part of one name, so
    // this file holds two names and not three.
    write(QStringLiteral("by.dat"), gbk("甲\n乙\r\n丙\r\n"));
    auto form = open();
    EXPECT_EQ(form->nameBox(23)->listText(), QStringLiteral("甲\n乙\r\n丙"));
    // Filling a box from its file must not count as an edit, or closing would ask about lists
    // nobody touched.
    EXPECT_FALSE(form->lists().modified(23));
    // saveList() works on currentList, so the list has to be named first.
    form->lists().currentList = 23;
    form->lists().saveList();
    // Byte for byte what was read: the bare line feed stays bare, and the final CR LF that
    // listText() leaves out is written again.
    EXPECT_EQ(read(QStringLiteral("by.dat")), gbk("甲\n乙\r\n丙\r\n"));
}

// A typed character, as a keyboard or an input method hands it over.
static void typeText(QWidget* w, const QString& text)
{
    // The key code is left unknown and the character travels as the event's text, since
    // QTest::keyClick takes only a key or a plain char.
    QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, text, Qt::NoModifier);
}

// Long lists reach their boxes in steps (the first screen of a shown box,
// the rest after its first paint; a hidden box when its tab is shown): what
// a box shows, what a key or the scroll bar reaches and what is saved is the
// whole list all the same.
TEST_F(EquiplistWindow, LongListsAreWholeInTheirBoxesAndEditsAreKept)
{
    QStringList names;
    // Name 2500 has a line feed inside, to show that the count of names and their limits survive
    // the filling in steps.
    for (int k = 0; k < 3000; ++k)
        names.append(k == 2500 ? QStringLiteral("甲\n乙") : QStringLiteral("名称%1").arg(k));
    const QString file = names.join(QStringLiteral("\r\n"));
    QString shown = names.join(u'\n');
    // In the box a name must stay on one line, so the inner line feed appears as the symbol
    // U+2424. The replacement hits this place only, because the other names begin with 名.
    shown.replace(QStringLiteral("甲\n乙"), QStringLiteral("甲\u2424乙"));
    // path() puts in its own slash, so the first character of nameListFile's answer is dropped.
    for (int i : {0, 11, 12, 13})
        ASSERT_TRUE(saveNameList(path(nameListFile(i).mid(1)), file));

    auto form = open();   // tab 2 (lists 10 to 14), the caret in list 13
    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    ASSERT_EQ(tabs->currentIndex(), 2);
    for (int i : {0, 11, 12, 13})
        EXPECT_EQ(form->nameBox(i)->listText(), file) << i;

    // Keys reach the whole list at once, before anything was painted.
    NameListBox* box13 = form->nameBox(13);
    // No events were processed since open(), so nothing has been painted yet. The key itself has
    // to bring in the rest of the list, or 末 would land after the last name of the first screen.
    QTest::keyClick(box13, Qt::Key_End, Qt::ControlModifier);
    typeText(box13, QStringLiteral("末"));
    EXPECT_EQ(box13->toPlainText(), shown + QStringLiteral("末"));
    EXPECT_EQ(form->lists().nameText(13), file + QStringLiteral("末"));
    EXPECT_TRUE(form->lists().modified(13));

    // So does the scroll bar: its range is that of the whole list.
    NameListBox* box11 = form->nameBox(11);
    QScrollBar* bar = box11->verticalScrollBar();
    // Aims at the lower end of the groove, just above the arrow button, taken to be as high as the
    // bar is wide: with width 16 and height 300 the point is (8, 282).
    QTest::mouseClick(bar, Qt::LeftButton, Qt::NoModifier, QPoint(bar->width() / 2, bar->height() - bar->width() - 2));
    EXPECT_EQ(box11->toPlainText(), shown);
    // A range taken from the first screen alone would fall far short of this.
    EXPECT_GT(bar->maximum(), 2900);

    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    // The pictures are written only where VELK_GRAB_DIR names a folder; ordinary runs pass by.
    if (!out.isEmpty()) {
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/form1_long_first_paint.png")));
    }
    // A shown box nobody touched holds the whole list once it is painted.
    EXPECT_TRUE(QTest::qWaitFor([&] { return form->nameBox(12)->toPlainText() == shown; }, equiptest::kWaitMs));
    // The rest of the list was put in by the window and not by the user, so the list stays
    // unmodified.
    EXPECT_FALSE(form->lists().modified(12));

    // A hidden box takes its list when its tab is clicked.
    NameListBox* box0 = form->nameBox(0);
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(0).center());
    ASSERT_TRUE(box0->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box0->toPlainText() == shown; }, equiptest::kWaitMs));
    EXPECT_FALSE(form->lists().modified(0));
    QTest::keyClick(box0, Qt::Key_Home, Qt::ControlModifier);
    typeText(box0, QStringLiteral("新"));
    // Away to tab 2 and back: showing the tab a second time must not fill the box again from the
    // list read at the start, which would lose the 新 just typed.
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(2).center());
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(0).center());
    QApplication::processEvents();
    EXPECT_EQ(box0->toPlainText(), QStringLiteral("新") + shown);
    // toPlainText() has one line feed between names and the symbol within one; listText() gives
    // back CR LF and the bare line feed, the form that is saved.
    EXPECT_EQ(box0->listText(), QStringLiteral("新") + file);
    if (!out.isEmpty()) {
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/form1_long_filled.png")));
    }

    // Closing saves both edited lists whole.
    answers({{6, std::nullopt}});
    EXPECT_TRUE(form->close());
    // The lists were written without a line break at the end, and the saved files have one. List
    // 12, which nobody edited, shows that it already came from saveNameList and not from the
    // closing.
    EXPECT_EQ(read(nameListFile(0).mid(1)), text::toGbk(QStringLiteral("新") + file + QStringLiteral("\r\n")));
    EXPECT_EQ(read(nameListFile(13).mid(1)), text::toGbk(file + QStringLiteral("末\r\n")));
    EXPECT_EQ(read(nameListFile(12).mid(1)), text::toGbk(file + QStringLiteral("\r\n")));
}

// A shown box holds only the names its window's height can show until it is
// first painted: that first paint is the one of the whole list, and a box
// made taller before it was painted shows the whole list at once.
TEST_F(EquiplistWindow, AFirstScreenOfALongListIsThatOfTheWholeList)
{
    QStringList names;
    for (int k = 0; k < 3000; ++k)
        names.append(QStringLiteral("名称%1").arg(k));
    const QString file = names.join(QStringLiteral("\r\n"));
    const QString shown = names.join(u'\n');

    NameListBox box;
    box.setFocusPolicy(Qt::NoFocus);   // no caret blinking between the two pictures
    box.resize(200, 300);
    box.setListText(file);
    box.show();
    // The rest of the test means something only while the box still holds its first screen.
    // Nothing has been painted up to here, as no events were processed.
    ASSERT_NE(box.toPlainText(), shown);   // still its first screen
    const QImage first = box.viewport()->grab().toImage();
    EXPECT_TRUE(QTest::qWaitFor([&] { return box.toPlainText() == shown; }, equiptest::kWaitMs));
    // The same pixels before and after, so the user sees no jump when the rest arrives. The
    // viewport leaves out the scroll bars.
    EXPECT_EQ(box.viewport()->grab().toImage(), first);

    NameListBox grown;
    grown.resize(200, 60);
    grown.setListText(file);
    grown.show();
    ASSERT_NE(grown.toPlainText(), shown);
    // Forty more lines than the first screen was cut for. A visible widget gets its resize event
    // within this call, so the text is checked right after it, with no wait.
    grown.resize(200, 60 + 40 * grown.fontMetrics().lineSpacing());
    EXPECT_EQ(grown.toPlainText(), shown);
    EXPECT_EQ(grown.listText(), file);
}

// Tabs not shown at the start get their controls when first clicked: the
// lists read at the start, the start's group captions, the tips and the
// tanks are there then, and the boxes answer the focus as the others do.
TEST_F(EquiplistWindow, TabsShownLaterHoldWhatWasReadAtTheStart)
{
    write(QStringLiteral("gxdat.dat"), gbk("一号线\x01" "100\x01" "0.3\x01汽油\x01保温\x01\r\n"));
    // The file name carries two entries split at the underscore: the part before it turns up in
    // list 33 and the part after it in list 29.
    write(QStringLiteral("鲁A12345_1号舱.cc.dat"), " 1 \r\n 1 \r\n0\r\n0.1\r\n5\r\n");
    write(QStringLiteral("pipeline0.dat"), gbk("大庆线\r\n"));
    {
        db::Connection c;
        // The connection lives in a block of its own, so it is gone before the window opens the
        // same file.
        ASSERT_TRUE(c.open(path(QStringLiteral("tkdt6.tkb")), db::Connection::Mode::Create));
        ASSERT_TRUE(gaugetab::createTankTable(c));
        // Two rows that differ in name and `enable`. The disabled V1 must not appear in the combo
        // box on tab 7.
        for (const bool valid : {true, false}) {
            gaugetab::TankRow r;
            r.tkname = valid ? QStringLiteral("T1") : QStringLiteral("V1");
            r.dateA = QDateTime(QDate(2020, 1, 1), QTime(0, 0));
            r.dateZ = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
            r.enable = valid;
            r.Vb1 = gaugetab::encodePackedTable({0, 10});
            ASSERT_TRUE(gaugetab::insertTankRow(c, r));
        }
    }
    auto form = open();   // tab 2
    // With a readable tkdt6.tkb in place the message about the missing file, expected in the first
    // test, does not come.
    EXPECT_TRUE(loadBoxes.isEmpty());
    // Qt hands focus events to the active window only, and the help line and currentList checked
    // below follow the focus.
    form->activateWindow();
    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    const auto click = [&](int tab) {
        QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(tab).center());
        QApplication::processEvents();
        ASSERT_EQ(tabs->currentIndex(), tab);
    };
    // Looked up by object name, so a control that has not been created comes back as null and the
    // check fails on it.
    const auto labelOf = [&](int i) { return form->findChild<QLabel*>(QStringLiteral("Label2(%1)").arg(i)); };
    const auto itemsOf = [&](int i) {
        QStringList s;
        // A missing or hidden list gives no entries, so the comparisons below also prove that the
        // list is on screen.
        if (auto* list = form->findChild<QListWidget*>(QStringLiteral("List2(%1)").arg(i)); list && list->isVisible())
            for (int k = 0; k < list->count(); ++k)
                s.append(list->item(k)->text());
        return s;
    };

    click(0);
    ASSERT_TRUE(labelOf(0) && labelOf(0)->isVisible());
    EXPECT_EQ(labelOf(0)->text(), QStringLiteral("原油"));
    EXPECT_EQ(labelOf(0)->toolTip(), QStringLiteral("原油"));
    auto* box0 = form->findChild<NameListBox*>(QStringLiteral("Text1(0)"));
    ASSERT_TRUE(box0 && box0->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return box0->toPlainText() == QStringLiteral("大庆线"); }, equiptest::kWaitMs));
    // The click goes to the viewport, the part of a scrolling widget that takes the mouse. It
    // gives the box the focus, and with it the help line and currentList change.
    QTest::mouseClick(box0->viewport(), Qt::LeftButton);
    EXPECT_EQ(form->findChild<QLabel*>(QStringLiteral("Label4"))->text(),
              QStringLiteral("请保证在“管线容积”页中有同名同介质的管线，以便于计算时能读取同名管线数据。"));
    EXPECT_EQ(form->lists().currentList, 0);

    click(4);
    ASSERT_TRUE(labelOf(21) && labelOf(21)->isVisible());
    EXPECT_EQ(labelOf(20)->text(), QStringLiteral("姓名"));
    EXPECT_EQ(labelOf(21)->toolTip(), QStringLiteral("(申请人等)"));
    EXPECT_EQ(labelOf(22)->toolTip(), QStringLiteral("(申请地点、货主地址、油产地等)"));

    click(5);
    // The pipeline read at the start stands with its parts at the same row of neighbouring lists:
    // name in 24, the fourth value in 27 and the fifth in 28.
    EXPECT_EQ(itemsOf(24), QStringList{QStringLiteral("一号线")});
    EXPECT_EQ(itemsOf(27), QStringList{QStringLiteral("汽油")});
    EXPECT_EQ(itemsOf(28), QStringList{QStringLiteral("保温")});

    click(6);
    EXPECT_EQ(itemsOf(29), QStringList{QStringLiteral("1号舱")});
    EXPECT_EQ(itemsOf(33), QStringList{QStringLiteral("鲁A12345")});
    auto* help = form->findChild<QLabel*>(QStringLiteral("Label3"));
    EXPECT_TRUE(help->isVisible());
    EXPECT_TRUE(help->text().startsWith(QStringLiteral("提示：")));

    click(7);
    auto* names = form->findChild<QComboBox*>(QStringLiteral("Combo1(0)"));
    ASSERT_TRUE(names && names->isVisible());
    ASSERT_EQ(names->count(), 1);
    EXPECT_EQ(names->itemText(0), QStringLiteral("T1"));
    // The enabled tank is listed, but none is chosen until the user does so.
    EXPECT_EQ(names->currentIndex(), -1);
}

// A tank database that cannot be opened is told once the window is up, and
// once only: its tab lists nothing when it is shown.
TEST_F(EquiplistWindow, AnUnreadableTankDatabaseIsToldOnceTheWindowIsUp)
{
    write(QStringLiteral("tkdt6.tkb"), "not a database");
    auto form = open();
    // The box comes from the event loop after Form_Load has returned. open() has cleared the
    // record by then, so it is waited for here instead of being looked up in loadBoxes.
    EXPECT_TRUE(QTest::qWaitFor([] { return !common::shownBoxes().isEmpty(); }, equiptest::kWaitMs));
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes()[0].title, QStringLiteral("罐容积"));
    EXPECT_TRUE(common::shownBoxes()[0].text.startsWith(QStringLiteral("罐容表数据库不能打开，罐容积页不列出任何罐：\n")));

    auto* tabs = form->findChild<QTabWidget*>(QStringLiteral("SSTab1"));
    QTest::mouseClick(tabs->tabBar(), Qt::LeftButton, Qt::NoModifier, tabs->tabBar()->tabRect(7).center());
    auto* names = form->findChild<QComboBox*>(QStringLiteral("Combo1(0)"));
    ASSERT_TRUE(names && names->isVisible());
    EXPECT_EQ(names->count(), 0);
    EXPECT_FALSE(form->findChild<QPushButton*>(QStringLiteral("Command1(0)"))->isEnabled());
    // Showing the tab later must not try the file again and tell the same failure a second time.
    EXPECT_EQ(common::shownBoxes().size(), 1);
}

TEST_F(EquiplistWindow, ListBoxesFocusHoverAndDoubleClick)
{
    write(QStringLiteral("gxdat.dat"), gbk("一条很长很长很长的管线名字\x01" "1\x01" "2\x01\x01\x01\r\n"));
    auto form = open(QStringLiteral("a\x01" "b\x01" "c\x01" "d\x01" "e\x01" "5\x01" "0\x01"));
    QListWidget* names = form->listBox(24);
    QListWidget* media = form->listBox(27);
    QListWidget* volumes = form->listBox(32);
    page(*form, 6);
    ASSERT_EQ(uitest::clicked(volumes), QString());
    // The list had nothing to select, so the click put in an item. Going to list 30 and back must
    // not add another one.
    EXPECT_EQ(volumes->count(), 1) << "an empty list gets one item to select";
    EXPECT_EQ(form->lists().currentList, 32);
    ASSERT_EQ(uitest::clicked(form->listBox(30)), QString());
    ASSERT_EQ(uitest::clicked(volumes), QString());
    EXPECT_EQ(volumes->count(), 1);
    page(*form, 5);

    QTest::mouseMove(names->viewport(), names->visualItemRect(names->item(0)).center());
    EXPECT_EQ(names->toolTip(), QStringLiteral("一条很长很长很长的管线名字"));
    // Three pixels above the lower edge lies below the only item, so the tip of the last name must
    // be gone there.
    QTest::mouseMove(names->viewport(), QPoint(5, names->viewport()->height() - 3));
    EXPECT_EQ(names->toolTip(), QString());

    // The medium of this pipeline is empty, yet it has an item of its own. Clicking it selects row
    // 0 in the name column too, since one row is one pipeline.
    ASSERT_EQ(uitest::clickedEntry(media, 0), QString());
    EXPECT_EQ(form->lists().selected(24), 0) << "the pipeline columns follow";
    answers({{1, QStringLiteral("柴油")}});
    const QPoint at = media->visualItemRect(media->item(0)).center();
    QTest::mouseDClick(media->viewport(), Qt::LeftButton, {}, at);
    // The double-click opens an input box, and the queued 柴油 is taken over into the item that was
    // hit.
    EXPECT_EQ(common::shownBoxes().front().title, QStringLiteral("修改"));
    EXPECT_EQ(media->item(0)->text(), QStringLiteral("柴油"));
}

TEST_F(EquiplistWindow, GrabEveryPage)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    // The pictures are for people to look at; without a target folder the test reports itself as
    // skipped and not as passed.
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the window pictures";
    write(QStringLiteral("gxdat.dat"), gbk("一号线\x01" "100\x01" "0.3\x01汽油\x01保温\x01\r\n"));
    // Two counts come first, then the numbers: for 2 and 2 there are 2 + 2 + 2 × 2 = 8 of them.
    // The one-by-one file further up has 1 + 1 + 1 = 3.
    write(QStringLiteral("鲁A12345_1号舱.cc.dat"), " 2 \r\n 2 \r\n0\r\n1\r\n0.1\r\n0.2\r\n1\r\n2\r\n3\r\n4\r\n");
    write(QStringLiteral("oil0.dat"), gbk("大庆原油\r\n胜利原油\r\n"));
    QFile::copy(QStringLiteral(VELK_PROGRAM_DIR_BUILD "/tkdt6.tkb"), path(QStringLiteral("tkdt6.tkb")));
    // A copy takes over the permissions of its source, so a read-only original would leave a
    // database the window could not write.
    QFile(path(QStringLiteral("tkdt6.tkb"))).setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    auto form = open(QStringLiteral("原油\x01柴油\x01汽油\x01" "A组\x01" "B组\x01" "3\x01" "0\x01"));
    ASSERT_EQ(uitest::clickedEntry(form->listBox(29), 0), QString());
    auto* blink = form->findChild<QTimer*>(QStringLiteral("Timer1"));
    for (int t = 0; t < 8; ++t) {
        page(*form, t);
        // The blink hides and shows Label1, so a picture taken in the middle could lack it.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !blink->isActive(); }, 6 * blink->interval() + 3000));
        EXPECT_TRUE(form->grab().save(out + QStringLiteral("/form1_tab%1.png").arg(t)));
    }
}
