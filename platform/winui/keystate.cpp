#include "platform/winui/keystate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>

#include <optional>
#include <utility>

#ifdef VELK_HAVE_XCB
#include <xcb/xcb.h>

#include <QDeadlineTimer>
#include <cstdlib>
#endif

namespace winui::keys {
namespace {

struct KeyState {
    QSet<int> down;
    bool escape = false;
    bool installed = false;
};

KeyState& state()
{
    static KeyState s;
    return s;
}

class Tracker : public QObject {
public:
    using QObject::QObject;
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::KeyPress || e->type() == QEvent::ShortcutOverride) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat() || e->type() == QEvent::KeyPress)
                state().down.insert(k->key());
            if (k->key() == Qt::Key_Escape)
                state().escape = true;
        } else if (e->type() == QEvent::KeyRelease) {
            auto* k = static_cast<QKeyEvent*>(e);
            if (!k->isAutoRepeat())
                state().down.remove(k->key());
        } else if (e->type() == QEvent::ApplicationDeactivate) {
            state().down.clear();
        }
        return QObject::eventFilter(o, e);
    }
};

#ifdef VELK_HAVE_XCB
// The X keysyms of the keys asked for by their state at the moment.
std::optional<xcb_keysym_t> keysymOf(int qtKey)
{
    switch (qtKey) {
    case Qt::Key_Escape: return 0xff1b;
    case Qt::Key_Delete: return 0xffff;
    case Qt::Key_Backspace: return 0xff08;
    default: return std::nullopt;
    }
}

// The key held on the keyboard now, as the X server knows it: a key
// pressed while another window had the focus, or held while the focus
// came and went (which lets go of the keys seen), is down all the same.
// The server is asked at most once in a short while, so that a run that
// polls the key at every record does not wait on the server each time.
bool heldOnX(xcb_keysym_t keysym)
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        return false;
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* c = x11 ? x11->connection() : nullptr;
    if (!c)
        return false;
    static QDeadlineTimer fresh;
    static xcb_keysym_t askedFor = 0;
    static bool held = false;
    if (askedFor == keysym && !fresh.hasExpired())
        return held;
    // The keyboard's map is asked with the keys, so a key moved since is
    // found where it is now.
    const xcb_setup_t* setup = xcb_get_setup(c);
    const xcb_keycode_t first = setup->min_keycode;
    const int count = setup->max_keycode - setup->min_keycode + 1;
    const xcb_get_keyboard_mapping_cookie_t mapCookie = xcb_get_keyboard_mapping(c, first, uint8_t(count));
    const xcb_query_keymap_cookie_t keysCookie = xcb_query_keymap(c);
    xcb_get_keyboard_mapping_reply_t* map = xcb_get_keyboard_mapping_reply(c, mapCookie, nullptr);
    xcb_query_keymap_reply_t* keys = xcb_query_keymap_reply(c, keysCookie, nullptr);
    held = false;
    if (map && keys) {
        const xcb_keysym_t* syms = xcb_get_keyboard_mapping_keysyms(map);
        const int perCode = map->keysyms_per_keycode;
        for (int i = 0; i < count && !held; ++i) {
            const int code = first + i;
            if (!(keys->keys[code / 8] & (1 << (code % 8))))
                continue;
            for (int j = 0; j < perCode && !held; ++j)
                held = syms[i * perCode + j] == keysym;
        }
    }
    std::free(map);
    std::free(keys);
    askedFor = keysym;
    fresh.setRemainingTime(10);
    return held;
}
#endif

} // namespace

Qt::KeyboardModifiers modifiers()
{
    Qt::KeyboardModifiers held = QGuiApplication::instance() ? QGuiApplication::queryKeyboardModifiers() : Qt::NoModifier;
    // A modifier key pressed in one of our windows and not released yet
    // counts too: not every platform answers the query from the keys it
    // delivered.
    static const std::pair<int, Qt::KeyboardModifier> keys[] = {
        {Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Control, Qt::ControlModifier},
        {Qt::Key_Alt, Qt::AltModifier}, {Qt::Key_Meta, Qt::MetaModifier}};
    for (const auto& [key, modifier] : keys)
        if (state().down.contains(key))
            held |= modifier;
    return held;
}

bool isKeyDown(int qtKey)
{
    if (state().down.contains(qtKey))
        return true;
#ifdef VELK_HAVE_XCB
    if (const auto keysym = keysymOf(qtKey))
        return heldOnX(*keysym);
#endif
    return false;
}

void armEscape()
{
    state().escape = false;
}

bool escapePressed()
{
    if (QCoreApplication::instance())
        QCoreApplication::processEvents();
    return state().escape;
}

void installKeyTracker()
{
    if (state().installed || !QCoreApplication::instance())
        return;
    QCoreApplication::instance()->installEventFilter(new Tracker(QCoreApplication::instance()));
    state().installed = true;
}

} // namespace winui::keys
