/*
 * Checks how Qt events on the entry bar's widgets arrive as numbered handler calls. Bar builds a
 * shown window with items wired through a router, and Recorder, installed as the router's handler,
 * writes each call down as a line of text that the tests compare. Handlers get key and character
 * codes by reference, so the recorder can also swallow or replace input, and the tests then look
 * at what reached the cell.
 */
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/entrycellrouter.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QTest>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Writes down what arrives and swallows the keys it is told to.
struct Recorder : EntryCellEvents {
    QStringList seen;
    int swallowKey = -1;
    // -1 leaves typing alone and 0 swallows the character; another code is typed instead of "a".
    int replaceChar = -1;
    void Text1_Change(int i) override { seen << u("change %1").arg(i); }
    void Text1_GotFocus(int i) override { seen << u("got %1").arg(i); }
    void Text1_LostFocus(int i) override { seen << u("lost %1").arg(i); }
    void Text1_KeyDown(int i, int& key, int shift) override
    {
        // QTest also presses the modifier keys themselves, which would add lines to the record.
        if (key >= 16 && key <= 18)
            return;   // Shift, Ctrl and Alt themselves
        seen << u("down %1 %2 %3").arg(i).arg(key).arg(shift);
        // The line is recorded first, so a swallowed key still shows its own code.
        if (key == swallowKey)
            key = 0;
    }
    void Text1_KeyPress(int i, int& ascii) override
    {
        if (replaceChar >= 0 && ascii == 'a')
            ascii = replaceChar;
        Q_UNUSED(i);
    }
    void Label1_MouseDown(int i, int button, int shift, double x, double y) override
    {
        seen << u("mouse %1 %2 %3 %4 %5").arg(i).arg(button).arg(shift).arg(x).arg(y);
    }
    void Label1_DragDrop(int i, QObject* source, double, double) override
    {
        seen << u("drop %1 %2").arg(i).arg(source ? source->objectName() : u("-"));
    }
    void Text2_Change() override { seen << u("text2"); }
    void Text2_KeyDown(int& key, int shift) override { seen << u("text2 down %1 %2").arg(key).arg(shift); }
    void Label5_Click() override { seen << u("label5"); }
};

// Drops reach a widget only inside a running drag; the test hands them to
// the router's filter the way the application would.
struct OpenRouter : EntryCellRouter {
    using EntryCellRouter::eventFilter;
};

// Members are destroyed in reverse order, so items goes first, while the router, the state and the
// widgets it was given still exist.
struct Bar {
    QWidget window;
    QWidget* bar = new QWidget(&window);
    EntryBarState state;
    OpenRouter router;
    Recorder rec;
    std::unique_ptr<EntryBarItems> items;

    Bar()
    {
        window.resize(800, 100);
        bar->setGeometry(0, 0, 800, 100);
        state.listingColumns = 2;
        state.resize(2);
        items = std::make_unique<EntryBarItems>(bar, state);
        // The router is set before place() loads the items, so that their widgets are wired as
        // they are made.
        items->setRouter(&router);
        router.setEvents(&rec);
        items->place(listingGeometry(10.5f, 1, 1, 1, 12000, 1, 2), 10.5f, true);
        window.show();
        // Focus events need an active window; the wait's result is ignored, so a timeout does not
        // fail the test here.
        window.activateWindow();
        (void)QTest::qWaitForWindowActive(&window);
    }
};

class EntryCellEventsTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // QApplication keeps a reference to argc, so the variable has to live as long as the
        // application. A process can have only one application, so an existing one is reused.
        static int argc = 0;
        if (!qApp)
            new QApplication(argc, nullptr);
    }
};

