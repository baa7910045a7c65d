// Puts the shell's files into a program folder as an installation has them:
// Options0.dat as shipped, and d0.dll only when missing, since velk6 and
// planbay keep it up to date there. Options.dat is not made here: the
// first-run program welcome builds it from Options0.dat (scripts/run.sh runs
// it on a program folder that has none).
//
//   velk_shell_files <source folder> <program folder>
#include <QDir>
#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: velk_shell_files <source folder> <program folder>\n");
        return 2;
    }
    const QString source = QString::fromLocal8Bit(argv[1]);
    const QString program = QString::fromLocal8Bit(argv[2]);
    QDir().mkpath(program);
    auto replace = [](const QString& from, const QString& to) {
        QFile::remove(to);
        return QFile::copy(from, to);
    };
    QFile shipped(source + QStringLiteral("/Options0.dat")), installed(program + QStringLiteral("/Options0.dat"));
    if (!installed.exists() || (shipped.open(QIODevice::ReadOnly) && installed.open(QIODevice::ReadOnly)
                                && shipped.readAll() != installed.readAll())) {
        installed.close();
        if (!replace(shipped.fileName(), installed.fileName()))
            return 1;
    }
    const QString d0 = program + QStringLiteral("/d0.dll");
    if (!QFile::exists(d0) && !QFile::copy(source + QStringLiteral("/d0.dll"), d0))
        return 1;
    return 0;
}
