// recordprobe: computes the current record of a record document as velk6's
// 计算 menu would, and prints the working values, the ★ lines, the boxes and
// the columns written.
//
//   recordprobe --folder <program folder> --document <working copy or record
//               document> --table -1 --key <明细号> --options <Options.dat>
//               [--scheme k] [--name 当前方案] [--answer text]...
//               [--batch " 主线 品名:柴油 货主:..."]
// A record document (container) is taken apart into a temporary working copy
// first; the computed record is written there, never into the document.
#include "tests/tools/recordprobe/probehost.h"

#include "common/optionsfile.h"
#include "platform/db/container.h"

#include <QCoreApplication>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    recordprobe::ProbeRun run;
    QString document;
    QString options;
    for (int i = 1; i + 1 < args.size(); i += 2) {
        const QString& name = args[i];
        const QString& value = args[i + 1];
        if (name == QStringLiteral("--folder")) run.folder = value;
        else if (name == QStringLiteral("--document")) document = value;
        else if (name == QStringLiteral("--table")) run.currentTable = value.toInt();
        else if (name == QStringLiteral("--key")) run.key = value;
        else if (name == QStringLiteral("--options")) options = value;
        else if (name == QStringLiteral("--scheme")) run.scheme = value.toInt();
        else if (name == QStringLiteral("--name")) run.schemeName = value;
        else if (name == QStringLiteral("--answer")) run.answers << value;
        else if (name == QStringLiteral("--batch")) run.batchSummaryText = value;
        else {
            std::fprintf(stderr, "unknown argument %s\n", qPrintable(name));
            return 2;
        }
    }
    if (run.folder.isEmpty() || document.isEmpty() || run.key.isEmpty() || options.isEmpty()) {
        std::fprintf(stderr, "usage: recordprobe --folder F --document D --table -k --key K --options O [--scheme k] [--answer a]...\n");
        return 2;
    }
    const auto items = common::readOptionsFile(options);
    if (!items) {
        std::fprintf(stderr, "cannot read %s\n", qPrintable(options));
        return 1;
    }
    run.options = *items;

    QTemporaryDir scratch;
    run.workPath = scratch.filePath(QStringLiteral("work.tmp"));
    QFile in(document);
    const bool sqlite = in.open(QIODevice::ReadOnly) && db::looksLikeSqlite(in.read(16));
    in.close();
    if (sqlite) {
        if (!QFile::copy(document, run.workPath)) {
            std::fprintf(stderr, "cannot copy %s\n", qPrintable(document));
            return 1;
        }
    } else if (auto header = db::extractContainer(document, run.workPath); !header) {
        std::fprintf(stderr, "%s\n", qPrintable(header.error().message()));
        return 1;
    }
    std::fputs(recordprobe::runProbe(run).toUtf8().constData(), stdout);
    return 0;
}
