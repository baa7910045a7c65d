// velk6 run as a real process on an X server with a window manager, at
// 1024x768 and 1280x1024, on a document of 9000 batches, driven by real X
// input (xdotool) where only X shows the fault: a right click on the grid
// while an entry cell holds the focus, and Esc held down with the key
// repeating while a long cut or numbering run stops and says so.
#include "tests/velk6/realinput/velk6desk.h"

#include <QJsonArray>
#include <QThread>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kBatches = 9000;

class GridKeysX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        // The first batch's note holds a line break: a whole-row cut warns
        // about it once the text is made, before it clears a record.
        ASSERT_NO_FATAL_FAILURE(makeDesk(kBatches, s("第一行\r\n第二行")));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        // The key repeats when held, as on a clerk's desk.
        ASSERT_NO_FATAL_FAILURE(xset({s("r"), s("on"), s("r"), s("rate"), s("250"), s("30")}));
        ASSERT_NO_FATAL_FAILURE(startPastTheSizeWarning());
    }

    void TearDown() override
    {
        (void)m_x.xdo({s("keyup"), s("Escape")});
        endVelk6();
    }

    // velk6 started on the document, its warning about the size answered.
    void startPastTheSizeWarning()
    {
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        // Over 5000 batches the opening warns about the size, once.
        ASSERT_TRUE(waitFor([&] { return !m_probe.modal().isEmpty(); }, kStartWaitMs)) << "no box at the opening";
        ASSERT_FALSE(boxWithKeys(s("超过5千个")).isEmpty()) << "no warning about the size: " << boxText().toStdString();
        // The warning stands in front of the main window, never alone.
        bool mainShown = false;
        for (const QJsonValue& w : m_probe.windows().value(s("windows")).toArray())
            mainShown = mainShown || w.toObject().value(s("name")).toString() == s("MDIForm1");
        EXPECT_TRUE(mainShown) << "the warning stood alone on the screen";
        grab(s("start-warning"));
        ASSERT_TRUE(m_x.key(s("Return")));
        ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("rows")).toInt() == kBatches; }))
            << "the document's batches are not shown";
        ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty() && !m_probe.entryItem(s("船名")).isEmpty(); }));
        // The window system gives the shown window its last size after the
        // opening put the last batch in view: once the main window is active
        // and the sizes hold, that batch is still whole in the grid's rows.
        const QRect last = settledRect(
            [&] { return rectOf(m_probe.ask(QStringLiteral("cell %1 1").arg(kBatches - 1)).value(s("rect"))); },
            [&] { return m_probe.activeName() == s("MDIForm1"); });
        ASSERT_FALSE(last.isEmpty()) << "the document window never settled";
        const QRect view = rectOf(m_probe.grid().value(s("viewport")));
        EXPECT_TRUE(view.contains(last)) << "the last batch at " << last.y() << "+" << last.height()
                                         << ", the grid's rows in " << view.y() << "+" << view.height();
    }

    void xset(const QStringList& args)
    {
        QProcess xset;
        xset.setProcessEnvironment(m_x.environment(QString()));
        xset.start(s("xset"), args);
        ASSERT_TRUE(xset.waitForFinished(kWaitMs));
    }
    static QString boxText(const QJsonObject& box) { return box.value(s("texts")).toVariant().toStringList().join(u'\n'); }
    QString boxText() { return boxText(m_probe.modal()); }
    // The box in front once it says `says` and has the keys.
    QJsonObject boxWithKeys(const QString& says)
    {
        return m_probe.modalWithKeys([&](const QJsonObject& box) { return boxText(box).contains(says); });
    }
    // Every row selected with Ctrl+A from a click on the last batch's cell
    // (the document opens on it).
    void selectAll()
    {
        ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, column(s("船名"))));
        ASSERT_TRUE(m_x.key(s("ctrl+a")));
        ASSERT_TRUE(waitFor([&] { return m_probe.statusPanel(4).contains(s("全选")); }))
            << "Ctrl+A selected nothing: " << m_probe.statusPanel(4).toStdString();
    }
    // A cut of every batch from the menu by keys, waiting on its warning
    // about the line break in the first batch: the text is made, and no
    // record is cleared yet. Its box has the keys and stays where it is
    // (`button`: where its one button is).
    void startCut(QRect* button = nullptr)
    {
        ASSERT_TRUE(waitFor([&] { return m_probe.action(s("Edit_剪切")).value(s("enabled")).toBool(); }));
        // 编辑(&E) > 剪切(&T) from the keyboard.
        ASSERT_TRUE(m_x.xdo({s("key"), s("alt+e"), s("t")}));
        const QJsonObject box = boxWithKeys(s("剪切的内容可能有问题"));
        ASSERT_FALSE(box.isEmpty()) << "no warning with the keys before the clearing: " << boxText().toStdString();
        const QJsonArray buttons = box.value(s("buttons")).toArray();
        ASSERT_EQ(buttons.size(), 1);
        if (button)
            *button = rectOf(buttons[0].toObject().value(s("rect")));
    }
    // Esc goes down and stays down, repeating, while a run starts or waits
    // to go on (its press answers the box it waits on): the run stops before
    // its next record, whatever the time it takes; the box that says so
    // comes and is still up after the held key repeated into it and after
    // the key came up; a new key press answers it. `start` (xdotool key
    // names) starts the run by keys with the key already down.
    void holdEscapeThrough(const QString& boxSays, const QString& start = {})
    {
        QStringList keys {s("keydown"), s("Escape")};
        if (!start.isEmpty())
            keys << s("key") << start.split(u' ');
        ASSERT_TRUE(m_x.xdo(keys));
        ASSERT_FALSE(boxWithKeys(boxSays).isEmpty()) << "no box saying " << boxSays.toStdString();
        QThread::msleep(2000);   // the key repeats at 30 a second after 250 ms
        EXPECT_TRUE(boxText().contains(boxSays)) << "the held key closed the box";
        ASSERT_TRUE(m_x.xdo({s("keyup"), s("Escape")}));
        QThread::msleep(500);
        EXPECT_TRUE(boxText().contains(boxSays)) << "letting the key go closed the box";
        ASSERT_TRUE(m_x.key(s("Return")));
        EXPECT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); })) << "a new key press left the box up";
    }

    // Another program (xev), its window under velk6's; `window`: its X id.
    void startOtherProgram(QProcess& other, QString& window)
    {
        other.setProcessEnvironment(m_x.environment(QString()));
        other.start(s("xev"), {s("-event"), s("focus"), s("-geometry"), s("200x120+20+20")});
        ASSERT_TRUE(waitFor([&] {
            const QString out = QString::fromLatin1(other.readAllStandardOutput());
            const qsizetype at = out.indexOf(s("Outer window is "));
            if (at >= 0)
                window = out.mid(at + 16).section(u',', 0, 0).trimmed();
            return !window.isEmpty();
        })) << "the other program's window never came";
    }
};

} // namespace

