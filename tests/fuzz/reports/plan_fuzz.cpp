// Fuzz target: a .plan file read into a print task. Whatever the bytes, the
// task written back reads again into the same task and the same bytes.
#include "velk6/reports/printtask.h"

#include <QByteArray>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    reports::PrintTask task;
    reports::readPrintTaskBytes(bytes, task);
    if (task.reports.size() != task.reportCount || task.textColour < 1 || task.textColour > 6)
        __builtin_trap();
    const QByteArray written = reports::printTaskBytes(task);
    reports::PrintTask again;
    reports::readPrintTaskBytes(written, again);
    if (reports::printTaskBytes(again) != written)
        __builtin_trap();
    return 0;
}
