/*
 * Runs parsed report scripts row by row: a row takes a value from an inserted word or a database
 * record, and the value is then listed as a page (mode 0) or written into a cell of the report
 * workbook. Control goes from runReportScript through run, runReport (groups and repeats) and
 * runRows to runRow, which expands the row, reads its source, checks its target and lists or
 * writes it. The steps of a row talk through m_exp, whose [4] is the row code, m_targetValue,
 * m_condState and the shared record set, so their order matters. The dry run records the page
 * entries that a later run for one page looks up, and so has to come before it.
 */
#include "velk6/reports/interpreter.h"

#include "platform/script/evaluator.h"
#include "platform/text/clock.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"
#include "platform/text/vbformat.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "velk6/computation/bhexpr.h"
#include "velk6/reports/targets.h"
#include "velk6/reports/truthtext.h"

#include <QFile>
#include <QSet>

#include <algorithm>
#include <array>
#include <optional>

namespace reports {

namespace {

// Control characters, so these marks cannot clash with a page digit or a printable macro name. A
// condition row may set m_condState; a pause row is never run as a target.
const QChar kConditionMark(1);
const QChar kPauseMark(2);

// The 标记 of a row is that one character.
bool isMark(const QString& mark, QChar which)
{
    return mark.size() == 1 && mark.front() == which;
}

// True for "1" to "9" only; "0", "12" and an empty mark are not titles. In the dry run a title row
// is what lists a page.
bool isPageTitle(const QString& mark)
{
    return mark.size() == 1 && mark.at(0) >= QLatin1Char('1') && mark.at(0) <= QLatin1Char('9');
}

// How a target row lets the run go on.
// Abort: the script could not be read; the run ends at once.
enum class Flow { Next, EndReport, EndRun, Stop, Abort };

// The codes after which a row's macro keeps its old value.
bool endedEarly(const QString& code, bool dryRun)
{
    if (code == QLatin1String("!S") || code == QLatin1String("!B") || code == QLatin1String("!P"))
        return true;
    // Only a real run keeps the old macro value for an ignored or silent row. In the dry run such
    // a row goes on to storeMacro with m_targetValue still empty, so its macro becomes empty.
    return !dryRun && (code == QLatin1String(" ") || code == QLatin1String("0"));
}

// Gives the formatText pattern for a date word, or an empty string for any other word, which
// outputRow reads as "not a date word". Minutes are "nn" because "mm" is taken by the month.
QString dateWordPattern(const QString& word)
{
    static const QHash<QString, QString> patterns {
        {QStringLiteral("年"), QStringLiteral("yyyy")}, {QStringLiteral("月"), QStringLiteral("mm")},
        {QStringLiteral("日"), QStringLiteral("dd")},   {QStringLiteral("时"), QStringLiteral("hh")},
        {QStringLiteral("分"), QStringLiteral("nn")},   {QStringLiteral("星期"), QStringLiteral("dddd")},
        {QStringLiteral("季度"), QStringLiteral("q")},
    };
    return patterns.value(word);
}

// Serves one call of runReportScript. It holds references into the ReportRun, which must outlive
// it; what has to last from one page to the next is kept in the run's state and script, not here.
class Interpreter {
public:
    Interpreter(int mode, int page, const ReportRun& run)
        : m_mode(mode), m_page(page), m_task(run.task), m_script(run.script), m_state(run.state),
          m_doc(run.document), m_host(run.host), m_run(run)
    {
    }

    // Returns -1 when the user stopped the run and 0 in the other cases, also when a script could
    // not be read.
    int run();

private:
    // Mode 0 lists the pages without writing, -1 is the test run that ends in endTest, and 1 or
    // more hands finished pages to outputPage.
    bool dryRun() const { return m_mode == 0; }
    QString reportName() const { return m_task.reports.value(m_reportIndex); }

    // ---- the frame ------------------------------------------------------------
    Flow runReport();
    // Runs one pass over the rows first to last, both included; any result but Next ends the
    // report at that row.
    Flow runRows(int first, int last);
    Flow runRow(int r);
    void expand(int r, const TargetRow& row);
    // Whether each row of the report being run refers to a macro (-1: not yet looked at).
    std::vector<signed char> m_refersToMacro;
    void storeMacro(const QString& mark);
    void prepareWorkbook(bool reopen);
    void openWorkbook();
    void note(const QString& text);
    PageOutput pageOutput() const;

    // ---- source, selection, no source -------------------------------------------
    void insertSource(const TargetRow& row);
    // Returns nullopt when the text cannot be evaluated; the caller then leaves the target value
    // empty and the condition as it was.
    std::optional<QString> evaluateExpression(const QString& expression);
    Flow databaseSource(int r, const TargetRow& row);
    Flow handleNoSource(int r, const TargetRow& row);
    // Takes up the record that this row read last, if there is one; otherwise the row is marked as
    // ignored and a note says so.
    Flow retry(int r, const TargetRow& row);

    // ---- dry-run lines and output ------------------------------------------------
    Flow dryRunRow(const TargetRow& row);
    Flow outputRow(int r, const TargetRow& row);
    Flow actOnCode() const;

    // ---- targets that cannot be written ------------------------------------------
    enum class Broken { Sheet, Address, Query };
    // What checkTarget found for a row of the report being run.
    struct TargetCheck {
        // Looked up on the first use of the row in a report and then kept, as a row's sheet does
        // not change between repeats.
        enum Sheet { Unknown, Present, Missing } sheet = Unknown;
        // Tells "not read yet" from texts that are empty, since the three strings below are empty
        // at the start as well.
        bool read = false;
        QString cell, columnOffset, rowOffset;
        std::optional<TargetCell> first;
    };
    // Indexed by row number and grown on demand. Growing moves the elements, so a reference from
    // firstCell must not be held over a call for another row.
    std::vector<TargetCheck> m_checks;
    // The cell of row r on the first 复页, read again only when the row's
    // expanded address or offsets change.
    const std::optional<TargetCell>& firstCell(int r);
    void checkTarget(int r, const TargetRow& row);
    bool sheetMissing(const QString& sheet);
    // The dry run's reading of the report's workbook (its sheet names);
    // false when it cannot be opened, which the notes then tell.
    bool readDryRunBook();
    void brokenTarget(int r, const TargetRow& row, Broken kind, const QString& detail);

    int m_mode;
    // Counted from 1 as an entry of the print range; 0 stands for all reports of the task.
    int m_page;
    PrintTask& m_task;
    ParsedScript& m_script;
    PrintRunState& m_state;
    const RunDocument& m_doc;
    ReportHost& m_host;
    const ReportRun& m_run;

