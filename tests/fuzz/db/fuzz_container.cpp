// Fuzzes the container reader: any bytes give a header or a refusal.
#include "platform/db/container.h"

#include <QByteArray>
#include <cstddef>
#include <cstdint>

// An accepted header must survive a round trip: its copy, parsed again, has to give equal
// headerBytes or the run traps, while refused input simply ends it.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    auto h = db::parseContainerHeader(bytes, QStringLiteral("fuzz.rcdf"));
    if (h) {
        (void)h->headerText();
        const QByteArray copy = h->headerCopyBytes();
        // The copy stands in for everything before imageOffset; the image bytes follow unchanged.
        auto again = db::parseContainerHeader(copy + bytes.mid(h->imageOffset));
        if (!again || again->headerBytes != h->headerBytes)
            __builtin_trap();
    }
    return 0;
}
