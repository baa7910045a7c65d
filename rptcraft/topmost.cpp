/*
 * Keeps window pointers and menu items in arrays indexed by window number, leaving slot 0 unused,
 * while m_keep sits one lower. setOpen and setMenuItem may come in either order, since both set
 * the item's enabled state. A newly opened window gets its hint only at the next applyTopmost.
 */
#include "rptcraft/topmost.h"

#include <QAction>

namespace rptcraft {

void DesignerWindows::setOpen(int no, QWidget* w)
{
    if (no < 1 || no > 5)
        return;
    m_windows[no] = w;
    if (m_items[no])
        m_items[no]->setEnabled(w != nullptr);
}

bool DesignerWindows::windowOpenFlags(int no) const { return no >= 1 && no <= 5 && m_windows[no]; }

QWidget* DesignerWindows::window(int no) const { return no >= 1 && no <= 5 ? m_windows[no].data() : nullptr; }

void DesignerWindows::setMenuItem(int no, QAction* item)
{
    if (no < Editor || no > Preview || !item)
        return;
    m_items[no] = item;
    item->setCheckable(true);
    item->setChecked(m_keep[no - 1]);
    item->setEnabled(windowOpenFlags(no));
}

bool DesignerWindows::onTop(const QWidget* w) { return w && w->windowFlags().testFlag(Qt::WindowStaysOnTopHint); }

void DesignerWindows::setOnTop(QWidget* w, bool on)
{
    // A window already in the wanted state is left alone, which spares it being hidden and shown
    // again.
    if (!w || onTop(w) == on)
        return;
    const bool shown = w->isVisible();
    w->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown)
        w->show();   // changing the hint hides a shown window
}

void DesignerWindows::applyTopmost(int formNo, bool value, bool onlyReset)
{
    if (onlyReset) {
        for (int no : {Preview, Builder, Editor, Main})
            setOnTop(window(no), false);
        return;
    }
    // The preview, the builder and the editor, then the main window, which
    // so lies above the other kept windows.
    for (int no : {Preview, Builder, Editor}) {
        QWidget* w = window(no);
        if (!w)
            continue;
        // With formNo 2 only m_keep[1] changes; the other open windows get their stored flag
        // again. A closed window's flag stays as it was.
        if (formNo == no || formNo == 0)
            m_keep[no - 1] = value;
        setOnTop(w, m_keep[no - 1]);
        if (m_items[no])
            m_items[no]->setChecked(m_keep[no - 1]);
    }
    // The main window's flag comes from the callback on each call, not from value; without a
    // callback it is false.
    m_keep[0] = m_mainChecked && m_mainChecked();
    setOnTop(window(Main), m_keep[0]);
    if (m_keep[0] && window(Main))
        window(Main)->raise();
}

} // namespace rptcraft
