/*
 * The text of the SQL box is prepared and tested here, and a SELECT's rows are put into a workbook
 * in one of two ways. For an export, exportStatement adds the INTO clause that writeExportBook
 * later takes apart again to find the SELECT, the book and the sheet. writeExportBook writes typed
 * rows in blocks and saves the book, while fillWorkbook goes record by record, enters texts as if
 * typed and leaves the book unsaved with its caller.
 */
#include "sqlbench/queryrun.h"

#include "platform/db/daterows.h"
#include "platform/db/jetsql.h"
#include "platform/db/recordset.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/recordsheet.h"
#include "platform/workbook/xlsx.h"
#include "sqlbench/privatecopy.h"

#include <algorithm>

namespace sqlbench {

QString runText(const QString& boxText)
{
    qsizetype begin = 0;
    qsizetype end = boxText.size();
    while (begin < end && boxText.at(begin) == u' ')
        ++begin;
    while (end > begin && boxText.at(end - 1) == u' ')
        --end;
    QString text = boxText.mid(begin, end - begin);
    // Letters of other scripts keep their case. The change is made character by character, so the
    // length stays the same.
    for (QChar& c : text)
        if (c.isLower() && c.script() == QChar::Script_Latin)
            c = c.toUpper();
    return text;
}

bool beginsWithSelect(const QString& text)
{
    return text.left(7) == QStringLiteral("SELECT ");
}

QString claimExportBook(const QString& programFolder, QString* error)
{
    return claimNumberedFile(programFolder, QStringLiteral("book"), QStringLiteral(".xlsx"), error);
}

QString exportStatement(const QString& text, const QString& bookPath)
{
    // With "SELECT A FROM T" p is 8: the left part is "SELECT A " and the rest " FROM T", so the
    // space at p is used twice, once on each side of the INTO clause.
    const qsizetype p = text.indexOf(QStringLiteral(" FROM "));
    if (p < 0)
        return {};
    return text.left(p + 1) + QStringLiteral("INTO [Excel 8.0;Database=") + bookPath +
           QStringLiteral("].[Sheet1]") + text.mid(p);
}

namespace {

// Rows handed to the sheet at a time, so that no second copy of a whole
// result is held.
constexpr int kRowsPerWrite = 4096;

bool entersAsTyped(const QString& text)
{
    const workbook::Entry entry = workbook::interpretEntry(text);
    if (!entry.formula.isEmpty())
        return false;
    // Every digit counts, leading zeros and decimals too: a number of 16 digits stays text. A date
    // is exempt from the limit.
    if (std::holds_alternative<double>(entry.value) && !entry.date)
        return std::count_if(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }) <= 15;
    return true;
}

} // namespace

db::Status writeExportBook(db::Connection& conn, const QString& statement)
{
    const std::optional<db::jet::ExcelTarget> target = db::jet::excelTarget(statement);
    if (!target)
        return db::Status::failure(db::err::SyntaxError, statement);
    db::Recordset rs;
    if (db::Status st = rs.open(conn, target->selectSql, {}, db::CursorType::ForwardOnly, db::LockType::ReadOnly); !st)
        return st;
    // An open can succeed and still give no rows to read; that is reported as a closed object.
    if (!rs.isOpen())
        return db::Status::failure(db::err::ObjectClosed, target->selectSql);
    workbook::Workbook book;
    (void)book.renameSheet(0, target->sheet);
    workbook::Worksheet& sheet = book.sheet(0);
    workbook::writeRecords(book, sheet, {rs.fieldNames(), {}});
    db::DatedRowReader reader(rs);
    workbook::RecordTable chunk;
    int written = 0;
    // written is where the next block starts: 5000 rows go in as 4096 at 0 and 904 at 4096.
    auto flush = [&] {
        workbook::writeRecords(book, sheet, chunk, {written, 0});
        written += int(chunk.rows.size());
        chunk.rows.clear();
    };
    for (; !rs.eof(); (void)rs.moveNext()) {
        QVariantList row;
        // Leaving here comes before saveWorkbook, so the book on disk is not touched.
        if (db::Status st = reader.read(row); !st)
            return st;
        chunk.rows.append(std::move(row));
        if (chunk.rows.size() == kRowsPerWrite)
            flush();
    }
    flush();
    rs.close();
    if (workbook::Result saved = workbook::saveWorkbook(book, target->workbook); !saved)
        return db::Error::make(db::err::UnspecifiedError, saved.error, target->workbook);
    return {};
}

qint64 fillWorkbook(db::Connection& conn, const QString& query, workbook::Workbook& book,
                    const std::function<bool()>& yield, db::Status* status)
{
    db::Recordset rs;
    db::Status st = rs.open(conn, query, {}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (st && !rs.isOpen())
        st = db::Status::failure(db::err::ObjectClosed, query);
    if (!st) {
        if (status)
            *status = st;
        return 0;
    }
    workbook::Worksheet& sheet = book.sheet(0);
    workbook::writeRecords(book, sheet, {rs.fieldNames(), {}});
    db::DatedRowReader reader(rs);
    qint64 records = 0;
    for (; !rs.eof(); (void)rs.moveNext()) {
        // A stop asked for by yield leaves st as it was, so the caller gets success with the
        // smaller count.
        if (yield && !yield())
            break;
        workbook::RecordTable one;
        one.rows.append(QVariantList());
        // A record that fails to read is neither written nor counted; those before it stay in the
        // book.
        if (st = reader.read(one.rows[0]); !st)
            break;
        workbook::writeRecords(book, sheet, one, {int(records), 0});
        // A text goes in as typed into the cell: one that reads as a number
        // or a date becomes one. A text that would be a formula stays text,
        // and so does a number of more digits than a cell keeps (record keys).
        for (int c = 0; c < one.rows[0].size(); ++c) {
            const QVariant& v = one.rows[0][c];
            if (v.typeId() == QMetaType::QString && entersAsTyped(v.toString()))
                workbook::enterText(book, sheet, {int(records) + 1, c}, v.toString());
        }
        ++records;
    }
    if (status)
        *status = st;
    return records;
}

} // namespace sqlbench
