// Targets of lines and their relocation by cell comments, without windows:
// the target read from both line layouts, and the relocation's edge cases
// over a small sheet as one table.
#include "rptcraft/scripteditor/targets.h"
#include "rptcraft/scripteditor/reportscript.h"

#include "platform/workbook/worksheet.h"

#include <gtest/gtest.h>

#include "qtprint.h"

using namespace rptcraft;
namespace rs = reportscript;

namespace {

// Builds a script line in the full field layout through joinInstruction, so the tests need not
// spell out its separators. The sheet goes in field 0, the cell in field 1 and the cell comment in
// field 11; the default mark is a blank.
QString line(const QString& sheet, const QString& cell, const QString& comment, QChar mark = QLatin1Char(' '))
{
    // Starts with kFieldCount empty strings; the indexes below rely on that count being at least
    // 12.
    QStringList f(rs::kFieldCount);
    f[0] = sheet;
    f[1] = cell;
    // The prefix is written even for an empty comment, so a line without a design comment still
    // carries the bare label in this field.
    f[11] = QStringLiteral("批注：") + comment;
    return rs::joinInstruction(mark, f);
}

} // namespace

TEST(RptcraftTargets, TargetOfALineInBothLayouts)
{
    const QChar bel(7);
    EXPECT_EQ(lineTarget(line(QStringLiteral("日报"), QStringLiteral("B2"), {}))->sheet, QStringLiteral("日报"));
    EXPECT_EQ(lineTarget(line(QStringLiteral("日报"), QStringLiteral("B2"), {}))->cell, QStringLiteral("B2"));
    // The older layout has the mark, then the sheet and the cell each in braces with a BEL
    // character between them, and the rest of the instruction after "=".
    const auto older = lineTarget(QStringLiteral(" {表1}") + bel + QStringLiteral("{C4}={源}"));
    ASSERT_TRUE(older);
    EXPECT_EQ(older->sheet, QStringLiteral("表1"));
    EXPECT_EQ(older->cell, QStringLiteral("C4"));
    // A sheet without a cell after it gives no target at all, not one with an empty cell.
    EXPECT_FALSE(lineTarget(QStringLiteral(" {孤}")));
    // The pattern carries neither mark nor "=", so it matches the target part of an older line
    // wherever that stands.
    EXPECT_EQ(targetPattern(QStringLiteral("日报"), QStringLiteral("Z1")), QStringLiteral("{日报}") + bel + QStringLiteral("{Z1}"));
}

TEST(RptcraftTargets, RelocationTable)
{
    workbook::Worksheet ws(QStringLiteral("A1"));
    // Rows and columns count from 0 here: (30, 27) is row 31 and column AB, since 26 is AA.
    auto comment = [&](int row, int col, const char* text) { ws.setComment(row, col, {QString(), QString::fromUtf8(text), false}); };
    comment(0, 1, "甲");     // B1
    comment(4, 2, "甲");     // C5, a second 甲
    comment(1, 0, "乙");     // A2
    comment(30, 27, "丙");   // AB31, outside A1:Z50
    comment(2, 3, "丁");     // D3
    struct Case {
        const char* name;
        QString line;
        QString range;
        QString relocated;   // the changed line, or "" when none
        // True when the comment isn't found inside the range or the range can't be used. A line
        // that is already right, or has no comment, gives neither a change nor a failure.
        bool failed;
    } cases[] = {
        {"moved to the first match, row by row", line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("甲")),
         QStringLiteral("A1-Z50"), line(QStringLiteral("日报"), QStringLiteral("B1"), QStringLiteral("甲")), false},
        {"a match at the design cell itself is passed over", line(QStringLiteral("日报"), QStringLiteral("C5"), QStringLiteral("丁")),
         QStringLiteral("A1-Z50"), line(QStringLiteral("日报"), QStringLiteral("D3"), QStringLiteral("丁")), false},
        {"still right", line(QStringLiteral("日报"), QStringLiteral("A2"), QStringLiteral("乙")), QStringLiteral("A1-Z50"), {}, false},
        {"no design comment", line(QStringLiteral("日报"), QStringLiteral("A9"), {}), QStringLiteral("A1-Z50"), {}, false},
        {"outside the range", line(QStringLiteral("日报"), QStringLiteral("A9"), QStringLiteral("丙")), QStringLiteral("A1-Z50"), {}, true},
        {"a wider range", line(QStringLiteral("日报"), QStringLiteral("A9"), QStringLiteral("丙")), QStringLiteral("A1-AB40"),
         line(QStringLiteral("日报"), QStringLiteral("AB31"), QStringLiteral("丙")), false},
        {"backwards", line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("甲")), QStringLiteral("Z50-A1"), {}, true},
        {"no end cell", line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("甲")), QStringLiteral("A1"), {}, true},
        {"unreadable start searches from A1", line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("乙")),
         QStringLiteral("?-B2"), line(QStringLiteral("日报"), QStringLiteral("A2"), QStringLiteral("乙")), false},
        {"a row above 32767 is unreadable", line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("甲")),
         QStringLiteral("A1-Z40000"), {}, true},
        {"the start may skip the first match", line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("甲")),
         QStringLiteral("A2-Z50"), line(QStringLiteral("日报"), QStringLiteral("C5"), QStringLiteral("甲")), false},
        {"a sheet named like the old cell changes too", line(QStringLiteral("E9"), QStringLiteral("E9"), QStringLiteral("甲"), QLatin1Char('\'')),
         QStringLiteral("A1-Z50"), line(QStringLiteral("B1"), QStringLiteral("B1"), QStringLiteral("甲"), QLatin1Char('\'')), false},
    };
    for (const Case& c : cases) {
        // relocateTargets rewrites the list in place, so each case gets its own.
        QStringList lines{c.line};
        const Relocation r = relocateTargets(lines, {0}, ws, c.range);
        // Where no change is expected the line must come back exactly as it went in, failed cases
        // included.
        EXPECT_EQ(lines.at(0), c.relocated.isEmpty() ? c.line : c.relocated) << c.name;
        EXPECT_EQ(r.changedLines.size(), c.relocated.isEmpty() ? 0 : 1) << c.name;
        // The failures come back as text, so an empty string means none.
        EXPECT_EQ(!r.failed.isEmpty(), c.failed) << c.name;
    }

    // several lines with one comment all go to the same cell; the texts read so
    QStringList lines{line(QStringLiteral("日报"), QStringLiteral("E9"), QStringLiteral("甲")),
                      line(QStringLiteral("日报"), QStringLiteral("F9"), QStringLiteral("甲")),
                      line(QStringLiteral("日报"), QStringLiteral("G9"), QStringLiteral("无"))};
    const Relocation r = relocateTargets(lines, {0, 1, 2}, ws, QStringLiteral("A1-Z50"));
    // Line numbers in the text count from 1, though the indexes passed in count from 0.
    EXPECT_EQ(r.relocated, QStringLiteral("\n  第1行甲原目标E9新目标B1\n  第2行甲原目标F9新目标B1"));
    // The comment 无 is on no cell, so the third line is reported by its old cell, with a space on
    // either side.
    EXPECT_EQ(r.failed, QStringLiteral(" G9 "));
}
