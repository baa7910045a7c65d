/*
 * Supplies the window behaviour of the filter and sort dialogs as free functions that keep no
 * state: the caller passes the window, and for the busy mark the flag it owns.
 */
#include "velk6/tablewindow/toolwindow.h"

#include "common/msgbox.h"
#include "platform/winui/twips.h"
#include "velk6/program/docslot.h"

#include <QWidget>

namespace tablewindow {

void keepOnTop(QWidget& w, bool on)
{
    if (w.windowFlags().testFlag(Qt::WindowStaysOnTopHint) == on)
        return;
    // Changing a window flag hides the widget in Qt, so place and visibility are read first and
    // restored after; a hidden window stays hidden.
    const QRect g = w.geometry();
    const bool shown = w.isVisible();
    w.setWindowFlag(Qt::WindowStaysOnTopHint, on);
    if (shown) {
        w.setGeometry(g);
        w.show();
    }
}

void followActivation(QWidget& w, bool autoSize, int fullWidth, int fullHeight, int shrunkWidth, int shrunkHeight)
{
    // A fixed border: the window takes one size or the other, never one the
    // user drags it to.
    if (w.isActiveWindow())
        w.setFixedSize(winui::twipsToPixels(fullWidth), winui::twipsToPixels(fullHeight));
    else if (autoSize)
        w.setFixedSize(winui::twipsToPixels(shrunkWidth), winui::twipsToPixels(shrunkHeight));
}

void releaseBusyMark(documents::DocTable& docTable, documents::StateFlag flag, bool& held)
{
    if (!held)
        return;
    // Cleared first, so a later call with the same flag returns at once.
    held = false;
    docTable.setStateFlag(flag, false);
    common::deleteToolTmp();
}

} // namespace tablewindow
