#pragma once
// A read-only table model over an open record set: the rows are announced in
// batches as the view scrolls, and values are read a page of rows at a time
// and kept for a few pages only, so a large result never sits in memory whole.
// Null shows as an empty cell.
#include "platform/db/recordset.h"

#include <QAbstractTableModel>
#include <QHash>
#include <QStringList>
#include <QVector>

namespace reportpick {

class RecordsetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit RecordsetModel(QObject* parent = nullptr);

    // Takes the set over (an open one; a closed set shows no rows).
    void bind(db::Recordset rs);
    // Drops the rows and closes the set.
    void unbind();
    bool isBound() const { return m_rs.isOpen(); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;

    // Every row of the result (counts them when the set has not yet).
    qint64 totalRows() const;
    int cachedPages() const { return int(m_pages.size()); }

    static constexpr int kPageRows = 64;
    static constexpr int kMaxPages = 32;
    static constexpr int kFetchRows = 2000;

private:
    const QVector<QString>& page(int pageNo) const;

    mutable db::Recordset m_rs;
    QStringList m_columns;
    mutable qint64 m_total = 0;   // the rows the set knows so far
    mutable bool m_counted = true;   // m_total is the set's count
    int m_shown = 0;
    mutable QHash<int, QVector<QString>> m_pages;   // page -> rows * columns texts
};

} // namespace reportpick
