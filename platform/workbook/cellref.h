#pragma once
// A1 cell references. Rows and columns are 0-based inside the layer.
#include <QString>
#include <QStringView>
#include <optional>

namespace workbook {

constexpr int kMaxRows = 1048576;
constexpr int kMaxCols = 16384;

struct CellAddress {
    int row = 0;
    int col = 0;
    friend bool operator==(const CellAddress&, const CellAddress&) = default;
    friend auto operator<=>(const CellAddress&, const CellAddress&) = default;
};

struct CellRange {
    CellAddress first;
    CellAddress last;
    friend bool operator==(const CellRange&, const CellRange&) = default;
    bool contains(CellAddress a) const {
        return a.row >= first.row && a.row <= last.row && a.col >= first.col && a.col <= last.col;
    }
    bool intersects(const CellRange& o) const {
        return !(o.last.row < first.row || o.first.row > last.row || o.last.col < first.col
                 || o.first.col > last.col);
    }
    int rowCount() const { return last.row - first.row + 1; }
    int colCount() const { return last.col - first.col + 1; }
};

QString columnLetters(int col);                   // 0 -> "A", 26 -> "AA"
// The reference "AB12" of a cell written into buf, which holds at least
// kCellReferenceSize bytes (no terminating zero); answers its length.
constexpr int kCellReferenceSize = 16;
int cellReference(char* buf, CellAddress a);
std::optional<int> parseColumnLetters(QStringView letters);
QString cellName(CellAddress a);                  // "B3"
QString rangeName(const CellRange& r);            // "A1:B3", one cell "A1"
// "B3", "$B$3", "b3"; nullopt for anything else or out of the sheet.
std::optional<CellAddress> parseCellName(QStringView s);
// "A1:B3", "A1", "$A$1:$B$3", "A:C" (whole columns), "2:4" (whole rows).
std::optional<CellRange> parseRangeName(QStringView s);

inline quint64 cellKey(int row, int col) { return (quint64(quint32(row)) << 32) | quint32(col); }
inline CellAddress keyAddress(quint64 k) { return {int(k >> 32), int(k & 0xffffffffu)}; }

// Sheet names: Excel's rules (1 to 31 characters, none of : \ / ? * [ ], not
// beginning or ending with an apostrophe, not "History").
bool isValidSheetName(QStringView name);
// The name as a formula writes it: quoted with doubled apostrophes when needed.
QString quoteSheetName(const QString& name);

} // namespace workbook
