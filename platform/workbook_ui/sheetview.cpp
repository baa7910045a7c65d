/*
 * Shows a workbook as a table with a tab for each sheet, follows its file on disk, and saves back
 * to it. Setting, opening or reloading a workbook ends in rebuild(), which recalculates and
 * refills the tabs, then in applySheet(), which lays out the active sheet. The workbook holds the
 * active sheet and cell, and user moves are written back to it at once. m_rebuilding marks changes
 * made by the code itself, so that they are not stored or reported as the user's. The time and
 * size of the file as last read or written tell outside changes from the view's own.
 */
#include "platform/workbook_ui/sheetview.h"
#include "platform/winui/widgets/windowend.h"

#include "platform/workbook_ui/sheetmodel.h"

#include "platform/workbook/formula.h"
#include "platform/workbook/metrics.h"
#include "platform/workbook/xlsx.h"

#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QStyle>
#include <QTabBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>

namespace workbook_ui {

using namespace workbook;

SheetView::SheetView(QWidget* parent) : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("sheetTable"));
    m_model = new SheetModel(this);
    m_table->setModel(m_model);
    m_table->setItemDelegate(new CellDelegate(m_table));
    // Lets sections get as narrow as the sheet and the fitting scale ask, below the minimum of the
    // style.
    m_table->horizontalHeader()->setMinimumSectionSize(0);
    m_table->verticalHeader()->setMinimumSectionSize(0);
    m_table->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    m_tabs = new QTabBar(this);
    m_tabs->setObjectName(QStringLiteral("sheetTabs"));
    m_tabs->setShape(QTabBar::RoundedSouth);
    m_tabs->setExpanding(false);
    layout->addWidget(m_table, 1);
    layout->addWidget(m_tabs);
    m_watcher = new QFileSystemWatcher(this);
    // An editor that saves by renaming a new file over the old one replaces the
    // watched file; a short delay lets it finish before the file is read.
    connect(m_watcher, &QFileSystemWatcher::fileChanged, this, [this] { QTimer::singleShot(150, this, &SheetView::onFileChanged); });
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] { QTimer::singleShot(150, this, &SheetView::onFileChanged); });
    connect(m_tabs, &QTabBar::currentChanged, this, [this](int i) {
        // Refilling the tab bar also changes its current tab; without this check that would
        // overwrite the workbook's active sheet.
        if (m_rebuilding || !m_book || i < 0)
            return;
        // Comes first because applySheet() lays out whichever sheet the workbook calls active.
        m_book->activateSheet(i);
        applySheet();
        emit currentSheetChanged(i);
        onCurrentChanged();
    });
    connect(m_model, &SheetModel::edited, this, [this] { m_modified = true; });
    // The table keeps one selection model for its model's whole life.
    connect(m_table->selectionModel(), &QItemSelectionModel::currentChanged, this, [this] { onCurrentChanged(); });
    connect(m_table->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (!m_rebuilding && m_book)
            emit selectionChanged(currentSheet(), selection());
    });
}

SheetView::~SheetView()
{
    winui::endWindowConnections(this);
}

void SheetView::setWorkbook(std::unique_ptr<Workbook> book)
{
    // The model still points at the old workbook until rebuild() hands it the new one, so nothing
    // may read the table in between.
    m_book = std::move(book);
    m_path.clear();
    // Qt prints a warning when asked to remove an empty list of paths.
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    m_modified = false;
    rebuild();
}

Result SheetView::openFile(const QString& path, const QString& password)
{
    // The new workbook is opened apart from the shown one, so a failure leaves the view as it was.
    Opened o = openWorkbook(path, password);
    if (!o)
        return Result::failure(o.error);
    m_book = std::move(o.book);
    m_path = QFileInfo(path).absoluteFilePath();
    m_password = password;
    m_loadedStamp = diskStamp();
    m_loadedSize = QFileInfo(m_path).size();
    m_modified = false;
    watch();
    rebuild();
    return {};
}

QDateTime SheetView::diskStamp() const
{
    QFileInfo info(m_path);
    return info.exists() ? info.lastModified() : QDateTime();
}

// Drops the old paths and adds them afresh, because Qt stops watching a file once it is removed or
// renamed. The directory is watched as well, so a file that is missing for a moment is noticed
// when it comes back.
void SheetView::watch()
{
    if (!m_watcher->files().isEmpty())
        m_watcher->removePaths(m_watcher->files());
    if (!m_watcher->directories().isEmpty())
        m_watcher->removePaths(m_watcher->directories());
    if (m_path.isEmpty())
        return;
    if (QFileInfo::exists(m_path))
        m_watcher->addPath(m_path);
    m_watcher->addPath(QFileInfo(m_path).absolutePath());
}