TEST_F(EntryCellEventsTest, ChangesRunSynchronouslyUnlessRebuilding)
{
    Bar b;
    b.rec.seen.clear();
    // The record is checked on the very next line, without running an event loop, so the change
    // must arrive inside setText().
    b.items->text(2)->setText(u("12.5"));
    EXPECT_EQ(b.rec.seen, QStringList{u("change 2")});
    b.state.listingRebuilding = true;
    b.items->text(1)->setText(u("x"));
    b.state.listingRebuilding = false;
    EXPECT_EQ(b.rec.seen, QStringList{u("change 2")});
    // Items loaded after the handler was installed are wired as well.
    b.state.resize(4);
    b.items->place(listingGeometry(10.5f, 1, 1, 1, 12000, 2, 2), 10.5f, false);
    b.items->text(4)->setText(u("y"));
    EXPECT_EQ(b.rec.seen.last(), u("change 4"));
    // Without a handler nothing is delivered and nothing breaks.
    b.router.setEvents(nullptr);
    b.items->text(4)->setText(u("z"));
    EXPECT_EQ(b.rec.seen.last(), u("change 4"));
}

TEST_F(EntryCellEventsTest, KeysCarryVirtualCodesAndCanBeSwallowed)
{
    Bar b;
    QLineEdit* t = b.items->text(1);
    t->setFocus();
    b.rec.seen.clear();
    b.rec.swallowKey = 187;   // "="
    QTest::keyClick(t, Qt::Key_Equal, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(t, Qt::Key_Equal);
    QTest::keyClick(t, Qt::Key_F2, Qt::ControlModifier);
    QTest::keyClick(t, Qt::Key_Return);
    // Shift counts 1 and Ctrl 2, so both together give 3. The codes are Windows virtual keys: 113
    // is F2 and 13 is Enter.
    EXPECT_EQ(b.rec.seen, (QStringList{u("down 1 187 3"), u("down 1 187 0"), u("down 1 113 2"), u("down 1 13 0")}));
    EXPECT_EQ(t->text(), QString());   // the swallowed "=" never reached the cell

    // A handler's replacement character is typed in place of the key's own.
    b.rec.replaceChar = 'b';
    QTest::keyClick(t, Qt::Key_A);
    EXPECT_EQ(t->text(), u("b"));
    // Zero drops the character, so the cell still holds only the "b" typed before.
    b.rec.replaceChar = 0;
    QTest::keyClick(t, Qt::Key_A);
    EXPECT_EQ(t->text(), u("b"));

    QTest::keyClick(t, Qt::Key_Tab);
    EXPECT_TRUE(b.rec.seen.contains(u("lost 1")));
    EXPECT_TRUE(b.rec.seen.contains(u("got 2")));
}

TEST_F(EntryCellEventsTest, CaptionMouseInTwipsAndDrops)
{
    Bar b;
    b.rec.seen.clear();
    QTest::mousePress(b.items->label(2), Qt::RightButton, Qt::ShiftModifier, QPoint(3, 4));
    // Positions arrive in twips, 15 to a pixel, so (3, 4) becomes (45, 60); 2 is the right button
    // and 1 is Shift.
    EXPECT_EQ(b.rec.seen, QStringList{u("mouse 2 2 1 45 60")});

    QMimeData* mime = new QMimeData;
    // A drop built by hand has no source widget, which the recorder writes as "-".
    QDropEvent drop(QPointF(2, 2), Qt::MoveAction, mime, Qt::LeftButton, Qt::NoModifier);
    b.router.eventFilter(b.items->label(1), &drop);
    EXPECT_EQ(b.rec.seen.last(), u("drop 1 -"));
    // The event does not own its mime data, so it is freed here once the filter has run.
    delete mime;
}

TEST_F(EntryCellEventsTest, EditBarControls)
{
    QWidget w;
    auto* text2 = new QPlainTextEdit(&w);
    auto* label5 = new QLabel(u("△"), &w);
    label5->setGeometry(200, 0, 20, 20);
    EntryCellRouter router;
    Recorder rec;
    router.setEvents(&rec);
    // Controls outside the item array are wired one by one, and their calls carry no item number.
    router.wire(text2, EntryCellRouter::Control::Text2);
    router.wire(label5, EntryCellRouter::Control::Label5);
    w.show();
    text2->setFocus();
    QTest::keyClick(text2, Qt::Key_Insert);
    text2->setPlainText(u("a"));
    QTest::mouseClick(label5, Qt::LeftButton);
    // Insert arrives as virtual key 45 and leaves the text alone, so the single "text2" comes from
    // setPlainText().
    EXPECT_EQ(rec.seen, (QStringList{u("text2 down 45 0"), u("text2"), u("label5")}));
}

} // namespace
