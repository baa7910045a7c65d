#pragma once
// The stored strings of the entry bar, one set per table kind in the
// per-document options: the layout (rows, columns, cell style, full grid),
// the items (field code and span of each item), the field slotValues and the
// font sizes of the five table kinds.
#include "velk6/program/entrybarstate.h"

#include <QString>
#include <QStringList>
#include <QVector>

namespace velk6::entrybar {

// Option numbers of the strings of table kind k (0 汇总 .. 4 车船明细).
inline constexpr int listingLayoutOption(int kind) { return 46 + 3 * kind; }
inline constexpr int listingItemsOption(int kind) { return 47 + 3 * kind; }
inline constexpr int listingFieldSlotsOption(int kind) { return 48 + 3 * kind; }
inline constexpr int listingFontSizesOption = 6;

// listingLayout: "<rows>x<columns>y<style>z<full grid>", or the older form
// holding only an item count (14 columns, style 1, rows = count / 14 rounded
// half to even, no full-grid character).
struct ListingLayout {
    int rows = 0;
    int columns = kOldFormColumns;
    int style = 1;              // 1 two-line cells, 2 one-line cells
    QString fullGridChar;       // the string's last character; empty for the old form
    bool oldForm = false;

    int itemCount() const { return rows * columns; }
    bool fullGrid() const;      // the last character read as a digit, non-zero = on
    QString text() const;       // written back in the current form
};
ListingLayout parseListingLayout(const QString& s);
// layoutStyleDigit, the cell style as the lock reads it, stands with the lock.

// Field categories of the entry bar: the category of a field name (exact
// comparison), -1 for a name without one. The empty name is category 30.
int fieldCategory(const QString& fieldName);

// listingItems: per item two characters (the field's column number in the
// shown table, "**" unnamed, "==" custom function) and, in documents above
// format version 3, one span digit.
int itemEntryWidth(int formatVersion);

struct ItemBinding {
    QStringList fields;          // 0 .. n, element 0 unused; "" unnamed
    QVector<int> spans;          // 0 .. n
};
// Reads n items against the table's column names. A missing, short or
// unreadable entry, a code beyond the columns and a span that is no digit
// load as an unnamed item with span 0.
ItemBinding decodeListingItems(const QString& s, int itemCount, int formatVersion, const QStringList& columns);
// Writes items 1 .. n. functionItems are the items that carry a custom
// function. A field the columns lack is written unnamed. Spans of unnamed
// items without a function, and of function items in old formats, are
// set to 0 in `spans` as they are written.
QString encodeListingItems(const QStringList& fields, QVector<int>& spans, int itemCount, int formatVersion,
                           const QStringList& columns, const QList<int>& functionItems);

// listingFieldSlots: 31 two-digit entries; missing or unreadable ones are 0.
QVector<int> decodeFieldSlots(const QString& s);
QString encodeFieldSlots(const QVector<int>& slotValues);

// The custom-function table of a kind: entries "{NN...}", NN the item.
QList<int> functionTableItems(const QString& table);
// Keeps the entries whose item is at most itemCount.
QString functionTableWithin(const QString& table, int itemCount);

// listingFontSizes: "/"-separated sizes, field k for table kind k. A
// missing, zero or unreadable field gives 10.5.
float listingFontSize(const QString& sizes, int kind);
// Padded with "/" to five fields at least (the font-size command stores it so).
QString paddedFontSizes(const QString& sizes);
// The five fields with field k replaced by v, later fields dropped.
QString fontSizesWith(const QString& sizes, int kind, float v);

} // namespace velk6::entrybar
