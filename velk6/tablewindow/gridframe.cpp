/*
 * Lays four coloured bars around the part of the cell range that is in view. reDrawRange clips the
 * slot's range to the rows and columns showing, turns the result into twips and sets the bars in
 * pixels. The slot's rangeFrameState tells the outcome: -1 when nothing is in view, 1 once the
 * bars stand.
 */
#include "velk6/tablewindow/gridframe.h"

#include "velk6/tablewindow/form12.h"

#include "platform/winui/twips.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QFrame>

#include <cmath>

namespace tablewindow {

namespace {
constexpr double kBar = 40;   // bar thickness, twips

int px(double twips) { return int(std::lround(twips / winui::twipsPerPixel)); }
} // namespace

// DataGrid1 must exist by now: it becomes the bars' parent, and so deletes them.
SelectionFrame::SelectionFrame(Form12& window) : m_window(window)
{
    // 0 top and 3 right blue, 1 left and 2 bottom red.
    const QColor colours[4] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255)};
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QFrame(m_window.DataGrid1);
        bar->setObjectName(QStringLiteral("Text11(%1)").arg(i));
        bar->setFrameShape(QFrame::NoFrame);
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        // Without a colour group this sets all groups, so the disabled bar keeps its colour.
        p.setColor(QPalette::Window, colours[i]);
        bar->setPalette(p);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setEnabled(false);
        bar->hide();
        Text11[size_t(i)] = bar;
    }
}

void SelectionFrame::hideFrameBars()
{
    for (QWidget* bar : Text11)
        if (bar)
            bar->hide();
}

// Only the stored rectangle changes; the bars stay put until reDrawRange, which works out both
// values anew.
void SelectionFrame::followRow(double top, double height)
{
    m_top = top;
    m_height = height;
}

void SelectionFrame::reDrawRange()
{
    if (m_window.slotNumber() == 0)
        return;
    documents::DocSlot& s = m_window.docSlot();
    const RecordGrid* DataGrid1 = m_window.DataGrid1;
    // 1-3: the first row of the range in view
    s.rangeFrameState = -1;
    const qint64 first = DataGrid1->firstRow();
    const qint64 last = first + DataGrid1->visibleRows() - 1;
    qint64 r = 0;
    // A collapsed range has -1 as its last row, fails this test and ends with the bars hidden.
    if (first > 0 && s.rangeLastRow >= s.rangeFirstRow) {
        const qint64 from = std::max<qint64>(s.rangeFirstRow, first);
        if (from <= std::min<qint64>(s.rangeLastRow, last))
            r = from;
    }
    if (r == 0) {
        hideFrameBars();
        return;
    }
    // 4-6
    m_top = DataGrid1->rowTop(int(r - first));
    const qint64 shown = std::min<qint64>(last, s.rangeLastRow);
    // Rows 5 to 12 with rows 10 to 29 in view: r is 10, shown 12, so the height is two row steps
    // plus one row.
    m_height = DataGrid1->rowHeight() + std::abs(DataGrid1->rowTop(int(shown - first)) - m_top);
    // 7-8: the first column of the range in view
    const int lc = DataGrid1->leftCol(DataGrid1->currentSplit());
    const int vc = lc + DataGrid1->visibleCols();
    int c = -1;
    if (s.rangeLastCol >= s.rangeFirstCol) {
        const int from = std::max(s.rangeFirstCol, lc);
        if (from <= std::min(s.rangeLastCol, vc))
            c = from;
    }
    if (c < 0) {
        hideFrameBars();
        return;
    }
    // 9-10
    m_left = DataGrid1->colLeft(c);
    // A range running past the columns in view is framed up to the grid's edge.
    if (s.rangeLastCol <= vc - 1)
        m_width = DataGrid1->colLeft(s.rangeLastCol) - m_left
                            + DataGrid1->columnWidth(DataGrid1->currentSplit(), s.rangeLastCol);
    else
        m_width = DataGrid1->gridWidth() - m_left;
    // 11-12
    hideFrameBars();
    const double t = kBar, top = m_top, left = m_left, h = m_height,
                 w = m_width;
    // The side bars start 24 twips above the top and end 16 below the bottom edge, within the
    // bottom bar, so the corners close.
    const QRectF bars[4] = {
        {left - t / 2, top - 0.7 * t, w + t, t},
        {left - t / 2, top - 0.6 * t, t, h + t},
        {left - t / 2, top + h, w + t, t},
        {left + w - t / 2, top - 0.6 * t, t, h + t},
    };
    for (int i = 0; i < 4; ++i) {
        QWidget* bar = Text11[size_t(i)];
        bar->setGeometry(px(bars[i].left()), px(bars[i].top()), std::max(1, px(bars[i].width())),
                         std::max(1, px(bars[i].height())));
        bar->raise();
        bar->show();
    }
    s.rangeFrameState = 1;
}

} // namespace tablewindow
