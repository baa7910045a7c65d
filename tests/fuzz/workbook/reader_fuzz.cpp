// Any bytes as a workbook file: only a workbook or a clear error may come out,
// and a workbook that opened recalculates, paints its layout and saves again.
#include "platform/workbook/formula.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/xlsx.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    workbook::Opened o = workbook::readWorkbook(bytes);
    if (!o) {
        if (o.error.isEmpty())
            __builtin_trap();
        return 0;
    }
    workbook::formula::recalculate(*o.book);
    for (int i = 0; i < o.book->sheetCount(); ++i)
        workbook::layoutPages(*o.book, o.book->sheet(i));
    QByteArray again;
    if (!workbook::workbookBytes(*o.book, again).ok() || !workbook::readWorkbook(again))
        __builtin_trap();
    return 0;
}
