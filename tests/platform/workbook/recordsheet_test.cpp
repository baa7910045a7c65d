// Record sets written as sheets.
#include "platform/workbook/cellops.h"
#include "platform/workbook/recordsheet.h"

#include "qtprint.h"

#include <QDateTime>

#include <gtest/gtest.h>

using namespace workbook;

TEST(RecordSheet, HeaderThenTypedCells)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    RecordTable t;
    t.columns = {QStringLiteral("罐号"), QStringLiteral("检定日期"), QStringLiteral("最大容积"),
                 QStringLiteral("有效"), QStringLiteral("描述")};
    t.rows = {
        {QStringLiteral("T1"), QDateTime(QDate(2007, 1, 2), QTime(0, 0)), 5000.5, true, QStringLiteral("0012")},
        {QStringLiteral("T2"), QDateTime(QDate(2008, 3, 4), QTime(8, 30)), 120, false, QVariant()},
    };
    // The address is the top left corner, row 0 and column 1, so the header starts at B1 and table
    // column n lands in sheet column n + 1.
    writeRecords(book, ws, t, {0, 1});
    EXPECT_EQ(valueAsText(book, ws, {0, 1}), QStringLiteral("罐号"));
    EXPECT_EQ(ws.cell(1, 3)->value, Value{5000.5});
    // The record holds an int, and the cell holds a double.
    EXPECT_EQ(ws.cell(2, 3)->value, Value{120.0});
    EXPECT_EQ(ws.cell(1, 4)->value, Value{true});
    EXPECT_EQ(ws.cell(1, 5)->value, Value{QStringLiteral("0012")});   // texts are not re-read as numbers
    // An empty QVariant makes no cell at all, not a cell with an empty value.
    EXPECT_EQ(ws.cell(2, 5), nullptr);
    // A time of midnight is left out of the text, while 8:30 below is shown down to the seconds.
    EXPECT_EQ(shownText(book, ws, {1, 2}), QStringLiteral("2007-1-2"));
    EXPECT_EQ(valueAsText(book, ws, {2, 2}), QStringLiteral("2008-3-4 8:30:00"));
    EXPECT_EQ(shownText(book, ws, {2, 2}), QStringLiteral("2008-3-4 8:30:00"));
}
