#include "platform/workbook/printing.h"

#include "platform/workbook/sheetpainter.h"

#include <QPrinter>
#include <QPrinterInfo>

namespace workbook {

bool printerInstalled()
{
    return !QPrinterInfo::availablePrinterNames().isEmpty();
}

Result printSheets(Workbook& book, const QList<int>& sheets, const PrintOptions& options)
{
    QPrinter printer(QPrinter::HighResolution);
    if (!options.outputFile.isEmpty()) {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(options.outputFile);
    } else {
        QPrinterInfo info = options.printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                          : QPrinterInfo::printerInfo(options.printerName);
        if (info.isNull())
            return Result::failure(options.printerName.isEmpty()
                                       ? QStringLiteral("没有可用的打印机，请先安装或设置默认打印机。")
                                       : QStringLiteral("找不到打印机“%1”。").arg(options.printerName));
        printer.setPrinterName(info.printerName());
    }
    printer.setCopyCount(std::max(1, options.copies));
    printer.setFullPage(true);
    printer.setDocName(book.path.isEmpty() ? QStringLiteral("工作簿") : book.path);
    if (!printer.isValid())
        return Result::failure(QStringLiteral("打印机不可用"));
    return renderSheets(printer, book, sheets);
}

} // namespace workbook
