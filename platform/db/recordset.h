#pragma once
// A record set with a current record, as the system uses ADO record sets.
//
//   db::Recordset rs(conn);
//   if (auto st = rs.open("select * from 罐明细 where 明细号 like ?", {batch + "%"}); !st) ...
//   for (; !rs.eof(); rs.moveNext()) use(rs.text("罐号"));
//
// Rows are named by their position from 1 (the bookmark; still valid after a
// requery that returns the same rows). A set over one table keeps only the
// keys of its rows (fetched in one short read when it opens or requeries;
// the rows are those of that moment: a row another user deletes later stays,
// read as Null and isGoneAt, one added later is not among them) and
// reads a row by key when it is needed, so it holds no statement or
// transaction open between calls, other connections can write, and a large
// table does not sit in memory. A set over a join, a grouping, DISTINCT or a
// union is read whole and cannot be updated.
//
// Values: Null is QVariant() (never ""); text QString (may hold NUL
// characters); numbers double or qint64; yes/no bool; Jet date columns
// QDateTime; the record tables' time columns their text "yyyy-m-d h:n:s".
//
// Lock types: Optimistic writes an edited row when Update is called or the
// set moves off the row; BatchOptimistic keeps the edits (also new and deleted
// rows) pending per row until updateBatch() or a switch back to Optimistic
// writes them in one transaction; a failed batch keeps them pending.
// ReadOnly refuses every change (3251).
#include "platform/db/connection.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <memory>

namespace db {

enum class CursorType { ForwardOnly = 0, Keyset = 1, Dynamic = 2, Static = 3 };
enum class LockType { ReadOnly = 1, Pessimistic = 2, Optimistic = 3, BatchOptimistic = 4 };
enum class EditMode { None = 0, InProgress = 1, Add = 2, Delete = 4 };
enum class SearchDirection { Forward = 1, Backward = -1 };

class Recordset;
class RecordsetImpl;

// One field of the current record; a light handle into its record set.
class Field {
public:
    Field() = default;
    bool isValid() const { return m_rs && m_index >= 0; }   // false: no such field (3265)
    int index() const { return m_index; }
    QString name() const;
    int type() const;            // ADO DataTypeEnum (schema.h adtype)
    int definedSize() const;     // large for long text, never 0
    ColumnKind kind() const;

    // The value of the current record; Null on any failure.
    QVariant value() const;
    // The value, or the error (3704 closed, 3021 no current record, 3265 no such field).
    Result<QVariant> read() const;
    bool isNull() const { return value().isNull(); }
    // The value as the VB text CStr gives (numbers "5" not "5.0", dates the
    // general date text); Null gives "".
    QString text() const;

    // Assigns the value to the current record (starting an edit). A date-time
    // field takes a recognised date or "" (Null) and refuses any other text.
    Status setValue(const QVariant& v);

private:
    friend class Recordset;
    Field(Recordset* rs, int index) : m_rs(rs), m_index(index) {}
    Recordset* m_rs = nullptr;
    int m_index = -1;
};

class Recordset {
public:
    Recordset();
    explicit Recordset(const Connection& conn);
    ~Recordset();
    Recordset(Recordset&&) noexcept;
    Recordset& operator=(Recordset&&) noexcept;
    Recordset(const Recordset&) = delete;
    Recordset& operator=(const Recordset&) = delete;

    void setConnection(const Connection& conn);   // ActiveConnection (set is closed)
    Connection connection() const;

    // Opens on one Jet SQL SELECT (or a table name). The current record is the
    // first. Any other statement (SELECT ... INTO, INSERT ...) runs and the set
    // stays closed, as with ADO.
    Status open(const QString& sql, CursorType cursor = CursorType::Keyset,
                LockType lock = LockType::Optimistic);
    Status open(const QString& sql, const Params& params, CursorType cursor = CursorType::Keyset,
                LockType lock = LockType::Optimistic);
    Status open(const Connection& conn, const QString& sql, const Params& params = {},
                CursorType cursor = CursorType::Keyset, LockType lock = LockType::Optimistic);
    // Keys on demand (set before open; kept for later opens): a set over one
    // table reads the keys of its first rows at open and the rest in the
    // background, by a connection of its own inside one read of the file
    // begun before the first key (writers wait the moment it takes), so the
    // rows are those the database held when the set opened, as if every key
    // had been read then; a call that needs a row past the first ones (the
    // count, a move or bookmark past them, a find that cannot tell from
    // them, a change) takes the rest. Without such a connection (a database
    // in memory, a transaction of the connection open) every key is read at
    // open. For a grid that shows its first rows at once.
    void setKeysOnDemand(bool on);
    // The rows known without taking further keys; recordCount() once
    // allRowsKnown(). -1 while closed.
    qint64 knownRecordCount() const;
    bool allRowsKnown() const;
    // Closes; an edit in progress and pending batch rows are dropped.
    void close();
    int state() const;            // 0 closed, 1 open
    bool isOpen() const { return state() == 1; }
    QString source() const;       // the SQL as given

