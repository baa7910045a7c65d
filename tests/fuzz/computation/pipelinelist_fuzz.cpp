// Fuzz target: the reader of the pipeline list gxdat.dat. The name asked for
// is the text up to the first Chr(1) of the input; only an entry of that name
// or none may come out.
#include "velk6/computation/pipelinelist.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString name = QString::fromLatin1(bytes.left(bytes.indexOf('\x01')));
    if (const auto entry = computation::findPipeline(bytes, name)) {
        if (entry->name != name && !name.isEmpty())
            __builtin_trap();
    }
    (void)computation::fileablePipelineName(name);
    return 0;
}
