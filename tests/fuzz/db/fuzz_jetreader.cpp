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
    // The image as a file, as the programs give it; the reader program is
    // looked for in the program folder (VELK_PROGRAM_FOLDER, or this one's).
    const QString source = QDir::temp().filePath(QStringLiteral("fuzz-jet-%1.mdb").arg(::getpid()));
    const QString target = QDir::temp().filePath(QStringLiteral("fuzz-jet-%1.db").arg(::getpid()));
    QFile f(source);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        return 0;
    f.close();
    auto r = db::readJetDatabase(source, 0, target);
    if (!r && QFile::exists(target))
        __builtin_trap();   // a refusal leaves nothing behind
    QFile::remove(target);
    QFile::remove(source);
    return 0;
}
