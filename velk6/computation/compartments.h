#pragma once
// Compartment tables of trucks, rail cars and ships (CabinTable, *.cc.dat in
// the program folder) and the two look-ups on the table loaded last.
//
// File: GBK text, one item a line (CR LF), read item by item as Input # does
// (an item ends at a comma or a line end; blanks around it are dropped):
//   T                 number of trims, a whole number
//   L                 number of levels, a whole number
//   T trims, m        ascending
//   L levels, m       ascending, from the lowest
//   L × T volumes, m³ level by level: the T volumes of level 1, then level 2 ...
// equiplist writes these files; velk6 only reads them. A file holding several
// tables one after another leaves the last one.
#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>
#include <vector>

namespace computation {

class CabinTable {
public:
    int trimCount() const { return m_trims; }     // cabinTrimCount
    int levelCount() const { return m_levels; }   // cabinLevelCount
    bool isEmpty() const { return m_trims == 0 || m_levels == 0; }
    // cabinMatrix: row 0 the trims (columns 1..T), column 0 the levels (rows
    // 1..L), cell (l, t) the volume in m³; cell (0, 0) is 0.
    double cell(int level, int trim) const { return m_cells[std::size_t(level * (m_trims + 1) + trim)]; }
    double trim(int t) const { return cell(0, t); }
    double level(int l) const { return cell(l, 0); }

    static CabinTable sized(int trims, int levels);
    void setCell(int level, int trim, double v) { m_cells[std::size_t(level * (m_trims + 1) + trim)] = v; }

private:
    int m_trims = 0;
    int m_levels = 0;
    std::vector<double> m_cells{0.0};
};

// Reads a table file's bytes. nullopt when no complete table is in them
// (text where a number belongs, counts the items do not reach, counts out of
// the 16-bit range or not positive); error says what was wrong.
std::optional<CabinTable> readCabinTable(const QByteArray& bytes, QString* error = nullptr);

// The look-ups report an out-of-table value with a message box of the current
// document window (style 16, "知道了"): text and title.
using CabinMessage = std::function<void(const QString& text, const QString& title)>;

// cabinVolume: the volume in m³ at a level and a trim (m), interpolated from
// the nearer bracketing row and column. nullopt outside the table, below its
// first level or trim as well as above its last, after "液位溢出！" or
// "吃水差溢出！" (title "舱容计算").
std::optional<double> cabinVolume(const CabinTable& table, double level, double trim, const CabinMessage& message);

// cabinLevel: the smallest whole millimetre from 0 to the table's top level
// whose volume at the trim is at least the given volume, in m. A trim outside
// the table is reported once ("吃水差溢出！"); a volume the table does not
// reach gives "舱内介质容积溢出！" (title "由容积求高度"); both nullopt.
std::optional<double> cabinLevel(const CabinTable& table, double volume, double trim, const CabinMessage& message);

} // namespace computation
