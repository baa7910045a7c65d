#pragma once
// The rows a record set over one table has read by their keys: the current
// row, the rows read ahead with it, the rows read for showing (long texts
// cut to their start), and the rows that could not be read. Each is kept
// while the database's content stamp says it still holds.
// Inside of a Recordset (recordsetimpl.h); every call comes on the set's thread.
#include "platform/db/connectionimpl.h"

#include <QHash>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QVector>
#include <optional>
#include <vector>

namespace db {

class RecordsetImpl;

class RecordsetRows {
public:
    using Stamp = std::optional<ConnectionImpl::ContentStamp>;

    explicit RecordsetRows(RecordsetImpl& set) : m_set(set) {}
    RecordsetRows(const RecordsetRows&) = delete;
    RecordsetRows& operator=(const RecordsetRows&) = delete;

    qint64 cacheKey = 0;
    bool cacheValid = false;
    QVariantList cache;               // stored values of row cacheKey
    bool rowChecked = false;          // the cached row was checked against the stamp since the last move or read of another row

    // Rows read ahead in one statement, in the order of the set, kept while
    // the database's content stamp says they still hold.
    QHash<qint64, QVariantList> batch;
    QSet<qint64> goneKeys;            // keys last read that the database no longer held
    Stamp batchStamp;
    qint64 lastLoaded = -1;           // position of the row read last
    qint64 rowsReadByKey = 0;         // rows read ahead by key since the set opened
    static constexpr qint64 kMapAfterRows = 4096;

    // The rows read ahead, the rows shown and the unreadable ones are
    // forgotten (the content changed, or the keys did).
    void invalidate();
    // The set moved: the next read checks its row against the stamp again.
    void moved()
    {
        rowChecked = false;
        m_shownCheckedKey = 0;
    }
    // The set closes or opens anew: nothing read is kept.
    void reset();

    // Makes the row at position (a written row, not a new one) the cached one:
    // from the rows read ahead while they still hold, otherwise read with up
    // to kRowBatch rows that follow it in the direction of travel.
    Status loadRow(qint64 position);
    // The rows from position on (see keysAround) into batch, read under
    // stamp: those that could not be read are noted unreadable, the others
    // gone when the database no longer holds them.
    Status readBatch(qint64 position, int rows, const Stamp& stamp);
    // The rows of keys (at most kRowBatch) into into, beside those it holds;
    // for showing, with long texts cut (shownColumnValue) and the long text
    // columns read by their start (shownRead). A row whose values fail to
    // read (a conversion of the query failing on it) fails the statement of
    // all: the rows are then read one by one, and each that fails alone goes
    // to failed with its error instead of into. A locked file fails the call.
    Status readRows(const std::vector<qint64>& wanted, QHash<qint64, QVariantList>& into, QHash<qint64, Error>* failed,
                    bool forShowing = false);

    // The set's valueAt for showing: the same value, but a text of more than
    // kShownTextBytes may come as its first kShownTextChars characters. The
    // current row, a row with a pending change and a new row are valueAt's.
    Result<QVariant> shownAt(qint64 position, int f);
    // Whether the row of key was read for showing and checked against the
    // stamp since the last move: its read tells whether it is gone.
    bool shownTells(qint64 key) const
    {
        return m_shownCheckedKey == key && !m_shownCheckedWhole && m_shownRows.contains(key);
    }

    // The error of the row of key when it was found unreadable under stamp.
    std::optional<Error> unreadableUnder(qint64 key, const Stamp& stamp) const
    {
        if (m_unreadable.isEmpty() || !stamp)
            return std::nullopt;
        const auto it = m_unreadable.constFind(key);
        if (it == m_unreadable.constEnd() || it->stamp != stamp)
            return std::nullopt;
        return it->error;
    }

    // What a write of one row of ours needs to tell afterwards whether the
    // other rows read ahead still hold.
    struct OwnWrite {
        Stamp stamp;
        bool autocommit = false;
        qint64 pagesWritten = 0;
    };
    OwnWrite beforeOwnWrite();
    // After our own update of the row key committed on its own: when no
    // other connection changed the file since the rows were read ahead (the
    // file's change counter moved by our commit alone, and only when it
    // wrote pages), those rows still hold, and the written row is read again
    // alone. False when the rows read ahead must go.
    bool keepRowsAfterOwnWrite(const OwnWrite& w, qint64 key);

private:
    // How rows are read for showing: the statement gives only the type of
    // each long text column (a plain column of the table declared long), and
    // a text there is read from its start, as much of it as is shown.
    // Loaded by the statement, a remark of 100 KB was read and converted
    // whole for each row. Made once per query; no long fields: rowsSql.
    struct ShownRead {
        bool made = false;
        QString sql;
        QVector<int> longFields;
        QList<QByteArray> columns;    // their stored names
    };

    // Rows whose values could not be read, with the error of their read and
    // the content stamp they were read under: told while it holds.
    struct Unreadable {
        Error error;
        Stamp stamp;
    };

    std::vector<qint64> keysAround(qint64 position, qint64 before, int rows) const;
    void noteUnreadable(const std::vector<qint64>& wanted, const QHash<qint64, Error>& failed, const Stamp& stamp);
    Status readRowsOnce(const std::vector<qint64>& wanted, QHash<qint64, QVariantList>& into, bool forShowing,
                        bool byStarts, bool* stepFailed);
    const ShownRead& shownReadPlan();
    bool textIsUtf8();
    Status readShownRows(qint64 position, const Stamp& stamp);

    RecordsetImpl& m_set;
    QHash<qint64, Unreadable> m_unreadable;

    // Rows read for showing (shownAt): as the rows read ahead, but a text of
    // more than kShownTextBytes is kept as its start only, what a grid cell
    // can show; an empty list is a row gone from the database. They never
    // serve valueAt, and are kept while the content stamp says they hold.
    QHash<qint64, QVariantList> m_shownRows;
    Stamp m_shownStamp;
    qint64 m_lastShown = -1;            // position of the row shown last
    qint64 m_shownCheckedKey = 0;       // the row checked against the stamp since the last move
    bool m_shownCheckedWhole = false;   // and found read whole: valueAt serves it
    ShownRead m_shownRead;
};

} // namespace db
