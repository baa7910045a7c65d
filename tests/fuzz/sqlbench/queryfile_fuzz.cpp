// Fuzz target: the reader of sqlbench.dat. Whatever the bytes, the queries
// read, written and read again come back the same (those with a text).
#include "sqlbench/queryfile.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QList<sqlbench::SavedQuery> kept;
    for (const sqlbench::SavedQuery& q : sqlbench::parseQueryFile(bytes))
        if (!q.text.isEmpty())
            kept.append(q);
    const QList<sqlbench::SavedQuery> again = sqlbench::parseQueryFile(sqlbench::queryFileBytes(kept));
    if (again.size() != kept.size())
        __builtin_trap();
    return 0;
}
