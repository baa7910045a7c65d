/*
 * Runs the views that stand side by side in the grid's splitter. The views, their weights and
 * their scroll groups are parallel lists indexed by split number, so they must grow and shrink
 * together; m_currentSplit is an index into them too. Positions and widths are twips outside and
 * pixels inside, measured from the grid's top left corner. Column fitting starts with
 * fitColumnsToContents, after which valuesShown widens the columns as other rows come into view.
 * m_syncing marks changes made by code, so that the views' signals neither report them as the
 * user's nor echo between splits.
 */
#include "velk6/tablewindow/recordgridsplits.h"
#include "velk6/tablewindow/recordgrid.h"
#include "common/columnfit.h"

#include "platform/winui/twips.h"

#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QSplitter>
#include <QTimer>

#include <algorithm>

namespace tablewindow {

namespace {
double twips(double px) { return px * winui::twipsPerPixel; }
} // namespace

void RecordGridSplits::addSplit(int at)
{
    auto* v = new GridView(m_grid, nullptr);
    v->setObjectName(QStringLiteral("Split"));
    at = std::clamp(at, 0, int(m_views.size()));
    m_splitter->insertWidget(at, v);
    m_views.insert(at, v);
    m_weights.insert(at, 1.0);
    m_scrollGroups.insert(at, 1);
    m_grid.wireView(v);
    // A new split shows the columns of its neighbour.
    if (GridView* other = m_views.value(at + 1, m_views.value(at - 1))) {
        if (other != v) {
            // The neighbour is the split to the right, or the one to the left when the new split
            // is last; the very first split has none.
            for (int c = 0; c < m_grid.columnCount(); ++c) {
                v->setColumnWidth(c, other->columnWidth(c));
                v->setColumnHidden(c, other->isColumnHidden(c));
            }
        }
    }
    nameSplits();
    // The current split stays the same view: with split 1 current, an insertion at 0 or 1 makes it
    // 2. The first split of all leaves the index at 0.
    if (at <= m_currentSplit && m_views.size() > 1)
        ++m_currentSplit;
    applySplitSizes();
    // The group is 1 already; the call is made for its other effect, scrolling the new split to
    // the rows the others of group 1 show.
    setScrollGroup(at, 1);
}

// The last split cannot be removed, so a grid that has one keeps one.
void RecordGridSplits::removeSplit(int at)
{
    if (m_views.size() <= 1 || at < 0 || at >= m_views.size())
        return;
    GridView* v = m_views.takeAt(at);
    m_weights.removeAt(at);
    m_scrollGroups.removeAt(at);
    // Out of the splitter at once; it stays the grid's child until it goes,
    // so it never outlives the grid it reports to.
    v->hide();
    v->setParent(&m_grid);
    v->hide();
    // Deleted from the event loop, so the view still exists while a signal of its own that led
    // here returns.
    v->deleteLater();
    nameSplits();
    // With split 2 current, removing 1 makes it 1, the same view. Removing the current split
    // itself passes the role to its left neighbour, or for split 0 to the one that moves into its
    // place.
    if (m_currentSplit >= at && m_currentSplit > 0)
        --m_currentSplit;
    applySplitSizes();
}

void RecordGridSplits::nameSplits()
{
    for (int i = 0; i < m_views.size(); ++i)
        m_views[i]->setObjectName(QStringLiteral("Split(%1)").arg(i));
}

void RecordGridSplits::setCurrentSplit(int i)
{
    if (i >= 0 && i < m_views.size())
        m_currentSplit = i;
}

double RecordGridSplits::splitSize(int i) const { return m_weights.value(i, 1.0); }

void RecordGridSplits::setSplitSize(int i, double weight)
{
    // Written as a negation so that NaN is refused along with zero and negative weights.
    if (i < 0 || i >= m_weights.size() || !(weight > 0))
        return;
    m_weights[i] = weight;
    applySplitSizes();
}

void RecordGridSplits::applySplitSizes()
{
    // Before the splitter is laid out its width may be tiny; 100 px a split keeps the proportions
    // from being lost in rounding. Weights 1 and 3 over 800 px give 200 and 600.
    const int total = std::max(m_splitter->width(), 100 * int(m_views.size()));
    double sum = 0;
    for (double w : m_weights)
        sum += w;
    QList<int> sizes;
    for (double w : m_weights)
        sizes << int(total * w / sum);
    m_splitter->setSizes(sizes);
}

void RecordGridSplits::onSplitterMoved()
{
    const QList<int> sizes = m_splitter->sizes();
    double total = 0;
    for (int s : sizes)
        total += s;
    if (total <= 0)
        return;
    // The weights are rewritten to average 1, to four decimals: sizes 200 and 600 become 200 * 2 /
    // 800 = 0.5 and 1.5, whatever the weights were before.
    for (int i = 0; i < sizes.size() && i < m_weights.size(); ++i)
        m_weights[i] = std::round(sizes[i] * sizes.size() / total * 10000) / 10000;
    emit m_grid.SplitChange();
}

int RecordGridSplits::leftCol(int s) const
{
    GridView* v = split(s);
    if (!v)
        return 0;
    const int first = v->horizontalHeader()->logicalIndexAt(0);
    return first < 0 ? 0 : first;
}

void RecordGridSplits::setLeftCol(int s, int c)
{
    GridView* v = split(s);
    if (!v || c < 0 || c >= m_grid.columnCount())
        return;
    QHeaderView* h = v->horizontalHeader();
    const int visual = h->visualIndex(c);
    // The horizontal bar counts columns, hidden ones left out: a column fourth in visual order
    // with one hidden before it needs the value 2.
    int shown = 0;
    for (int i = 0; i < visual; ++i)
        if (!h->isSectionHidden(h->logicalIndex(i)))
            ++shown;
    // A scroll bar clamps a value to its current range, so the geometry is brought up to date
    // first.
    v->refreshGeometry();
    v->horizontalScrollBar()->setValue(shown);
}

double RecordGridSplits::columnWidth(int s, int c) const
{
    GridView* v = split(s);
    return v ? double(v->horizontalHeader()->sectionSize(c) * winui::twipsPerPixel) : 0;
}

// Sets one split only and raises no ColResize. A fitted column given another width this way is no
// longer fitted, and widenFittedColumns then leaves it alone; keepFitted changes a width without
// that.
void RecordGridSplits::setColumnWidth(int s, int c, double twips)
{
    GridView* v = split(s);
    if (!v || c < 0 || c >= m_grid.columnCount() || twips < 0)
        return;
    m_syncing = true;
    v->setColumnWidth(c, int(std::lround(twips / winui::twipsPerPixel)));
    m_syncing = false;
}

bool RecordGridSplits::columnHidden(int s, int c) const
{
    GridView* v = split(s);
    return v && v->isColumnHidden(c);
}

void RecordGridSplits::setColumnHidden(int s, int c, bool hidden)
{
    if (GridView* v = split(s))
        v->setColumnHidden(c, hidden);
}

namespace {
// The most rows measured in one go, however tall the window.
constexpr int kFitRows = 40;
// In pixels; a fitted column this wide is not measured again.
constexpr int kFitMaxWidth = 480;
} // namespace

void RecordGridSplits::fitColumnsToContents()
{
    // The caption and the rows about the current record, as many as the
    // grid's window could show (the grid itself is not laid out while its
    // table loads): the first rows when the record is among them, else those
    // that end with it (a table opens on its last record, and the grid then
    // shows the rows before it). Only these are read: a table's first rows
    // far from the view may hold remarks of 100 KB each. Rows scrolled into
    // view later widen their columns as they come.
    const int shown = std::min(kFitRows, m_grid.window()->height() / std::max(1, m_grid.m_rowHeightPx) + 1);
    const int rows = m_grid.model()->rowCount();
    const int current = int(std::clamp<qint64>(m_grid.bookmark() - 1, 0, std::max(0, rows - 1)));
    // With 20 rows shown out of 100, record 100 gives rows 80 to 99 (counted from 0), record 50
    // gives 30 to 49, and record 5 gives 0 to 19.
    const int first = std::clamp(current - shown + 1, 0, std::max(0, rows - shown));
    const QFontMetrics cells(m_grid.shownGridFont()), heads(m_grid.shownHeadFont());
    m_syncing = true;
    m_fitted.fill(0, m_grid.columnCount());
    for (int c = 0; c < m_grid.columnCount(); ++c) {
        const int w = common::columnContentWidth(*m_grid.model(), c, shown, heads, cells, first, kFitMaxWidth);
        for (GridView* v : m_views)
            v->setColumnWidth(c, w);
        // Read back from the view rather than taken from w, since later checks compare against
        // what the view reports. A column hidden there reads 0, which means not fitted.
        m_fitted[c] = m_views.isEmpty() ? 0 : m_views.first()->columnWidth(c);
    }
    // The measured rows are a half-open range: m_measuredEnd is one past the last.
    m_measuredFirst = first;
    m_measuredEnd = std::min(first + shown, rows);
    m_syncing = false;
}

// A column counts as fitted only while every split still has the width the fit gave it; one split
// resized or hiding it is enough to end that.
bool RecordGridSplits::fittedColumn(int c) const
{
    if (c < 0 || c >= m_fitted.size() || m_fitted[c] <= 0 || m_views.isEmpty())
        return false;
    for (GridView* v : m_views)
        if (v->columnWidth(c) != m_fitted[c])
            return false;
    return true;
}

// Gives a fitted column a new width in all splits and records it as the fitted one, so the column
// goes on widening with its contents.
void RecordGridSplits::keepFitted(int c, double twips)
{
    if (!fittedColumn(c) || twips < 0)
        return;
    const int w = int(std::lround(twips / winui::twipsPerPixel));
    m_syncing = true;
    for (GridView* v : m_views)
        v->setColumnWidth(c, w);
    m_syncing = false;
    m_fitted[c] = m_views.first()->columnWidth(c);
}

void RecordGridSplits::valuesShown()
{
    if (m_widenPending || m_fitted.isEmpty())
        return;
    // Many calls in one pass of the event loop lead to a single measurement. The flag drops before
    // the widening, so values shown during it can ask for another. With the grid as context, the
    // timer's call is dropped if the grid goes first.
    m_widenPending = true;
    QTimer::singleShot(0, &m_grid, [this] {
        m_widenPending = false;
        widenFittedColumns();
    });
}

void RecordGridSplits::valuesChanged()
{
    // An empty measured range makes the next widening measure all the rows shown, even those
    // measured before their values changed.
    m_measuredFirst = m_measuredEnd = 0;
    valuesShown();
}

void RecordGridSplits::widenFittedColumns()
{
    GridView* shown = split(m_currentSplit);
    if (!shown || m_grid.model()->rowCount() == 0)
        return;
    const int first = std::max(0, shown->rowAt(0));
    // One more than the whole rows that fit, for a row cut off at the bottom edge.
    const int end = std::min(first + std::min(kFitRows, visibleRows() + 1), m_grid.model()->rowCount());
    // The rows shown that the widths have not measured yet: before and
    // after those they have.
    const std::pair<int, int> parts[] = {{first, std::min(end, m_measuredFirst)}, {std::max(first, m_measuredEnd), end}};
    // With rows 60 to 99 measured and 50 to 79 shown, the first part is 50 to 59 and the second is
    // empty. With nothing measured the second part is everything shown.
    const QFontMetrics cells(m_grid.shownGridFont()), heads(m_grid.shownHeadFont());
    m_syncing = true;
    for (int c = 0; c < m_fitted.size() && c < m_grid.columnCount(); ++c) {
        if (m_fitted[c] <= 0)
            continue;
        // A stored layout or the user gave the column another width: it
        // keeps that one from now on.
        bool asFitted = true;
        for (GridView* v : m_views)
            asFitted = asFitted && v->columnWidth(c) == m_fitted[c];
        if (!asFitted) {
            // Zero lasts until the next fitColumnsToContents, even if the column returns to its
            // old width.
            m_fitted[c] = 0;
            continue;
        }
        if (shown->isColumnHidden(c) || m_fitted[c] >= kFitMaxWidth)
            continue;
        int w = 0;
        for (const auto& [from, to] : parts)
            if (from < to)
                w = std::max(w, common::columnContentWidth(*m_grid.model(), c, to - from, heads, cells, from, kFitMaxWidth));
        // Columns only grow here; scrolling to shorter values does not narrow them.
        if (w <= m_fitted[c])
            continue;
        for (GridView* v : m_views)
            v->setColumnWidth(c, w);
        m_fitted[c] = w;
    }
    m_syncing = false;
    // The rows measured now join those measured before when they meet.
    if (end >= m_measuredFirst && first <= m_measuredEnd && m_measuredEnd > m_measuredFirst) {
        m_measuredFirst = std::min(m_measuredFirst, first);
        m_measuredEnd = std::max(m_measuredEnd, end);
    } else {
        // Ranges with a gap between them cannot be kept as one, or the gap would pass for
        // measured. After rows 0 to 19 and then 50 to 69, only the latter are remembered, and
        // going back measures the early ones again.
        m_measuredFirst = first;
        m_measuredEnd = end;
    }
}

void RecordGridSplits::onSectionResized(int col, int oldSize, int newSize)
{
    // A size of 0 on either side is a column being hidden or shown, not a change of width.
    if (m_syncing || oldSize == 0 || newSize == 0)
        return;
    int cancel = 0;
    emit m_grid.ColResize(col, &cancel);
    Q_UNUSED(cancel);
}

void RecordGridSplits::syncRows(GridView* source, int value)
{
    if (m_syncing)
        return;
    const int group = scrollGroup(int(m_views.indexOf(source)));
    // Each bar moved here signals in turn; the flag stops those signals from coming back as new
    // scrolls.
    m_syncing = true;
    for (int i = 0; i < m_views.size(); ++i)
        if (m_views[i] != source && scrollGroup(i) == group)
            m_views[i]->verticalScrollBar()->setValue(value);
    m_syncing = false;
}

bool RecordGridSplits::setScrollGroup(int split, int group)
{
    if (split < 0 || split >= m_views.size())
        return false;
    // The split that joins moves to the rows of the first other split in the group; the others
    // stay put. Alone in its group, it keeps its position.
    m_scrollGroups[split] = group;
    for (int i = 0; i < m_views.size(); ++i) {
        if (i != split && scrollGroup(i) == group) {
            GridView* v = m_views[split];
            v->refreshGeometry();
            m_syncing = true;
            v->verticalScrollBar()->setValue(m_views[i]->verticalScrollBar()->value());
            m_syncing = false;
            break;
        }
    }
    return true;
}

qint64 RecordGridSplits::firstRow() const
{
    GridView* v = split(m_currentSplit);
    if (!v || m_grid.recordCount() == 0)
        return 0;
    // Counted from 1; with no row at the top edge rowAt gives -1, which makes this 0.
    return v->rowAt(0) + 1;
}

int RecordGridSplits::visibleRows() const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    // Whole rows only, but at least 1: 210 px of rows 20 px high give 10.
    return std::max(1, v->viewport()->height() / std::max(1, m_grid.m_rowHeightPx));
}

