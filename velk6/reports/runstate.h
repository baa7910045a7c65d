#pragma once
// The print run state: what the print dialog, the report interpreter and its
// steps share while reports are output. The dialog's members live from its
// load to its unload (here: until the dialog clears them); the values of one
// run live in the interpreter.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/workbook/xlsx.h"
#include "velk6/program/filestamp.h"
#include "velk6/reports/printrange.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QString>
#include <memory>
#include <vector>

namespace script {
class Evaluator;
}
namespace workbook {
class Workbook;
}

namespace reports {

// sharedRecordset: the one record set through which every database source of
// a run is read. Each source query runs once per run: opening a text met
// before in the run takes its records again, at the first record, as a fresh
// query would (the print dialog is modal, so the document stands still). The
// records are read by key as they are visited.
class SourceRecords {
public:
    SourceRecords();
    ~SourceRecords();

    void setConnection(const db::Connection& connection);
    const db::Connection& connection() const { return m_connection; }

    // Opens the records of one Jet SQL SELECT at their first record; a query
    // that fails leaves the set closed and gives its status.
    db::Status open(const QString& sql);
    void close();
    bool isOpen() const { return m_current != nullptr; }
    // Forgets the queries of the last run (and closes the set).
    void clearQueries();

    qint64 recordCount() const;
    bool hasCurrentRecord() const;
    qint64 bookmark() const;              // position from 1; 0 without a current record
    void moveTo(qint64 record);           // Move record - 1 from the first record
    void moveFirst();
    void moveLast();

    QStringList fieldNames() const;
    // The text of a field of the current record; nullopt for Null, an unknown
    // field or no current record.
    std::optional<QString> text(const QString& field) const;
    std::optional<QString> text(int index) const;

private:
    static std::optional<QString> valueText(const db::Field& f);

    db::Connection m_connection;
    QHash<QString, std::shared_ptr<db::Recordset>> m_queries;
    std::shared_ptr<db::Recordset> m_current;
};

struct PrintRunState {
    PrintRunState();
    ~PrintRunState();

    // ---- for the whole run of the program ----------------------------------
    QString currentPrintTask;      // the task held in the working PrintTask

    // ---- members of the print dialog -----------------------------------------
    std::unique_ptr<workbook::Workbook> reportWorkbook;
    QString workbookReport;         // the report whose workbook is open
    QString workbookError;          // why it could not be opened ("" when it was)
    std::unique_ptr<workbook::Workbook> outputWorkbook;
    std::unique_ptr<script::Evaluator> formScript;   // evaluates "(函数)" and "(条件)"
    QString selectedKeyList;        // 'k1','k2' of the rows selected when the dialog opened
    QString parsedReport;           // "" forces the next run to read its script
    PrintRange printRange;
    std::vector<qint64> rowPosition;   // per target row: the record it used last (from 1)
    SourceRecords sharedRecordset;
    // Set by the print dialog while one command outputs its pages: the
    // queries of the command's first page serve every later page (the dialog
    // is modal, the document stands still); otherwise each run queries anew.
    bool queriesSpanRuns = false;
    // Notes the no-source step collects in a run; a 单页测试 shows them at its end.
    QString testNotes;

    // A group stops after this many 复页 in one run (a 相对行号 whose step is
    // 0 finds a record for every next 复页); the hint label says so.
    qint64 maxPassesPerGroup = 1048576;

    // sharedConnection: read-only, on the working copy of the current document.
    db::Status openSharedConnection(const QString& workPath);
    void closeSharedConnection();

    // Closes the report workbook, saving it to its file first when asked
    // (through a file beside it); the reason of a failed save.
    QString closeReportWorkbook(bool saveChanges);

    // Opens a report workbook file. The workbook last read is kept with the
    // file's stamp (inode, size, modification and change time): a command
    // that opens the same file again while it is unchanged gets a copy of
    // it, without reading the file again.
    workbook::Opened openReportWorkbook(const QString& path, const QString& password);
    // Forgets the workbook kept by openReportWorkbook.
    void forgetReadWorkbook();

private:
    struct ReadWorkbook {
        QString path, password;
        documents::FileStamp stamp;
        std::unique_ptr<workbook::Workbook> book;
    };
    ReadWorkbook m_lastRead;
};

} // namespace reports
