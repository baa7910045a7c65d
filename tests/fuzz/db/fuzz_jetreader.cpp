// Fuzzes the reader of the old system's databases: any bytes behind the Jet
// file's first bytes give tables or a refusal, never a crash of the caller
// (libmdb's own falls are caught in its child process).
#include "platform/db/jetreader.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <cstddef>
#include <cstdint>
#include <unistd.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = QByteArray("\x00\x01\x00\x00Standard Jet DB\x00", 20)
                             + QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    const QString target = QDir::temp().filePath(QStringLiteral("fuzz-jet-%1.db").arg(::getpid()));
    auto r = db::readJetDatabase(bytes, target);
    if (!r && QFile::exists(target))
        __builtin_trap();   // a refusal leaves nothing behind
    QFile::remove(target);
    return 0;
}