    script::Evaluator m_runScript;   // 运算
    int m_reportIndex = 0;
    qint64 m_repeat = 0;             // the 复页 number
    // Set back neither between repeats nor between reports, so the numbers of "(序号)" run on
    // through the whole run.
    qint64 m_serial = 0;
    qint64 m_recordCount = 0;
    // Set to true at the start of a report only. Once a condition row makes it false, it stays
    // false over groups and repeats until another condition row gives true.
    bool m_condState = true;
    bool m_moreRecords = false;
    // Sheet names between slashes, as in "/A/B/", searched for as "/A/" so that "A" does not match
    // "AB". Excel allows no slash in a sheet name, so the separator is unambiguous.
    QString m_liveSheets, m_previousLiveSheets, m_cancelledSheets;
    // The value of the current row: filled by its source, changed by format and operation, then
    // written to the cell and stored in the macro.
    QString m_targetValue;
    // expandedRow: the fields of the row being run, macros put in; [4]
    // holds the row code. A row without macro references keeps its own
    // copy over the 复页 of a report, and only its code is set again.
    std::array<QString, 10>* m_exp = &m_macroRow;
    std::array<QString, 10> m_macroRow;
    std::vector<std::optional<std::array<QString, 10>>> m_plainRows;
    // The last instruction that began with an underscore. A row without one of its own takes over
    // that of an earlier row, also across reports.
    QString m_lastTaskWord;
    QSet<QString> m_notedWorkbooks;
    QString m_queryError;            // why the last source query failed; "" when it ran
    // The dry run's pass: the targets with a cell whose source depends on a
    // macro (the page's own records), and how many of them found their query failing.
    int m_pageTargets = 0;
    int m_pageTargetsFailed = 0;
    void cancelBlankPages();
    // The dry run reads each report's workbook for its sheet names only.
    std::unique_ptr<workbook::Workbook> m_dryRunBook;
    QString m_dryRunBookReport;
    QSet<QString> m_brokenNamed;     // report, row and fault of each target named in this run
    struct BrokenLine {
        QString text;
        int report;
        QString sheet;
    };
    std::vector<BrokenLine> m_brokenLines;   // the dry run lists them after its pages
    // In percent, kept as a fraction because the step of one row may be far below 1; the host is
    // given the whole number.
    double m_progress = 0;
    double m_progressStep = 0;
};

// ---- the frame -----------------------------------------------------------------------

int Interpreter::run()
{
    m_host.setStatusPanel(1, QString());
    m_host.armEscape();
    m_state.testNotes.clear();
    m_state.printRange.label2Notes.clear();
    if (m_state.queriesSpanRuns)
        m_state.sharedRecordset.close();
    else
        m_state.sharedRecordset.clearQueries();

    std::vector<int> reports;
    if (m_page == 0) {
        for (int i = 0; i < m_task.reports.size(); ++i)
            reports.push_back(i);
        // Cleared by the dry run alone: the other modes read the entries and lines that it left
        // here.
        if (dryRun())
            m_state.printRange.clear();
    } else {
        reports.push_back(m_state.printRange.entryReport(m_page));
    }

    Flow flow = Flow::Next;
    for (int index : reports) {
        m_reportIndex = index;
        flow = runReport();
        // EndReport is missing from this test on purpose: it ends one workbook, and the next
        // report of the task still runs.
        if (flow == Flow::Stop || flow == Flow::Abort || flow == Flow::EndRun)
            break;
    }
    // The targets that cannot be written follow the pages, as entries that
    // cannot be ticked.
    for (const BrokenLine& line : m_brokenLines) {
        m_state.printRange.addLine(line.text);
        // Line n - 1 and entry n stand for the same page, so a line added here needs its entry
        // too. The repeat is given as 1 because the fault belongs to no particular repeat.
        m_state.printRange.recordEntry(line.report, 1, line.sheet);
    }
    if (flow == Flow::Stop)
        return -1;
    // Leaves before endTest, so a test whose script could not be read hands over no page.
    if (flow == Flow::Abort)
        return 0;
    if (m_mode == -1)
        m_host.endTest(pageOutput(), m_state.testNotes);
    return 0;
}

PageOutput Interpreter::pageOutput() const
{
    PageOutput p;
    p.mode = m_mode;
    p.page = m_page;
    p.printMode = m_doc.printMode;
    p.book = m_state.reportWorkbook.get();
    if (!p.book)
        p.bookError = m_state.workbookError;
    p.sheet = m_state.printRange.entrySheet(m_page);
    // Lines count from 0 and entries from 1: page 3 has entrySheet(3) and line(2).
    p.line = m_state.printRange.line(m_page - 1);
    return p;
}

void Interpreter::note(const QString& text)
{
    // The search covers the whole text, so a note that is part of an earlier one is left out as
    // well.
    if (!m_state.printRange.label2Notes.contains(text))
        m_state.printRange.label2Notes.append(text);
}

Flow Interpreter::runReport()
{
    m_condState = true;
    m_cancelledSheets.clear();
    // These caches are indexed by row number and hold for one script only; left in place, row 5 of
    // the next report would be given the fields or the sheet check of row 5 of this one.
    m_checks.clear();
    m_refersToMacro.clear();
    m_plainRows.clear();
    // m_exp may have pointed into m_plainRows, which has just been cleared.
    m_exp = &m_macroRow;
    bool reopen = false;
    const QString name = reportName();
    // The script is read again only when the report changes. Pages of the same report share the
    // parsed rows, the macro values and the row positions left by the run before.
    if (name != m_state.parsedReport) {
        m_state.parsedReport = name;
        if (parseReportScript(name, m_run) == 0)
            return Flow::Abort;
        reopen = true;
        // One more than the row count, so that a row number up to rowCount is an index. A position
        // of 0 means that the row has read no record yet.
        m_state.rowPosition.assign(size_t(m_script.rowCount) + 1, 0);
    }
    if (m_state.rowPosition.size() < size_t(m_script.rowCount) + 1)
        m_state.rowPosition.resize(size_t(m_script.rowCount) + 1, 0);

    if (!dryRun()) {
        qint64 repeatsOnPage = 1;
        if (m_script.isLedger) {
            const QString line = m_state.printRange.line(m_page - 1);
            const qsizetype open = line.indexOf(QStringLiteral("流水账("));
            const qsizetype close = line.indexOf(QStringLiteral("行)"), open);
            // Reads back the count that dryRunRow wrote: with "流水账(12行)" at the start, open is 0
            // and close is 6, so mid(4, 2) gives "12". The four characters skipped are the word
            // and its bracket, and the minimum of 1 keeps the division below valid.
            if (open >= 0 && close > open)
                repeatsOnPage = std::max<qint64>(1, line.mid(open + 4, close - open - 4).toLongLong());
        }
        // The share of one row. With 30 rows and 12 repeats it is 99 / 30 / 12 = 0.275 percent.
        m_progressStep = 99.0 / m_script.rowCount / double(repeatsOnPage);
        m_progress = 1;
        m_host.setProgress(1);
        prepareWorkbook(reopen);
    }

    // A report whose workbook cannot be opened has no page to offer: one
    // entry that cannot be ticked says why.
    if (dryRun() && !readDryRunBook()) {
        m_state.printRange.addLine(QStringLiteral("？:【") + name + QStringLiteral(" 工作簿无法打开，该工作簿被取消】"));
        m_state.printRange.recordEntry(m_reportIndex, 1, QString());
        // Next, not Abort, so that the other reports of the task are still listed.
        return Flow::Next;
    }

    const int groups = m_script.groupCount();
    for (int g = 0; g < groups; ++g) {
        // The bounds are stored in pairs: group g has its first row at 2g and its last at 2g + 1,
        // both included.
        const int first = m_script.groupBounds[size_t(2 * g)];
        const int last = m_script.groupBounds[size_t(2 * g + 1)];
        // One below the wanted repeat, because the loop counts up before it runs the rows: an
        // entry for repeat 3 starts at 2. The dry run and ledgers start at 0 and so begin with
        // repeat 1.
        m_repeat = (!dryRun() && !m_script.isLedger) ? m_state.printRange.entryRepeat(m_page) - 1 : 0;
        qint64 passes = 0;
        for (;;) {
            if (!dryRun() && m_task.reopenExcel) {
                // A failed close is only noted; the workbook is opened anew in any case.
                if (const QString why = m_state.closeReportWorkbook(m_task.saveExcel); !why.isEmpty())
                    note(QLatin1Char('\n') + why + QLatin1Char('\n'));
                openWorkbook();
            }
            m_cancelledSheets.clear();
            m_moreRecords = false;
            ++m_repeat;
            ++passes;
            // Keeps the sheets that still had records in the last pass, because in the dry run
            // they decide which rows the coming pass runs. It has to be copied before the list is
            // emptied for this pass.
            m_previousLiveSheets = m_liveSheets;
            m_liveSheets.clear();
            m_host.setStatusPanel(4, QStringLiteral("Excel工作簿(%1)第(%2)轮...").arg(m_reportIndex + 1).arg(m_repeat));
            if (m_host.escapePressed()) {
                const QString answer = m_host.messageBox(
                    ReportHost::Owner::MainWindow, QStringLiteral("您按了Esc键，是否要终止这个打印任务？"),
                    QStringLiteral("退出"), 68,
                    {QString(), QString(), QString(), QString(), QString(), QStringLiteral("终止任务 &Y"),
                     QStringLiteral("继续 &N")});
                // The answer is the position of the button in the list of captions, so "6" is the
                // sixth, the one that ends the task.
                if (answer == QLatin1String("6"))
                    return Flow::Stop;
                m_host.armEscape();
            }
            // A repeat of an ordinary report is a page of its own and starts the bar again; a
            // ledger fills one bar over all its repeats.
            if (!m_script.isLedger)
                m_progress = 1;

            m_pageTargets = m_pageTargetsFailed = 0;
            const Flow flow = runRows(first, last);
            // This leaves the remaining groups out too, and the pass that ended early is neither
            // output nor checked for blank pages.
            if (flow != Flow::Next)
                return flow;
            if (dryRun())
                cancelBlankPages();

            // A run for one page of an ordinary report makes one pass per group, since the other
            // repeats are pages of their own. Ledgers go on, because their repeats are rows of the
            // same page.
            const bool another = m_moreRecords && (m_page == 0 || m_script.isLedger);
            const bool bounded = another && passes >= m_state.maxPassesPerGroup;
            // An ordinary report is handed over after each pass, a ledger once, after the last
            // pass of its last group. The bounded case counts as a last pass, or a ledger cut off
            // by the limit would not be output.
            if (m_mode >= 1 && (!m_script.isLedger || (g == groups - 1 && (!m_moreRecords || bounded))))
                m_host.outputPage(pageOutput());
            // A test shows one page, so an ordinary report ends after the first pass; a ledger is
            // filled to its end first.
            if (m_mode == -1 && !m_script.isLedger)
                return Flow::EndRun;
            if (!another)
                break;
            if (bounded) {
                note(QStringLiteral("\n工作簿《%1》第%2组已连续输出%3个复页，不再继续。\n")
                         .arg(reportName()).arg(g + 1).arg(passes));
                break;
            }
        }
        if (!dryRun()) {
            m_progress = 99.0 * (g + 1) / groups;
            m_host.setProgress(int(m_progress));
        }
    }
    return Flow::Next;
}

void Interpreter::prepareWorkbook(bool reopen)
{
    // The open workbook is kept only when it belongs to this report and the script was not just
    // read. Several pages of one report are thus written into the same workbook.
    if (!m_state.reportWorkbook) {
        reopen = true;
    } else if (reopen || m_state.workbookReport != reportName()) {
        if (const QString why = m_state.closeReportWorkbook(m_task.saveExcel); !why.isEmpty())
            note(QLatin1Char('\n') + why + QLatin1Char('\n'));
        reopen = true;
    }
    if (reopen)
        openWorkbook();
}

void Interpreter::openWorkbook()
{
    const QString name = reportName();
    const QString path = m_doc.programFolder + QLatin1Char('/') + name + QStringLiteral(".xlsx");
    m_state.workbookReport = name;
    // The file as it is now: a copy read before is used only while the file
    // is the same one, unwritten since, so a template edited or put back
    // while the dialog is open prints as it stands.
    workbook::Opened opened = m_state.openReportWorkbook(path, m_doc.workbookPassword);
    m_state.reportWorkbook = std::move(opened.book);
    m_state.workbookError.clear();
    if (!m_state.reportWorkbook) {
        // The path is put in front only where the error does not already name it. Without a
        // workbook the run goes on: outputRow finds no sheet and writes nothing, but values and
        // macros are still worked out.
        m_state.workbookError = opened.error.contains(path) ? opened.error : path + QStringLiteral("：") + opened.error;
        if (!m_notedWorkbooks.contains(path)) {
            m_notedWorkbooks.insert(path);
            note(QLatin1Char('\n') + m_state.workbookError + QLatin1Char('\n'));
        }
    }
}

Flow Interpreter::runRows(int first, int last)
{
    for (int r = first; r <= last; ++r) {
        const TargetRow& row = m_script.rows[size_t(r)];
        if (!dryRun()) {
            m_progress = std::min(100.0, m_progress + m_progressStep);
            m_host.setProgress(int(m_progress));
        }
        if (isMark(row[colMark], kPauseMark)) {
            // The box appears only in print mode 4 or in a test; in the other cases the pause row
            // is passed over without a word.
            if (!dryRun() && (m_doc.printMode == 4 || m_mode == -1)) {
                QString text = m_mode == -1 ? QStringLiteral("测试到第") : QStringLiteral("预览到第");
                text += QString::number(r - 1) + QStringLiteral("句暂停。该句为：") + QLatin1Char('\n');
                for (int c = 1; c <= 12; ++c)
                    text += row[size_t(c)];
                m_host.showWorkbook();
                m_host.messageBox(ReportHost::Owner::PrintDialog, text, QStringLiteral("暂停"), 64,
                                  {QStringLiteral("继续")});
            }
            continue;
        }
        // The first repeat runs every sheet. Later ones leave out sheets without further records,
        // so that no empty pages are listed for them.
        if (dryRun() && m_repeat >= 2
            && !m_previousLiveSheets.contains(QLatin1Char('/') + row[colSheet] + QLatin1Char('/')))
            continue;
        // After a false condition the rows up to the next condition row are skipped: if row 5
        // gives false and row 9 is the next condition, rows 6 to 8 do not run.
        if (!m_condState && !isMark(row[colMark], kConditionMark))
            continue;

        const Flow flow = runRow(r);
        if (flow != Flow::Next)
            return flow;

        // Once a row has cancelled its sheet, the rows of that sheet that follow directly are
        // passed over. The test comes again after each row that ran, so later rows of the sheet
        // are caught as well.
        if (!m_cancelledSheets.isEmpty() && m_condState) {
            while (r + 1 <= last
                   && m_cancelledSheets.contains(QLatin1Char('/') + m_script.rows[size_t(r + 1)][colSheet]
                                                 + QLatin1Char('/')))
                ++r;
        }
    }
    return Flow::Next;
}

void Interpreter::expand(int r, const TargetRow& row)
{
    // A reference to a macro is written "@" name "@": without one there is
    // nothing to put in. The rows stay as they are while a report runs.
    if (m_plainRows.size() <= size_t(r)) {
        m_plainRows.resize(size_t(r) + 1);
        m_refersToMacro.resize(size_t(r) + 1, -1);
    }
    signed char& refers = m_refersToMacro[size_t(r)];
    // Looks at columns 1 to 10, the ones copied into m_exp. The answer is kept for the report, so
    // this search is made once per row.
    if (refers < 0)
        refers = std::any_of(row.begin() + 1, row.begin() + 11, [](const QString& s) { return s.contains(u'@'); });
    if (!refers) {
        // The copy is shifted by one: field i is column i + 1, so [4] is column 5. As long as [4]
        // shares its buffer with the row, no step has changed it; otherwise the code left by the
        // last pass is put back. The other fields are never written after the copy.
        auto& plain = m_plainRows[size_t(r)];
        if (!plain) {
            plain.emplace();
            for (int i = 0; i < 10; ++i)
                (*plain)[size_t(i)] = row[size_t(i + 1)];
        } else if (!(*plain)[4].isSharedWith(row[5])) {
            (*plain)[4] = row[5];
        }
        // Growing m_plainRows may have moved the earlier copies, so m_exp has to be set again on
        // each call.
        m_exp = &*plain;
        return;
    }
    m_exp = &m_macroRow;
    for (int i = 0; i < 10; ++i)
        m_macroRow[size_t(i)] = row[size_t(i + 1)];
    // Each macro name is one character and its value sits one place further on: with the names
    // "AB", "@A@" takes values[1] and "@B@" takes values[2]. Slot 0 is not a macro.
    auto apply = [this](const QString& names, const QStringList& values) {
        for (qsizetype k = 0; k < names.size(); ++k) {
            const QString ref = QLatin1Char('@') + names.at(k) + QLatin1Char('@');
            const QString value = values.value(k + 1);
            for (QString& s : *m_exp)
                if (s.contains(ref))
                    s.replace(ref, value);
        }
    };
    // Private macros go first, so they win where a name is in both lists, and a public macro named
    // inside a private value is still put in.
    apply(m_script.privateMacroNames, m_script.privateMacroValues);
    apply(m_script.publicMacroNames, m_script.publicMacroValues);
}

void Interpreter::storeMacro(const QString& mark)
{
    // A mark that is not among the names of its list changes nothing. The bounds test covers a
    // value list that is shorter than the names.
    if (isPublicMacro(mark, m_task.publicMacros)) {
        const qsizetype k = m_script.publicMacroNames.indexOf(mark);
        if (k >= 0 && k + 1 < m_script.publicMacroValues.size())
            m_script.publicMacroValues[k + 1] = m_targetValue;
    } else {
        const qsizetype k = m_script.privateMacroNames.indexOf(mark);
        if (k >= 0 && k + 1 < m_script.privateMacroValues.size())
            m_script.privateMacroValues[k + 1] = m_targetValue;
    }
}

Flow Interpreter::runRow(int r)
{
    const TargetRow& row = m_script.rows[size_t(r)];
    expand(r, row);
    // A target without a source gets the silent code: a real run writes nothing for it and its
    // macro keeps the old value.
    if ((*m_exp)[2].isEmpty())
        (*m_exp)[4] = QStringLiteral("0");
    m_targetValue.clear();
    // Slot 0 holds the value of the latest row, emptied here and filled when the row is done; the
    // macros begin at slot 1.
    if (!m_script.privateMacroValues.isEmpty())
        m_script.privateMacroValues[0].clear();

    // Not tied to m_condState: a condition row has to be evaluated while the condition is false,
    // or nothing could turn it true again.
    if ((*m_exp)[2] == kInsertSource) {
        insertSource(row);
    } else if (!(*m_exp)[2].isEmpty() && m_condState) {
        // Only the user's stop leaves here. Cancelled sheets, workbooks and runs travel on as a
        // code in [4], so that the dry run can list them and outputRow can act on them.
        if (const Flow f = databaseSource(r, row); f == Flow::Stop)
            return f;
    }
    // A row without a cell only feeds a macro, so it has no target to check.
    if (m_condState && !(*m_exp)[1].isEmpty())
        checkTarget(r, row);

    Flow flow = Flow::Next;
    if (dryRun()) {
        if (m_condState)
            flow = dryRunRow(row);
    } else if (m_condState) {
        flow = outputRow(r, row);
    }
    if (flow == Flow::Stop)
        return flow;

    // Stored after the output step, because the format and the operation change the value there
    // and the macro has to hold the result.
    if (!row[colMark].isEmpty() && m_condState && !endedEarly((*m_exp)[4], dryRun()))
        storeMacro(row[colMark]);
    if (!m_script.privateMacroValues.isEmpty())
        m_script.privateMacroValues[0] = m_targetValue;
    return flow;
}

// ---- source of an "(插入字)" target ------------------------------------------------------

// "(函数)" and "(条件)": the fields of the current source record written
// 'name' in the text take their values, then BH and CASE, then Eval.
std::optional<QString> Interpreter::evaluateExpression(const QString& expression)
{
    QString text = expression;
    SourceRecords& rs = m_state.sharedRecordset;
    if (rs.hasCurrentRecord()) {
        const QStringList names = rs.fieldNames();
        // A field without a value leaves its quoted name in the text, so the expression is
        // evaluated with that name still in it.
        for (int i = 0; i < names.size(); ++i) {
            const QString quoted = QLatin1Char('\'') + names.at(i) + QLatin1Char('\'');
            if (!text.contains(quoted))
                continue;
            if (const auto v = rs.text(i))
                text.replace(quoted, *v);
        }
    }
    text = computation::evalBH(text, m_doc.currentTable, m_doc.formatVersion, *m_state.formScript);
    const auto value = m_state.formScript->evalText(text);
    if (!value)
        return std::nullopt;
    return *value;
}

void Interpreter::insertSource(const TargetRow& row)
{
    (*m_exp)[4].clear();
    // The code was emptied just above, so an inserted value can never be taken for an ignored or
    // cancelled target.
    const QString& field = (*m_exp)[3];
    const QString& textOf = (*m_exp)[7];
    if (field == QStringLiteral("(序号)")) {
        m_targetValue = QString::number(++m_serial);
    } else if (field == QStringLiteral("(页码)")) {
        // Page numbers are stored from 0 for pages counted from 1. In a run over all reports
        // m_page is 0 and the value stays empty.
        if (m_page >= 1 && size_t(m_page) <= m_state.printRange.pageNumbers.size())
            m_targetValue = QString::number(m_state.printRange.pageNumbers[size_t(m_page - 1)]);
    } else if (field == QStringLiteral("(总页数)")) {
        m_targetValue = QString::number(m_state.printRange.pageTotal);
    } else if (field == QStringLiteral("(打印时间)")) {
        m_targetValue = text::generalDateText(text::clock::now());
    } else if (field == QStringLiteral("(函数)") || field == QStringLiteral("(条件)")) {
        if (const auto value = evaluateExpression(textOf)) {
            m_targetValue = *value;
            // A text that truthOf cannot judge leaves the condition as it was, and so does an
            // expression that fails. The test comes before the format below is applied.
            if (isMark(row[colMark], kConditionMark))
                if (const auto b = truthOf(m_targetValue))
                    m_condState = *b;
        }
    } else if (field == QStringLiteral("(文本)")) {
        m_targetValue = textOf;
        // The pair of characters 3 and 4 stands for a line break inside a script field.
        m_targetValue.replace(QString(QChar(3)) + QChar(4), QStringLiteral("\n"));
    } else if (field == QStringLiteral("(用户输入)")) {
        QString prompt = textOf;
        prompt.replace(QString(QChar(3)) + QChar(4), QStringLiteral("\n"));
        QString defaultText;
        // What follows the first "||" is the default: "Name?||abc" asks "Name?" and offers "abc".
        if (const qsizetype bars = prompt.indexOf(QStringLiteral("||")); bars >= 0) {
            defaultText = prompt.mid(bars + 2);
            prompt.truncate(bars);
        }
        const QString typed = m_host.inputBox(prompt, QStringLiteral("用户输入"), defaultText);
        // A single character 0 as the answer means "take the default"; an empty answer is kept as
        // empty. The question is put in the dry run as well.
        m_targetValue = typed == QString(QChar(0)) ? defaultText : typed;
    }
    if (!row[colFormat].isEmpty())
        m_targetValue = text::formatText(m_targetValue, (*m_exp)[6]);
}

// ---- source of a database target ------------------------------------------------------------

Flow Interpreter::databaseSource(int r, const TargetRow& row)
{
    SourceRecords& rs = m_state.sharedRecordset;
    // Rows without a query of their own read on in the set that the row before them left open,
    // which is why rows must run in script order.
    if (m_script.newQuery[size_t(r)]) {
        rs.close();
        // A query that fails leaves the set closed: the target reads nothing
        // and the record count keeps its last value, as the reports always ran.
        const db::Status opened = rs.open((*m_exp)[7]);
        // The note names the statement as the report built it: the error's
        // own text says what went wrong, not where.
        m_queryError = opened ? QString() : opened.error().message() + QLatin1Char('\n') + (*m_exp)[7];
    }
    // The error text outlives the row that ran the query, so each later row that shares the failed
    // query is named as well.
    const bool failed = !rs.isOpen() && !m_queryError.isEmpty();
    if (failed)
        brokenTarget(r, row, Broken::Query, m_queryError);
    // Counts only what makes up the page itself: rows with a cell, not titles, whose fields refer
    // to a macro. expand has set m_refersToMacro for this row before.
    if (dryRun() && !(*m_exp)[1].isEmpty() && !isPageTitle(row[colMark]) && m_refersToMacro[size_t(r)] > 0) {
        ++m_pageTargets;
        m_pageTargetsFailed += failed ? 1 : 0;
    }
    if (rs.isOpen())
        m_recordCount = rs.recordCount();

    // Turns the row code, the number of records and the repeat into the record to read, or into
    // none. The code it returns replaces the one in [4] and steers the output.
    const RowChoice choice = chooseRow((*m_exp)[4], m_recordCount, m_repeat);
    (*m_exp)[4] = choice.code;
    // One row with records left is enough for another pass. The first sheet is added as "/A/", the
    // next as "B/", which together give "/A/B/".
    if (choice.more) {
        m_moreRecords = true;
        const QString mark = QLatin1Char('/') + row[colSheet] + QLatin1Char('/');
        if (!m_liveSheets.contains(mark))
            m_liveSheets += m_liveSheets.isEmpty() ? mark : row[colSheet] + QLatin1Char('/');
    }
    switch (choice.kind) {
    case RowChoice::Kind::Record:
        if (choice.viaLast)
            rs.moveLast();
        else if (choice.viaFirst)
            rs.moveFirst();
        else
            rs.moveTo(choice.record);
        // Kept for retry, which goes back to this record when a later repeat has none of its own.
        m_state.rowPosition[size_t(r)] = choice.record;
        return Flow::Next;
    case RowChoice::Kind::Nothing:
        return Flow::Next;
    case RowChoice::Kind::NoSource:
        break;
    }
    // Reached only when the row has no record; the script's own instruction decides what becomes
    // of the target.
    return handleNoSource(r, row);
}

Flow Interpreter::handleNoSource(int r, const TargetRow& row)
{
    const QString& sheet = row[colSheet];
    const QString& field = (*m_exp)[3];
    const QString reason = QStringLiteral("\n原因是： 工作簿<") + reportName() + QStringLiteral(">.工作表<") + sheet
                           + QStringLiteral(">中字段") + field + QLatin1Char(' ') + row[colFormat]
                           + QStringLiteral(" 数据不足，\n或许根本没有符合筛选条件的记录；或许记录中的指定字段为空；或许该记录被作废......");
    // Takes the text from the underscore on, so whatever stands before it does not disturb the
    // comparisons below. A word that matches none of them leaves the row code as it is.
    const qsizetype bar = row[colNoSource].indexOf(QLatin1Char('_'));
    if (bar >= 0)
        m_lastTaskWord = row[colNoSource].mid(bar);
    const QString word = m_lastTaskWord;
    // The reason goes into the test notes only for the sheet of the page being output, not for the
    // others that the same pass runs.
    const bool pageSheet = m_page >= 1 && sheet == m_state.printRange.entrySheet(m_page);

    if (word == QStringLiteral("_重试沿用"))
        return retry(r, row);
    if (word == QStringLiteral("_忽略继续")) {
        (*m_exp)[4] = QStringLiteral(" ");
    } else if (word == QStringLiteral("_取消工作表")) {
        (*m_exp)[4] = QStringLiteral("!S");
        // Gives "/A//B/" for two sheets, in which a search for "/B/" still finds its name. runRows
        // uses it to skip the rows that follow.
        m_cancelledSheets += QLatin1Char('/') + sheet + QLatin1Char('/');
        if (pageSheet)
            m_state.testNotes += QStringLiteral("\n<") + sheet + QStringLiteral(">已被取消！") + reason;
    } else if (word == QStringLiteral("_取消工作簿")) {
        (*m_exp)[4] = QStringLiteral("!B");
        if (pageSheet)
            m_state.testNotes += QStringLiteral("\n该工作簿已被取消！") + reason;
    } else if (word == QStringLiteral("_终止打印") || word == QStringLiteral("_取消任务")) {
        (*m_exp)[4] = QStringLiteral("!P");
        if (pageSheet)
            m_state.testNotes += QStringLiteral("\n打印已被终止！") + reason;
    } else if (word == QStringLiteral("_询问用户")) {
        // The dry run does not ask: the target counts as ignored, and the question comes when the
        // page is really output.
        if (dryRun()) {
            (*m_exp)[4] = QStringLiteral(" ");
            return Flow::Next;
        }
        const QString text =
            QStringLiteral("询问：\n打印范围第") + QString::number(m_page) + QStringLiteral("页(") + reportName()
            + QLatin1Char('.') + sheet + QStringLiteral(".第") + QString::number(m_repeat)
            + QStringLiteral("复页)中发现一个源无效：\n发送目标 = “") + sheet + QStringLiteral("”工作表中第“") + row[colCell]
            + QStringLiteral("”单元格\n数据来源 = ") + row[colSource] + QLatin1Char('.') + field + QLatin1Char(' ')
            + row[colFormat]
            + QStringLiteral("\n\n源无效,如何处理？\n\n<终止> = 停止输出\n<重试> = 沿用本工作表上个复页的源\n<忽略> = 跳过该目标单元格继续执行");
        const QString answer = m_host.messageBox(
            ReportHost::Owner::PrintDialog, text, QStringLiteral("传送报表数据"), 34,
            {QString(), QString(), QStringLiteral("终止输出"), QStringLiteral("沿用重试"), QStringLiteral("忽略该目标")});
        // Answers count the captions from 1: "3" ends, "4" takes the earlier record, and anything
        // else ignores the target. Only an output run asks whether all or just this workbook
        // should end; a test ends the workbook.
        if (answer == QLatin1String("3")) {
            if (m_mode >= 1) {
                const QString second = m_host.messageBox(
                    ReportHost::Owner::PrintDialog, QStringLiteral("终止全部任务还是仅终止当前工作簿？"),
                    QStringLiteral("传送报表数据"), 33, {QStringLiteral("全部终止"), QStringLiteral("仅工作簿")});
                if (second == QLatin1String("1"))
                    return Flow::Stop;
            }
            (*m_exp)[4] = QStringLiteral("!B");
        } else if (answer == QLatin1String("4")) {
            return retry(r, row);
        } else {
            (*m_exp)[4] = QStringLiteral(" ");
        }
    }
    return Flow::Next;
}

Flow Interpreter::retry(int r, const TargetRow& row)
{
    // Allowed for rows whose range is "0", or from the second repeat on while the query has
    // records, since the first repeat has no earlier one to take from.
    const bool may = row[colRange] == QLatin1String("0") || (m_repeat >= 2 && m_recordCount >= 1);
    if (may) {
        const qint64 position = m_state.rowPosition[size_t(r)];
        // The code is left as it was, so the output step treats the record as if the row had
        // chosen it.
        if (position >= 1) {
            m_state.sharedRecordset.moveTo(position);
            return Flow::Next;
        }
        if ((*m_exp)[4] == QLatin1String("0"))
            return Flow::Next;
    }
    (*m_exp)[4] = QStringLiteral(" ");
    QString place;
    // The place is named by the printed page number where there is one. In the dry run m_page is 0
    // and the note does without it.
    if (m_page >= 1 && size_t(m_page) <= m_state.printRange.pageNumbers.size())
        place = QStringLiteral("第") + QString::number(m_state.printRange.pageNumbers[size_t(m_page - 1)])
                + QStringLiteral("页");
    if (m_script.isLedger)
        place += QStringLiteral(" 第") + QString::number(m_repeat) + QStringLiteral("行");
    const QString& field = (*m_exp)[3];
    note(QLatin1Char('\n') + place + QStringLiteral("“") + row[colSource] + QStringLiteral("字段") + field
         + QStringLiteral("”") + QStringLiteral(" 数据不足无法沿用,") + QLatin1Char('\n') + QStringLiteral("工作簿《")
         + reportName() + QStringLiteral("》中") + QStringLiteral("工作表[") + row[colSheet] + QStringLiteral("]的字段(")
         + field + QLatin1Char(' ') + row[colFormat] + QStringLiteral(")被忽略 ") + QLatin1Char('\n'));
    return Flow::Next;
}

// ---- the dry run's lines --------------------------------------------------------------------

Flow Interpreter::dryRunRow(const TargetRow& row)
{
    PrintRange& range = m_state.printRange;
    const QString& code = (*m_exp)[4];
    const QString label = row[colFormat].isEmpty() ? QString() : QLatin1Char('.') + row[colFormat];
    const QString& report = m_state.parsedReport;
    const QString& sheet = row[colSheet];
    const QString& field = (*m_exp)[3];
    const bool title = isPageTitle(row[colMark]);

    if (code == QLatin1String("!S")) {
        // Searches backwards, so that the latest entry of this sheet is marked. A ledger has one
        // line for all its repeats, so the repeat is not compared there.
        for (int e = range.entryCount(); e >= 1; --e) {
            if (range.entryReport(e) == m_reportIndex && range.entrySheet(e) == sheet
                && (m_script.isLedger || range.entryRepeat(e) == m_repeat)) {
                range.appendToLine(e - 1, QStringLiteral("？:【因无") + field + label + QStringLiteral("该工作表从此被取消】"));
                return Flow::Next;
            }
        }
        range.addLine(QStringLiteral("？:【") + report + QLatin1Char('.') + sheet + QStringLiteral(" 因无") + field + label
                      + QStringLiteral("该工作表从此被取消】"));
        range.recordEntry(m_reportIndex, m_repeat, sheet);
        return Flow::Next;
    }
    if (code == QLatin1String("!B")) {
        bool any = false;
        for (int e = 1; e <= range.entryCount(); ++e) {
            // Marks all sheets of this repeat, not just the one whose record is missing, because
            // they are output from the same workbook.
            if (range.entryReport(e) == m_reportIndex
                && (range.entryRepeat(e) == m_repeat || (m_script.isLedger && range.entrySheet(e) == sheet))) {
                range.appendToLine(e - 1, QStringLiteral("？:【因无") + field + label + QStringLiteral("该工作簿从此被取消】"));
                any = true;
            }
        }
        if (!any) {
            range.addLine(QStringLiteral("？:【") + report + QLatin1Char('.') + sheet + QStringLiteral(" 因无") + field
                          + label + QStringLiteral("该工作簿从此被取消】"));
            range.recordEntry(m_reportIndex, m_repeat, sheet);
        }
        // Ends the dry run of this report, so no later repeats or groups are listed; the next
        // report goes on.
        return Flow::EndReport;
    }
    if (code == QLatin1String("!P")) {
        // Goes over the entries of all reports listed so far, since this instruction cancels the
        // whole task.
        for (int e = 1; e <= range.entryCount(); ++e)
            range.appendToLine(e - 1, QStringLiteral("？:【因无") + field + label + QStringLiteral("该任务全部被取消】"));
        range.addLine(QStringLiteral("？:【") + report + QLatin1Char('.') + sheet + QStringLiteral(" 因无") + field + label
                      + QStringLiteral("该任务全部被取消】"));
        range.recordEntry(m_reportIndex, m_repeat, sheet);
        return Flow::EndRun;
    }
    if (code == QLatin1String("0")) {
        // A silent title still lists its page, under the sheet's name alone, because the sheet may
        // have other targets to print.
        if (title) {
            range.addLine(sheet + QStringLiteral("【") + report + QLatin1Char('.') + sheet + QStringLiteral("】"));
            range.recordEntry(m_reportIndex, m_repeat, sheet);
        }
        return Flow::Next;
    }
    if (code == QLatin1String(" ")) {
        if (title) {
            range.addLine(QStringLiteral("【") + report + QLatin1Char('.') + sheet + QLatin1Char('.') + field
                          + QStringLiteral("目标单元格被忽略】"));
            range.recordEntry(m_reportIndex, m_repeat, sheet);
        }
        return Flow::Next;
    }

    // An inserted word already has its value from insertSource; only a database target reads its
    // field here.
    if ((*m_exp)[2] != kInsertSource && !field.isEmpty()) {
        SourceRecords& rs = m_state.sharedRecordset;
        if (field == QStringLiteral("(源记录总数)"))
            m_targetValue = QString::number(m_recordCount);
        else if (field == QStringLiteral("(源记录行号)"))
            m_targetValue = rs.hasCurrentRecord() ? QString::number(rs.bookmark()) : QString();
        else
            m_targetValue = rs.text(field).value_or(QString());
    }
    // Other rows list nothing, but their value had to be read first, as a macro may need it for
    // the rows that follow.
    if (!title)
        return Flow::Next;
    const QString prefix = m_script.isLedger ? QStringLiteral("流水账(%1行)").arg(m_repeat) : QString();
    const QString line = prefix + m_targetValue + QStringLiteral("【") + report + QLatin1Char('.') + sheet
                         + QLatin1Char('.') + field + QStringLiteral("】");
    // A ledger is one page, so each further repeat writes over its line and the last one leaves
    // the full count, such as "流水账(3行)". runReport reads that count back for its progress step.
    if (m_script.isLedger && m_repeat >= 2 && range.lineCount() > 0)
        range.setLine(range.lineCount() - 1, line);
    else
        range.addLine(line);
    range.recordEntry(m_reportIndex, m_repeat, sheet);
    return Flow::Next;
}

// ---- output of a target ----------------------------------------------------------------------

Flow Interpreter::outputRow(int r, const TargetRow& row)
{
    workbook::Workbook* book = m_state.reportWorkbook.get();
    workbook::Worksheet* sheet = book ? book->sheetByName(row[colSheet]) : nullptr;
    // stackedCell counts rows and columns from 1 and CellAddress from 0, so row 5, column 2
    // becomes (4, 1). Without a valid cell, at stays empty and nothing is written.
    std::optional<workbook::CellAddress> at;
    // The cell that targetAddress names, without its text.
    if (const auto& first = firstCell(r))
        if (const auto a = stackedCell(*first, m_repeat, m_script.rowSpacing))
            at = workbook::CellAddress {int(a->row - 1), int(a->column - 1)};
    if (sheet)
        book->activateSheet(book->sheetIndex(row[colSheet]));
    // A missing cell does not end the row here: the value is still worked out below, because a row
    // may serve only to fill a macro.
    const bool cell = sheet && at;
    // An ignored target clears its cell under 清空, and under 待命 when the task asks.
    auto clearIgnored = [&] {
        // Writes an empty text, so that a value from an earlier repeat or from the template does
        // not stay under an ignored target.
        if ((*m_exp)[4] == QLatin1String(" ") && cell
            && (row[colNoSource].contains(QStringLiteral("清空"))
                || (row[colNoSource].contains(QStringLiteral("待命")) && m_task.clearStandbyTargets)))
            workbook::enterText(*book, *sheet, *at, QString());
    };

    if ((*m_exp)[2] != kInsertSource) {
        // Codes that end the row leave before any field is read, since the record set may not
        // stand on a record of this row.
        if (const Flow f = actOnCode(); f != Flow::Next || endedEarly((*m_exp)[4], false)) {
            clearIgnored();
            return f;
        }
        SourceRecords& rs = m_state.sharedRecordset;
        const QString& field = (*m_exp)[3];
        QString raw;
        if (field == QStringLiteral("(源记录总数)"))
            raw = rs.isOpen() ? QString::number(rs.recordCount()) : QString();
        else if (field == QStringLiteral("(源记录行号)"))
            raw = rs.hasCurrentRecord() ? QString::number(rs.bookmark()) : QString();
        else
            raw = rs.text(field).value_or(QString());

        // The cases are tried in order: the raw text, then the segment words, the date words and
        // the batch word, and only then a format pattern. A word added below the last case would
        // be taken for a pattern.
        const QString& format = row[colFormat];
        if (format.isEmpty() || format == QStringLiteral("全部")) {
            m_targetValue = raw;
        } else if (isSegmentWord(format)) {
            // Segment words take their value from the remarks field of the record, whatever field
            // the row names.
            const QString noteText = rs.text(QStringLiteral("备注")).value_or(QString());
            const bool gauge = format == QStringLiteral("下尺") || format == QStringLiteral("浸尺");
            const auto found = gauge ? gaugeHeight(noteText, format) : segmentItem(noteText, format);
            if (found) {
                m_targetValue = *found;
            } else {
                // handleNoSource may change the code. It is compared with the old one so that an
                // ignored or cancelled target ends the row here, just as one without a record
                // does.
                const QString codeBefore = (*m_exp)[4];
                if (const Flow f = handleNoSource(r, row); f == Flow::Stop)
                    return f;
                if ((*m_exp)[4] != codeBefore || endedEarly((*m_exp)[4], false)) {
                    const Flow f = actOnCode();
                    clearIgnored();
                    if (f != Flow::Next || endedEarly((*m_exp)[4], false))
                        return f;
                }
            }
        } else if (const QString pattern = dateWordPattern(format); !pattern.isEmpty()) {
            m_targetValue = text::formatText(raw, pattern);
        } else if (format == QStringLiteral("批次")) {
            // The first 15 characters; a shorter text is taken whole.
            m_targetValue = raw.left(15);
        } else {
            m_targetValue = text::formatText(raw, format);
        }
    }

    const QString& operation = row[colOperation];
    if (!operation.isEmpty() && operation != QStringLiteral("无运算")) {
        // Source and target words are replaced by their texts before evaluation: with the value
        // 12.5, "源*2" becomes "12.5*2" and gives 25. If the expression cannot be evaluated, the
        // value stays as it was.
        QString expression = operation;
        expression.replace(QStringLiteral("源"), m_targetValue);
        if (cell)
            expression.replace(QStringLiteral("目标"), workbook::valueAsText(*book, *sheet, *at));
        if (const auto value = m_runScript.evalText(expression))
            m_targetValue = *value;
    }

    // Only now, after format and operation, may a row without a cell leave: runRow still stores
    // its value in the macro.
    if (!cell)
        return Flow::Next;
    // The first character chooses the form: "#" sets a number format and enters the value, "$"
    // enters the value as formatted text, and "@B3" first copies the format of cell B3 on the same
    // sheet. Any other form enters nothing, and the cell only gets the text colour.
    const QString& form = row[colOutputForm];
    workbook::Cell* written = nullptr;
    if (form.isEmpty()) {
        written = &workbook::enterText(*book, *sheet, *at, m_targetValue);
    } else if (form.startsWith(QLatin1Char('#'))) {
        // An empty code leaves the number format of the template cell in place.
        if (const QString code = numberFormatCode(form.mid(1)); !code.isEmpty())
            workbook::setNumberFormat(*book, *sheet, *at, code);
        written = &workbook::enterText(*book, *sheet, *at, m_targetValue);
    } else if (form.startsWith(QLatin1Char('$'))) {
        written = &workbook::enterText(*book, *sheet, *at, text::formatText(m_targetValue, form.mid(1)));
    } else if (form.startsWith(QLatin1Char('@'))) {
        if (const auto from = workbook::parseCellName(form.mid(1)))
            workbook::copyFormat(*book, *sheet, *from, *book, *sheet, *at);
        written = &workbook::enterText(*book, *sheet, *at, m_targetValue);
    }
    if (written)
        workbook::setFontColorIndex(*book, *written, m_task.textColour);
    else
        workbook::setFontColorIndex(*book, *sheet, *at, m_task.textColour);
    return Flow::Next;
}

// ---- targets that cannot be written ------------------------------------------------------

const std::optional<TargetCell>& Interpreter::firstCell(int r)
{
    if (m_checks.size() <= size_t(r))
        m_checks.resize(size_t(r) + 1);
    TargetCheck& check = m_checks[size_t(r)];
    // Compares the expanded texts, because a macro in the address can change from one repeat to
    // the next; for a plain row the address is read once per report.
    if (!check.read || check.cell != (*m_exp)[1] || check.columnOffset != (*m_exp)[8] || check.rowOffset != (*m_exp)[9]) {
        check.read = true;
        check.cell = (*m_exp)[1];
        check.columnOffset = (*m_exp)[8];
        check.rowOffset = (*m_exp)[9];
        check.first = targetCellOnFirstRepeat((*m_exp)[1], (*m_exp)[8], (*m_exp)[9]);
    }
    return check.first;
}

// A target whose sheet the workbook lacks, or whose cell on this 复页 lies
// off the sheet, writes nothing; the run names it. A row's sheet is looked
// up once a report, its cell read again only when its texts change.
void Interpreter::checkTarget(int r, const TargetRow& row)
{
    if (m_checks.size() <= size_t(r))
        m_checks.resize(size_t(r) + 1);
    TargetCheck& check = m_checks[size_t(r)];
    if (check.sheet == TargetCheck::Unknown)
        check.sheet = sheetMissing(row[colSheet]) ? TargetCheck::Missing : TargetCheck::Present;
    // Without its sheet the row is reported once for that alone; its address is not judged as
    // well.
    if (check.sheet == TargetCheck::Missing) {
        brokenTarget(r, row, Broken::Sheet, {});
        return;
    }
    const auto& first = firstCell(r);
    if (!first || !stackedCell(*first, m_repeat, m_script.rowSpacing))
        brokenTarget(r, row, Broken::Address,
                     m_script.isLedger ? QStringLiteral("第") + QString::number(m_repeat) + QStringLiteral("复页的") : QString());
}

// The sheet names come from the open report workbook, and in the dry run
// from the report's workbook file, read once per report. A workbook that
// cannot be read is named by itself; its sheets are not judged.
bool Interpreter::sheetMissing(const QString& sheet)
{
    if (!dryRun()) {
        workbook::Workbook* book = m_state.reportWorkbook.get();
        // False without a workbook: openWorkbook has already noted that fault, and each row would
        // otherwise repeat it as a missing sheet.
        return book && !book->sheetByName(sheet);
    }
    readDryRunBook();
    return m_dryRunBook && !m_dryRunBook->sheetByName(sheet);
}

bool Interpreter::readDryRunBook()
{
    if (m_dryRunBookReport != reportName()) {
        // Set before the attempt to open, so that a file that cannot be opened is not tried again
        // for each row.
        m_dryRunBookReport = reportName();
        const QString path = m_doc.programFolder + QLatin1Char('/') + reportName() + QStringLiteral(".xlsx");
        workbook::Opened opened = workbook::openWorkbook(path, m_doc.workbookPassword);
        m_dryRunBook = std::move(opened.book);
        if (!m_dryRunBook && !m_notedWorkbooks.contains(path)) {
            m_notedWorkbooks.insert(path);
            note(QStringLiteral("\n工作簿《") + reportName() + QStringLiteral("》无法打开，其报表不能打印：\n")
                 + (opened.error.contains(path) ? opened.error : path + QLatin1Char('\n') + opened.error)
                 + QLatin1Char('\n'));
        }
    }
    return bool(m_dryRunBook);
}

// A page of this pass whose own targets all failed their query would print
// blank: it is listed as cancelled, so that it cannot be ticked.
void Interpreter::cancelBlankPages()
{
    // A page without any counted target is never cancelled here, and one query that works is
    // enough to keep it: with 5 targets and 4 failures the page stays.
    if (m_script.isLedger || m_pageTargets == 0 || m_pageTargetsFailed < m_pageTargets)
        return;
    PrintRange& range = m_state.printRange;
    // Several sheets of one repeat each have an entry, so all of them are marked. An entry that is
    // already cancelled keeps its first reason.
    for (int e = 1; e <= range.entryCount(); ++e)
        if (range.entryReport(e) == m_reportIndex && range.entryRepeat(e) == m_repeat
            && !PrintRange::isCancelled(range.line(e - 1)))
            range.appendToLine(e - 1, QStringLiteral("？:【本页目标的筛选条件全部出错，该页被取消】"));
}

// Named once a run: in the hint, and in the dry run's list after its pages.
void Interpreter::brokenTarget(int r, const TargetRow& row, Broken kind, const QString& detail)
{
    // The repeat is not part of the key: row 12 of the first report with a bad address is
    // "0/12/1", so a fault that returns on each repeat is named once.
    const QString key = QStringLiteral("%1/%2/%3").arg(m_reportIndex).arg(r).arg(int(kind));
    if (m_brokenNamed.contains(key))
        return;
    m_brokenNamed.insert(key);
    const QString& sheet = row[colSheet];
    QString target = (*m_exp)[1];
    // A row without a cell is named by its macro. A condition mark is a control character and
    // would not be readable in the note.
    if (target.isEmpty() && !row[colMark].trimmed().isEmpty() && !isMark(row[colMark], kConditionMark))
        target = QStringLiteral("宏") + row[colMark];
    QString listed, noted;
    switch (kind) {
    case Broken::Sheet:
        listed = QStringLiteral("工作表不存在");
        noted = QStringLiteral("未输出：工作簿中没有这个工作表");
        break;
    case Broken::Address:
        listed = QStringLiteral("单元格超出工作表");
        noted = QStringLiteral("未输出：") + detail + QStringLiteral("单元格超出工作表的边界");
        break;
    case Broken::Query:
        listed = QStringLiteral("筛选条件出错");
        noted = QStringLiteral("未取得数据：筛选条件无法执行，") + detail;
        break;
    }
    note(QStringLiteral("\n工作簿《") + reportName() + QStringLiteral("》工作表[") + sheet + QStringLiteral("]的目标(") + target
         + QStringLiteral(")") + noted + QLatin1Char('\n'));
    // Only collected here; run() adds these lines after the last report, so that they do not come
    // between the pages.
    if (dryRun())
        m_brokenLines.push_back({QStringLiteral("？:【") + reportName() + QLatin1Char('.') + sheet + QLatin1Char('.')
                                     + target + QLatin1Char(' ') + listed + QStringLiteral("，该目标被取消】"),
                                 m_reportIndex, sheet});
}

// The row code of a database target: the codes of an ignored, silent or
// cancelled target end it here; "!B" ends the workbook and "!P" the run.
Flow Interpreter::actOnCode() const
{
    // "!S" gives Next here: it ends only the row, through endedEarly, and runRows then skips the
    // rest of the sheet.
    const QString& code = (*m_exp)[4];
    if (code == QLatin1String("!B"))
        return Flow::EndReport;
    if (code == QLatin1String("!P"))
        return Flow::EndRun;
    return Flow::Next;
}

} // namespace

int parseReportScript(const QString& reportName, const ReportRun& run)
{
    ScriptReadInput input;
    input.programFolder = run.document.programFolder;
    input.reportName = reportName;
    input.publicMacros = run.task.publicMacros;
    input.mainBatch = run.document.mainBatch;
    input.selectedKeyList = run.state.selectedKeyList;
    // Fills run.script in place; the interpreter holds a reference to that same object and so sees
    // the new rows at once.
    const ScriptReadResult r = readReportScript(input, run.script);
    if (r.failed)
        run.host.messageBox(ReportHost::Owner::PrintDialog, r.message, QStringLiteral("打开报表"), 16,
                            {QStringLiteral("知道了")});
    // The number of rows, and runReport aborts on 0. A failure has been shown to the user by then.
    return r.rows;
}

int runReportScript(int mode, int page, const ReportRun& run)
{
    // A new interpreter for each call: counters and caches start afresh, while the open workbook,
    // the parsed script and the row positions carry on in what run refers to.
    Interpreter interpreter(mode, page, run);
    return interpreter.run();
}

} // namespace reports
