// velk6 run as a real process on an X server with a window manager, at
// 1024x768 and 1280x1024, on a document of 300 batches with the grid's cells
// edited in place, while another process holds the working copy locked or
// writes into it, driven by real X input (xdotool): a record that could not
// be read takes no typing and keeps its value, and a cell's open edit keeps
// its text when another program writes.
#include "tests/platform/db/dbwriterprocess.h"
#include "tests/velk6/otheruser.h"
#include "tests/velk6/realinput/velk6desk.h"

#include "platform/db/connection.h"

#include <QJsonArray>

#include <gtest/gtest.h>

#include <optional>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kBatches = 300;

QString batchKey(int n) { return QStringLiteral("B%1").arg(n, 14, 10, QLatin1Char('0')); }

class GridEditsX11 : public Velk6DeskTest<> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(makeDesk(kBatches));
        ASSERT_NO_FATAL_FAILURE(turnOnCellEditing(m_program));
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        ASSERT_NO_FATAL_FAILURE(showDocument(kBatches));
        ASSERT_TRUE(waitFor([&] { return !m_probe.entryItem(s("船名")).isEmpty(); }));
    }

    QString workCopy() const { return m_program + s("/1.tmp"); }
    // The stored text of a batch's column, read from the working copy.
    QString stored(int batch, const QString& column)
    {
        db::Connection conn;
        if (!conn.open(workCopy()))
            return s("(the working copy does not open)");
        const auto v = conn.scalar(s("select [%1] from 汇总 where 汇总号 = ?").arg(column), {batchKey(batch)});
        return v ? v->toString() : s("(unread: ") + v.error().description + u')';
    }
    int row() { return m_probe.grid().value(s("row")).toInt(); }
    // The boxes that tell of the busy file answered by a click on their button.
    void answerBusyBoxes()
    {
        for (const QJsonValue w : boxesSaying(s("文档正被其他程序占用"))) {
            const QJsonArray buttons = w.toObject().value(s("buttons")).toArray();
            ASSERT_EQ(buttons.size(), 1);
            ASSERT_NO_FATAL_FAILURE(clickAt(rectOf(buttons[0].toObject().value(s("rect")))));
        }
        ASSERT_TRUE(waitFor([&] {
            for (const QJsonValue w : m_probe.windows().value(s("windows")).toArray())
                if (w.toObject().value(s("class")).toString() == s("QMessageBox"))
                    return false;
            return true;
        })) << "a box is still up";
    }
    QString gridText(int r, int c)
    {
        for (const QJsonValue v : m_probe.grid().value(s("visible")).toArray())
            if (v.toObject().value(s("row")).toInt() == r)
                return v.toObject().value(s("texts")).toArray().at(c).toString();
        return s("(not in view)");
    }
};

} // namespace

