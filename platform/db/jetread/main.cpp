// jetread: reads the Jet image on its standard input into a new SQLite
// database at the path it is given, for the program that started it, and
// writes what it found to its descriptor 3 (libmdb talks on the standard
// output and error): "1" and the tables written, one a line, or "0", the
// description, a line feed and the detail.
#include "platform/db/jetreader.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

bool writeAll(int fd, const QByteArray& bytes)
{
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    // No reader outlives the program that wanted it (its process id is the
    // second argument): one that ended before this line leaves this one
    // with another parent, and nothing is read.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (argc != 3 || QByteArray(argv[2]).toLongLong() != qint64(::getppid()))
        return 2;
    QByteArray image;
    char buf[1 << 16];
    for (;;) {
        const ssize_t n = ::read(0, buf, sizeof buf);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return 3;
        if (n == 0)
            break;
        image.append(buf, n);
    }
    const auto r = db::readJetDatabaseHere(image, QFile::decodeName(argv[1]));
    const QByteArray report = r.ok() ? QByteArray("1") + r->join(u'\n').toUtf8()
                                     : QByteArray("0") + (r.error().description + u'\n' + r.error().detail).toUtf8();
    return writeAll(3, report) ? 0 : 3;
}
