#pragma once
// The model under a document window's grid: row r is the record with
// bookmark r + 1 of the window's record set; rows are read as they are
// painted, a few hundred kept at a time; Null shows empty and stays distinct
// from "" (kNullRole).
#include <QAbstractTableModel>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <QVariant>
#include <functional>

namespace db {
class Recordset;
}

namespace tablewindow {

inline constexpr int kNullRole = Qt::UserRole + 1;
// True for a row gone from the database since the view was read (deleted by
// another user): its cells show kGoneText.
inline constexpr int kGoneRole = Qt::UserRole + 2;
inline const QString kGoneText = QStringLiteral("#已删除");
// True for a row that could not be read because the working copy was busy
// (another program held it locked): its cells show kUnreadText until it is
// read again.
inline constexpr int kUnreadRole = Qt::UserRole + 3;
inline const QString kUnreadText = QStringLiteral("#未读");

class BusyGate;

class RecordModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordModel(QObject* parent = nullptr);
    // Binds the model to a record set (nullptr: no rows); the rows are read anew.
    void setRecordset(db::Recordset* rs);
    db::Recordset* recordset() const { return m_rs; }
    // The record set changed under the model: counts and rows read anew.
    void reload();
    // Rows that were read are read again when painted.
    void forgetRows();
    // The rows that could not be read (the file busy) are read again.
    void forgetUnread();
    // Row r read again when it could not be read before; false while it
    // still cannot be.
    bool readAgainIfUnread(int r);
    // Reads of rows go through the gate of the window's connection: a row
    // the busy file keeps from being read shows as unread.
    void setBusyGate(BusyGate* gate) { m_gate = gate; }
    // What tells whether the file changed since the rows were read (another
    // program's or this one's commits): the rows kept are checked against it
    // before they are painted, and read again when it moved.
    void setFileVersion(std::function<QList<qint64>()> version) { m_version = std::move(version); }
    // The rows kept are read again when the file changed since they were read.
    void checkFileVersion();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    // The rows keep what their cells show: a long text (a remark of 100 KB)
    // only as far as a cell can show it. EditRole, and text, give the whole.
    QVariant data(const QModelIndex& index, int role) const override;
    // The whole text of row r's column c ("" for Null).
    QVariant text(int r, int c) const;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;

    // Asked before an edited cell is written; false keeps the old value.
    void setAcceptEdit(std::function<bool(int column, const QVariant& value)> accept) { m_accept = std::move(accept); }
    void setEditable(bool on) { m_editable = on; }
    bool editable() const { return m_editable; }
    // Display formats by column name ("时间" -> "yyyy-m-d h:n:s" is how the
    // record tables give their time columns already).
    QStringList columnNames() const { return m_columns; }

signals:
    // A row was written through setData (the grid's AfterUpdate).
    void rowWritten(int row);
    // A row could not be read (it shows empty): once for the rows bound, not
    // again for each row or cell that fails after it.
    void readFailed(int number, const QString& description);
    // An edited cell could not be written (setData false): the edit is
    // dropped and the cell shows the stored value.
    void writeFailed(int number, const QString& description);

private:
    const QVariantList& row(int r) const;
    db::Recordset* m_rs = nullptr;
    QStringList m_columns;
    int m_rows = 0;
    bool m_editable = false;
    std::function<bool(int, const QVariant&)> m_accept;
    mutable QHash<int, QVariantList> m_cache;
    mutable QSet<int> m_gone;   // rows of m_cache gone from the database
    mutable QSet<int> m_unread; // rows of m_cache that could not be read (the file busy)
    BusyGate* m_gate = nullptr;
    std::function<QList<qint64>()> m_version;
    mutable QList<qint64> m_readVersion;   // the file's version when the rows kept were read
    mutable bool m_failureReported = false;
};

} // namespace tablewindow