// The first batch, never read before the lock, under the lock: its entry
// cells show the mark #未读 and hold no text; typing into them, a time typed
// and Enter, F2 and typing on its grid cell change nothing (no box about the
// time's form, no editor). Once the lock is let go the record shows its
// values; the file holds them as before, and a value typed now reaches it.
TEST_P(GridEditsX11, AnUnreadRecordTakesNoTypingAndKeepsItsValues)
{
    const int ship = column(s("船名"));
    const QString startTime = stored(1, s("开始时间"));
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, ship));
    velk6test::OtherUserLock other(workCopy());
    ASSERT_TRUE(other.held());
    ASSERT_TRUE(m_x.key(s("ctrl+Home")));
    ASSERT_TRUE(waitFor([&] { return row() == 0; })) << "Ctrl+Home left the record on row " << row();
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject cell = m_probe.entryItem(s("船名"));
        return cell.value(s("placeholder")).toString() == s("#未读") && cell.value(s("text")).toString().isEmpty();
    })) << "the entry cell does not show the mark alone: " << m_probe.entryItem(s("船名")).value(s("text")).toString().toStdString();

    ASSERT_NO_FATAL_FAILURE(clickEntry(s("船名")));
    ASSERT_TRUE(m_x.type(s("zq9")));
    EXPECT_EQ(m_probe.entryItem(s("船名")).value(s("text")).toString(), QString());
    ASSERT_NO_FATAL_FAILURE(clickEntry(s("开始时间")));
    ASSERT_TRUE(m_x.type(s("12")));
    ASSERT_TRUE(m_x.key(s("Return")));
    EXPECT_EQ(m_probe.entryItem(s("开始时间")).value(s("text")).toString(), QString());
    EXPECT_TRUE(m_probe.modal().isEmpty()) << "a box stands in front";

    // The grid's cell of the record takes no edit either.
    ASSERT_NO_FATAL_FAILURE(answerBusyBoxes());
    ASSERT_NO_FATAL_FAILURE(clickCell(0, ship));
    ASSERT_TRUE(m_x.key(s("F2")));
    ASSERT_TRUE(m_x.type(s("zq7")));
    EXPECT_FALSE(m_probe.grid().value(s("editText")).isString()) << "an editor opened on the unread record";
    grab(s("gridedits-unread"));
    EXPECT_EQ(logged(s("注意时间格式")), 0);
    EXPECT_LE(logged(s("文档正被其他程序占用")), 1);

    other.release();
    EXPECT_TRUE(waitFor([&] {
        const QJsonObject cell = m_probe.entryItem(s("船名"));
        return cell.value(s("text")).toString() == s("长江1") && cell.value(s("placeholder")).toString().isEmpty();
    })) << "the record's values were not shown once the file was free";
    EXPECT_TRUE(waitFor([&] { return gridText(0, ship) == s("长江1"); })) << gridText(0, ship).toStdString();
    ASSERT_NO_FATAL_FAILURE(clickCell(1, ship));
    EXPECT_EQ(stored(1, s("船名")), s("长江1"));
    EXPECT_EQ(stored(1, s("开始时间")), startTime);

    // Read now, the record takes what is typed, at its leave.
    ASSERT_NO_FATAL_FAILURE(clickCell(0, ship));
    ASSERT_NO_FATAL_FAILURE(clickEntry(s("船名")));
    ASSERT_TRUE(m_x.key(s("End")));
    ASSERT_TRUE(m_x.type(s("zq9")));
    ASSERT_NO_FATAL_FAILURE(clickCell(2, ship));
    EXPECT_TRUE(waitFor([&] { return stored(1, s("船名")) == s("长江1zq9"); })) << stored(1, s("船名")).toStdString();
    EXPECT_EQ(logged(s("注意时间格式")), 0);
}

// A cell's open edit (F2, text typed) while another program writes a row
// in view: the row shows the other program's value, the editor keeps the
// text typed, and Enter writes it.
TEST_P(GridEditsX11, AnOpenCellEditKeepsItsTextWhenAnotherProgramWrites)
{
    const int ship = column(s("船名"));
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, ship));
    ASSERT_TRUE(m_x.key(s("F2")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("editText")).isString(); })) << "F2 opened no editor";
    ASSERT_TRUE(m_x.type(s("0.004")));
    const QString typed = s("长江%1").arg(kBatches) + s("0.004");
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("editText")).toString() == typed; }))
        << m_probe.grid().value(s("editText")).toString().toStdString();

    DbWriterProcess writer({workCopy()});
    ASSERT_TRUE(writer.started());
    ASSERT_TRUE(writer.run(s("update 汇总 set 船名 = '外写' where 汇总号 = '%1'").arg(batchKey(kBatches - 1)).toUtf8()));
    ASSERT_TRUE(waitFor([&] { return gridText(kBatches - 2, ship) == s("外写"); }))
        << "the other program's value is not shown: " << gridText(kBatches - 2, ship).toStdString();
    EXPECT_EQ(m_probe.grid().value(s("editText")).toString(), typed) << "the typed text is gone";

    ASSERT_TRUE(m_x.key(s("Return")));
    EXPECT_TRUE(waitFor([&] { return stored(kBatches, s("船名")) == typed; })) << stored(kBatches, s("船名")).toStdString();
    EXPECT_EQ(stored(kBatches - 1, s("船名")), s("外写"));
}

INSTANTIATE_TEST_SUITE_P(Screens, GridEditsX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
