// reportprobe: one print task run outside velk6.
//
//   reportprobe <program folder> <task> <database> [mode page] [--save out.xlsx]
//               [--batch 汇总号] [--answer n]...
//
// The database is a document's working copy (or any database with the record
// tables), opened read-only. Without mode and page it makes the dry run and
// prints the print range, one line per entry with its report, 复页 and sheet.
// With them it first makes the dry run, then runs the page in that mode (-1
// 单页测试, n copies) and, with --save, writes the filled report workbook. Boxes
// are printed to standard error and take the --answer values in turn (then
// their first button); the Esc key is never pressed.
#include "platform/workbook/xlsx.h"
#include "velk6/reports/interpreter.h"

#include <QCoreApplication>
#include <QTextStream>

#include <cstdio>

namespace {

class ConsoleHost : public reports::ReportHost {
public:
    QStringList answers;

    QString messageBox(Owner, const QString& text, const QString& title, int style, const QStringList&) override
    {
        err() << "【" << title << "】(" << style << ") " << text << "\n";
        return answers.isEmpty() ? QStringLiteral("1") : answers.takeFirst();
    }
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override
    {
        err() << "【" << title << "】" << prompt << " [" << defaultText << "]\n";
        return answers.isEmpty() ? QString(QChar(0)) : answers.takeFirst();
    }
    void armEscape() override {}
    bool escapePressed() override { return false; }
    void setStatusPanel(int, const QString&) override {}
    void setProgress(int) override {}
    void showWorkbook() override {}
    void outputPage(const reports::PageOutput& page) override
    {
        err() << "page " << page.page << " output (" << page.sheet << ")\n";
    }
    void endTest(const reports::PageOutput& page, const QString& notes) override
    {
        err() << "test of page " << page.page << " ends" << (notes.isEmpty() ? QString() : QStringLiteral(":") + notes)
              << "\n";
    }

private:
    static QTextStream& err()
    {
        static QTextStream s(stderr);
        s.flush();
        return s;
    }
};

int usage()
{
    std::fputs("usage: reportprobe <program folder> <task> <database> [mode page] [--save out.xlsx] "
               "[--batch key] [--answer n]...\n",
               stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    QString savePath;
    ConsoleHost host;
    reports::RunDocument doc;
    doc.formatVersion = 5;
    doc.workbookPassword = QStringLiteral("quivmelt");
    for (qsizetype i = 0; i < args.size();) {
        const QString a = args.at(i);
        if ((a == QLatin1String("--save") || a == QLatin1String("--batch") || a == QLatin1String("--answer"))
            && i + 1 < args.size()) {
            const QString v = args.at(i + 1);
            if (a == QLatin1String("--save"))
                savePath = v;
            else if (a == QLatin1String("--batch"))
                doc.mainBatch = v;
            else
                host.answers << v;
            args.remove(i, 2);
        } else {
            ++i;
        }
    }
    if (args.size() != 3 && args.size() != 5)
        return usage();
    doc.programFolder = args.at(0);

    reports::PrintTask task;
    reports::readPrintTask(doc.programFolder, args.at(1), task);
    reports::ParsedScript script;
    reports::PrintRunState state;
    if (auto st = state.openSharedConnection(args.at(2)); !st) {
        std::fprintf(stderr, "%s\n", qPrintable(st.error().message()));
        return 1;
    }
    const reports::ReportRun run {task, script, state, doc, host};
    int result = reports::runReportScript(0, 0, run);
    QTextStream out(stdout);
    if (args.size() == 3) {
        const reports::PrintRange& r = state.printRange;
        for (int e = 1; e <= r.lineCount(); ++e)
            out << r.line(e - 1) << "\t" << task.reports.value(r.entryReport(e)) << "\t" << r.entryRepeat(e) << "\t"
                << r.entrySheet(e) << "\n";
        if (!r.label2Notes.isEmpty())
            out << "notes:" << r.label2Notes.join(QString()) << "\n";
        return result == 0 ? 0 : 1;
    }
    bool okMode = false, okPage = false;
    const int mode = args.at(3).toInt(&okMode);
    const int page = args.at(4).toInt(&okPage);
    if (!okMode || !okPage || mode == 0 || page < 1 || page > state.printRange.lineCount())
        return usage();
    result = reports::runReportScript(mode, page, run);
    out << "result " << result << "\n";
    if (!savePath.isEmpty()) {
        if (!state.reportWorkbook) {
            std::fputs("no report workbook is open\n", stderr);
            return 1;
        }
        if (auto r = workbook::saveWorkbook(*state.reportWorkbook, savePath); !r) {
            std::fprintf(stderr, "%s\n", qPrintable(r.error));
            return 1;
        }
    }
    return 0;
}
