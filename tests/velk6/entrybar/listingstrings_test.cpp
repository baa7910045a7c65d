/*
 * Checks the compact strings in which an entry bar's setup is stored: its grid, the field on each
 * item, the field slots, the function table and the font sizes. Encoders and decoders are run on
 * valid text, older forms and damaged text, and damage has to end in a default value, not a
 * failure. Items count from 1, so entry 0 of the field and span lists is unused, while column
 * numbers are zero-based indexes into kColumns.
 */
#include "velk6/entrybar/entrybarstate.h"

#include <gtest/gtest.h>

using namespace velk6::entrybar;

namespace {

// The columns of 罐明细 up to 品名 (column 04).
const QStringList kColumns{QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间"), QStringLiteral("罐号"),
                           QStringLiteral("品名"), QStringLiteral("液位_m"), QStringLiteral("明水高_m"),
                           QStringLiteral("首／末")};

// The stored form is rows x columns y style z grid flag. A bare number is an old item count spread
// over 14 columns: 42 / 14 gives 3 rows. With 20 columns the 99-item limit leaves 4 rows, as a
// fifth would make 100. An empty flag and a 0 both mean no full grid, but each is written back as
// it was read.
TEST(ListingLayout, CurrentAndOldForms)
{
    struct Case {
        const char* stored;
        int rows, columns, style;
        bool fullGrid;
        const char* written;
    } cases[] = {
        {"2x5y1z1", 2, 5, 1, true, "2x5y1z1"},
        {"3x4y2z0", 3, 4, 2, false, "3x4y2z0"},
        {"1x4y1z-1", 1, 4, 1, true, "1x4y1z1"},     // "-1" reads as set, written as "1"
        {"42", 3, 14, 1, false, "3x14y1z"},         // old item count
        {"35", 2, 14, 1, false, "2x14y1z"},         // 2.5 rounds to even
        {"21", 2, 14, 1, false, "2x14y1z"},
        {"", 0, 14, 1, false, "0x14y1z"},
        {"abc", 0, 14, 1, false, "0x14y1z"},        // damaged: no items
        {"20x20y1z0", 4, 20, 1, false, "4x20y1z0"}, // never more than 99 items
        {"2x3y7z0", 2, 3, 1, false, "2x3y1z0"},     // an unknown style is 1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const ListingLayout l = parseListingLayout(QString::fromUtf8(c.stored));
        EXPECT_EQ(l.rows, c.rows);
        EXPECT_EQ(l.columns, c.columns);
        EXPECT_EQ(l.style, c.style);
        EXPECT_EQ(l.fullGrid(), c.fullGrid);
        EXPECT_EQ(l.text(), QString::fromUtf8(c.written));
    }
    EXPECT_EQ(layoutStyleDigit(QStringLiteral("1x4y2z0")), 2);
    EXPECT_EQ(layoutStyleDigit(QStringLiteral("42")), 1);
}

TEST(ListingItems, WrittenByFormatVersion)
{
    // 品名 on item 2 two cells wide, a function on item 4 of a 1 x 4 bar.
    QStringList fields{QString(), QString(), QStringLiteral("品名"), QString(), QString()};
    // A span counts the extra cells, so 1 means two cells wide.
    QVector<int> spans{0, 0, 1, 0, 0};
    const QString functions = QStringLiteral("{04[比值]=1/2,说明}");
    // Format 5 takes three characters per item, two for the column and one for the span: **0, 041,
    // **0, ==0. Here == marks the item that has a function; format 3 has neither the span nor that
    // mark.
    EXPECT_EQ(encodeListingItems(fields, spans, 4, 5, kColumns, functionTableItems(functions)),
              QStringLiteral("**0041**0==0"));
    EXPECT_EQ(encodeListingItems(fields, spans, 4, 3, kColumns, functionTableItems(functions)),
              QStringLiteral("**04****"));
    // A field the table lacks is written unnamed and keeps the alignment.
    QStringList other{QString(), QStringLiteral("无此列"), QStringLiteral("罐号")};
    QVector<int> otherSpans{0, 2, 0};
    EXPECT_EQ(encodeListingItems(other, otherSpans, 2, 5, kColumns, {}), QStringLiteral("**0030"));
    // The encoder changes the caller's list: the span of the unknown field is cleared there as
    // well as in the text.
    EXPECT_EQ(otherSpans[1], 0);
}

TEST(ListingItems, ReadBackAndDamagedEntries)
{
    // The == entry reads back as an unnamed item, since the function itself is kept in the
    // function table.
    const ItemBinding b = decodeListingItems(QStringLiteral("**0041**0==0"), 4, 5, kColumns);
    EXPECT_EQ(b.fields, (QStringList{QString(), QString(), QStringLiteral("品名"), QString(), QString()}));
    EXPECT_EQ(b.spans, (QVector<int>{0, 0, 1, 0, 0}));

    struct Case {
        const char* stored;
        int version;
        const char* field1;
        int span1;
    } cases[] = {
        {"041", 5, "品名", 1},
        {"04", 5, "", 0},        // short: unnamed
        {"0x1", 5, "", 0},       // not a number
        {"99 ", 5, "", 0},       // beyond the columns
        {"04x", 5, "品名", 0},   // span not a digit
        {"0405", 3, "品名", 0},   // the third entry missing
        {"", 3, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const ItemBinding d = decodeListingItems(QString::fromUtf8(c.stored), 3, c.version, kColumns);
        // Stops the test before the indexing below if the list is not one longer than the three
        // items.
        ASSERT_EQ(d.fields.size(), 4);
        EXPECT_EQ(d.fields[1], QString::fromUtf8(c.field1));
        EXPECT_EQ(d.spans[1], c.span1);
        EXPECT_TRUE(d.fields[3].isEmpty());
    }
}

TEST(FieldSlots, ReadAndWritten)
{
    QVector<int> slotValues(31, 0);
    slotValues[0] = 3;
    slotValues[30] = 12;
    const QString s = encodeFieldSlots(slotValues);
    EXPECT_EQ(s.size(), 62);
    EXPECT_EQ(decodeFieldSlots(s), slotValues);
    EXPECT_EQ(decodeFieldSlots(QString()), QVector<int>(31, 0));
    // Pairs are read by position, so the bad x7 costs only its own slot: 05, x7, 12 give 5, 0, 12.
    // Slots past the end of the text are 0.
    const QVector<int> damaged = decodeFieldSlots(QStringLiteral("05x712"));
    EXPECT_EQ(damaged[0], 5);
    EXPECT_EQ(damaged[1], 0);
    EXPECT_EQ(damaged[2], 12);
    EXPECT_EQ(damaged[3], 0);
}

TEST(FunctionTable, ItemsAndCut)
{
    const QString table = QStringLiteral("{04[a]=1}{12[b]=2}{09[c]=3}");
    // The numbers come in table order, not sorted. Cutting to 10 items drops the entry for item 12
    // and keeps 09 behind it.
    EXPECT_EQ(functionTableItems(table), (QList<int>{4, 12, 9}));
    EXPECT_EQ(functionTableWithin(table, 10), QStringLiteral("{04[a]=1}{09[c]=3}"));
}

TEST(FontSizes, ReadPaddedAndChanged)
{
    EXPECT_EQ(fontSizesWith(QStringLiteral("9//11"), 1, 14), QStringLiteral("9/14/11//"));
    EXPECT_EQ(fontSizesWith(QString(), 2, 12), QStringLiteral("//12//"));
    // Five sizes are kept, so the sixth is dropped. The changed one may be fractional.
    EXPECT_EQ(fontSizesWith(QStringLiteral("1/2/3/4/5/6"), 0, 10.5f), QStringLiteral("10.5/2/3/4/5"));
    EXPECT_EQ(paddedFontSizes(QString()), QStringLiteral("/////"));
    EXPECT_EQ(paddedFontSizes(QStringLiteral("9//11")), QStringLiteral("9//11//"));
    EXPECT_FLOAT_EQ(listingFontSize(QStringLiteral("9//11"), 0), 9);
    EXPECT_FLOAT_EQ(listingFontSize(QStringLiteral("9//11"), 1), 10.5f);
    // A zero, a non-number, an empty entry and a missing one each fall back to 10.5.
    EXPECT_FLOAT_EQ(listingFontSize(QStringLiteral("9/0/x"), 2), 10.5f);
    EXPECT_FLOAT_EQ(listingFontSize(QStringLiteral("9"), 4), 10.5f);
}

TEST(FieldCategory, Names)
{
    EXPECT_EQ(fieldCategory(QStringLiteral("管线长度_m")), 0);
    EXPECT_EQ(fieldCategory(QStringLiteral("体积压力系数")), 21);
    // An empty name has a category of its own, 30, whereas an unrecognised one gives -1; the
    // capital M is enough to miss.
    EXPECT_EQ(fieldCategory(QString()), 30);
    EXPECT_EQ(fieldCategory(QStringLiteral("液位_M")), -1);
}

} // namespace
