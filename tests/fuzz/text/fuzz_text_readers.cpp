// Feeds arbitrary bytes to every reader of outside text: the GBK decoder,
// sequential files (Input #, Line Input #), number and date recognition, and
// Format patterns typed by users.
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vberror.h"
#include "platform/text/vbformat.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString decoded = text::fromGbk(bytes);
    (void)text::toGbk(decoded);

    text::SeqReader reader(bytes);
    for (int i = 0; i < 64 && !reader.atEnd(); ++i) {
        try {
            (i % 2 ? reader.input() : reader.lineInput());
        } catch (const text::VbError&) {
        }
    }

    try {
        (void)text::val(decoded);  // overflow raises error 6, as VB does
    } catch (const text::VbError&) {
    }
    (void)text::parseNumber(decoded);
    (void)text::parseDate(decoded, QDate(2026, 1, 1));

    // First line: a pattern; the rest: the value.
    const qsizetype nl = decoded.indexOf(QLatin1Char('\n'));
    const QString pattern = nl < 0 ? decoded : decoded.left(nl);
    const QString value = nl < 0 ? QString() : decoded.mid(nl + 1);
    try {
        (void)text::formatText(value, pattern);
        (void)text::formatNumber(text::parseNumber(value).value_or(0), pattern);
    } catch (const text::VbError&) {
    }
    return 0;
}
