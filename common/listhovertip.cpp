/*
 * An event filter on the view's viewport resets the view's tooltip at each mouse move without
 * buttons and lets every event through, so selection and scrolling work as before.
 */
#include "common/listhovertip.h"

#include <QAbstractItemView>
#include <QEvent>
#include <QMouseEvent>

namespace common {

namespace {

class ListHoverTip : public QObject {
public:
    explicit ListHoverTip(QAbstractItemView* view) : QObject(view), m_view(view) {}

    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() != QEvent::MouseMove)
            return false;
        const auto* me = static_cast<QMouseEvent*>(e);
        if (me->buttons() != Qt::NoButton)
            return false;
        const QModelIndex at = m_view->indexAt(me->position().toPoint());
        m_view->setToolTip(at.isValid() ? at.data(Qt::DisplayRole).toString() : QString());
        return false;
    }

private:
    QAbstractItemView* m_view;
};

} // namespace

void installListHoverTip(QAbstractItemView* view)
{
    view->setMouseTracking(true);
    // Qt reports moves without a pressed button only to widgets that track the mouse, and the
    // filter reacts to just those moves.
    view->viewport()->setMouseTracking(true);
    view->viewport()->installEventFilter(new ListHoverTip(view));
}

} // namespace common