    CursorType cursorType() const;
    LockType lockType() const;
    // Switches the lock type of an open set: BatchOptimistic -> Optimistic
    // first writes the pending rows (as updateBatch); a failure keeps them
    // pending and the lock type unchanged.
    Status setLockType(LockType lock);

    // Runs the query again with the same parameters and moves to the first
    // row; pending batch rows are written first (a failure keeps them and
    // the old rows).
    Status requery();

    // Position.
    bool bof() const;
    bool eof() const;
    qint64 recordCount() const;   // -1 while closed
    Status moveFirst();
    Status moveLast();
    Status moveNext();            // 3021 at EOF
    Status movePrevious();        // 3021 at BOF
    Status move(qint64 n);        // relative; past either end gives EOF or BOF
    double bookmark() const;      // position from 1; 0 at BOF/EOF
    Status setBookmark(double bm);       // 3001 when no such row
    qint64 absolutePosition() const { return static_cast<qint64>(bookmark()); }

    // Find: from the current row (inclusive; after skipRows) in the
    // direction, the first row meeting the criterion; EOF (or BOF) when none
    // does. Criterion: one comparison of a field with a value: "col = 'v'",
    // "col like 'v%'", "col > 5", "col >= #2007-1-2#", "col <> 'x'".
    Status find(const QString& criteria, qint64 skipRows = 0,
                SearchDirection dir = SearchDirection::Forward);

    // Fields.
    int fieldCount() const;
    QStringList fieldNames() const;
    Field field(int index);                   // invalid Field when out of range
    Field field(const QString& name);         // exact name first, then ignoring case
    Field operator[](int index) { return field(index); }
    Field operator[](const QString& name) { return field(name); }
    QVariant value(const QString& name) const;           // Null on failure
    QVariant value(int index) const;
    QString text(const QString& name) const;              // VB text, Null -> ""
    QString text(int index) const;
    // The value of field index in the row at bookmark, without moving to it
    // (what a grid reads for the rows it paints); the current row shows its
    // edit in progress. 3001 when no such row, 3265 when no such field.
    Result<QVariant> valueAt(double bookmark, int index);
    // valueAt for showing in a grid: the same, except that a text of more
    // than 16 KB may come as its first 4,096 characters (its rows are read
    // without the rest). Never a value to keep, compare or write back.
    Result<QVariant> shownAt(double bookmark, int index);
    // Whether the row at bookmark is gone from the database (deleted by
    // another user or by a statement of its own) since the set read its
    // keys: it reads as Null and cannot be changed (3001 when no such row).
    Result<bool> isGoneAt(double bookmark);
    // Every row of the set once, with its bookmark and the fields asked for
    // as valueAt gives them, read in one pass without moving (what a column
    // total reads). The order of the rows is not fixed.
    Status forEachRow(const QList<int>& fields,
                      const std::function<void(qint64 bookmark, const QVariantList& values)>& visit);
    // valueAt of field index at each of the bookmarks, in their order (Null
    // where there is no such row), the rows read by their keys kRowBatch a
    // statement: what the keys of scattered selected rows need.
    Result<QVariantList> valuesAt(const QList<double>& bookmarks, int index);
    // valueAt of field index for every row in order (element 0 = bookmark 1),
    // read at once: a plain column of a keyed set in one pass over its table.
    Result<QVariantList> columnValues(int index);
    // The positions (from 1, ascending) of the rows whose field index, as
    // text, begins with prefix (letter case counts; Null never does), found
    // by one query on the table: only for a text column of a keyed set that
    // names its table's column (else NotSupported, and the caller reads the
    // column). The current row's edit and pending rows count as valueAt gives them.
    // With texts, each found position's text (as text() gives it) is put
    // there too, read by the same query.
    Result<QList<qint64>> positionsStartingWith(int index, const QString& prefix,
                                                QHash<qint64, QString>* texts = nullptr);
    // The same for the rows whose field index, as text, contains part
    // (letter case counts).
    Result<QList<qint64>> positionsContaining(int index, const QString& part);
    Status setValue(const QString& name, const QVariant& v);
    Status setValue(int index, const QVariant& v);

    // Changes.
    Status addNew();              // a new row at the end becomes current
    Status update();              // writes the current row's edit (batch: keeps it pending)
    Status cancelUpdate();        // drops the current row's edit (a new row disappears)
    Status deleteRecord();        // deletes the current row (batch: pending); position stays
    EditMode editMode() const;
    Status updateBatch();         // writes every pending row in one transaction
    Status cancelBatch();         // drops every pending row
    int pendingCount() const;     // rows with pending batch changes

    // The key (rowid) of the current row; 0 when none. After update() of a
    // new row it is the new row's key.
    qint64 currentKey() const;

private:
    friend class Field;
    std::unique_ptr<RecordsetImpl> d;
};

} // namespace db
