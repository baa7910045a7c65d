/*
 * Answers a view from blocks of rows that stay in memory as long as the model lives. data() turns
 * a row number into a block and a place in it, and fetched() runs the query for a block on its
 * first use. The row count and column names are read once, in the constructor, so later changes in
 * the database are not followed. The database handle is borrowed: it is not closed here and must
 * stay open while the model is used.
 */
#pragma once
// The bare yardstick of a grid's first paint: a QAbstractTableModel over one
// statement through the sqlite3 C API. It counts the statement's rows when
// made and fetches rows only when the view asks for them, 30 at a time (one
// "limit 30 offset n" each); the view shows every column as text.
#include <QAbstractTableModel>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <sqlite3.h>
#include <vector>

namespace benchrows {

class BareRowsModel : public QAbstractTableModel {
public:
    static constexpr int kBlock = 30;

    // `statement`: the SQL of the rows, UTF-8, without a limit.
    BareRowsModel(sqlite3* handle, const QByteArray& statement) : m_handle(handle), m_statement(statement)
    {
        sqlite3_stmt* st = nullptr;
        // As a subquery the statement is counted whatever its own columns are. If this fails, the
        // model stays at 0 rows.
        const QByteArray count = "select count(*) from (" + statement + ")";
        if (sqlite3_prepare_v2(handle, count.constData(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            m_rows = int(sqlite3_column_int64(st, 0));
        sqlite3_finalize(st);
        // With a limit of 0 the column names are there without reading a row.
        if (sqlite3_prepare_v2(handle, (statement + " limit 0").constData(), -1, &st, nullptr) == SQLITE_OK)
            for (int i = 0; i < sqlite3_column_count(st); ++i)
                m_names << QString::fromUtf8(sqlite3_column_name(st, i));
        sqlite3_finalize(st);
    }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : m_rows; }
    int columnCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : int(m_names.size()); }

    QVariant data(const QModelIndex& index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        // Row 65 is place 5 of block 2.
        const std::vector<QStringList>& block = fetched(index.row() / kBlock);
        const std::size_t r = std::size_t(index.row() % kBlock);
        // A block can be shorter than the count promised, for instance when its query failed; such
        // cells are empty.
        return r < block.size() ? QVariant(block[r].value(index.column())) : QVariant();
    }

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override
    {
        if (role != Qt::DisplayRole)
            return {};
        return orientation == Qt::Horizontal ? QVariant(m_names.value(section)) : QVariant(section + 1);
    }

    int blocksFetched() const { return int(m_blocks.size()); }

private:
    const std::vector<QStringList>& fetched(int block) const
    {
        auto it = m_blocks.find(block);
        if (it != m_blocks.end())
            return it->second;
        // The entry is made before the query runs, so a failed block is kept as empty and not
        // asked for again. References into a std::map stay valid while other blocks are added.
        std::vector<QStringList>& rows = m_blocks[block];
        const QByteArray sql = m_statement + " limit " + QByteArray::number(kBlock) + " offset "
                             + QByteArray::number(qint64(block) * kBlock);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(m_handle, sql.constData(), -1, &st, nullptr) == SQLITE_OK) {
            const int columns = sqlite3_column_count(st);
            while (sqlite3_step(st) == SQLITE_ROW) {
                QStringList row;
                row.reserve(columns);
                // The text is copied at once because SQLite's pointer ends with the next step. A
                // NULL column gives a null QString.
                for (int i = 0; i < columns; ++i)
                    row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)));
                rows.push_back(std::move(row));
            }
        }
        sqlite3_finalize(st);
        return rows;
    }

    sqlite3* m_handle;
    QByteArray m_statement;
    int m_rows = 0;
    QStringList m_names;
    // Mutable because data() is const and yet fills it.
    mutable std::map<int, std::vector<QStringList>> m_blocks;
};

} // namespace benchrows
