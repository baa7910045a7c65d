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

// Numbers become numbers, booleans booleans, dates and times date serials with
// a date format ("yyyy-m-d", or "yyyy-m-d h:mm:ss" when a time is present), and
// texts stay texts as they are. Header cells are texts.
void writeRecords(Workbook& book, Worksheet& sheet, const RecordTable& table, CellAddress origin = {});

} // namespace workbook
