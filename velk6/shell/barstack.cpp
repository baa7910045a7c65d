#include "velk6/shell/barstack.h"

#include "velk6/program/optionstore.h"
#include "platform/winui/twips.h"

#include <QVBoxLayout>

namespace velk6 {

BarStack::BarStack()
    : m_top {barToolbar, barEditBar, barEntryBar}, m_bottom {barProgress, barStatusBar}
{
}

Edge BarStack::edgeOf(int bar) const
{
    return m_top.contains(bar) ? Edge::Top : Edge::Bottom;
}

void BarStack::dock(int bar, Edge edge)
{
    if (edgeOf(bar) == edge && (m_top.contains(bar) || m_bottom.contains(bar)))
        return;
    m_top.removeAll(bar);
    m_bottom.removeAll(bar);
    (edge == Edge::Top ? m_top : m_bottom).append(bar);
}

void BarStack::stack(const std::array<BarPlacement, 4>& placements)
{
    const int bars[4] = {barToolbar, barEditBar, barEntryBar, barStatusBar};
    for (int b : bars)
        dock(b, Edge::Top);

    // Repeatedly the unplaced bar of the given alignment whose top is best;
    // on equal tops the lower bar number.
    bool placed[4] = {false, false, false, false};
    auto pick = [&](int align, bool greatest) {
        int best = -1;
        for (int i = 0; i < 4; ++i) {
            if (placed[i] || placements[i].align != align)
                continue;
            if (best < 0 || (greatest ? placements[i].top > placements[best].top : placements[i].top < placements[best].top))
                best = i;
        }
        return best;
    };
    for (int i; (i = pick(2, true)) >= 0;) {
        dock(bars[i], Edge::Bottom);
        placed[i] = true;
    }
    for (int b : bars)
        dock(b, Edge::Bottom);
    for (int i; (i = pick(1, false)) >= 0;) {
        dock(bars[i], Edge::Bottom);
        dock(bars[i], Edge::Top);
        placed[i] = true;
    }
}

BarFrame::BarFrame(QWidget* documentArea, QWidget* parent)
    : QWidget(parent), m_documentArea(documentArea), m_layout(new QVBoxLayout(this))
{
    m_layout->setContentsMargins(0, 0, 0, 0);
    m_layout->setSpacing(0);
    m_layout->addWidget(documentArea, 1);
}

void BarFrame::setBar(int bar, QWidget* widget)
{
    m_bars[bar] = widget;
    widget->setParent(this);
    relayout();
}

void BarFrame::relayout()
{
    // The items taken are ours to delete; the widgets stay where they are.
    while (QLayoutItem* item = m_layout->takeAt(0))
        delete item;
    for (int b : m_stack.top())
        if (m_bars[b])
            m_layout->addWidget(m_bars[b]);
    m_layout->addWidget(m_documentArea, 1);
    const QList<int>& bottom = m_stack.bottom();
    for (auto it = bottom.rbegin(); it != bottom.rend(); ++it)
        if (m_bars[*it])
            m_layout->addWidget(m_bars[*it]);
    m_layout->invalidate();
    m_layout->activate();
}

int BarFrame::heightOf(int bar) const
{
    const QWidget* w = m_bars[bar];
    if (!w || w->isHidden())
        return 0;
    return w->height() > 0 ? w->height() : w->sizeHint().height();
}

int BarFrame::barTopTwips(int bar) const
{
    int y = 0;
    if (m_stack.edgeOf(bar) == Edge::Top) {
        for (int b : m_stack.top()) {
            if (b == bar)
                break;
            y += heightOf(b);
        }
    } else {
        y = height();
        for (int b : m_stack.bottom()) {
            if (b == bar) {
                const QWidget* w = m_bars[bar];
                y -= w ? (w->height() > 0 ? w->height() : w->sizeHint().height()) : 0;
                break;
            }
            y -= heightOf(b);
        }
    }
    return winui::pixelsToTwips(y);
}

} // namespace velk6
