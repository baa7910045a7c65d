/*
 * Lets a test feed tables, scripts and workbooks to the report interpreter and read back what it
 * produced. makeDocument() has to come first, because insert() writes through the connection it
 * opens and connect() opens the path it sets. run() then passes the world's own task, script,
 * state, document and host on each call, so lines() can read the page list from the state
 * afterwards. The host's callbacks collect what a run reports in passes, pages and testNotes. Ins
 * composes script lines, and reportsTestApp() supplies the QApplication the widgets need.
 */
#pragma once
// A program folder of its own with a record document made from rcdf.modl,
// report pairs (base.xlsx + base.rdsl) written as the designer writes them,
// the working print task and run state, and velk6's host with scripted boxes.
#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/container.h"
#include "platform/db/recordtables.h"
#include "platform/winui/keystate.h"
#include "platform/winui/programfolder.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/reports/interpreter.h"
#include "velk6/reports/msgboxhost.h"

#include <QApplication>
#include <QTest>
#include <QWidget>
#include <memory>
#include <QTemporaryDir>
#include <QVariantList>

#include <gtest/gtest.h>

inline QApplication& reportsTestApp()
{
    // QApplication keeps references to argc and argv for as long as it lives, so they are static
    // rather than locals. An application that already exists is reused, since Qt allows only one
    // per process.
    static int argc = 1;
    static char name[] = "velk6_reports_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = QApplication::instance() ? qobject_cast<QApplication*>(QApplication::instance())
                                                        : new QApplication(argc, argv);
    return *app;
}

// One instruction line as the instruction editor writes it.
struct Ins {
    // mark must hold at least one character, because line() takes its first. The defaults describe
    // a plain row on Sheet1 with no filter, no operation and no offset.
    QString mark = QStringLiteral(" ");
    QString sheet = QStringLiteral("Sheet1");
    QString cell {};
    QString source {};
    QString field {};
    QString range {};
    QString noSource = QStringLiteral("清空_忽略继续");
    QString format {};
    QString filter {};
    QString operation = QStringLiteral("无运算");
    QString offset = QStringLiteral("0,0");
    QString form {};

    QString line() const
    {
        // A row that inserts text reads no source, so its no-source field is a bare underscore
        // instead of the labelled choice.
        const bool insert = source == QStringLiteral("(插入字)");
        return reportscript::joinInstruction(
            mark.at(0), {sheet, cell, source, field, range,
                         insert ? QStringLiteral("_") : QStringLiteral("无源处理：") + noSource, format, filter,
                         operation, offset, form, QStringLiteral("批注："), QStringLiteral("注释：")});
    }
};

class ReportWorld {
public:
    ReportWorld()
    {
        // The application has to exist before keyTarget is created further down, as a QWidget
        // cannot be built without one.
        reportsTestApp();
        folder = dir.path();
        winui::setProgramFolder(folder);
        doc.programFolder = folder;
        doc.workbookPassword = QStringLiteral("quivmelt");
        doc.formatVersion = 5;
        doc.mainBatch = QStringLiteral("200701010000001");
        // Only panel 4 adds a pass, but onPass runs for updates of other panels too, then with an
        // unchanged count. A hook that acts on pass 3 may therefore be called several times with
        // 3.
        host.statusPanel = [this](int panel, const QString& text) {
            if (panel == 4)
                passes.append(text);
            if (onPass)
                onPass(int(passes.size()));
        };
        host.pageOutput = [this](const reports::PageOutput& p) { pages.append(p); };
        // A test output joins the same page list as a normal one; testEnds tells how often this
        // callback ran.
        host.testOutput = [this](const reports::PageOutput& p, const QString& notes) {
            pages.append(p);
            testNotes = notes;
            ++testEnds;
        };
        keyTarget = std::make_unique<QWidget>();
        winui::keys::installKeyTracker();
        winui::keys::armEscape();
    }
    ~ReportWorld()
    {
        state.closeSharedConnection();
        common::clearScript();
        winui::keys::armEscape();
    }

    // The document: rcdf.modl written and its image taken out as 1.tmp.
    void makeDocument()
    {
        ASSERT_TRUE(db::writeTemplate(db::templatePath(folder)));
        workPath = folder + QStringLiteral("/1.tmp");
        ASSERT_TRUE(db::extractContainer(db::templatePath(folder), workPath));
        ASSERT_TRUE(writer.open(workPath));
    }
    void insert(const QString& table, const QStringList& columns, const QVariantList& values)
    {
        // One question mark per column, so three columns give "values (?,?,?)". The values are
        // bound by position and must match the columns in order and number; table and column names
        // go into the SQL as they stand.
        QStringList marks(columns.size(), QStringLiteral("?"));
        auto done = writer.execute(QStringLiteral("insert into %1 (%2) values (%3)")
                                       .arg(table, columns.join(QLatin1Char(',')), marks.join(QLatin1Char(','))),
                                   values);
        ASSERT_TRUE(done) << done.error().message().toStdString();
    }
    // The connection the print dialog opens at its load.
    void connect() { ASSERT_TRUE(state.openSharedConnection(workPath)); }

    void writeScript(const QString& name, const QStringList& lines)
    {
        ASSERT_TRUE(reportscript::writeScript(folder + QLatin1Char('/') + name + QStringLiteral(".rdsl"), lines));
    }
    void writeWorkbook(const QString& name, const QStringList& sheets)
    {
        workbook::Workbook book;
        // A new workbook already has one sheet, so the first name renames it and only the others
        // are added. The list must not be empty.
        book.renameSheet(0, sheets.at(0));
        for (int i = 1; i < sheets.size(); ++i)
            book.addSheet(sheets.at(i));
        ASSERT_TRUE(workbook::saveWorkbook(book, workbookPath(name)));
    }
    QString workbookPath(const QString& name) const { return folder + QLatin1Char('/') + name + QStringLiteral(".xlsx"); }

    int run(int mode, int page)
    {
        return reports::runReportScript(mode, page, {task, script, state, doc, host});
    }
    QStringList lines() const { return state.printRange.lines(); }
    // The value a cell of the open report workbook shows as text.
    QString cell(const QString& sheet, const QString& ref) const;

    // Declared first and so destroyed last: the writer connection and the run state are gone
    // before the temporary folder is removed.
    QTemporaryDir dir;
    QString folder;
    QString workPath;
    db::Connection writer;
    reports::PrintTask task;
    reports::ParsedScript script;
    reports::PrintRunState state;
    reports::RunDocument doc;
    reports::MsgBoxHost host;
    QStringList passes;                    // status panel 4 at every pass
    std::function<void(int pass)> onPass;
    // Where the world's Esc is pressed (a window of this program).
    std::unique_ptr<QWidget> keyTarget;
    void pressEsc() { QTest::keyClick(keyTarget.get(), Qt::Key_Escape); }
    QList<reports::PageOutput> pages;
    QString testNotes;
    int testEnds = 0;
};
