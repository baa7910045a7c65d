// A second user for the lock-file tests: another process that works on the
// same lock files as the test does.
//
//   lockfile_peer register <doc> <user> <time> excl|shared   prints R, U or F
//   lockfile_peer remove <doc> <user> <time> [all]            prints ok or the error
//   lockfile_peer rename <doc> <old> <new>                    prints ok or the error
//   lockfile_peer race <dir> <id> <rounds>                    one letter per round
//   lockfile_peer churn <lockPath> <user> <count>             appends and removes its own lines
//
// race: for each round r both peers register doc<r>.rcdf exclusively at the
// same moment (each waits, spinning, until the other is ready; a peer that
// waits more than 10 s gives up) and print R (registered) or U (in use).
#include "velk6/documents/lockfiles.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QFile>
#include <QString>

#include <cstdio>

using namespace documents;

namespace {

int out(const QString& s)
{
    std::fputs(s.toUtf8().constData(), stdout);
    std::fflush(stdout);
    return 0;
}

char registerLetter(const QString& doc, const QString& user, const QString& time, bool exclusive)
{
    Registration r = registerOpening(lockFilePath(doc), inUseLine(user, time, exclusive));
    switch (r.outcome) {
    case Registration::Outcome::Registered: return 'R';
    case Registration::Outcome::InUse: return 'U';
    default: return 'F';
    }
}

// The other peer's file, waited for as long as its start takes on a loaded
// machine or under the sanitizers: the limit only ends a peer whose other
// one never came.
bool waitFor(const QString& path)
{
    QDeadlineTimer deadline(60000);
    while (!QFile::exists(path))
        if (deadline.hasExpired())
            return false;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList a = app.arguments();
    const QString cmd = a.value(1);
    if (cmd == u"register" && a.size() == 6)
        return out(QString(QChar(registerLetter(a[2], a[3], a[4], a[5] == u"excl"))));
    if (cmd == u"remove" && a.size() >= 5) {
        const LockRewrite r = rewriteLockFile(lockFilePath(a[2]), a.value(5) == u"all", false, a[4], a[3], {});
        return out(r.ok ? QStringLiteral("ok") : r.error);
    }
    if (cmd == u"rename" && a.size() == 5) {
        const LockRewrite r = rewriteLockFile(lockFilePath(a[2]), false, true, {}, a[4], a[3]);
        return out(r.ok ? QStringLiteral("ok") : r.error);
    }
    if (cmd == u"race" && a.size() == 5) {
        const QString dir = a[2], id = a[3], other = id == u"a" ? QStringLiteral("b") : QStringLiteral("a");
        const int rounds = a[4].toInt();
        QString letters;
        for (int r = 0; r < rounds; ++r) {
            const QString ready = dir + QStringLiteral("/ready%1.").arg(r);
            QFile(ready + id).open(QIODevice::WriteOnly);
            if (!waitFor(ready + other))
                return out(letters + u'T');
            letters += QChar(registerLetter(dir + QStringLiteral("/doc%1.rcdf").arg(r), QStringLiteral("user-") + id,
                                            QStringLiteral("2024-01-01 00:00:00"), true));
        }
        return out(letters);
    }
    if (cmd == u"churn" && a.size() == 5) {
        const QString lockPath = a[2], user = a[3];
        const int count = a[4].toInt();
        for (int i = 0; i < count; ++i) {
            const QString time = QStringLiteral("t%1").arg(i, 5, 10, QChar(u'0'));
            if (appendToLockFile(lockPath, inUseLine(user, time, false)).outcome != Registration::Outcome::Registered)
                return out(QStringLiteral("append failed"));
            // Every other line goes again at once, so removals and appends of both peers interleave.
            if (i % 2 == 1 && !rewriteLockFile(lockPath, false, false, time, user, {}).ok)
                return out(QStringLiteral("remove failed"));
        }
        return out(QStringLiteral("ok"));
    }
    std::fputs("usage: lockfile_peer register|remove|rename|race|churn ...\n", stderr);
    return 2;
}