void SheetView::onFileChanged()
{
    if (m_path.isEmpty())
        return;
    watch();
    QFileInfo info(m_path);
    if (!info.exists())
        return;
    // The directory also reports changes to other files, and the view's own save triggers the
    // watcher too. In both cases time and size still match what was recorded, and nothing is
    // reloaded.
    if (info.lastModified() == m_loadedStamp && info.size() == m_loadedSize)
        return;
    Result r = reload();
    if (!r)
        emit reloadFailed(r.error);
}

Result SheetView::reload()
{
    if (m_path.isEmpty())
        return Result::failure(QStringLiteral("没有打开的工作簿文件"));
    // The sheet is remembered by name because its index may differ in the new file. Name and cell
    // must be read before m_book is replaced.
    QString sheetName = m_book && currentSheet() >= 0 ? m_book->sheet(currentSheet()).name() : QString();
    CellAddress cell = activeCell();
    Opened o = openWorkbook(m_path, m_password);
    if (!o)
        return Result::failure(o.error);
    m_book = std::move(o.book);
    m_loadedStamp = diskStamp();
    m_loadedSize = QFileInfo(m_path).size();
    m_modified = false;
    // If no sheet has that name any more, the active sheet and cell stored in the file are used.
    int keep = m_book->sheetIndex(sheetName);
    if (keep >= 0) {
        m_book->activateSheet(keep);
        m_book->sheet(keep).activeCell = cell;
    }
    rebuild();
    emit reloaded();
    return {};
}

Result SheetView::save()
{
    if (!m_book || m_path.isEmpty())
        return Result::failure(QStringLiteral("没有打开的工作簿文件"));
    QFileInfo info(m_path);
    // A file that has vanished is no obstacle and is written anew; one whose time or size differs
    // from the record is refused.
    if (info.exists() && (info.lastModified() != m_loadedStamp || info.size() != m_loadedSize))
        return Result::failure(QStringLiteral("工作簿“%1”在磁盘上已被修改，为免覆盖较新的内容，未保存。").arg(m_path));
    if (int s = currentSheet(); s >= 0) {
        m_book->activateSheet(s);
        m_book->sheet(s).activeCell = activeCell();
    }
    Result r = saveWorkbook(*m_book, m_path);
    if (!r)
        return r;
    // Records the file just written, so that neither the watcher nor the next save takes it for
    // someone else's change.
    m_loadedStamp = diskStamp();
    m_loadedSize = QFileInfo(m_path).size();
    m_modified = false;
    watch();
    return {};
}

void SheetView::refresh() { rebuild(); }

void SheetView::rebuild()
{
    if (m_book)
        formula::recalculate(*m_book);   // the view shows what prints
    m_rebuilding = true;
    while (m_tabs->count())
        m_tabs->removeTab(0);
    if (m_book) {
        for (int i = 0; i < m_book->sheetCount(); ++i) {
            m_tabs->addTab(m_book->sheet(i).name());
            // Hidden sheets keep an invisible tab, so that a tab index is always the sheet index
            // as well.
            m_tabs->setTabVisible(i, m_book->sheet(i).state == Worksheet::State::Visible);
        }
        m_tabs->setCurrentIndex(m_book->activeSheet());
    }
    m_rebuilding = false;
    applySheet();
}

