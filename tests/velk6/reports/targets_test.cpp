// The rules of one target: row selection, output address, "#" number formats
// and the 备注 segments of the edit box.
#include "velk6/reports/targets.h"

#include <QStringList>

#include <gtest/gtest.h>

using namespace reports;

namespace {

// The records chosen on 复页 1..passes: the record number, "-" for nothing
// selected, "x" for no source; "+" after a pass that has a next 复页.
QString walk(const QString& range, qint64 n, int passes)
{
    // One entry is collected per pass and the entries are joined by single spaces, so a whole run
    // of passes is compared as one short string.
    QStringList out;
    for (int f = 1; f <= passes; ++f) {
        const RowChoice c = chooseRow(range, n, f);
        // Record and Nothing are tested by name; whatever other kind chooseRow returns prints as
        // "x".
        QString s = c.kind == RowChoice::Kind::Record ? QString::number(c.record)
                    : c.kind == RowChoice::Kind::Nothing ? QStringLiteral("-") : QStringLiteral("x");
        // The plus is added whatever the kind was, so a pass without a record can still announce a
        // next one: "1,0,3" on 5 records gives "1+ -+ 3 x".
        if (c.more)
            s += QLatin1Char('+');
        out << s;
    }
    return out.join(QLatin1Char(' '));
}

} // namespace

