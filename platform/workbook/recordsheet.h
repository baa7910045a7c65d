#pragma once
// A record set written as a sheet, in place of the database engine's Excel
// export: a header row of the field names (or their aliases), then one row per
// record with typed cells. The callers add their own formats afterwards.
#include "platform/workbook/workbook.h"

#include <QList>
#include <QStringList>
#include <QVariant>

namespace workbook {

// A neutral table: column names and rows of values (null = empty cell).
struct RecordTable {
    QStringList columns;
    QList<QVariantList> rows;
};

// The cell of one record value. Numbers become numbers, booleans booleans,
// dates and times date serials of the book's date system with a date format
// ("yyyy-m-d", or "yyyy-m-d h:mm:ss" when a time is present), so that the
// spreadsheet shows the stored date also before March 1900; a date before
// the system's first day is its general date text. Texts stay texts as they
// are. A null value is no cell (false).
class RecordCells {
public:
    explicit RecordCells(Workbook& book);
    bool make(const QVariant& v, Cell& cell) const;

private:
    void date(const QDateTime& dt, Cell& cell) const;

    bool m_date1904 = false;
    int m_date = 0;
    int m_dateTime = 0;
    int m_time = 0;
};

// The table's cells at origin through RecordCells; header cells are texts.
void writeRecords(Workbook& book, Worksheet& sheet, const RecordTable& table, CellAddress origin = {});

} // namespace workbook
