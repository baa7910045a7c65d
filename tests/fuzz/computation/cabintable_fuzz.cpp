// Fuzz target: the reader of a compartment table file (*.cc.dat), followed by
// volume look-ups at every level of what was read. Only a table or a refusal
// with its reason may come out.
#include "velk6/computation/compartments.h"

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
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
            (void)computation::cabinVolume(*table, table->level(l) + 0.0005 * data[0], trim, {});
    return 0;
}
