#include "platform/winui/widgets/fixeddialog.h"

#include <QByteArray>
#include <QEvent>
#include <QGuiApplication>
#include <QObject>
#include <QWidget>

#ifdef VELK_HAVE_XCB
#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>
#endif

namespace winui {
namespace {

#ifdef VELK_HAVE_XCB
xcb_atom_t internAtom(xcb_connection_t* c, const char* name)
{
    xcb_intern_atom_reply_t* reply =
        xcb_intern_atom_reply(c, xcb_intern_atom(c, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    std::free(reply);
    return atom;
}

// true when the running window manager names itself Openbox (the EWMH
// check window's _NET_WM_NAME). Asked once: a program keeps its manager.
bool openboxManages(xcb_connection_t* c, xcb_window_t root)
{
    const xcb_atom_t check = internAtom(c, "_NET_SUPPORTING_WM_CHECK");
    const xcb_atom_t name = internAtom(c, "_NET_WM_NAME");
    const xcb_atom_t utf8 = internAtom(c, "UTF8_STRING");
    if (check == XCB_ATOM_NONE || name == XCB_ATOM_NONE)
        return false;
    xcb_get_property_reply_t* r =
        xcb_get_property_reply(c, xcb_get_property(c, 0, root, check, XCB_ATOM_WINDOW, 0, 1), nullptr);
    xcb_window_t wm = XCB_WINDOW_NONE;
    if (r && xcb_get_property_value_length(r) >= 4)
        wm = *static_cast<xcb_window_t*>(xcb_get_property_value(r));
    std::free(r);
    if (wm == XCB_WINDOW_NONE)
        return false;
    r = xcb_get_property_reply(c, xcb_get_property(c, 0, wm, name, utf8, 0, 64), nullptr);
    bool openbox = false;
    if (r) {
        const QByteArray value(static_cast<const char*>(xcb_get_property_value(r)), xcb_get_property_value_length(r));
        openbox = value.compare("Openbox", Qt::CaseInsensitive) == 0;
    }
    std::free(r);
    return openbox;
}

// Written between the creation of the native window and its mapping (the
// show event comes before the window is mapped), so the window manager
// reads it when it takes the window on.
void writeWindowType(QWidget* window, FixedFrame frame)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return;
    // The program's one connection: its atoms are asked for once.
    static const xcb_atom_t property = internAtom(c, "_NET_WM_WINDOW_TYPE");
    static const xcb_atom_t toolbar = internAtom(c, "_NET_WM_WINDOW_TYPE_TOOLBAR");
    static const xcb_atom_t dialog = internAtom(c, "_NET_WM_WINDOW_TYPE_DIALOG");
    static const xcb_atom_t utility = internAtom(c, "_NET_WM_WINDOW_TYPE_UTILITY");
    static const xcb_atom_t normal = internAtom(c, "_NET_WM_WINDOW_TYPE_NORMAL");
    if (property == XCB_ATOM_NONE)
        return;
    // Other window managers follow the buttons Qt asks for: their windows keep
    // the plain dialog type.
    static const bool openbox = openboxManages(c, xcb_setup_roots_iterator(xcb_get_setup(c)).data->root);
    if (!openbox)
        return;
    const xcb_atom_t types[] = {toolbar, frame == FixedFrame::ToolWindow ? utility : dialog, normal};
    xcb_change_property(c, XCB_PROP_MODE_REPLACE, xcb_window_t(window->winId()), property, XCB_ATOM_ATOM, 32,
                        uint32_t(std::size(types)), types);
    xcb_flush(c);
}
#endif

class WindowTypeOnShow : public QObject {
public:
    WindowTypeOnShow(QWidget* window, FixedFrame frame) : QObject(window), m_frame(frame) {}

    bool eventFilter(QObject* watched, QEvent* e) override
    {
#ifdef VELK_HAVE_XCB
        if (e->type() == QEvent::Show && watched == parent())
            writeWindowType(static_cast<QWidget*>(watched), m_frame);
#else
        Q_UNUSED(watched);
        Q_UNUSED(e);
#endif
        return false;
    }

private:
    FixedFrame m_frame;
};

} // namespace

void makeFixedDialog(QWidget* window, FixedFrame frame)
{
    const Qt::WindowFlags kept = window->windowFlags() & Qt::WindowStaysOnTopHint;
    window->setWindowFlags(kept | (frame == FixedFrame::ToolWindow ? Qt::Tool : Qt::Dialog) | Qt::CustomizeWindowHint
                           | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    // Once per window (the filter is found by its name).
    static const QString kName = QStringLiteral("fixedDialogWindowType");
    if (!window->findChild<QObject*>(kName, Qt::FindDirectChildrenOnly)) {
        auto* filter = new WindowTypeOnShow(window, frame);
        filter->setObjectName(kName);
        window->installEventFilter(filter);
    }
}

} // namespace winui