// A right click on a grid cell while an entry cell holds the focus: the cell
// menu opens over the clicked cell's record, as when the grid has the focus.
TEST_P(GridKeysX11, ARightClickFromAnEntryCellOpensTheCellMenu)
{
    // The document opens on its last batch, in view; the entry cell's
    // column comes into view with it.
    const int product = column(s("品名")), last = kBatches - 1;
    ASSERT_NO_FATAL_FAILURE(clickCell(last, product));
    ASSERT_NO_FATAL_FAILURE(clickEntry(s("品名")));
    // The bar may lay itself out anew with the focus: the cell is clicked
    // where it stays.
    ASSERT_NO_FATAL_FAILURE(expectCellMenuOnRightClick(last - 2, product, s("grid-rightclick")));
}

// Esc held during a cut of every batch and during the numbering of every
// batch: each run stops, and its box waits for a new key press; after the
// cut, status panel 4 says once that it was stopped.
TEST_P(GridKeysX11, EscHeldStopsTheRunsAndTheirBoxesWait)
{
    ASSERT_NO_FATAL_FAILURE(selectAll());
    const QString before = m_probe.statusPanel(4);
    ASSERT_NO_FATAL_FAILURE(startCut());
    ASSERT_NO_FATAL_FAILURE(holdEscapeThrough(s("剪切被终止")));
    const QString stopped = s("剪切被终止 —— ") + before;
    ASSERT_TRUE(waitFor([&] { return m_probe.statusPanel(4) == stopped; }))
        << m_probe.statusPanel(4).toStdString() << " after " << before.toStdString();
    // The main window comes back to the front after the box, and after the
    // clerk looked at another program: the same document window is the
    // active one all along, and the panel keeps saying so.
    ASSERT_TRUE(waitFor([&] { return m_probe.activeName() == s("MDIForm1"); }));
    QString velk6Window;
    for (const QJsonValue w : m_probe.windows().value(s("windows")).toArray())
        if (w.toObject().value(s("name")).toString() == s("MDIForm1"))
            velk6Window = w.toObject().value(s("window")).toString();
    ASSERT_FALSE(velk6Window.isEmpty());
    QProcess other;
    QString otherWindow;
    ASSERT_NO_FATAL_FAILURE(startOtherProgram(other, otherWindow));
    ASSERT_TRUE(m_x.xdo({s("windowactivate"), s("--sync"), otherWindow}));
    ASSERT_TRUE(waitFor([&] { return m_probe.activeName().isEmpty(); }));
    ASSERT_TRUE(m_x.xdo({s("windowactivate"), s("--sync"), velk6Window}));
    ASSERT_TRUE(waitFor([&] { return m_probe.activeName() == s("MDIForm1"); }));
    EXPECT_EQ(m_probe.statusPanel(4), stopped);
    other.kill();
    other.waitForFinished(5000);

    ASSERT_NO_FATAL_FAILURE(selectAll());
    ASSERT_NO_FATAL_FAILURE(holdEscapeThrough(s("您中断了对序号的编辑"), s("ctrl+m")));
}