// Lays out the workbook's active sheet from scratch: model, scale, default sizes, stored sizes,
// spans, then the current cell. Both ways out must switch the table's updates on again.
void SheetView::applySheet()
{
    int s = m_book ? m_book->activeSheet() : -1;
    // Sizes are set with painting held back: each visible resize would work
    // out every row's position again, and a long sheet would take quadratic time.
    m_table->setUpdatesEnabled(false);
    // An empty model first: the headers then drop every hidden row and column
    // and every size of the sheet shown before, and start again from the default.
    const bool wasRebuilding = std::exchange(m_rebuilding, true);
    m_model->setSheet(nullptr, -1);
    m_rebuilding = wasRebuilding;
    m_model->setSheet(m_book.get(), s);
    m_table->clearSpans();
    if (s < 0) {
        m_table->setUpdatesEnabled(true);
        return;
    }
    const Worksheet& ws = m_book->sheet(s);
    // Sections and delegate must share this scale, or the cell contents would not match the size
    // of their cells.
    m_scale = fittingScale();
    static_cast<CellDelegate*>(m_table->itemDelegate())->setScale(m_scale);
    double zoom = ws.zoom / 100.0 * m_scale;
    QHeaderView* rows = m_table->verticalHeader();
    QHeaderView* cols = m_table->horizontalHeader();
    // Rows and columns of their own size are the ones the sheet stores: the
    // rest take the default, set once.
    const int defaultRow = rowPixels(*m_book, ws, kMaxRows);
    // kMaxRows and kMaxCols lie one past the last valid index, so they ask for the size of a row
    // or column the sheet stores nothing about.
    const int defaultCol = columnPixels(*m_book, ws, kMaxCols);
    rows->setDefaultSectionSize(int(defaultRow * zoom));
    cols->setDefaultSectionSize(int(defaultCol * zoom));
    // A default height of 0 hides the rows without a height of their own; a negative height means
    // that none is stored.
    if (defaultRow == 0)
        for (int r = 0; r < m_model->rowCount(); ++r)
            if (ws.row(r).height < 0)
                m_table->setRowHidden(r, true);
    // Columns are stored as runs that share one width, measured at the first. The loop stops at
    // the table's edge: a run from 2 to 16383 in a table of 26 columns ends at 25.
    for (const auto& [first, run] : ws.columns()) {
        int px = columnPixels(*m_book, ws, first);
        for (int c = first; c <= std::min(run.last, m_model->columnCount() - 1); ++c) {
            if (px == 0)
                m_table->setColumnHidden(c, true);
            else if (px != defaultCol)
                m_table->setColumnWidth(c, int(px * zoom));
        }
    }
    // Rows come in ascending order, so the first one past the table ends the loop.
    for (const auto& [r, info] : ws.rows()) {
        if (r >= m_model->rowCount())
            break;
        int px = rowPixels(*m_book, ws, r);
        if (px == 0)
            m_table->setRowHidden(r, true);
        else if (px != defaultRow)
            m_table->setRowHeight(r, int(px * zoom));
    }
    // Rows of no height of their own that grow to a font larger than the default one.
    bool largerFont = false;
    // Walking the cells is costly on a large sheet, so it is done only if some style has a font
    // larger than the default.
    for (int i = 1; i < m_book->styles().size() && !largerFont; ++i)
        largerFont = m_book->styles().at(i).font.size > m_book->defaultFont().size;
    if (largerFont) {
        int last = -1;
        for (const auto& [key, cell] : ws.cells()) {
            // The upper 32 bits of the key are the row, so the cells come row by row. That order
            // is what makes the break, and the comparison with the last row, work.
            const int r = int(key >> 32);
            if (r >= m_model->rowCount())
                break;
            // One look per row is enough, since rowPixels() measures the whole row; stored rows
            // were sized in the loop above.
            if (r == last || ws.rows().contains(r))
                continue;
            last = r;
            if (const int px = rowPixels(*m_book, ws, r); px != defaultRow && px != 0)
                m_table->setRowHeight(r, int(px * zoom));
        }
    }
    for (const CellRange& m : ws.merges())
        if (m.first.row < m_model->rowCount() && m.first.col < m_model->columnCount())
            m_table->setSpan(m.first.row, m.first.col, m.rowCount(), m.colCount());
    m_table->setShowGrid(ws.showGridLines);
    // Putting the cursor on the stored cell is not a user's move, so no selection or cell change
    // is reported for it.
    m_rebuilding = true;
    m_table->setCurrentIndex(m_model->index(ws.activeCell.row, ws.activeCell.col));
    m_rebuilding = false;
    m_table->setUpdatesEnabled(true);
}

// The rightmost column of the print areas, or of the used range when there are none; -1 when
// nothing would print. Areas A1:C10 and E1:H5 give 7, the index of H.
int SheetView::lastPrintedColumn() const
{
    const int s = currentSheet();
    if (!m_book || s < 0)
        return -1;
    const Worksheet& ws = m_book->sheet(s);
    int last = -1;
    for (const CellRange& r : ws.printArea)
        last = std::max(last, r.last.col);
    if (ws.printArea.isEmpty())
        if (const std::optional<CellRange> used = ws.usedRange())
            last = used->last.col;
    return std::min(last, m_model->columnCount() - 1);
}

