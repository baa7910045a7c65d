#include "platform/winui/keystate.h"

#include <QCoreApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QSet>

#include <utility>

namespace winui::keys {
namespace {

struct KeyState {
    QSet<int> down;
    bool escape = false;
    bool testMode = false;
    QSet<int> testDown;
    bool testEscape = false;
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
    if (state().testMode)
        return state().testDown.contains(qtKey);
    return state().down.contains(qtKey);
}

void armEscape()
{
    state().escape = false;
    if (state().testMode)
        state().testEscape = false;
}

bool escapePressed()
{
    if (state().testMode)
        return state().testEscape;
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

void setTestKeyDown(int qtKey, bool down)
{
    state().testMode = true;
    if (down) state().testDown.insert(qtKey);
    else state().testDown.remove(qtKey);
}

void setTestEscape(bool pressed)
{
    state().testMode = true;
    state().testEscape = pressed;
}

void clearTestState()
{
    state().testMode = false;
    state().testDown.clear();
    state().testEscape = false;
}

} // namespace winui::keys
