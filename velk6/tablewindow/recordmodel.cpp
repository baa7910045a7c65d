/*
 * Feeds a table view from a record set, reading a row whole when one of its cells is first asked
 * for and keeping it in a hash. Painting goes from data() through row(), which also marks rows as
 * gone or unread; text() skips the kept rows and asks the record set directly. Edits move the
 * record set to the row, write it and drop the kept copy, so the next paint reads the stored
 * values. The kept rows are emptied when the file version moves or the hash is full.
 */
#include "velk6/tablewindow/recordmodel.h"
#include "velk6/tablewindow/busygate.h"

#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"

#include <optional>

namespace tablewindow {

namespace {
constexpr int kRowCacheSize = 512;
} // namespace

RecordModel::RecordModel(QObject* parent) : QAbstractTableModel(parent) {}

void RecordModel::setRecordset(db::Recordset* rs)
{
    beginResetModel();
    m_rs = rs;
    m_cache.clear();
    m_gone.clear();
    m_unread.clear();
    m_failureReported = false;
    m_readVersion.clear();
    m_columns = rs && rs->isOpen() ? rs->fieldNames() : QStringList();
    m_rows = rs && rs->isOpen() ? int(std::max<qint64>(0, rs->recordCount())) : 0;
    endResetModel();
}

// Binding the same set again also rearms the failure report, so a read error can be told once
// more.
void RecordModel::reload() { setRecordset(m_rs); }

void RecordModel::forgetRows()
{
    m_cache.clear();
    m_gone.clear();
    m_unread.clear();
    // dataChanged cannot add or remove rows, so a different record count needs the full model
    // reset.
    if (m_rs && m_rs->isOpen() && m_rs->recordCount() != m_rows) {
        reload();
        return;
    }
    if (m_rows > 0 && !m_columns.isEmpty())
        emit dataChanged(index(0, 0), index(m_rows - 1, int(m_columns.size()) - 1));
}

void RecordModel::forgetUnread()
{
    // The set is taken out first because a repaint during the signals below may call row() and
    // mark rows unread again.
    const QSet<int> unread = std::exchange(m_unread, {});
    for (int r : unread)
        m_cache.remove(r);
    for (int r : unread)
        if (r < m_rows && !m_columns.isEmpty())
            emit dataChanged(index(r, 0), index(r, int(m_columns.size()) - 1));
}

bool RecordModel::readAgainIfUnread(int r)
{
    // A row outside the model has nothing left to read, so it counts as readable.
    if (!m_rs || r < 0 || r >= m_rows)
        return true;
    (void)row(r);
    if (!m_unread.contains(r))
        return true;
    // Both must go: row() would return the kept empty values, and a successful read does not take
    // the mark away.
    m_unread.remove(r);
    m_cache.remove(r);
    (void)row(r);
    if (m_unread.contains(r))
        return false;
    if (!m_columns.isEmpty())
        emit dataChanged(index(r, 0), index(r, int(m_columns.size()) - 1));
    return true;
}

void RecordModel::checkFileVersion()
{
    // With no rows kept nothing can be stale; row() notes the version when it reads the first one.
    if (!m_version || m_cache.isEmpty())
        return;
    const QList<qint64> now = m_version();
    // A version that cannot be read tells nothing: the rows are read again.
    if (!now.isEmpty() && now == m_readVersion)
        return;
    m_readVersion.clear();
    forgetRows();
}

int RecordModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : m_rows; }

int RecordModel::columnCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : int(m_columns.size()); }

