#pragma once
// The record set of a grid window and its table views: the connection to the
// document's working copy, the query of the shown table and its requery,
// opening a view of another table, the caption and status of the sort and
// filter, and the batch line of the status bar.
#include "platform/db/connection.h"
#include "platform/db/recordset.h"

#include <QString>
#include <memory>

namespace tablewindow {

class BusyGate;
class Form12;
class TableWindowHost;

class TableView {
public:
    TableView(Form12& window, TableWindowHost& host);
    ~TableView();

    db::Connection& connection() { return m_conn; }
    // How the window's reads and writes meet a busy working copy.
    BusyGate& busyGate() const { return *m_gate; }
    // A failure of a command told in one box titled title: the busy
    // document when the command met the lock, else the error.
    void tellFailure(int number, const QString& description, const QString& title);
    // A failure of a command on the working copy told as the busy document
    // (the one notice, titled title) when it is one: true; false: the
    // caller tells it in its own words.
    bool tellBusy(const db::Error& e, const QString& title);
    // The open record set as it stands, or nullptr.
    db::Recordset* rs() const { return m_rs && m_rs->isOpen() ? m_rs.get() : nullptr; }
    // The record set object itself, for a run that yields to the event loop
    // (a requery meanwhile replaces it).
    const std::unique_ptr<db::Recordset>& current() const { return m_rs; }
    // The open record set on the grid's current row, or nullptr.
    db::Recordset* recordset();
    // The record set's current record follows the grid's. A set that cannot
    // leave its record (an edit there that cannot be written) keeps it, the
    // grid goes back to it and the user is told: false then.
    bool syncRecordToGrid();
    bool moveTo(qint64 bookmark);
    // The row whose column compares to the value (the first, or the last);
    // it becomes current. 0 when there is none; -1 when the look-up failed,
    // which is told in the usual box (the grid keeps its record).
    qint64 findRow(const QString& column, const QString& op, const QString& value, bool last = false);
    // The error of the last query the window ran (0 = none).
    int lastQueryError() const { return m_lastError; }
    QString lastQueryErrorText() const { return m_lastErrorText; }

    // Binds to the working copy at path (the shown table is not read).
    void bind(const QString& workPath);
    void close();
    // The rows are read again and shown (after a record was added elsewhere).
    void requeryRows();
    bool openQuery(const QString& sql);
    // False also when the view could not be read because another program
    // holds the file: told in the busy notice, and the window stays on the
    // view it showed, the slot as it was.
    bool openTableView(int table, bool takeMainBatch, double bookmark, QString tableText, const QString& filterText);
    int requeryTable();
    // requeryTable, a failure told in the usual box titled title (the table's
    // name when empty); the rows stay those shown before.
    int requeryTableOrTell(const QString& title = QString());
    void sortCaption();
    void showBatchSummary();
    void updateCurrentID();

private:
    void addEmptyRecord();

    Form12& m_window;
    TableWindowHost& m_host;
    db::Connection m_conn;
    std::unique_ptr<BusyGate> m_gate;
    std::unique_ptr<db::Recordset> m_rs;
    int m_lastError = 0;
    QString m_lastErrorText;
};

} // namespace tablewindow