void RecordGridSplits::scrollRows(int rows)
{
    if (GridView* v = split(m_currentSplit))
        v->verticalScrollBar()->setValue(v->verticalScrollBar()->value() + rows);
}

void RecordGridSplits::scrollColumns(int columns)
{
    if (GridView* v = split(m_currentSplit))
        v->horizontalScrollBar()->setValue(v->horizontalScrollBar()->value() + columns);
}

// ---- geometry -------------------------------------------------------------------------

double RecordGridSplits::captionBottom() const
{
    const QLabel* caption = m_grid.captionLabel();
    // QRect's bottom is the last pixel inside the label, hence the 1 added.
    return twips(caption->isVisible() ? caption->geometry().bottom() + 1 : 0);
}

double RecordGridSplits::headerBottom() const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return captionBottom();
    return twips(v->viewport()->mapTo(&m_grid, QPoint(0, 0)).y());
}

double RecordGridSplits::selectorRight() const
{
    GridView* v = split(0);
    if (!v)
        return 0;
    // The viewport begins where the record selectors end, so its left edge in the leftmost split
    // is their right edge.
    return twips(v->viewport()->mapTo(&m_grid, QPoint(0, 0)).x());
}

double RecordGridSplits::gridWidth() const { return twips(m_grid.width()); }