// A cut of every batch waiting on its warning while the clerk turns to
// another program's window and holds Esc there, on a keyboard that does not
// repeat: velk6 is sent no press of the key at all. Answered with the
// mouse, the cut stops before its first record all the same (the key's
// state is the keyboard's, whichever window has the focus).
TEST_P(GridKeysX11, EscHeldInAnotherProgramStopsTheCut)
{
    ASSERT_NO_FATAL_FAILURE(xset({s("r"), s("off")}));
    // Another program, its window under velk6's.
    QProcess other;
    QString otherWindow;
    ASSERT_NO_FATAL_FAILURE(startOtherProgram(other, otherWindow));
    ASSERT_NO_FATAL_FAILURE(selectAll());
    const QString last = m_probe.entryItem(s("船名")).value(s("text")).toString();
    ASSERT_EQ(last, s("长江%1").arg(kBatches));
    QRect button;
    ASSERT_NO_FATAL_FAILURE(startCut(&button));
    ASSERT_TRUE(m_x.xdo({s("windowactivate"), s("--sync"), otherWindow, s("keydown"), s("Escape")}));
    ASSERT_NO_FATAL_FAILURE(clickAt(button));
    ASSERT_TRUE(waitFor([&] { return boxText().contains(s("剪切被终止")); }))
        << "the held Esc did not stop the cut: " << m_probe.statusPanel(4).toStdString();
    ASSERT_TRUE(m_x.xdo({s("keyup"), s("Escape")}));
    ASSERT_TRUE(m_x.xdo({s("windowactivate"), s("--sync"), m_probe.modal().value(s("window")).toString()}));
    ASSERT_TRUE(m_x.key(s("Return")));
    ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); })) << "the box is still up";
    // Nothing was cleared: the batch the window stands on is as it was.
    EXPECT_EQ(m_probe.entryItem(s("船名")).value(s("text")).toString(), last);
    other.kill();
    other.waitForFinished(5000);
}

INSTANTIATE_TEST_SUITE_P(Screens, GridKeysX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
