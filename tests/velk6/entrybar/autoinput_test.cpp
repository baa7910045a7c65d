#include "velk6/entrybar/autoinput.h"

#include <gtest/gtest.h>

using namespace velk6::entrybar;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// Grid column (positions 1 .. n) and memory list of one field.
struct Column {
    QStringList rows;
    int current = 0;
    QStringList memory;
    AutoInputSource source() const
    {
        AutoInputSource s;
        s.recordCount = int(rows.size());
        s.currentPosition = current;
        s.columnText = [this](int p) { return rows.value(p - 1); };
        s.memoryList = memory;
        return s;
    }
};

TEST(AutoInput, SuccessiveCallsWalkGridUpwardThenMemoryThenStartAgain)
{
    const Column c{{u("T101"), u("T102"), u("X9"), u("T103")}, 4, {u("t900"), u("abc"), u("T901")}};
    int position = 0;
    QStringList offered;
    for (int i = 0; i < 6; ++i) {
        const auto r = autoInput({u("T"), 1, 0}, c.source(), position);
        ASSERT_TRUE(r.has_value());
        offered << r->text + u("@") + QString::number(position);
        EXPECT_EQ(r->selStart, 1);
        EXPECT_EQ(r->selLength, r->text.size() - 1);
    }
    // The current record (position 4) is never offered; the memory list
    // ignores letter case (the typed letter stays as typed); then the grid
    // again from the last record.
    EXPECT_EQ(offered, (QStringList{u("T102@2"), u("T101@1"), u("T900@-1"), u("T901@-3"), u("T102@2"),
                                    u("T101@1")}));
}

TEST(AutoInput, CasesThatCompleteNothingOrKeepTheText)
{
    const Column c{{u("ABC"), u("ab1")}, 2, {}};
    int position = 0;
    // The grid counts letter case; the current record's own value is skipped.
    EXPECT_FALSE(autoInput({u("ab"), 2, 0}, c.source(), position).has_value());
    EXPECT_EQ(position, 0);
    // Caret at the start: head is empty, position stays.
    position = 7;
    EXPECT_FALSE(autoInput({u("ABC"), 0, 3}, c.source(), position).has_value());
    EXPECT_EQ(position, 7);
    // Typing in front of text that stays completes nothing: the offer would
    // stand between the typed text and the rest.
    position = 0;
    EXPECT_FALSE(autoInput({u("ABCxyz"), 3, 2}, c.source(), position).has_value());
    EXPECT_EQ(position, 0);
    // A candidate equal to head: the text as typed, empty selection; a
    // selection up to the end is replaced.
    const auto r = autoInput({u("ABCxyz"), 3, 3}, c.source(), position);
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->text, u("ABC"));
    EXPECT_EQ(r->selLength, 0);
    // A memory entry of other letter case keeps the typed letters as typed.
    const Column upper{{}, 0, {u("ABC")}};
    position = 0;
    const auto kept = autoInput({u("ab"), 2, 0}, upper.source(), position);
    ASSERT_TRUE(kept.has_value());
    EXPECT_EQ(kept->text, u("abC"));
    EXPECT_EQ(kept->selLength, 1);
    // The only memory match was the last completion: the wrap-around finds
    // it at or below k, so the search starts afresh and offers it again.
    const Column m{{}, 0, {u("ab"), u("zz")}};
    position = -1;
    const auto again = autoInput({u("a"), 1, 0}, m.source(), position);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->text, u("ab"));
    EXPECT_EQ(position, -1);
}

} // namespace
