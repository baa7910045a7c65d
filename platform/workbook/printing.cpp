#include "platform/workbook/printing.h"

#include "platform/workbook/sheetpainter.h"

#include "platform/text/seqfile.h"

#include <QFile>

#include <QPrinter>
#include <QPrinterInfo>

namespace workbook {

namespace {

// A PDF the printer wrote, with its text layer mended (mendPdfCharacterMaps).
Result mendPdfFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return Result::failure(QStringLiteral("无法读取 PDF 文件：%1").arg(path));
    QByteArray pdf = f.readAll();
    f.close();
    const QByteArray written = pdf;
    mendPdfCharacterMaps(pdf);
    QString error;
    if (pdf != written && !text::replaceFileAtomically(path, pdf, &error))
        return Result::failure(QStringLiteral("无法写入 PDF 文件。%1").arg(error));
    return {};
}

} // namespace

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
    Result r = renderSheets(printer, book, sheets);
    if (r && !options.outputFile.isEmpty())
        r = mendPdfFile(options.outputFile);
    return r;
}

} // namespace workbook
