#pragma once
// A workbook saved while its rows are made: the rows of a sheet go, as they
// come, to a scratch file beside the target, and the package is put together
// from those files at the end, so that a sheet of any length is never held in
// memory. Everything else of the book (sheets, names, column formats, styles)
// is the model in book(), written at the end as saveWorkbook writes it.
//
//   StreamedBook out(path);
//   out.book().addSheet(...); setColumnNumberFormat(out.book(), ...);
//   out.beginSheet(0); for (each row) out.appendRow(cells, n);
//   out.finish();
//
// Rows hold values and formats (texts are written in the sheet itself, not
// in the shared string list). Nothing is written at the target until
// finish(); a book that is never finished leaves nothing behind.
#include "platform/workbook/result.h"
#include "platform/workbook/workbook.h"

#include <QString>
#include <functional>
#include <memory>

namespace workbook {

class StreamedBook {
public:
    explicit StreamedBook(const QString& path);
    ~StreamedBook();
    StreamedBook(const StreamedBook&) = delete;
    StreamedBook& operator=(const StreamedBook&) = delete;

    Workbook& book();

    // Starts the rows of sheet `index`: the cells the model holds for it are
    // written first and leave the model, which takes no more cells of that
    // sheet. Each sheet is begun once; beginning one ends the one before.
    Result beginSheet(int index);
    // The next row of the sheet begun last, below every row so far: cells[c]
    // in column c (an empty value of style 0 is no cell).
    Result appendRow(const Cell* cells, int count);

    // Writes the package beside the target and renames it over it;
    // `working` is called after each megabyte of rows packed.
    Result finish(const std::function<void()>& working = {});

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace workbook
