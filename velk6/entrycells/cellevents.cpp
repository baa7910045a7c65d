#include "velk6/entrycells/cellevents.h"

#include <QDrag>
#include <QLabel>
#include <QMimeData>

namespace velk6::entrycells {

CellEvents::CellEvents(EntryCellHost& host) : m_host(host), m_cells(host), m_box(host, m_cells), m_drag(host)
{
    m_drag.leave = [this](int i) { m_cells.Text1_LostFocus(i); };
    m_drag.focus = [this](int i) { m_cells.Text1_GotFocus(i); };
}

void CellEvents::Text1_KeyDown(int index, int& keyCode, int shift)
{
    // The key is never swallowed: the cell still gets it.
    m_cells.Text1_KeyDown(index, keyCode, shift);
}

void CellEvents::Text2_KeyDown(int& keyCode, int shift)
{
    m_box.Text2_KeyDown(keyCode, shift);
    // Enter alone confirms; the multi-line box must not add a line break then.
    if (keyCode == 13 && shift == 0)
        keyCode = 0;
}

void CellEvents::Label1_MouseDown(int index, int button, int, double, double)
{
    if (button != entrybar::kLeftButton) {
        m_drag.Label1_MouseDown(index, button);
        return;
    }
    if (!m_host.slotActive())
        return;
    auto* label = qobject_cast<QLabel*>(m_host.captionWidget(index));
    if (!label)
        return;
    // Captions drag by themselves: a press of the left button starts the drag.
    auto* drag = new QDrag(label);
    auto* mime = new QMimeData;
    mime->setText(label->text());
    drag->setMimeData(mime);
    drag->setPixmap(label->grab());
    drag->exec(Qt::MoveAction);
}

void CellEvents::Label1_DragOver(int index, QObject*, double, double, int state)
{
    if (state != entrybar::kDragLeave)
        m_drag.Label1_DragOver(index);
}

void CellEvents::Label1_DragDrop(int index, QObject* source, double, double)
{
    const auto* label = qobject_cast<const QLabel*>(source);
    m_drag.Label1_DragDrop(index, label ? label->text() : QString());
}

} // namespace velk6::entrycells
