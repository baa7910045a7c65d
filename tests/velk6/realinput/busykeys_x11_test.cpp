// velk6 run as a real process on an X server with a window manager, at
// 1024x768 and 1280x1024, on a document of 300 batches whose working copy
// another process holds locked for longer than the test (a lock of five
// minutes): the clerk presses keys at a clerk's pace while the file is busy.
// Only X shows where a key goes while the box that tells of the busy file
// comes up and stands.
#include "tests/velk6/otheruser.h"
#include "tests/velk6/realinput/velk6desk.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <optional>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kBatches = 300;
const QString kBusy = s("文档正被其他程序占用");

class BusyKeysX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(kBatches));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        ASSERT_NO_FATAL_FAILURE(showDocument(kBatches));
        ASSERT_TRUE(waitFor([&] { return !m_probe.entryItem(s("船名")).isEmpty(); }));
    }

    int row() { return m_probe.grid().value(s("row")).toInt(); }
    // The boxes standing that tell of the busy file.
    QJsonArray busyBoxes() { return boxesSaying(kBusy); }
    // The last batch's cell in `column` clicked, the working copy locked by
    // another process, and Up pressed `ups` times.
    void lockAndPressUp(int column, int ups)
    {
        ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, column));
        m_other.emplace(m_program + s("/1.tmp"));
        ASSERT_TRUE(m_other->held());
        ASSERT_NO_FATAL_FAILURE(press(s("Up"), ups));
    }
    // keys (xdotool names) pressed one by one, a clerk's pace apart.
    void press(const QString& key, int times)
    {
        QStringList args {s("key"), s("--delay"), s("150")};
        for (int i = 0; i < times; ++i)
            args << key;
        ASSERT_TRUE(m_x.xdo(args));
    }

    std::optional<velk6test::OtherUserLock> m_other;
};

} // namespace

// Twenty keys that move the record under the lock, up from the last batch:
// each one moves it, the busy file is told in one box, which comes up while the keys go on and
// takes none of them; the clerk answers it with a click. Five more keys
// while the lock stands bring no box, and once the lock is let go the rows
// read again where the keys left the record.
TEST_P(BusyKeysX11, UnderALongLockEveryKeyMovesTheRecordAndTheBusyFileIsToldOnce)
{
    const int last = kBatches - 1;
    ASSERT_NO_FATAL_FAILURE(lockAndPressUp(1, 20));
    EXPECT_TRUE(waitFor([&] { return row() == last - 20; })) << "the keys left the record on row " << row();
    ASSERT_TRUE(waitFor([&] { return !busyBoxes().isEmpty(); })) << "the busy file was not told";
    const QJsonArray told = busyBoxes();
    ASSERT_EQ(told.size(), 1);
    EXPECT_EQ(logged(kBusy), 1);
    grab(s("busykeys-box"));

    // The clerk means the box: a click on its button answers it.
    const QJsonArray buttons = told[0].toObject().value(s("buttons")).toArray();
    ASSERT_EQ(buttons.size(), 1);
    ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(buttons[0].toObject().value(s("rect")))));
    EXPECT_TRUE(waitFor([&] { return busyBoxes().isEmpty(); })) << "the click left the box up";
    EXPECT_EQ(row(), last - 20);

    ASSERT_NO_FATAL_FAILURE(clickCell(last - 20, 1));
    ASSERT_NO_FATAL_FAILURE(press(s("Down"), 5));
    EXPECT_TRUE(waitFor([&] { return row() == last - 15; })) << "the keys left the record on row " << row();
    EXPECT_TRUE(busyBoxes().isEmpty());
    EXPECT_EQ(logged(kBusy), 1);
    EXPECT_TRUE(m_other->held());

    m_other->release();
    EXPECT_TRUE(waitFor([&] {
        return m_probe.entryItem(s("船名")).value(s("text")).toString() == s("长江285");
    })) << "the record's values were not read once the file was free";
    EXPECT_TRUE(m_probe.modal().isEmpty());
    EXPECT_EQ(logged(kBusy), 1);
}

// Keys pressed on the box while it has the keys (it takes them as it comes
// up) do in the window what they do there without the box: a key the box's
// button would take as a move of its own focus (Left), F6, the shortcut of
// velk6's 切换拆分窗口 (a second split comes), and the grid's Ctrl+Home. Each
// gives the keys back to the window and leaves the box standing, which a
// click on its button answers. Each key meets a lock of its own, after the
// file was seen free.
TEST_P(BusyKeysX11, KeysOnTheBoxDoInTheWindowWhatTheyDoWithoutIt)
{
    const struct {
        const char* key;
        std::function<bool()> done;
    } cases[] = {
        {"Left", [&] { return m_probe.grid().value(s("column")).toInt() == 1; }},
        {"F6", [&] { return !rectOf(m_probe.widget(s("Split(1)")).value(s("rect"))).isEmpty(); }},
        {"ctrl+Home", [&] { return row() == 0 && m_probe.grid().value(s("column")).toInt() == 0; }},
    };
    int told = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        ASSERT_NO_FATAL_FAILURE(lockAndPressUp(2, 1));
        ASSERT_TRUE(waitFor([&] {
            return m_probe.windows().value(s("active")).toObject().value(s("class")).toString() == s("QMessageBox");
        })) << "the box did not take the keys as it came up";
        ASSERT_EQ(busyBoxes().size(), 1);
        ++told;
        ASSERT_TRUE(m_x.key(s(c.key)));
        EXPECT_TRUE(waitFor(c.done)) << "the key did not do its work: row " << row() << ", column "
                                     << m_probe.grid().value(s("column")).toInt();
        EXPECT_TRUE(waitFor([&] { return m_probe.activeName() == s("MDIForm1"); })) << "the window did not get the keys back";
        const QJsonArray boxes = busyBoxes();
        ASSERT_EQ(boxes.size(), 1);
        grab(s("busykeys-key"));

        const QJsonArray buttons = boxes[0].toObject().value(s("buttons")).toArray();
        ASSERT_EQ(buttons.size(), 1);
        ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(buttons[0].toObject().value(s("rect")))));
        EXPECT_TRUE(waitFor([&] { return busyBoxes().isEmpty(); })) << "the click left the box up";
        m_other->release();
        EXPECT_TRUE(waitFor([&] {
            return m_probe.entryItem(s("船名")).value(s("text")).toString() == s("长江") + QString::number(row() + 1);
        })) << "the record's values were not read once the file was free";
    }
    EXPECT_EQ(logged(kBusy), told);
}

INSTANTIATE_TEST_SUITE_P(Screens, BusyKeysX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
