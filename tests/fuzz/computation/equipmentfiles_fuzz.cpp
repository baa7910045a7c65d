// Fuzz target: the readers of the equipment files the computation reads, a
// compartment table (*.cc.dat) and the pipeline list gxdat.dat, followed by
// look-ups on what was read. Only a table, an entry or a refusal may come out.
#include "velk6/computation/compartments.h"
#include "velk6/computation/pipelinelist.h"

#include <QByteArray>
#include <QString>

#include <cmath>
#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));

    if (data[0] & 1) {
        QString why;
        const auto table = computation::readCabinTable(bytes, &why);
        if (!table) {
            if (why.isEmpty())
                __builtin_trap();
            return 0;
        }
        if (table->trimCount() < 1 || table->levelCount() < 1)
            __builtin_trap();
        for (int l = 0; l <= table->levelCount(); ++l)
            for (double trim : {table->trim(1), table->trim(table->trimCount()), 0.0})
                (void)computation::cabinVolume(*table, table->level(l) + 0.0005 * (data[0] >> 1), trim, {});
        return 0;
    }
    // The name asked for is the text up to the first Chr(1) of the file.
    const QString name = QString::fromLatin1(bytes.left(bytes.indexOf('\x01')));
    if (const auto entry = computation::findPipeline(bytes, name)) {
        if (!entry->name.startsWith(name))
            __builtin_trap();
    }
    (void)computation::fileablePipelineName(name);
    return 0;
}
