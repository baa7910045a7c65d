/*
 * Watches the widgets registered through wire and turns their Qt events into calls on the
 * installed EntryCellEvents, with key codes, button sums and twips in place of Qt's values.
 * eventFilter finds the widget's control and index in m_wired, hands keys to keyEvent and deals
 * with focus, mouse, drag and input-method events itself. Changes of value (Text2, Combo1,
 * Option1, Check1) come by signal instead. The held cell ties FocusOut to a later FocusIn or
 * focusChanged, so that a Text1 cell is not reported as left while another window is in front.
 */
#include "velk6/entrybar/entrycellrouter.h"

#include "platform/winui/twips.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>

namespace velk6::entrybar {

// Adds up the masks of the modifiers held, so Ctrl+Shift gives kShiftMask + kCtrlMask. The Meta
// and keypad modifiers do not count.
int shiftSum(Qt::KeyboardModifiers m)
{
    return (m & Qt::ShiftModifier ? kShiftMask : 0) + (m & Qt::ControlModifier ? kCtrlMask : 0)
        + (m & Qt::AltModifier ? kAltMask : 0);
}

// Maps a Qt key to its Windows virtual-key code, or 0 for a key without an entry. keyEvent relies
// on that 0 when it tells a swallowed key from an unknown one.
int virtualKeyCode(const QKeyEvent& e)
{
    const int k = e.key();
    const bool keypad = e.modifiers() & Qt::KeypadModifier;
    // Tested before the plain digits, because Qt uses the same key values for both and tells them
    // apart by the modifier: 5 on the keypad gives 101, in the main row 53.
    if (keypad && k >= Qt::Key_0 && k <= Qt::Key_9)
        return 96 + (k - Qt::Key_0);
    if (k >= Qt::Key_A && k <= Qt::Key_Z)
        return 65 + (k - Qt::Key_A);
    if (k >= Qt::Key_0 && k <= Qt::Key_9)
        return 48 + (k - Qt::Key_0);
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24)
        return 112 + (k - Qt::Key_F1);
    // Qt names the character a key produces, while the code stands for the key itself. A shifted
    // and an unshifted character of one key therefore share a code, as ; and : both give 186.
    switch (k) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab: case Qt::Key_Backtab: return 9;
    case Qt::Key_Clear: return 12;
    case Qt::Key_Return: case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    // Off the keypad, * is the shifted 8 and takes that key's code, 56.
    case Qt::Key_Asterisk: return keypad ? 106 : 56;
    case Qt::Key_Plus: return keypad ? 107 : 187;
    case Qt::Key_Minus: return keypad ? 109 : 189;
    case Qt::Key_Period: return keypad ? 110 : 190;
    case Qt::Key_Slash: return keypad ? 111 : 191;
    case Qt::Key_Semicolon: case Qt::Key_Colon: return 186;
    case Qt::Key_Equal: return 187;
    case Qt::Key_Comma: case Qt::Key_Less: return 188;
    case Qt::Key_Underscore: return 189;
    case Qt::Key_Greater: return 190;
    case Qt::Key_Question: return 191;
    case Qt::Key_QuoteLeft: case Qt::Key_AsciiTilde: return 192;
    case Qt::Key_BracketLeft: case Qt::Key_BraceLeft: return 219;
    case Qt::Key_Backslash: case Qt::Key_Bar: return 220;
    case Qt::Key_BracketRight: case Qt::Key_BraceRight: return 221;
    case Qt::Key_Apostrophe: case Qt::Key_QuoteDbl: return 222;
    default: return 0;
    }
}

namespace {

// The one button that caused a press or release; others give 0.
int buttonCode(Qt::MouseButton b)
{
    switch (b) {
    case Qt::LeftButton: return kLeftButton;
    case Qt::RightButton: return kRightButton;
    case Qt::MiddleButton: return kMiddleButton;
    default: return 0;
    }
}

// The sum of the buttons held down, for moves, where no single button is the cause.
int buttonsCode(Qt::MouseButtons b)
{
    return (b & Qt::LeftButton ? kLeftButton : 0) + (b & Qt::RightButton ? kRightButton : 0)
        + (b & Qt::MiddleButton ? kMiddleButton : 0);
}

double twipsOf(qreal px) { return px * winui::twipsPerPixel; }

} // namespace

