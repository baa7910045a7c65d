// workbook_dump FILE.xlsx [--values]: prints the workbook as reviewable text.
#include "dump.h"

#include "platform/workbook/xlsx.h"

#include <QCoreApplication>
#include <QTextStream>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    workbook_dump::Options options;
    // removeAll returns how many it removed, so the switch may stand before or after the file
    // name, even twice. What is left must be exactly one path.
    if (args.removeAll(QStringLiteral("--values"))) {
        options.styles = false;
        options.layout = false;
        options.formats = false;
    }
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: workbook_dump FILE.xlsx [--values]\n");
        return 2;
    }
    // Failing to open ends with 1, wrong usage with 2, so a calling script can tell them apart.
    workbook::Opened o = workbook::openWorkbook(args[0]);
    if (!o) {
        std::fprintf(stderr, "%s\n", o.error.toLocal8Bit().constData());
        return 1;
    }
    QTextStream(stdout) << workbook_dump::dumpWorkbook(*o.book, options);
    return 0;
}
