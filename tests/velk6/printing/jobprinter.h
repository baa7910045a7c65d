#pragma once
// A printer of the tests' own, handed to velk6 in place of the system's (the
// services' printer) or to the print dialog: every job goes to a function
// of the test, which sees the sheet as it is printed.
#include "platform/workbook/printing.h"
#include "platform/workbook/workbook.h"
#include "velk6/program/services.h"

#include <QDir>

#include <functional>
#include <memory>

namespace printtest {

// The failure's text, or "" when the job is printed.
using PrintJob = std::function<QString(workbook::Workbook& book, int sheet, int copies)>;

class JobPrinter : public velk6::PrinterServices {
public:
    explicit JobPrinter(PrintJob job) : m_job(std::move(job)) {}
    bool installed() const override { return true; }
    QString print(workbook::Workbook& book, int sheet, int copies) override { return m_job(book, sheet, copies); }

private:
    PrintJob m_job;
};

// A printer that prints each job into <folder>/<n>.pdf through the printer's
// print to file, n counting from 1.
inline std::unique_ptr<JobPrinter> numberedPdfPrinter(const QString& folder)
{
    return std::make_unique<JobPrinter>([folder, count = 0](workbook::Workbook& book, int sheet, int copies) mutable {
        workbook::PrintOptions options;
        options.copies = copies;
        options.outputFile = QDir(folder).filePath(QString::number(++count) + QStringLiteral(".pdf"));
        return workbook::printSheets(book, {sheet}, options).error;
    });
}

} // namespace printtest
