#pragma once
// One GB/T 1885-1998 table in memory and its file d1.dll .. d6.dll.
//
// File layout (written by the table generator at build time, read once per
// process by the look-ups). All integers little-endian.
//
//   offset size  field
//        0    4  magic "GBTB"
//        4    2  format version (1)
//        6    2  table number n of dn.dll (1 .. 6)
//        8    4  stored rows      (grid rows, plus the pad row of Tables 59/60)
//       12    4  stored columns   (grid columns, plus the pad column)
//       16    4  density of column 0, 0.0001 g/cm³
//       20    4  density step between columns, 0.0001 g/cm³
//       24    4  temperature of stored row 0, 0.01 °C (Table 60: the pad row)
//       28    4  temperature step between stored rows, 0.01 °C (signed)
//       32    4  payload length in bytes = rows × columns × 4
//       36    4  CRC-32 of bytes 0..35 followed by the payload
//       40    …  payload: the cells, signed 32-bit, row by row, each row
//                column 0 first (Tables 59/60: value × 10000; E3: thousandths)
//
// The header must describe exactly the grid gbgrid.h gives for that number, so
// a file of another table, a short file or a damaged one is refused with a
// message that names the file; nothing is read past the payload.
#include "velk6/computation/gbgrid.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <vector>

namespace computation {

class GbTable {
public:
    GbTable() = default;
    explicit GbTable(GbTableId id);   // every cell 0

    bool isEmpty() const { return m_cells.empty(); }
    const GbGrid& grid() const { return *m_grid; }

    // row in grid rows (the pad row of Table 60 is -1, that of Table 59 is
    // rows()); column 0 .. storedColumns() - 1. No range check: the look-ups
    // keep inside the stored cells.
    int32_t cell(int row, int column) const { return m_cells[index(row, column)]; }
    void setCell(int row, int column, int32_t value);

    // The cells row by row, and beside them the slope from each cell to the
    // next along its row, (cell(row, c + 1) - cell(row, c)) / densityStep (0 at
    // the last column), kept so that a look-up divides nothing; offset() is
    // the place of (row, column) in both.
    const int32_t* cells() const { return m_cells.data(); }
    const double* slopes() const { return m_slopes.data(); }
    std::size_t offset(int row, int column) const { return index(row, column); }
    // row (in grid rows, as cell() takes it) is one of the stored rows
    bool hasRow(int row) const { return unsigned(row + m_rowShift) < unsigned(m_rows); }

    QByteArray encode() const;

private:
    friend struct GbTableLoad;
    std::size_t index(int row, int column) const { return std::size_t((row + m_rowShift) * m_stride + column); }
    void setSlope(std::size_t at);

    const GbGrid* m_grid = nullptr;
    int m_rowShift = 0;
    int m_rows = 0;
    int m_stride = 0;
    std::vector<int32_t> m_cells;
    std::vector<double> m_slopes;
};

// "d<n>.dll"
QString gbTableFileName(GbTableId id);

struct GbTableLoad {
    GbTable table;
    QString error;   // empty on success; otherwise says which file and what is wrong
    bool ok() const { return error.isEmpty(); }

    static GbTableLoad decode(GbTableId id, const QByteArray& bytes);
    static GbTableLoad readFile(GbTableId id, const QString& path);
};

uint32_t crc32(const char* data, std::size_t size, uint32_t crc = 0);

} // namespace computation
