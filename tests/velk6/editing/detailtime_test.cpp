// The time a time field receives: Ctrl+T's switch and the unique time.
#include "tests/velk6/editing/editingfixture.h"

using namespace editingtest;

namespace {
// Checks the text detailTime returns for a typed time. SetUp fixes the clock and seeds one batch
// that runs from 9:00:00 to 17:30:00, with detail rows at seconds 0, 1 and 3 after 10:00. The
// tests then call detailTime with the typed text, a flag asking for a unique time and the key of
// the record being edited. They read the result together with the message boxes recorded since the
// last scriptAnswers call, so that call precedes each case that counts boxes.
const QString batch = "080501080000001";
} // namespace

class DetailTimeTest : public EditingTest {
protected:
    void SetUp() override
    {
        EditingTest::SetUp();
        fixClock("2008-05-02T07:08:09.000");
        start();
        newDocument();
        insert(1, "汇总", {"汇总号", "★", "开始时间", "结束时间", "船名"},
               {batch, "", "2008-5-1 9:00:00", "2008-5-1 17:30:00", "海丰6"});
        // The keys end in -0000, -0001 and -0002, so the row at 10:00:03 is -0002, the key the
        // repeated-time test passes as the record's own.
        for (const char* t : {"2008-5-1 10:00:00", "2008-5-1 10:00:01", "2008-5-1 10:00:03"})
            insert(1, "罐明细", {"明细号", "★", "时间"}, {batch + "-000" + QString::number(count++), "", t});
        // The detail table must be showing with this batch as its main batch, since on the summary
        // table the start and end times play no part.
        detailView(1, batch);
        common::scriptAnswers({});
    }

    int count = 0;
};

TEST_F(DetailTimeTest, CtrlTStepsThroughTheBatchStartItsEndAndThePresent)
{
    struct Case {
        const char* typed;
        const char* expected;
    } cases[] = {
        {"", "2008-5-1 9:0:0"},
        {"2008-5-1 12:00:00", "2008-5-1 9:0:0"},
        {"2008-5-1 9:00:00", "2008-5-1 17:30:0"},
        {"2008-05-01 09:00", "2008-5-1 17:30:0"},   // compared as times, not as texts
        {"2008-5-1 17:30:00", "2008-5-2 7:8:9"},
    };
    // The start time leads to the end, the end to the present, and an empty or different time back
    // to the start.
    for (const Case& c : cases)
        EXPECT_EQ(*app->services.editing->detailTime(c.typed, false, ""), c.expected) << c.typed;
    EXPECT_TRUE(common::shownBoxes().isEmpty());
    // on the summary table the present, whatever was typed
    app->services.grid->showTable(0);
    EXPECT_EQ(*app->services.editing->detailTime("2008-5-1 9:00:00", false, ""), "2008-5-2 7:8:9");
}

TEST_F(DetailTimeTest, ARepeatedTimeMovesOnByWholeSeconds)
{
    // The unique argument alone does not move a time; this option must be on too, as the last
    // check of the test shows.
    app->options.optionFlags[32] = true;
    struct Case {
        const char* typed;
        const char* key;
        const char* expected;
        int seconds;
    } cases[] = {
        {"2008-5-1 10:00:00", "新", "2008-5-1 10:0:2", 2},
        {"2008-5-1 10:00:03", "新", "2008-5-1 10:0:4", 1},
        {"2008-5-1 10:00:02", "新", "2008-5-1 10:00:02", 0},
        {"2008-5-1 10:00:03", "080501080000001-0002", "2008-5-1 10:00:03", 0},   // its own time
    };
    // From 10:00:00 the seconds 0 and 1 are taken and 2 is free, hence two seconds added. A moved
    // time comes back without leading zeros (10:0:2), an unmoved one exactly as typed (10:00:02).
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        common::scriptAnswers({});
        EXPECT_EQ(*app->services.editing->detailTime(c.typed, true, c.key), c.expected);
        if (c.seconds == 0) {
            EXPECT_TRUE(common::shownBoxes().isEmpty());
            continue;
        }
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].title, "时间编辑");
        EXPECT_EQ(common::shownBoxes()[0].style, 48);
        EXPECT_EQ(common::shownBoxes()[0].text,
                  "因输入时间与其它记录重复，所以自动增加" + QString::number(c.seconds) + "秒。");
    }
    // with the switch off the time stays
    app->options.optionFlags[32] = false;
    EXPECT_EQ(*app->services.editing->detailTime("2008-5-1 10:00:00", true, "新"), "2008-5-1 10:00:00");
}

TEST_F(DetailTimeTest, AnUnreadableTimeIsReportedAndGivesNothing)
{
    app->options.optionFlags[32] = true;
    for (bool unique : {false, true}) {
        common::scriptAnswers({});
        // The result still holds a value, an empty string, so it can be dereferenced after the
        // report.
        EXPECT_EQ(*app->services.editing->detailTime("十点", unique, "新"), "") << unique;
        ASSERT_EQ(common::shownBoxes().size(), 1);
        EXPECT_EQ(common::shownBoxes()[0].text, "类型不匹配");
    }
    // a batch without readable times
    slot(1).batchSummaryText = " 主线 \n 动向:收\n";
    common::scriptAnswers({});
    // Nothing is typed here, so the box comes from the batch's own times, which the replaced
    // summary text no longer holds.
    EXPECT_EQ(*app->services.editing->detailTime("", false, ""), "");
    EXPECT_EQ(common::shownBoxes().size(), 1);
}
