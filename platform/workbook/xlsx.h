#pragma once
// Opening and saving .xlsx workbooks.
#include "platform/workbook/result.h"
#include "platform/workbook/workbook.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace workbook {

struct Opened {
    std::unique_ptr<Workbook> book;   // null on failure
    QString error;                    // why it could not be opened
    QStringList notes;                // what was left out while reading (cells off the sheet ...)
    explicit operator bool() const { return book != nullptr; }
};

// Opens a workbook file. `password` is what the caller would give Excel's
// Workbooks.Open; a plain .xlsx has none and it is ignored. An encrypted
// workbook, a legacy .xls or a file that is not a workbook gives an error that
// says so (and how to convert a legacy file).
Opened openWorkbook(const QString& path, const QString& password = {});
// The same from the file's bytes (`name` only for messages).
Opened readWorkbook(const QByteArray& bytes, const QString& name = {});

// Recalculates the formulas and writes the workbook. The file is written beside
// the target and renamed over it, so a failed save leaves an existing file intact.
Result saveWorkbook(Workbook& book, const QString& path);
// The bytes saveWorkbook would write.
Result workbookBytes(Workbook& book, QByteArray& out);

// Built-in number format codes by id, as a Chinese Excel shows them (14 = "yyyy-m-d").
QString builtinNumberFormat(int id);

} // namespace workbook