TEST(RowSelection, Forms)
{
    // With "#a++s" pass f takes record a + (f - 1) * s: "#3++-1" on 5 records gives 3, 2, 1, then
    // 0, which is no record and ends the run. A slash counts from the last record, so "4-2,/1" on
    // 6 records runs 4, 3, 2 and then 6. A range may run downwards, and a number above the record
    // count gives "x" while the list goes on, as "9,2" shows.
    const struct {
        const char* range;
        qint64 n;
        int passes;
        const char* expected;
    } cases[] = {
        {"*", 3, 4, "1+ 2+ 3 x"},
        {"*", 0, 1, "x"},
        {"#", 4, 3, "1 1 1"},
        {"#", 0, 1, "x"},
        {"#2++1", 4, 4, "2+ 3+ 4 x"},
        {"+2++1", 4, 3, "2+ 3+ 4"},
        {"!2++1", 4, 3, "2+ 3+ 4"},
        {"#1++2", 6, 4, "1+ 3+ 5 x"},
        {"#1++0", 2, 3, "1+ 1+ 1+"},
        {"#3++-1", 5, 4, "3+ 2+ 1 x"},
        {"#0++1", 3, 2, "x+ 1+"},
        {"4-2,/1", 6, 5, "4+ 3+ 2+ 6 x"},
        {"1,0,3-6,/2", 8, 9, "1+ -+ 3+ 4+ 5+ 6+ 7 x x"},
        {"2-10", 20, 10, "2+ 3+ 4+ 5+ 6+ 7+ 8+ 9+ 10 x"},
        {"10-8", 20, 3, "10+ 9+ 8"},
        {"/1-1", 5, 5, "5+ 4+ 3+ 2+ 1"},
        {"1,0,3", 5, 4, "1+ -+ 3 x"},
        {"1++", 3, 2, "1 x"},
        {"1++0", 3, 2, "1 x"},
        {"9,2", 5, 2, "x+ 2"},
        {" 3", 5, 1, "3"},
        {"abc", 5, 1, "-"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(walk(QString::fromUtf8(c.range), c.n, c.passes), QString::fromUtf8(c.expected)) << c.range;

    // The code names the single number the pass stands on, not the piece of the list it came from:
    // pass 4 of "1,0,3-6" counts 1, 0, 3, 4 and reports "4", not "3-6".
    EXPECT_EQ(chooseRow(QStringLiteral("1,0,3"), 5, 2).code, QStringLiteral("0"));
    EXPECT_EQ(chooseRow(QStringLiteral("1,0,3-6"), 9, 4).code, QStringLiteral("4"));
    EXPECT_EQ(chooseRow(QStringLiteral("*"), 3, 1).code, QStringLiteral("*"));
    // Pass 3 of 3 records is the one where "*" reaches its last record.
    EXPECT_TRUE(chooseRow(QStringLiteral("*"), 3, 3).viaLast);
    EXPECT_TRUE(chooseRow(QStringLiteral("#"), 3, 2).viaFirst);
}

TEST(RowSelection, CountsPast16Bits)
{
    EXPECT_EQ(walk(QStringLiteral("40000"), 40000, 1), QStringLiteral("40000"));
    EXPECT_EQ(walk(QStringLiteral("/1"), 40000, 1), QStringLiteral("40000"));
    // Both the record count and the pass number lie above 32767 here, so a signed 16-bit counter
    // anywhere on the way would give a wrong record or a wrong end.
    EXPECT_EQ(chooseRow(QStringLiteral("*"), 40000, 39999).record, 39999);
    EXPECT_TRUE(chooseRow(QStringLiteral("*"), 40000, 39999).more);
    EXPECT_EQ(walk(QStringLiteral("#32767++1"), 40000, 2), QStringLiteral("32767+ 32768+"));
    // A huge range is counted, never spelled out.
    EXPECT_EQ(walk(QStringLiteral("1-2000000000"), 2, 3), QStringLiteral("1+ 2+ x+"));
}

TEST(TargetAddress, LettersRowsAndOffsets)
{
    // The row is the cell's row + (f - 1) * spacing + row offset: B4 on pass 3 with spacing 3 and
    // offset 1 gives 4 + 6 + 1 = 11. Halves round to the even number, so 0.5 becomes 0, 1.5 and
    // 2.5 become 2, and -1.5 becomes -2. Text that is no number counts as 0. Columns end at ZZ,
    // and 1 + 39999 * 30 = 1199971 lies past Excel's last row, 1048576.
    const struct {
        const char* cell;
        qint64 f;
        int spacing;
        const char* columnOffset;
        const char* rowOffset;
        const char* expected;   // "" = nothing is written
    } cases[] = {
        {"BA7", 1, 0, "0", "0", "BA7"},
        {"ZZ1", 1, 0, "0", "0", "ZZ1"},
        {"AZ3", 1, 0, "1", "0", "BA3"},
        {"Y2", 1, 0, "3", "0", "AB2"},
        {"Z5", 1, 0, "0", "0", "Z5"},
        {"B4", 1, 3, "0", "0", "B4"},
        {"B4", 2, 3, "0", "0", "B7"},
        {"B4", 3, 3, "0", "1", "B11"},
        {"C4", 5, 0, "2", "", "E4"},
        {"C4", 1, 0, "0.5", "2.5", "C6"},
        {"C4", 1, 0, "1.5", "-1.5", "E2"},
        {"C4", 1, 0, "x", "", "C4"},
        {"A1", 1, 0, "-1", "0", ""},
        {"ZZ1", 1, 0, "1", "0", ""},
        {"ABC1", 1, 0, "0", "0", ""},
        {"A", 1, 0, "0", "0", ""},
        {"", 1, 0, "0", "0", ""},
        {"A1", 40000, 20, "0", "0", "A799981"},
        {"A1", 40000, 30, "0", "0", ""},
    };
    for (const auto& c : cases) {
        const auto a = targetAddress(QString::fromUtf8(c.cell), c.f, c.spacing, QString::fromUtf8(c.columnOffset),
                                     QString::fromUtf8(c.rowOffset));
        // A missing address is turned into an empty string so that it can be compared with the ""
        // of the table.
        EXPECT_EQ(a.value_or(QString()), QString::fromUtf8(c.expected)) << c.cell << " " << c.f;
    }
}

TEST(OutputForms, NumberFormatCode)
{
    // The fields are decimals, leading zero, negative form and thousands separator, where -1 means
    // yes. "1_0_蓝()_-1" thus asks for one decimal, no leading zero, blue brackets and grouping,
    // which gives "#,###.0" and a bracketed second section. A negative form of a bare "-" adds no
    // second section.
    const struct {
        const char* fields;
        const char* code;
    } cases[] = {
        {"2_-1_红()_0", "0.00;[红色](0.00)"},
        {"0_-1_蓝-_-1", "#,##0;[蓝色]-#,##0"},
        {"3_-1_-_0", "0.000"},
        {"1_0_蓝()_-1", "#,###.0;[蓝色](#,###.0)"},
        {"-1_-2_-_-2", ""},
        {"2_-1_黄 _0", "0.00;[黄色] 0.00"},
        {"0_0_红_0", "#;[红色]#"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(numberFormatCode(QString::fromUtf8(c.fields)), QString::fromUtf8(c.code)) << c.fields;
}

TEST(OutputForms, NoteSegments)
{
    // Both gauge labels occur twice with different values, so the checks below show which pair is
    // read: the later one, not the 9.000 pair at the start.
    const QString note = QStringLiteral("前(☆下尺9.000m ☆浸尺9.000m)中(☆下尺1.234m ☆浸尺5.678m)(☆各点油温℃：20.5/21.0/21.4)(☆各层水杂m：0.1/0.2)后");
    EXPECT_EQ(gaugeHeight(note, QStringLiteral("下尺")).value_or("?"), QStringLiteral("1.234"));
    EXPECT_EQ(gaugeHeight(note, QStringLiteral("浸尺")).value_or("?"), QStringLiteral("5.678"));
    EXPECT_FALSE(gaugeHeight(QStringLiteral("无"), QStringLiteral("下尺")));
    // The number in the word picks an item between the slashes, counted from 1: 第2点 of
    // 20.5/21.0/21.4 is 21.0, and 第4点 finds nothing as there are three.
    EXPECT_EQ(segmentItem(note, QStringLiteral("第2点")).value_or("?"), QStringLiteral("21.0"));
    EXPECT_EQ(segmentItem(note, QStringLiteral("第1层")).value_or("?"), QStringLiteral("0.1"));
    EXPECT_FALSE(segmentItem(note, QStringLiteral("第4点")));
    EXPECT_FALSE(segmentItem(note, QStringLiteral("第2行")));
    EXPECT_FALSE(segmentItem(QStringLiteral("无"), QStringLiteral("第1点")));
    // A word is recognised by its form alone: 第2行 counts as a segment word although this note
    // holds no value for it.
    EXPECT_TRUE(isSegmentWord(QStringLiteral("第2行")));
    EXPECT_FALSE(isSegmentWord(QStringLiteral("0.000")));
}
