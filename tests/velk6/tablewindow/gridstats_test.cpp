// Statistics of whole selected columns as status panel 6 shows them.
#include "velk6/tablewindow/gridstats.h"

#include "platform/text/vbconv.h"

#include <gtest/gtest.h>

#include <QStringList>

using tablewindow::ColumnStats;
using tablewindow::columnStatsText;

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace {
QString statsOf(const QStringList& texts)
{
    ColumnStats s;
    for (const QString& t : texts)
        s.add(t);
    return columnStatsText(s);
}
} // namespace

TEST(ColumnStats, PanelTextOfTypicalAndExtremeColumns)
{
    const QChar lf(10);
    struct Case {
        QStringList texts;
        QString panel;
    } cases[] = {
        {{"1", "2.5", "", "abc"},
         QStringLiteral("3个数据中有2个数值") + lf + " 求和=3.5" + lf + " 平均=1.75" + lf + " 最大=2.5" + lf + " 最小=1"},
        // no number: no average, the starting extremes
        {{"abc", "", "x1"}, QStringLiteral("2个数据中有0个数值") + lf + " 求和=0" + lf + " 最大=-99999" + lf + " 最小=99999"},
        // every value above 99999: the minimum stays at its start
        {{"100000", "200000"},
         QStringLiteral("2个数据中有2个数值") + lf + " 求和=300000" + lf + " 平均=150000" + lf + " 最大=200000" + lf
             + " 最小=99999"},
        // negatives: the maximum leaves its start only for a value above it
        {{"-100000", " -3 "},
         QStringLiteral("2个数据中有2个数值") + lf + " 求和=-100003" + lf + " 平均=-50001.5" + lf + " 最大=-3" + lf
             + " 最小=-100000"},
        {{"-100000"},
         QStringLiteral("1个数据中有1个数值") + lf + " 求和=-100000" + lf + " 平均=-100000" + lf + " 最大=-99999" + lf
             + " 最小=-100000"},
        // a number at the start of a text is no number; blanks around one are
        {{"12kg", " 7 "}, QStringLiteral("2个数据中有1个数值") + lf + " 求和=7" + lf + " 平均=7" + lf + " 最大=7" + lf + " 最小=7"},
        {{}, QStringLiteral("0个数据中有0个数值") + lf + " 求和=0" + lf + " 最大=-99999" + lf + " 最小=99999"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statsOf(c.texts), c.panel) << c.texts.join(u'|').toStdString();
}

TEST(ColumnStats, AHundredThousandNumbersAreAllCounted)
{
    ColumnStats s;
    for (int i = 1; i <= 100000; ++i)
        s.add(QString::number(i));
    EXPECT_EQ(s.nonEmpty, 100000);
    EXPECT_EQ(s.numbers, 100000);
    EXPECT_EQ(s.sum, 5000050000.0);
    EXPECT_TRUE(columnStatsText(s).startsWith(QStringLiteral("100000个数据中有100000个数值")));
}

// Each text counts as IsNumeric says and adds what Val reads, whatever its
// form: plain decimals and the forms around them.
TEST(ColumnStats, EachTextCountsAsIsNumericAndAddsWhatValReads)
{
    const QStringList texts = {"0",     "-0",     "+3",   "5.",      ".5",     "007",  "1.2.3", "-",     "+",
                               ".",     "1e5",    "1d2",  " 5",      "5\r",    "\r5",  "1,000", "(5)",   "&H10",
                               "-.25",  "0.1",    "2.675", "123456789012345678901234567890", "1234567890123456789012345678901",
                               "9e999", "1.5 ",   "１２"};
    for (const QString& t : texts) {
        ColumnStats s;
        s.add(t);
        const bool numeric = text::isNumeric(t);
        EXPECT_EQ(s.numbers, numeric ? 1 : 0) << t.toStdString();
        if (numeric) {
            EXPECT_EQ(s.sum, text::val(t)) << t.toStdString();
        }
    }
}
