#pragma once
// The rules of a query run, without windows: the text that runs, the SELECT
// test, the export book's name and the book the engine would have written.
#include "platform/db/connection.h"

#include <QString>
#include <functional>

namespace workbook { class Workbook; }

namespace sqlbench {

// The text of the SQL box as it runs: blanks removed at both ends (not tabs
// or line breaks) and Latin letters in upper case.
QString runText(const QString& boxText);
// Only a text whose first seven characters are "SELECT " runs.
bool beginsWithSelect(const QString& text);

// The first free programFolder/book<i>.xlsx (i = 1, 2, ... without limit),
// taken by creating it empty, so that two exports never share a name. "" with
// *error set when the folder takes no new file.
QString claimExportBook(const QString& programFolder, QString* error);

// The export statement: the text up to its first " FROM " (the space before
// FROM included), "INTO [Excel 8.0;Database=" + book + "].[Sheet1]", then the
// rest from that FROM on. "" when the text has no " FROM ".
QString exportStatement(const QString& text, const QString& bookPath);

// Runs the SELECT of an export statement on conn and writes its rows into
// the book the statement names, on the sheet it names: a header row of the
// column names, then one row per record with typed cells (dates as dates,
// numbers as numbers, texts as texts). The book is written beside its path
// and renamed over it, so a failed export leaves the old file as it was.
db::Status writeExportBook(db::Connection& conn, const QString& statement);

// The rows of a result as a new workbook's first sheet, filled record by
// record as cells are set one by one: row 1 the column names, then one row
// per record, a text that reads as a number or date becoming one. yield runs once
// before each record; the fill stops when it returns false. Returns the
// records written.
qint64 fillWorkbook(db::Connection& conn, const QString& query, workbook::Workbook& book,
                    const std::function<bool()>& yield, db::Status* status);

} // namespace sqlbench
