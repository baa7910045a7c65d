#pragma once
// The start of a long text, what a grid's cell shows of it: a record set
// reads rows for showing (Recordset::shownAt) with each text of more than
// kShownTextBytes cut to its first kShownTextChars characters, and reads the
// long text columns of its table by their start alone (TextStarts).
#include <QByteArray>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>
#include <sqlite3.h>

namespace db {

// A text read for showing is cut when it is longer than this many bytes (a
// remark of 100 KB in each row of a grid's window would otherwise be read
// whole for cells that show the start of one line), to its first
// kShownTextChars characters, which any UTF-8 of kShownTextBytes holds.
constexpr int kShownTextChars = 4096;
constexpr qsizetype kShownTextBytes = 4 * kShownTextChars;

// Column i of the statement's row as columnValue reads it, a text of more
// than kShownTextBytes cut to its start.
QVariant shownColumnValue(sqlite3_stmt* st, int i);

// Incremental reads of the long texts of one statement's rows, closed with it.
class TextStarts {
public:
    explicit TextStarts(int columns) : m_blobs(size_t(columns), nullptr) {}
    ~TextStarts();
    TextStarts(const TextStarts&) = delete;
    TextStarts& operator=(const TextStarts&) = delete;

    // The text stored in column of the row key as shownColumnValue gives
    // it, reading no more of it than that; nullopt when it cannot be read so.
    std::optional<QString> read(sqlite3* db, int slot, const QByteArray& table, const QByteArray& column, qint64 key);

private:
    std::vector<sqlite3_blob*> m_blobs;
    QByteArray m_start;
};

} // namespace db
