#pragma once
// The in-memory tables of a selected tank and the three look-ups on them.
//
// Capacity table (positions from 0):
//   complete (packed) table of n points: the points at 1..n, a zero point
//     (0 mm, 0 L) at 0, the end mark -1 at n+1 of both arrays;
//   summary table of k points: the points at 0..k-1, the end mark at k;
//   stand-by table: 0..10 all 0 except the end mark at 2, so one point
//     (0 mm, 0 L) at 1.
// The look-ups scan from position 1: the first position whose height (or
// volume) is >= the wanted one is the point; the end mark stops the scan.
//
// Hydrostatic store: pressureVolumes[0] holds the mode.
//   mode 1 (table of m points): points at 1..m of both arrays, end mark at
//     m+1, pressureHeights[0] = 0;
//   mode 9 (single point): pressureVolumes = (9, HΔp mm, VΔp mL);
//   mode 0 (no data; stand-by store): pressureVolumes = (0, 0, -1, 0).
#include <QString>
#include <QStringView>
#include <cstdint>
#include <optional>
#include <vector>

namespace gaugetab {

struct CapacityTable {
    std::vector<int32_t> heights;   // mm
    std::vector<double> volumes;    // L
    int firstPoint = 1;             // position of the table's first point
    int endMark = 0;                // position of the end mark (when not empty)
    // Positions 1 .. endMark-1 ascend (never decrease) and are >= 0, so a
    // binary search finds the point the linear scan would.
    bool heightsOrdered = false;
    bool volumesOrdered = false;

    bool empty() const { return heights.empty(); }
    // Recomputes the ordered flags after the arrays were filled.
    void finish();
    // Writes the end mark (-1 in both arrays) at position end, sets the
    // first point and finishes the table.
    void closeAt(int first, int end);
};

struct PressureStore {
    std::vector<int32_t> heights;
    std::vector<int32_t> volumes;
};

// The leading number of a stored text, 0 when there is none or when it is
// too large for a double (the readers of stored tables never fail).
double storedNumber(QStringView text);

// Builders (every input gives a table; nothing fails).
CapacityTable completeTable(QStringView packed, int heightStep, int volumeStep);
// Items "height,volume" joined by Chr(4); blank items hold no point.
CapacityTable summaryTable(QStringView summary, int heightStep, int volumeStep);
CapacityTable standbyTable();
// Mode 1 store from a hydrostatic table text.
PressureStore pressureTable(QStringView table, int heightStep, int volumeStep);
// Mode 9 store; pressureHeights are left as they were by the caller.
std::vector<int32_t> pressurePoint(const QString& heightText, const QString& volumeText);
std::vector<int32_t> standbyPressureVolumes();

// A look-up's outcome: the result text and the new text of the output
// property (nullopt: the property keeps its value).
struct Lookup {
    QString result;
    std::optional<QString> output;
};

inline constexpr char16_t kOutOfTable[] = u"-99999";

Lookup lookupVolume(const CapacityTable& table, const QString& hy);   // getV
Lookup lookupHeight(const CapacityTable& table, const QString& vy);   // getH
Lookup lookupPressure(PressureStore& store, const QString& hy);        // getVp (mode 0 rebuilds heights)

} // namespace gaugetab
