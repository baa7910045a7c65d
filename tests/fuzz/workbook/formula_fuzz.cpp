// Any text as a formula in a small filled sheet, and any text as a number
// format: an evaluation gives a value (never a crash or a value that is not a
// number), and a recalculation ends.
#include "platform/workbook/formula.h"
#include "platform/workbook/numformat.h"
#include "platform/workbook/workbook.h"

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    workbook::Workbook book;
    workbook::Worksheet& ws = book.sheet(0);
    for (int r = 0; r < 4; ++r) {
        ws.cellAt(r, 0).value = r * 1.5 - 2;
        ws.cellAt(r, 1).value = QStringLiteral("罐%1").arg(r);
    }
    ws.cellAt(0, 2).formula = text;
    ws.cellAt(1, 2).formula = QStringLiteral("C1+1");
    workbook::Value v = workbook::formula::evaluate(book, 0, {5, 5}, text);
    if (const double* d = std::get_if<double>(&v); d && !std::isfinite(*d))
        __builtin_trap();
    workbook::formula::recalculate(book);
    workbook::formula::unsupportedFormulasNote(book);
    if (auto f = workbook::NumberFormat::parse(text)) {
        for (double x : {0.0, -1234.5678, 0.3125, 99999999999.5, 45356.75, 1e300})
            f->format(workbook::Value{x}, x > 1);
        f->format(workbook::Value{QStringLiteral("罐")});
    }
    return 0;
}