EntryCellRouter::EntryCellRouter(QObject* parent) : QObject(parent)
{
    // A cell held while a box was up, when the focus then goes on to
    // another widget of the cell's window (the grid, say): the cell is left.
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance()))
        connect(app, &QApplication::focusChanged, this, [this](QWidget*, QWidget* now) {
            // now is null when the application loses the focus, and a box has a window of its own;
            // in both cases the cell stays held. A return to the cell itself is settled by its
            // FocusIn.
            if (m_heldCell && now && now != m_heldCell && now->window() == m_heldCell->window())
                leaveHeldCell();
        });
}

// Delivers the LostFocus put off by a window change. With no cell held, or one destroyed in the
// meantime (the QPointer is then null), it just clears the state.
void EntryCellRouter::leaveHeldCell()
{
    // The state is copied and cleared before the handler is called: a handler that moves the focus
    // comes back here and must not find the same cell still held.
    const int index = m_heldIndex;
    const bool held = !m_heldCell.isNull();
    m_heldCell = nullptr;
    m_heldIndex = 0;
    if (held)
        events().Text1_LostFocus(index);
}

void EntryCellRouter::setEvents(EntryCellEvents* events)
{
    m_events = events;
    // eventsInstalled does not run when null takes the handler away.
    if (m_events && eventsInstalled)
        eventsInstalled();
}

void EntryCellRouter::wire(QWidget* widget, Control control, int index)
{
    // A widget wired a second time keeps its first control and index, and its signals are not
    // connected twice.
    if (!widget || m_wired.contains(widget))
        return;
    m_wired.insert(widget, {control, index});
    // The entry has to go with the widget, or a later widget at the same address would be taken
    // for wired already.
    connect(widget, &QObject::destroyed, this, [this, widget] { m_wired.remove(widget); });
    widget->installEventFilter(this);
    // Without this Qt sends the label no drag or drop events.
    if (control == Control::Label1)
        widget->setAcceptDrops(true);
    if (control == Control::Text2) {
        if (auto* box = qobject_cast<QPlainTextEdit*>(widget))
            connect(box, &QPlainTextEdit::textChanged, this, [this] { events().Text2_Change(); });
    } else if (control == Control::Combo1) {
        // activated comes from the user's choice, also of the entry already shown; setting the
        // index by code does not raise it.
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            connect(combo, &QComboBox::activated, this, [this] { events().Combo1_Click(); });
    } else if (control == Control::Option1) {
        // Selected by a click or by code, as the option button's Click.
        if (auto* option = qobject_cast<QAbstractButton*>(widget))
            connect(option, &QAbstractButton::toggled, this, [this, index](bool on) {
                // Switching an option also toggles the one it replaces; the button going off is
                // not reported.
                if (on)
                    events().Option1_Click(index);
            });
    } else if (control == Control::Check1) {
        // Unlike the options, the check box reports both directions, and changes made by code too.
        if (auto* check = qobject_cast<QAbstractButton*>(widget))
            connect(check, &QAbstractButton::toggled, this, [this] { events().Check1_Click(); });
    } else if (control == Control::Label2 || control == Control::Label4) {
        widget->setMouseTracking(true);   // moves without a button held frame the buttons
    }
}

namespace {

// The deleting keys a text box has on X11 besides those of every desktop
// (Ctrl+D deletes, Ctrl+K cuts to the end, Ctrl+U the whole line): in an
// entry cell they would blank a value with no way back. Their Ctrl
// combinations belong to the menus (Ctrl+D 向下填充, Ctrl+K 录入栏回车填空).
bool lineDeletingKey(const QKeyEvent& e)
{
    const Qt::KeyboardModifiers mods = e.modifiers() & (Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier);
    return mods == Qt::ControlModifier && (e.key() == Qt::Key_D || e.key() == Qt::Key_K || e.key() == Qt::Key_U);
}

} // namespace

