#include "platform/workbook/worksheet.h"

namespace workbook {

const Cell* Worksheet::cell(int row, int col) const
{
    auto it = m_cells.find(cellKey(row, col));
    return it == m_cells.end() ? nullptr : &it->second;
}

Cell& Worksheet::cellAt(int row, int col) { return m_cells[cellKey(row, col)]; }

void Worksheet::removeCell(int row, int col) { m_cells.erase(cellKey(row, col)); }

std::optional<CellRange> Worksheet::usedRange() const
{
    bool any = false;
    CellRange r{{0, 0}, {0, 0}};
    auto take = [&](int row, int col) {
        if (!any) {
            r = {{row, col}, {row, col}};
            any = true;
            return;
        }
        r.first.row = std::min(r.first.row, row);
        r.first.col = std::min(r.first.col, col);
        r.last.row = std::max(r.last.row, row);
        r.last.col = std::max(r.last.col, col);
    };
    for (const auto& [k, c] : m_cells) {
        if (isEmpty(c.value) && c.style == 0 && !c.hasFormula())
            continue;
        auto a = keyAddress(k);
        take(a.row, a.col);
    }
    for (const auto& [k, c] : m_comments) {
        auto a = keyAddress(k);
        take(a.row, a.col);
    }
    for (const auto& m : m_merges) {
        take(m.first.row, m.first.col);
        take(m.last.row, m.last.col);
    }
    if (!any)
        return std::nullopt;
    return r;
}

const ColumnInfo& Worksheet::column(int col) const
{
    static const ColumnInfo none;
    auto it = m_columns.upper_bound(col);
    if (it == m_columns.begin())
        return none;
    --it;
    return col <= it->second.last ? it->second : none;
}

void Worksheet::splitColumnsAt(int col)
{
    auto it = m_columns.upper_bound(col);
    if (it == m_columns.begin())
        return;
    --it;
    if (it->first == col || it->second.last < col)
        return;
    ColumnRun tail = it->second;
    it->second.last = col - 1;
    m_columns.emplace(col, tail);
}

void Worksheet::setColumns(int first, int last, const ColumnInfo& info)
{
    splitColumnsAt(first);
    splitColumnsAt(last + 1);
    m_columns.erase(m_columns.lower_bound(first), m_columns.lower_bound(last + 1));
    ColumnRun run;
    static_cast<ColumnInfo&>(run) = info;
    run.last = last;
    m_columns.emplace(first, run);
}

ColumnInfo& Worksheet::columnAt(int col)
{
    splitColumnsAt(col);
    splitColumnsAt(col + 1);
    auto it = m_columns.find(col);
    if (it == m_columns.end()) {
        ColumnRun run;
        run.last = col;
        it = m_columns.emplace(col, run).first;
    }
    return it->second;
}

const RowInfo& Worksheet::row(int r) const
{
    static const RowInfo none;
    auto it = m_rows.find(r);
    return it == m_rows.end() ? none : it->second;
}

RowInfo& Worksheet::rowAt(int r) { return m_rows[r]; }

bool Worksheet::addMerge(const CellRange& r)
{
    for (const auto& m : m_merges)
        if (m.intersects(r))
            return false;
    m_merges.append(r);
    return true;
}

bool Worksheet::removeMerge(const CellRange& r) { return m_merges.removeOne(r); }

const CellRange* Worksheet::mergeAt(CellAddress a) const
{
    for (const auto& m : m_merges)
        if (m.contains(a))
            return &m;
    return nullptr;
}

const Comment* Worksheet::comment(int row, int col) const
{
    auto it = m_comments.find(cellKey(row, col));
    return it == m_comments.end() ? nullptr : &it->second;
}

void Worksheet::setComment(int row, int col, Comment c) { m_comments[cellKey(row, col)] = std::move(c); }

void Worksheet::removeComment(int row, int col) { m_comments.erase(cellKey(row, col)); }

} // namespace workbook