// Width at the sheet's zoom but without the fitting scale, counted from column 0 even if the print
// area starts further right. fittingScale() relies on this: a width already scaled would feed back
// into the scale.
int SheetView::printedColumnsWidth() const
{
    const int last = lastPrintedColumn();
    if (last < 0)
        return 0;
    const Worksheet& ws = m_book->sheet(currentSheet());
    double width = 0;
    for (int c = 0; c <= last; ++c)
        width += columnPixels(*m_book, ws, c) * (ws.zoom / 100.0);
    return int(std::ceil(width));
}

// Adds what the table needs around the columns: the row header, the frame on both sides and a
// vertical scroll bar. It is 0 when nothing prints.
int SheetView::pageWidth() const
{
    const int columns = printedColumnsWidth();
    if (columns == 0)
        return 0;
    return columns + m_table->verticalHeader()->sizeHint().width() + 2 * m_table->frameWidth()
         + m_table->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, m_table);
}

double SheetView::fittingScale() const
{
    const int columns = printedColumnsWidth();
    if (!m_fitToWidth || columns == 0)
        return 1.0;
    // The extras are taken off the view's width: with 800 of columns and 60 of extras, a view 660
    // wide leaves 600 and gives 0.75. At 200 wide the result would be 0.175 and is raised to 0.25;
    // wide views stay at 1.
    const int room = width() - (pageWidth() - columns);
    // Never smaller than a quarter: beyond that the page is scrolled.
    return std::clamp(double(room) / columns, 0.25, 1.0);
}

void SheetView::setFitToWidth(bool fit)
{
    m_fitToWidth = fit;
    if (std::abs(fittingScale() - m_scale) > 1e-9)
        applySheet();
}

void SheetView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Held back to whole percents, so that a pixel of width does not lay the
    // sheet out again.
    if (m_fitToWidth && std::abs(fittingScale() - m_scale) >= 0.005)
        applySheet();
}

// Stores the cell in the workbook on each call, but emits the signal only when sheet or cell
// differ from the last report. selectCell() can therefore call it again without a double signal.
void SheetView::onCurrentChanged()
{
    if (m_rebuilding || !m_book)
        return;
    int s = currentSheet();
    CellAddress a = activeCell();
    m_book->sheet(s).activeCell = a;
    if (s == m_reportedSheet && a == m_reportedCell)
        return;
    m_reportedSheet = s;
    m_reportedCell = a;
    emit activeCellChanged(s, a);
}

int SheetView::currentSheet() const { return m_book ? m_book->activeSheet() : -1; }

void SheetView::setCurrentSheet(int index)
{
    if (!m_book || index < 0 || index >= m_book->sheetCount())
        return;
    // Goes through the tab bar, whose currentChanged handler activates the sheet and lays it out.
    // Choosing the tab already shown does nothing.
    m_tabs->setCurrentIndex(index);
}

CellAddress SheetView::activeCell() const
{
    QModelIndex i = m_table->currentIndex();
    return i.isValid() ? CellAddress{i.row(), i.column()} : CellAddress{};
}

QList<CellRange> SheetView::selection() const
{
    QList<CellRange> out;
    if (!m_table->selectionModel())
        return out;
    for (const QItemSelectionRange& r : m_table->selectionModel()->selection())
        out.append(CellRange{{r.top(), r.left()}, {r.bottom(), r.right()}});
    return out;
}

// Returns false and moves nothing if there is no workbook, the sheet name is unknown or the
// address cannot be read.
bool SheetView::selectCell(const QString& sheetName, const QString& address)
{
    if (!m_book)
        return false;
    int s = m_book->sheetIndex(sheetName);
    auto a = parseCellName(address.trimmed());
    if (s < 0 || !a)
        return false;
    selectCell(s, *a);
    return true;
}

void SheetView::selectCell(int sheet, CellAddress cell)
{
    if (!m_book || sheet < 0 || sheet >= m_book->sheetCount())
        return;
    // The sheet is switched first, because the size check below is against the table of the sheet
    // then shown.
    if (sheet != currentSheet())
        setCurrentSheet(sheet);
    // A target outside the table is made the active cell and the sheet laid out again, since
    // setSheet() always makes room for that cell. Row index 4999 in a table of 100 rows makes it
    // 5000 rows long.
    if (cell.row >= m_model->rowCount() || cell.col >= m_model->columnCount()) {
        m_book->sheet(sheet).activeCell = cell;
        applySheet();
    }
    QModelIndex i = m_model->index(cell.row, cell.col);
    m_table->setCurrentIndex(i);
    m_table->scrollTo(i);
    onCurrentChanged();   // reported even when the table already stood there
}

} // namespace workbook_ui