GridView* RecordGridSplits::viewAt(double x) const
{
    const int px = int(x / winui::twipsPerPixel);
    for (GridView* v : m_views) {
        const int left = v->mapTo(&m_grid, QPoint(0, 0)).x();
        if (px >= left && px < left + v->width())
            return v;
    }
    // No view lies at x: beyond the splits, or on a splitter handle between two.
    return nullptr;
}

int RecordGridSplits::rowContaining(double y) const
{
    GridView* v = split(m_currentSplit);
    if (!v || m_grid.recordCount() == 0)
        return -1;
    const int py = int(y / winui::twipsPerPixel) - v->viewport()->mapTo(&m_grid, QPoint(0, 0)).y();
    if (py < 0 || py >= v->viewport()->height())
        return -1;
    const int row = v->rowAt(py);
    if (row < 0)
        return -1;
    // The row's place among those shown, from 0, not its record number: row 57 with row 50 at the
    // top gives 7.
    return row - int(firstRow() - 1);
}

// Looks in the split under x, whereas rowContaining uses the current one. Over the record
// selectors px is negative and there is no column.
int RecordGridSplits::colContaining(double x) const
{
    GridView* v = viewAt(x);
    if (!v)
        return -1;
    const int px = int(x / winui::twipsPerPixel) - v->viewport()->mapTo(&m_grid, QPoint(0, 0)).x();
    if (px < 0 || px >= v->viewport()->width())
        return -1;
    return v->columnAt(px);
}

double RecordGridSplits::rowTop(int visibleRow) const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    // Relies on all rows having one height; the row is not checked, so one past the last still
    // gets a position.
    return twips(v->viewport()->mapTo(&m_grid, QPoint(0, 0)).y() + visibleRow * m_grid.m_rowHeightPx);
}

double RecordGridSplits::colLeft(int c) const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    // Negative offsets are possible: a column scrolled off to the left lies before the viewport's
    // edge.
    return twips(v->viewport()->mapTo(&m_grid, QPoint(0, 0)).x() + v->columnViewportPosition(c));
}

int RecordGridSplits::visibleCols() const
{
    GridView* v = split(m_currentSplit);
    if (!v)
        return 0;
    int n = 0;
    for (int c = leftCol(m_currentSplit); c < m_grid.columnCount(); ++c) {
        if (v->isColumnHidden(c))
            continue;
        // A column that is only partly in view still counts, as its left edge is inside.
        if (v->columnViewportPosition(c) >= v->viewport()->width())
            break;
        ++n;
    }
    return n;
}

} // namespace tablewindow
