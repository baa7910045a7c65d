/*
 * Checks how velk6's message list takes a new line: when it is appended, replaces the last row or
 * is ignored, and when old rows are dropped. Each test fills a bare QListWidget hung in slot 1 of
 * the faked world, calls messageListAdd and compares the rows. The clock is frozen before that, so
 * the time suffix can be compared as fixed text.
 */
#include "shellfixture.h"

#include "platform/text/clock.h"
#include "velk6/shell/messagelist.h"
#include "velk6/shell/windowservices.h"

#include <QListWidget>

namespace shelltest {
namespace {

class MessageList : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // An hour below ten shows that the suffix has no leading zero there: (9:07:03).
        text::clock::setFixed(QDateTime(QDate(2024, 3, 5), QTime(9, 7, 3)));
        world.open(1).list = list = new QListWidget;
    }
    QStringList lines() const
    {
        QStringList out;
        for (int i = 0; i < list->count(); ++i)
            out << list->item(i)->text();
        return out;
    }
    void fill(const QStringList& l)
    {
        list->clear();
        list->addItems(l);
    }
    QListWidget* list = nullptr;
};

// A row is matched by its label, not its value: 总体积:1m3(9:00:00) gives way to 总体积:2m3(9:07:03) in
// the same place.
TEST_F(MessageList, Rules)
{
    const QString sep = velk6::messageSeparator();
    ASSERT_EQ(sep, QString(84, QLatin1Char('-')));
    struct Case {
        const char* what;
        QStringList before;
        QString text, value;
        QStringList after;
    } cases[] = {
        {"empty text", {"a"}, "", "1", {"a"}},
        {"separator on an empty list", {}, "-", "", {sep}},
        {"separator twice", {"x", sep}, "-", "", {"x", sep}},
        {"a line with a time", {}, "总体积:", "12.5m3", {"总体积:12.5m3(9:07:03)"}},
        {"a ★ line has no time", {}, "★反推", "x", {"★反推x"}},
        {"same text, new value", {"a", "总体积:1m3(9:00:00)"}, "总体积:", "2m3", {"a", "总体积:2m3(9:07:03)"}},
        {"a shorter label still replaces", {"总体积反推:1"}, "总体积", "=3", {"总体积=3(9:07:03)"}},
        {"★ line already in the trailing block", {"x", "★总体积反推液高9", "★其它"}, "★总体积反推液高", "9",
         {"x", "★总体积反推液高9", "★其它"}},
        {"index 0 is never compared", {"★W", "★V"}, "★W", "", {"★W", "★V", "★W"}},
        {"the block ends at a plain line", {"★W", "plain"}, "★W", "", {"★W", "plain", "★W"}},
    };
    for (const Case& c : cases) {
        fill(c.before);
        velk6::messageListAdd(c.text, c.value);
        EXPECT_EQ(lines(), c.after) << c.what;
    }
}

TEST_F(MessageList, HoldsFiftyLinesAfterAnOrdinaryAdd)
{
    QStringList fifty;
    for (int i = 0; i < 50; ++i)
        fifty << QStringLiteral("第%1行").arg(i);
    fill(fifty);
    velk6::messageListAdd(QStringLiteral("新行"), QString());
    EXPECT_EQ(list->count(), 50);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("第1行"));
    EXPECT_EQ(list->currentRow(), 49);
    EXPECT_EQ(list->item(49)->text(), QStringLiteral("新行(9:07:03)"));

    fill(fifty);
    velk6::messageListAdd(QStringLiteral("-"), QString());   // a separator does not trim
    EXPECT_EQ(list->count(), 51);
    // The list stands at 51 rows here. The add makes 52 and one is dropped, so an ordinary add
    // takes off a single row and does not cut back to 50.
    velk6::messageListAdd(QStringLiteral("再一行"), QString());
    EXPECT_EQ(list->count(), 51);
    EXPECT_EQ(list->item(0)->text(), QStringLiteral("第1行"));
    EXPECT_EQ(velk6::horizontalExtent(list), velk6::listTextWidth(list, -1));
}

// Slot 1 still has its list, but with no current slot the text goes nowhere.
TEST_F(MessageList, NothingWithoutACurrentWindow)
{
    world.current = 0;
    velk6::messageListAdd(QStringLiteral("a"), QStringLiteral("b"));
    EXPECT_EQ(list->count(), 0);
}

} // namespace
} // namespace shelltest
