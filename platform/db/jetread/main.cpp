// jetread <target> <asking process> <address space> <file size>: reads the
// Jet image on its standard input (a file, mapped) into a new SQLite
// database at target, for the program that started it, within the bounds it
// is given (bytes of address space, bytes of any file it writes), and writes
// what it found to its descriptor 3 (db::writeJetReport; libmdb talks on the
// standard output and error).
#include "platform/db/jetreader.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VELK_HAS_ADDRESS_SANITIZER 1
#endif
#endif
#ifndef VELK_HAS_ADDRESS_SANITIZER
#define VELK_HAS_ADDRESS_SANITIZER 0
#endif

namespace {

bool bound(int resource, rlim_t limit)
{
    const rlimit r {limit, limit};
    return ::setrlimit(resource, &r) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    // No reader outlives the program that wanted it (its process id is the
    // second argument): one that ended before this line leaves this one
    // with another parent, and nothing is read.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 5 || QByteArray(argv[2]).toLongLong() != qint64(::getppid()))
        return 2;
    // The bounds before anything is read: a damaged file that makes libmdb
    // ask for gigabytes, or loop writing rows, ends this process, and no
    // core is written of it. (AddressSanitizer's shadow memory takes more
    // address space than any bound: a build with it bounds the time only.)
    bool ok = false;
    const qint64 addressSpace = QByteArray(argv[3]).toLongLong(&ok);
    if (!ok || addressSpace <= 0)
        return 2;
    const qint64 fileSize = QByteArray(argv[4]).toLongLong(&ok);
    if (!ok || fileSize <= 0)
        return 2;
#if !defined(__SANITIZE_ADDRESS__) && !VELK_HAS_ADDRESS_SANITIZER
    if (!bound(RLIMIT_AS, rlim_t(addressSpace)))
        return 3;
#endif
    if (!bound(RLIMIT_FSIZE, rlim_t(fileSize)) || !bound(RLIMIT_CORE, 0))
        return 3;
    struct stat st {};
    if (::fstat(0, &st) != 0 || st.st_size <= 0)
        return 3;
    void* image = ::mmap(nullptr, size_t(st.st_size), PROT_READ | PROT_WRITE, MAP_PRIVATE, 0, 0);
    if (image == MAP_FAILED)
        return 3;
    const auto r = db::readJetDatabaseHere(QByteArrayView(static_cast<const char*>(image), qsizetype(st.st_size)),
                                           QFile::decodeName(argv[1]), 3);
    return db::writeJetReport(3, r) ? 0 : 3;
}
