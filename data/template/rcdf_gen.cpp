// Writes the record-document template: rcdf_gen <path of rcdf.modl>.
#include "platform/db/recordtables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: rcdf_gen <rcdf.modl>\n");
        return 2;
    }
    const QString path = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(QFileInfo(path).absolutePath());
    const db::Status st = db::writeTemplate(path);
    if (!st) {
        std::fprintf(stderr, "rcdf_gen: %s\n", st.message().toUtf8().constData());
        return 1;
    }
    return 0;
}