// Gives the handler a key-down or key-up and then, for a press that types a character, a KeyPress.
// The handlers can change key and ascii, and the result tells the filter whether the widget still
// gets the event: true withholds it.
bool EntryCellRouter::keyEvent(QWidget* w, const Wired& c, QKeyEvent* e, bool press)
{
    int key = virtualKeyCode(*e);
    const int shift = shiftSum(e->modifiers());
    EntryCellEvents& h = events();
    switch (c.control) {
    case Control::Text1:
        press ? h.Text1_KeyDown(c.index, key, shift) : h.Text1_KeyUp(c.index, key, shift);
        break;
    case Control::Text2:
        // Text2, like Combo1 below, has a key-down event but no key-up.
        if (!press)
            return false;
        h.Text2_KeyDown(key, shift);
        break;
    case Control::Combo1:
        if (!press)
            return false;
        h.Combo1_KeyDown(key, shift);
        break;
    default:
        return false;
    }
    // The code is worked out afresh because a key without an entry was 0 from the start; only a
    // code the handler turned into 0 means swallowed.
    if (key == 0 && virtualKeyCode(*e) != 0)
        return true;   // swallowed
    // Withheld after the handler has seen the key, so that the line edit does not carry out its
    // own deletion.
    if (c.control == Control::Text1 && lineDeletingKey(*e))
        return true;
    if (!press || e->text().isEmpty() || (c.control != Control::Text1 && c.control != Control::Text2))
        return false;
    const QString typed = e->text();
    // Control characters other than Enter cause no KeyPress: Backspace, for example, goes straight
    // on to the widget after its KeyDown.
    if (!typed.at(0).isPrint() && typed.at(0) != QLatin1Char('\r'))
        return false;
    int ascii = typed.at(0).unicode();
    // An unchanged character is left to the widget's normal typing; only a difference from this
    // value makes the code below step in.
    const int before = ascii;
    c.control == Control::Text1 ? h.Text1_KeyPress(c.index, ascii) : h.Text2_KeyPress(ascii);
    if (ascii == before)
        return false;
    // Swallowed or replaced: the control gets the handler's character instead.
    if (ascii != 0 && ascii != '\r') {
        // If the handler turns a (97) into A (65), A is inserted here and the original event
        // withheld. A result of 0 or Enter inserts nothing.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->insert(QString(QChar(ascii)));
        else if (auto* box = qobject_cast<QPlainTextEdit*>(w))
            box->insertPlainText(QString(QChar(ascii)));
    }
    return true;
}

