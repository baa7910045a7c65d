/*
 * Keeps the print-range lines as a list model for a view, with parallel arrays that tell where
 * each page came from. A page takes two calls: addLine or setLine changes the text and leaves the
 * rewrite flag, then recordEntry reads that flag to append an entry or overwrite the last. Line i
 * and entry i + 1 stay paired only while one recording follows each added line.
 */
#include "velk6/reports/printrange.h"

namespace reports {

PrintRange::PrintRange(QObject* parent) : QAbstractListModel(parent) {}

int PrintRange::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_lines.size());
}

QVariant PrintRange::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_lines.size() || role != Qt::DisplayRole)
        return {};
    return m_lines.at(index.row());
}

void PrintRange::addLine(const QString& text)
{
    const int at = int(m_lines.size());
    beginInsertRows({}, at, at);
    m_lines.append(text);
    endInsertRows();
    m_rewrite = false;
}

void PrintRange::setLine(int i, const QString& text)
{
    // An index out of range changes nothing, the rewrite flag included.
    if (i < 0 || i >= m_lines.size())
        return;
    m_lines[i] = text;
    emit dataChanged(index(i), index(i));
    m_rewrite = true;
}

void PrintRange::appendToLine(int i, const QString& text)
{
    if (i < 0 || i >= m_lines.size())
        return;
    setLine(i, m_lines.at(i) + text);
}

bool PrintRange::isCancelled(const QString& line)
{
    return line.endsWith(QStringLiteral("被取消】"));
}

void PrintRange::recordEntry(int reportIndex, qint64 repeat, const QString& sheet)
{
    if (!m_rewrite)
        ++m_entryCount;
    // Slot 0 is a placeholder: the first entry makes the count 1 and the arrays 2 long. A rewrite
    // leaves the sizes as they are.
    const size_t n = size_t(m_entryCount) + 1;
    m_entryReport.resize(n, 0);
    m_entryRepeat.resize(n, 0);
    m_entrySheet.resize(n);
    m_entryReport[size_t(m_entryCount)] = reportIndex;
    m_entryRepeat[size_t(m_entryCount)] = repeat;
    m_entrySheet[size_t(m_entryCount)] = sheet;
    emit changed();
}

int PrintRange::entryReport(int entry) const
{
    return entry >= 0 && size_t(entry) < m_entryReport.size() ? m_entryReport[size_t(entry)] : 0;
}

qint64 PrintRange::entryRepeat(int entry) const
{
    return entry >= 0 && size_t(entry) < m_entryRepeat.size() ? m_entryRepeat[size_t(entry)] : 0;
}

QString PrintRange::entrySheet(int entry) const
{
    return entry >= 0 && size_t(entry) < m_entrySheet.size() ? m_entrySheet[size_t(entry)] : QString();
}

void PrintRange::clear()
{
    beginResetModel();
    m_lines.clear();
    endResetModel();
    // One placeholder slot stays, so the next first entry lands at index 1 again; label2Notes is
    // not touched.
    m_entryReport.assign(1, 0);
    m_entryRepeat.assign(1, 0);
    m_entrySheet.assign(1, QString());
    m_entryCount = 0;
    m_rewrite = false;
    pageNumbers.clear();
    pageTotal = 0;
    emit changed();
}

} // namespace reports