// The reference lasts only until the next call that reads a row or empties the hash, so use it at
// once.
const QVariantList& RecordModel::row(int r) const
{
    if (auto it = m_cache.constFind(r); it != m_cache.constEnd())
        return it.value();
    // The 513th distinct row empties the hash instead of evicting one entry; the marks go too, as
    // they describe kept rows.
    if (m_cache.size() >= kRowCacheSize) {
        m_cache.clear();
        m_gone.clear();
        m_unread.clear();
    }
    // Taken before the first row is read, so a commit during the reading still shows as a
    // difference later.
    if (m_cache.isEmpty() && m_version)
        m_readVersion = m_version();
    QVariantList values;
    values.reserve(m_columns.size());
    // A row that fails to read shows empty, its failure told once; one the
    // busy file kept from being read shows as unread, and the gate tells.
    std::optional<db::Error> failure;
    // After the first failure the remaining columns are filled with Null without asking the record
    // set again.
    for (int c = 0; c < m_columns.size(); ++c) {
        auto v = failure ? db::Result<QVariant>(QVariant()) : m_rs->shownAt(double(r + 1), c);
        if (!v)
            failure = v.error();
        values << (v ? v.value() : QVariant());
    }
    // Columns read before the lock was met are blanked too, so an unread row never shows half its
    // values.
    if (failure && m_gate && m_gate->metLock()) {
        m_unread.insert(r);
        for (QVariant& v : values)
            v = QVariant();
    } else if (failure && !m_failureReported) {
        // Set before the signal, so a slot that leads back here does not report a second time.
        m_failureReported = true;
        emit const_cast<RecordModel*>(this)->readFailed(failure->number, failure->description);
    }
    if (!failure)
        if (auto gone = m_rs->isGoneAt(double(r + 1)); gone && *gone)
            m_gone.insert(r);
    // Failed rows are kept as well, which stops every repaint from trying the read again.
    return *m_cache.insert(r, values);
}

QVariant RecordModel::data(const QModelIndex& index, int role) const
{
    if (!m_rs || !index.isValid() || index.row() >= m_rows || index.column() >= m_columns.size())
        return {};
    if (role != Qt::DisplayRole && role != Qt::EditRole && role != kNullRole && role != kGoneRole
        && role != kUnreadRole)
        return {};
    if (role == Qt::EditRole)
        return text(index.row(), index.column());
    // The row is fetched before the gone and unread roles are answered, because reading it is what
    // fills those sets.
    const QVariant& v = row(index.row()).at(index.column());
    if (role == kGoneRole)
        return m_gone.contains(index.row());
    if (role == kUnreadRole)
        return m_unread.contains(index.row());
    if (role == kNullRole)
        return v.isNull();
    if (v.isNull())
        return QVariant();
    return db::value::vbText(v);
}

QVariant RecordModel::text(int r, int c) const
{
    if (!m_rs || r < 0 || r >= m_rows || c < 0 || c >= m_columns.size())
        return {};
    // A failed read gives "" just as Null does; callers cannot tell them apart here.
    const db::Result<QVariant> v = m_rs->valueAt(double(r + 1), c);
    if (!v || v->isNull())
        return QString();
    return db::value::vbText(*v);
}

QVariant RecordModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return m_columns.value(section);
    return QVariant();
}

Qt::ItemFlags RecordModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (m_editable && index.isValid())
        f |= Qt::ItemIsEditable;
    return f;
}

bool RecordModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!m_rs || role != Qt::EditRole || !index.isValid())
        return false;
    if (m_accept && !m_accept(index.column(), value))
        return false;
    // A row that cannot be reached (the edit pending on the row left could
    // not be written) keeps that edit; the value typed is not taken.
    if (const db::Status st = m_rs->setBookmark(double(index.row() + 1)); !st) {
        emit writeFailed(st.number(), st.error().description);
        return false;
    }
    // setValue works on the current record, hence the bookmark move above; update() runs only if
    // the value was taken.
    db::Status st = m_rs->setValue(index.column(), value);
    if (st)
        st = m_rs->update();
    if (!st) {
        // Dropping an edit fails only on a closed set.
        (void)m_rs->cancelUpdate();
        m_cache.remove(index.row());
        // The busy document is told by the gate, once; a record another
        // program deleted is named as such.
        if (m_gate && m_gate->tell(QStringLiteral("记录表")))
            return false;
        if (const auto gone = m_rs->isGoneAt(double(index.row() + 1)); gone && *gone)
            emit writeFailed(st.number(), QStringLiteral("该记录已被其他程序删除，修改无法写入文档。"));
        else
            emit writeFailed(st.number(), st.error().description);
        return false;
    }
    // The marks go with the values, so the next read decides afresh whether the row is gone or
    // unread.
    m_cache.remove(index.row());
    m_gone.remove(index.row());
    m_unread.remove(index.row());
    emit dataChanged(this->index(index.row(), 0), this->index(index.row(), int(m_columns.size()) - 1));
    emit rowWritten(index.row());
    return true;
}

} // namespace tablewindow
