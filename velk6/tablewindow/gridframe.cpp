// The selection frame: four thin bars laid over the grid around the part of
// the cell range that is in view. Geometry is in twips of the grid's own
// coordinates; the bars are children of the grid, take neither focus nor
// clicks, and are placed again whenever the grid scrolls or a row or column
// changes size.
#include "velk6/tablewindow/form12.h"

#include "platform/winui/twips.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/tablewindow/recordgrid.h"

#include <QFrame>

#include <cmath>

namespace tablewindow {

namespace {
constexpr double kBar = 40;   // bar thickness, twips

int px(double twips) { return int(std::lround(twips / winui::twipsPerPixel)); }
} // namespace

void Form12::buildFrameBars()
{
    // 0 top and 3 right blue, 1 left and 2 bottom red.
    const QColor colours[4] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(255, 0, 0), QColor(0, 0, 255)};
    for (int i = 0; i < 4; ++i) {
        auto* bar = new QFrame(DataGrid1);
        bar->setObjectName(QStringLiteral("Text11(%1)").arg(i));
        bar->setFrameShape(QFrame::NoFrame);
        bar->setAutoFillBackground(true);
        QPalette p = bar->palette();
        p.setColor(QPalette::Window, colours[i]);
        bar->setPalette(p);
        bar->setFocusPolicy(Qt::NoFocus);
        bar->setAttribute(Qt::WA_TransparentForMouseEvents);
        bar->setEnabled(false);
        bar->hide();
        Text11[size_t(i)] = bar;
    }
}

void Form12::hideFrameBars()
{
    for (QWidget* bar : Text11)
        if (bar)
            bar->hide();
}

void Form12::reDrawRange()
{
    if (m_slot == 0)
        return;
    documents::DocSlot& s = docSlot();
    // 1-3: the first row of the range in view
    s.rangeFrameState = -1;
    const qint64 first = DataGrid1->firstRow();
    const qint64 last = first + DataGrid1->visibleRows() - 1;
    qint64 r = 0;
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
    m_rangeFrameTop = DataGrid1->rowTop(int(r - first));
    const qint64 shown = std::min<qint64>(last, s.rangeLastRow);
    m_rangeFrameHeight = DataGrid1->rowHeight() + std::abs(DataGrid1->rowTop(int(shown - first)) - m_rangeFrameTop);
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
    m_rangeFrameLeft = DataGrid1->colLeft(c);
    if (s.rangeLastCol <= vc - 1)
        m_rangeFrameWidth = DataGrid1->colLeft(s.rangeLastCol) - m_rangeFrameLeft
                            + DataGrid1->columnWidth(DataGrid1->currentSplit(), s.rangeLastCol);
    else
        m_rangeFrameWidth = DataGrid1->gridWidth() - m_rangeFrameLeft;
    // 11-12
    hideFrameBars();
    const double t = kBar, top = m_rangeFrameTop, left = m_rangeFrameLeft, h = m_rangeFrameHeight,
                 w = m_rangeFrameWidth;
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

void Form12::grid1ColResize() { reDrawRange(); }

} // namespace tablewindow
