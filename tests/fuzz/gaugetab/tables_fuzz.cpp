// Fuzz target: every reader of a stored capacity table (packed, summary and
// hydrostatic forms) and the editor's text given to the packer, followed by
// look-ups on what was read. Only a result text or a refusal may come out.
#include "gaugetab/captables.h"
#include "gaugetab/tankpack.h"

#include <QString>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 4)
        return 0;
    const int hStep = int(int8_t(data[0]));
    const int vStep = int(int8_t(data[1]));
    const QString input = QString::fromUtf8(reinterpret_cast<const char*>(data + 4), qsizetype(size - 4));
    const QString probe = QString::number(int16_t(data[2] | (data[3] << 8)));

    const gaugetab::PackResult packed = gaugetab::packTankText(input);
    if (packed.ok() && gaugetab::decodePackedTable(packed.packed).empty())
        __builtin_trap();
    (void)gaugetab::unpackTankTable(input, data[2] & 1);

    for (const gaugetab::CapacityTable& t : {gaugetab::completeTable(input, hStep, vStep),
                                             gaugetab::summaryTable(input, hStep, vStep)}) {
        (void)gaugetab::lookupVolume(t, probe);
        (void)gaugetab::lookupHeight(t, probe);
    }
    gaugetab::PressureStore p = gaugetab::pressureTable(input, hStep, vStep);
    (void)gaugetab::lookupPressure(p, probe);
    return 0;
}
