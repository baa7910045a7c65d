// RecordClipText in both forms, and clipboard text as paste reads it.
#include "velk6/editing/recordclip.h"

#include <gtest/gtest.h>

using namespace editing;

namespace {
// Checks the text that copied records become and the lines that pasted text is split into.
// wholeRowText takes runs of full records, cellText takes rows of selected cells, and clipLines
// goes the other way, from text to fields. row() builds the input values, and show() makes tabs
// and line ends visible in both sides of a comparison.
QVariantList row(std::initializer_list<QVariant> values) { return QVariantList(values); }
std::string show(const QString& s)
{
    QString t = s;
    t.replace(u'\t', QStringLiteral("<T>")).replace(u'\n', QStringLiteral("<LF>")).replace(u'\r', QStringLiteral("<CR>"));
    return t.toStdString();
}
} // namespace

TEST(RecordClipText, WholeRowsComeRunByRunEveryFieldKeyFirstWithoutAFinalLineFeed)
{
    // rows 2, 3 and 7: two runs
    const QList<ClipRun> runs {{row({"K2", "", "a"}), row({"K3", QVariant(), "b"})}, {row({"K7", "★", QVariant()})}};
    // Runs are joined by the same single line feed as rows. A Null becomes an empty field, and the
    // tab before it stays, so K7 ends in a tab.
    const WholeRowText t = wholeRowText(runs);
    EXPECT_EQ(show(t.text), show("K2\t\ta\nK3\t\tb\nK7\t★\t"));
    EXPECT_FALSE(t.surplusBreaks);
}

TEST(RecordClipText, ALineBreakInAValueSplitsItsRecordAndWarns)
{
    const WholeRowText t = wholeRowText({{row({"K1", "x\r\ny"}), row({"K2", "z"})}});
    // The CR goes and the LF stays, so two records fill three lines; surplusBreaks reports that
    // lines and records no longer match.
    EXPECT_EQ(show(t.text), show("K1\tx\ny\nK2\tz"));
    EXPECT_TRUE(t.surplusBreaks);
    // Entry-cell line breaks and tabs (Chr(28), Chr(29)) travel unchanged.
    const QString typed = QStringLiteral("a") + QChar(28) + u'b' + QChar(29);
    EXPECT_EQ(wholeRowText({{row({"K", typed})}}).text, "K\t" + typed);
}

TEST(RecordClipText, CellFormEndsAnEmptyLastValueWithABlank)
{
    struct Case {
        const char* name;
        QList<QVariantList> rows;
        QString text;
    } cases[] = {
        {"one cell", {row({"abc"})}, "abc"},
        {"one empty cell", {row({""})}, " "},
        {"one Null cell", {row({QVariant()})}, " "},
        {"x, Null, z", {row({"x"}), row({QVariant()}), row({"z"})}, "x\n \nz"},
        {"two columns, middle last empty", {row({"a", "b"}), row({"c", ""}), row({"e", "f"})}, "a\tb\nc\t \ne\tf"},
        {"values as stored", {row({"l1\r\nl2", "t\tu"})}, "l1\r\nl2\tt\tu"},
    };
    // Only the last value of a row is shown to need the blank: c with an empty second cell gives
    // c, tab, blank. Unlike the whole-row form, a CR LF inside a value stays complete.
    for (const Case& c : cases)
        EXPECT_EQ(show(cellText(c.rows)), show(c.text)) << c.name;
}

TEST(RecordClipText, ForeignTextKeepsItsCarriageReturnsAndDropsOneFinalLineFeed)
{
    const QList<QStringList> lines = clipLines(QStringLiteral("a\tb\r\nc\td\r\n"));
    ASSERT_EQ(lines.size(), 2);
    // Lines are split at LF alone, so the CR of a CR LF ending stays on the last field of its
    // line.
    EXPECT_EQ(lines[0], (QStringList {"a", "b\r"}));
    EXPECT_EQ(lines[1], (QStringList {"c", "d\r"}));
    // One LF is dropped and the other still separates, which leaves x and an empty line.
    EXPECT_EQ(clipLines(QStringLiteral("x\n\n")).size(), 2);   // only one LF goes
    // A NUL character does not end the text; it comes back as a field of length one.
    EXPECT_EQ(clipLines(QString(QChar(0))).first().first(), QString(QChar(0)));
}