bool EntryCellRouter::eventFilter(QObject* watched, QEvent* event)
{
    const auto it = m_wired.constFind(watched);
    if (it == m_wired.cend())
        return false;
    // A copy, because a handler may wire or destroy widgets, which changes m_wired and would leave
    // the iterator invalid.
    const Wired c = *it;
    auto* w = static_cast<QWidget*>(watched);
    EntryCellEvents& h = events();
    switch (event->type()) {
    // Returning true without accepting the event keeps it from the line edit, which would
    // otherwise claim the key for its own editing.
    case QEvent::ShortcutOverride:
        // Not taken by the cell: the menu's shortcut of the key runs.
        return c.control == Control::Text1 && lineDeletingKey(*static_cast<QKeyEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return keyEvent(w, c, static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
    case QEvent::InputMethod:
        if (c.control == Control::Text1) {
            // The first event of a composition stands for the input-method
            // process key (229) of a key-down.
            auto* im = static_cast<QInputMethodEvent*>(event);
            const bool composing = !im->preeditString().isEmpty();
            // The property remembers, from one event to the next, that a composition is running:
            // its first non-empty preedit text sends one 229, further updates send none, and an
            // empty preedit (committed or given up) makes ready for the next.
            if (composing && !w->property("composing").toBool()) {
                int key = 229;
                h.Text1_KeyDown(c.index, key, 0);
            }
            w->setProperty("composing", composing);
        }
        return false;
    case QEvent::FocusIn:
        if (c.control == Control::Text1 && m_heldCell == w) {
            // Back from a box or another window: the cell never lost the
            // focus, so nothing of its edit is taken anew (the text to put
            // back stays the one from before the typing).
            m_heldCell = nullptr;
            m_heldIndex = 0;
            return false;
        }
        // Comes before the GotFocus below, so that the handler sees the old cell left before the
        // new control is entered.
        leaveHeldCell();
        if (c.control == Control::Text1)
            h.Text1_GotFocus(c.index);
        else if (c.control == Control::Text2)
            h.Text2_GotFocus();
        // The list's own drop-down gives the focus back when it closes:
        // that is no new arrival.
        else if (c.control == Control::Combo1 && static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
            h.Combo1_GotFocus();
        return false;
    case QEvent::FocusOut:
        // A box opened over the window, or another window brought to the
        // front, takes no focus from the cell: the edit goes on when the
        // window is active again.
        if (c.control == Control::Text1 && static_cast<QFocusEvent*>(event)->reason() == Qt::ActiveWindowFocusReason) {
            // Another cell may still be held; its LostFocus is delivered before this one takes its
            // place.
            leaveHeldCell();
            m_heldCell = w;
            m_heldIndex = c.index;
            return false;
        }
        if (c.control == Control::Text1)
            h.Text1_LostFocus(c.index);
        else if (c.control == Control::Text2)
            h.Text2_LostFocus();
        return false;
    // Qt sends a double click in place of the second press. It falls through so that the cell gets
    // a MouseDown for it as well, after DblClick.
    case QEvent::MouseButtonDblClick:
        if (c.control == Control::Text1)
            h.Text1_DblClick(c.index);
        [[fallthrough]];
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(event);
        const double x = twipsOf(m->position().x());
        const double y = twipsOf(m->position().y());
        const int shift = shiftSum(m->modifiers());
        const bool down = event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick;
        // A move event has no button of its own, so the buttons held are reported instead.
        const int button = event->type() == QEvent::MouseMove ? buttonsCode(m->buttons()) : buttonCode(m->button());
        using Mouse = void (EntryCellEvents::*)(int, int, int, double, double);
        Mouse down1 = nullptr, move1 = nullptr, up1 = nullptr;
        if (c.control == Control::Text1) {
            // The entry cell reports presses but neither moves nor releases.
            if (down)
                h.Text1_MouseDown(c.index, button, shift, x, y);
            return false;
        }
        switch (c.control) {
        case Control::Label1:
            down1 = &EntryCellEvents::Label1_MouseDown;
            move1 = &EntryCellEvents::Label1_MouseMove;
            up1 = &EntryCellEvents::Label1_MouseUp;
            break;
        case Control::Label2:
            down1 = &EntryCellEvents::Label2_MouseDown;
            move1 = &EntryCellEvents::Label2_MouseMove;
            up1 = &EntryCellEvents::Label2_MouseUp;
            break;
        case Control::Label3:
            down1 = &EntryCellEvents::Label3_MouseDown;
            move1 = &EntryCellEvents::Label3_MouseMove;
            up1 = &EntryCellEvents::Label3_MouseUp;
            break;
        case Control::Label5:
            // A click is a left release inside the label; dragging off before letting go cancels
            // it.
            if (event->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton
                && w->rect().contains(m->position().toPoint()))
                h.Label5_Click();
            return false;
        // The filter sees mouse events before a disabled widget drops them, hence the isEnabled
        // test for the click. Moves are reported even when it is disabled.
        case Control::Label4:
            if (event->type() == QEvent::MouseMove)
                h.Label4_MouseMove(c.index, button, shift, x, y);
            else if (event->type() == QEvent::MouseButtonRelease && m->button() == Qt::LeftButton
                     && w->rect().contains(m->position().toPoint()) && w->isEnabled())
                h.Label4_Click(c.index);
            return false;
        case Control::Option1:
            if (event->type() == QEvent::MouseButtonRelease)
                h.Option1_MouseUp(c.index, button, shift, x, y);
            return false;
        default:
            return false;
        }
        // Reached for Label1, Label2 and Label3 alone, which have set all three pointers; the
        // other controls have returned by now.
        Mouse f = down ? down1 : event->type() == QEvent::MouseMove ? move1 : up1;
        (h.*f)(c.index, button, shift, x, y);
        return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop: {
        if (c.control != Control::Label1)
            return false;
        // A leave event carries neither source nor position, so the source remembered from the
        // last enter or move is passed, with 0, 0.
        if (event->type() == QEvent::DragLeave) {
            h.Label1_DragOver(c.index, m_dragSource.data(), 0, 0, kDragLeave);
            return false;
        }
        // Qt's enter and move events derive from QDropEvent, so one cast serves all three.
        auto* d = static_cast<QDropEvent*>(event);
        const double x = twipsOf(d->position().x());
        const double y = twipsOf(d->position().y());
        m_dragSource = d->source();
        if (event->type() == QEvent::Drop) {
            h.Label1_DragDrop(c.index, d->source(), x, y);
        } else {
            h.Label1_DragOver(c.index, d->source(), x, y,
                              event->type() == QEvent::DragEnter ? kDragEnter : kDragOver);
        }
        // Unless enter and move are accepted, Qt delivers no drop to the label.
        d->acceptProposedAction();
        return true;
    }
    default:
        return false;
    }
}

} // namespace velk6::entrybar
