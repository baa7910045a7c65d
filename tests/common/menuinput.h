#pragma once
// An item of a window's menus, or a toolbar button, used the way a user uses
// it, on the real widgets: a toolbar button is clicked; a menu-bar item with
// a shortcut is reached by pressing the shortcut; any other item by opening
// its menu on the menu bar (a context menu pops up over the window) and
// clicking through its submenus to the item. The item must be triggered by
// that input: a disabled item, a menu that does not open or a click that
// lands beside the item is a failure with its reason.
#include <QAction>
#include <QAbstractItemView>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QCompleter>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QRadioButton>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QKeyEvent>
#include <QPointer>
#include <QTest>
#include <QToolBar>
#include <QTimer>
#include <QToolButton>
#include <algorithm>
#include <functional>
#include <utility>

namespace uitest {

namespace detail {

// The modifier keys a test holds down (HeldKeys): every click these helpers
// make carries them, as the clicks of a user holding the keys do.
inline Qt::KeyboardModifiers& held()
{
    static Qt::KeyboardModifiers keys;
    return keys;
}

} // namespace detail

// The menu bar of a window: a main window's own, or the first one among its
// children; nullptr when it has none.
inline QMenuBar* menuBarOf(QWidget& window)
{
    if (auto* main = qobject_cast<QMainWindow*>(&window))
        if (QMenuBar* bar = qobject_cast<QMenuBar*>(main->menuWidget()))
            return bar;
    return window.findChild<QMenuBar*>();
}

// The actions of the menus from a top menu down to the item itself; a way
// from the menu bar is taken before a context menu's. Only menus of the
// window count.
inline QList<QAction*> menuPath(QWidget& window, QAction* item)
{
    QMenuBar* bar = menuBarOf(window);
    // A menu is a window of its own, owned by the window through its parents.
    auto owned = [&](const QObject* o) {
        for (; o; o = o->parent())
            if (o == &window)
                return true;
        return false;
    };
    // The menus of the window that hold the action, by the menu's own action.
    auto holders = [&](QAction* a) {
        QList<QAction*> out;
        for (QObject* o : a->associatedObjects())
            if (auto* m = qobject_cast<QMenu*>(o); m && owned(m))
                out << m->menuAction();
        return out;
    };
    auto onBar = [&](QAction* a) { return bar && bar->actions().contains(a); };
    // Depth first, at most as deep as menus nest, never through a menu twice.
    std::function<QList<QAction*>(QAction*, int)> walk = [&](QAction* a, int depth) -> QList<QAction*> {
        if (onBar(a) || depth > 8)
            return {a};
        QList<QAction*> best{a};
        for (QAction* parent : holders(a)) {
            QList<QAction*> up = walk(parent, depth + 1);
            if (up.contains(a))
                continue;
            up << a;
            if (best.size() == 1 || (onBar(up.first()) && !onBar(best.first())))
                best = up;
        }
        return best;
    };
    return walk(item, 0);
}

// The toolbar button of the item on the window, or nullptr.
inline QWidget* toolButtonFor(QWidget& window, QAction* item)
{
    for (QToolBar* tools : window.findChildren<QToolBar*>())
        if (QWidget* w = tools->widgetForAction(item); w && w->isVisible())
            return w;
    for (QToolButton* b : window.findChildren<QToolButton*>())
        if (b->defaultAction() == item && b->isVisible())
            return b;
    return nullptr;
}

inline bool failWith(QString* why, const QString& text)
{
    if (why)
        *why = text;
    return false;
}

// Clicks the menu bar's item `top` (its menu opens).
inline void openOnMenuBar(QMenuBar* bar, QAction* top)
{
    const QPoint at = bar->actionGeometry(top).center();
    QTest::mouseMove(bar, at);
    QTest::mouseClick(bar, Qt::LeftButton, detail::held(), at);
}

// A click on the item of an open menu.
inline void clickIn(QMenu* open, QAction* item)
{
    const QPoint at = open->actionGeometry(item).center();
    QTest::mouseMove(open, at);
    QTest::mouseClick(open, Qt::LeftButton, detail::held(), at);
}

// With path[0]'s menu `open` opening, clicks path[1], path[2] ... in turn,
// each in the menu the one before it opened. False with why when a menu on
// the way did not open.
inline bool clickThrough(QMenu* open, const QList<QAction*>& path, QString* why = nullptr)
{
    for (int i = 1; i < path.size(); ++i) {
        if (!QTest::qWaitFor([&] { return open->isVisible(); }, 3000))
            return failWith(why, path[i - 1]->objectName() + QStringLiteral(": the menu did not open"));
        clickIn(open, path[i]);
        if (i + 1 < path.size())
            open = path[i]->menu();
    }
    QApplication::processEvents();
    return true;
}

namespace detail {

// A user reaches the menus of a shown, active window only.
inline void showActive(QWidget& window)
{
    QWidget* top = window.window();
    if (!top->isVisible())
        top->show();
    if (QApplication::activeWindow() != top && !QApplication::activeModalWidget()) {
        QApplication::setActiveWindow(top);
        (void)QTest::qWaitForWindowActive(top, 1000);
    }
    QApplication::processEvents();
}

// Watches an action for its triggered signal for the life of the watcher.
class TriggerWatch {
public:
    explicit TriggerWatch(QAction* a) : m_action(a)
    {
        m_connection = QObject::connect(a, &QAction::triggered, [this] { m_triggered = true; });
    }
    ~TriggerWatch()
    {
        if (m_action)
            QObject::disconnect(m_connection);
    }
    bool triggered() const { return m_triggered; }

private:
    QPointer<QAction> m_action;
    QMetaObject::Connection m_connection;
    bool m_triggered = false;
};

inline bool fail(QString* why, const QString& name, const QString& text)
{
    return failWith(why, name + QStringLiteral(": ") + text);
}

// Opens the menus of the path, from the menu bar (or, for a context menu,
// popped up over the window) down to the menu of its last action; that menu
// shown, or nullptr with why.
inline QMenu* openMenus(QWidget& window, const QList<QAction*>& menus, QString* why)
{
    // A menu still open from before closes first, as with a click beside it.
    for (int i = 0; i < 8 && QApplication::activePopupWidget(); ++i) {
        QApplication::activePopupWidget()->close();
        QApplication::processEvents();
    }
    for (QAction* a : menus)
        if (!a->isEnabled() || !a->isVisible()) {
            fail(why, a->objectName(), QStringLiteral("the menu cannot be opened"));
            return nullptr;
        }
    QMenuBar* bar = menuBarOf(window);
    QMenu* open = menus.first()->menu();
    if (bar && bar->actions().contains(menus.first())) {
        if (!bar->isVisible()) {
            fail(why, menus.first()->objectName(), QStringLiteral("the menu bar is not shown"));
            return nullptr;
        }
        openOnMenuBar(bar, menus.first());
    } else {
        open->popup(window.mapToGlobal(QPoint(window.width() / 3, window.height() / 3)));
    }
    if (!clickThrough(open, menus, why))
        return nullptr;
    open = menus.last()->menu();
    if (!QTest::qWaitFor([&] { return open->isVisible(); }, 3000)) {
        fail(why, menus.last()->objectName(), QStringLiteral("the menu did not open"));
        return nullptr;
    }
    return open;
}

// The item used through its toolbar button or its shortcut where it has
// one (quickly), else through its menus.
inline bool use(QWidget& window, QAction* item, QString* why, bool quickly)
{
    if (!item)
        return detail::fail(why, QString(), QStringLiteral("no such item"));
    const QString name = item->objectName().isEmpty() ? item->text() : item->objectName();
    if (!item->isEnabled())
        return detail::fail(why, name, QStringLiteral("disabled"));
    detail::showActive(window);
    detail::TriggerWatch watch(item);
    auto done = [&] {
        QApplication::processEvents();
        return watch.triggered() || detail::fail(why, name, QStringLiteral("the input did not reach the item"));
    };
    QWidget* tool = quickly ? toolButtonFor(window, item) : nullptr;
    if (tool) {
        QTest::mouseClick(tool, Qt::LeftButton, detail::held());
        return done();
    }
    QMenuBar* bar = menuBarOf(window);
    // An item right on the menu bar is clicked there.
    if (bar && bar->actions().contains(item) && !item->menu()) {
        if (!bar->isVisible())
            return detail::fail(why, name, QStringLiteral("the menu bar is not shown"));
        const QPoint at = bar->actionGeometry(item).center();
        QTest::mouseMove(bar, at);
        QTest::mouseClick(bar, Qt::LeftButton, detail::held(), at);
        return done();
    }
    QList<QAction*> path = menuPath(window, item);
    if (path.size() < 2)
        return detail::fail(why, name, QStringLiteral("not in a menu"));
    // With a modifier key held the shortcut is another key: the menu is opened.
    if (quickly && !detail::held() && bar && bar->actions().contains(path.first()) && !item->shortcut().isEmpty()) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus && focus->window() == window.window() ? focus : &window, item->shortcut());
        QApplication::processEvents();
        if (watch.triggered())
            return done();
        // The shortcut was taken by the widget with the typing focus (an
        // edit takes its own keys): the clerk opens the menu instead.
    }
    path.removeLast();
    // A menu that fills itself as it opens may put a new item of the same
    // name in the place of this one.
    QPointer<QAction> same(item);
    QMenu* open = detail::openMenus(window, path, why);
    if (!open)
        return false;
    if (!same) {
        for (QAction* a : open->actions())
            if (a->objectName() == name && !same)
                same = a;
        if (!same)
            return detail::fail(why, name, QStringLiteral("gone when its menu opened"));
        detail::TriggerWatch again(same);
        clickIn(open, same);
        QApplication::processEvents();
        return again.triggered() || detail::fail(why, name, QStringLiteral("the input did not reach the item"));
    }
    clickIn(open, item);
    return done();
}

// A control on a page of a tab control that is not in front: the clerk
// clicks the page's tab first, the outer tab control first.
inline void bringForward(QWidget* w)
{
    QList<std::pair<QTabWidget*, int>> tabs;
    for (QWidget* c = w; c && !c->isWindow(); c = c->parentWidget())
        if (auto* t = qobject_cast<QTabWidget*>(c->parentWidget() ? c->parentWidget()->parentWidget() : nullptr))
            if (int i = t->indexOf(c); i >= 0)
                tabs.prepend({t, i});
    for (auto [t, i] : tabs)
        if (t->currentIndex() != i && t->isVisible() && t->isTabEnabled(i)) {
            QTabBar* bar = t->tabBar();
            QTest::mouseClick(bar, Qt::LeftButton, detail::held(), bar->tabRect(i).center());
            QApplication::processEvents();
        }
}

} // namespace detail

// Uses the item; false with why when the input could not reach it.
inline bool useItem(QWidget& window, QAction* item, QString* why = nullptr)
{
    return detail::use(window, item, why, true);
}

// The same for a test's check: empty when the input reached the item, else
// why not.
inline QString usedItem(QWidget& window, QAction* item)
{
    QString why;
    return useItem(window, item, &why) ? QString() : why;
}

// The item clicked through its menus from the menu bar even where a
// shortcut or a toolbar button would reach it.
inline bool useMenuBarItem(QWidget& window, QAction* item, QString* why = nullptr)
{
    return detail::use(window, item, why, false);
}

// An item of a menu that fills itself as it opens (a list of documents or
// windows): the menu opened the way useItem opens it, then the first item
// for which pick holds clicked.
inline bool useListedItem(QWidget& window, QMenu* menu, const std::function<bool(const QAction*)>& pick,
                          QString* why = nullptr)
{
    detail::showActive(window);
    QMenu* open = detail::openMenus(window, menuPath(window, menu->menuAction()), why);
    if (!open)
        return false;
    QAction* item = nullptr;
    for (QAction* a : open->actions())
        if (!item && pick(a))
            item = a;
    if (!item) {
        open->close();
        return detail::fail(why, menu->objectName(), QStringLiteral("no such item in the menu"));
    }
    const QString name = item->text();
    if (!item->isEnabled())
        return detail::fail(why, name, QStringLiteral("disabled"));
    detail::TriggerWatch watch(item);
    clickIn(open, item);
    QApplication::processEvents();
    return watch.triggered() || detail::fail(why, name, QStringLiteral("the input did not reach the item"));
}

// Modifier keys held down for the life of the object: pressed in turn on
// the widget with the typing focus (else on `on`) and released in the
// opposite order, as a clerk holds Shift or Ctrl through a click.
class HeldKeys {
public:
    explicit HeldKeys(Qt::KeyboardModifiers modifiers, QWidget* on = nullptr) : m_on(on)
    {
        if (on && modifiers)
            detail::showActive(*on);
        for (const auto& [key, modifier] : keys())
            if (modifiers.testFlag(modifier) && !detail::held().testFlag(modifier)) {
                detail::held() |= modifier;
                m_pressed.append(key);
                QTest::keyPress(target(), key, detail::held());
            }
        QApplication::processEvents();
    }
    ~HeldKeys()
    {
        while (!m_pressed.isEmpty()) {
            const Qt::Key key = m_pressed.takeLast();
            for (const auto& [k, modifier] : keys())
                if (k == key)
                    detail::held() &= ~modifier;
            QTest::keyRelease(target(), key, detail::held());
        }
        QApplication::processEvents();
    }
    HeldKeys(const HeldKeys&) = delete;
    HeldKeys& operator=(const HeldKeys&) = delete;

private:
    static QList<std::pair<Qt::Key, Qt::KeyboardModifier>> keys()
    {
        return {{Qt::Key_Shift, Qt::ShiftModifier}, {Qt::Key_Control, Qt::ControlModifier}, {Qt::Key_Alt, Qt::AltModifier}};
    }
    QWidget* target() const
    {
        QWidget* focus = QApplication::focusWidget();
        if (focus && (!m_on || focus->window() == m_on->window()))
            return focus;
        if (m_on)
            return m_on;
        return QApplication::activeWindow();
    }
    QPointer<QWidget> m_on;
    QList<Qt::Key> m_pressed;
};

// A left click on a control of a shown window, the modifier keys held;
// false with why when it is not shown and enabled for the user.
inline bool click(QWidget* w, QString* why = nullptr, Qt::KeyboardModifiers modifiers = {})
{
    if (!w)
        return detail::fail(why, QString(), QStringLiteral("no such control"));
    detail::showActive(*w->window());
    detail::bringForward(w);
    if (!w->isVisible())
        return detail::fail(why, w->objectName(), QStringLiteral("not shown"));
    if (!w->isEnabled())
        return detail::fail(why, w->objectName(), QStringLiteral("disabled"));
    // A check box or an option button takes the click on its mark.
    const bool marked = qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w);
    HeldKeys held(modifiers, w);
    QTest::mouseClick(w, Qt::LeftButton, detail::held(), marked ? QPoint(std::min(6, w->width() / 2), w->height() / 2) : w->rect().center());
    QApplication::processEvents();
    return true;
}

// The same by the control's name on the window (an array index in
// parentheses: "Command1(2)"); a shown one of that name before a hidden one.
inline bool click(QWidget& window, const QString& control, QString* why = nullptr)
{
    detail::showActive(window);
    QWidget* w = nullptr;
    for (QWidget* c : window.findChildren<QWidget*>(control))
        if (!w || (c->isVisible() && !w->isVisible()))
            w = c;
    if (!w)
        return detail::fail(why, control, QStringLiteral("no such control"));
    return click(w, why);
}

// The same for a test's check: empty when the click reached the control,
// else why not.
inline QString clicked(QWidget& window, const QString& control)
{
    QString why;
    return click(window, control, &why) ? QString() : why;
}
inline QString clicked(QWidget* control, Qt::KeyboardModifiers modifiers = {})
{
    QString why;
    return click(control, &why, modifiers) ? QString() : why;
}

// Text typed into a control key by key (a line feed as Enter); a character
// beyond ASCII comes as an input method delivers it, as text alone.
inline void type(QWidget* w, const QString& text)
{
    for (const QChar c : text) {
        if (c == u'\n') {
            QTest::keyClick(w, Qt::Key_Return, detail::held());
            continue;
        }
        if (c.unicode() < 128 && c.unicode() >= 32) {
            QTest::keyClick(w, char(c.unicode()), detail::held());
            continue;
        }
        QKeyEvent down(QEvent::KeyPress, 0, detail::held(), QString(c));
        QKeyEvent up(QEvent::KeyRelease, 0, detail::held(), QString(c));
        QApplication::sendEvent(w, &down);
        QApplication::sendEvent(w, &up);
    }
    QApplication::processEvents();
}

// A file name typed into a file dialog's name box over what it holds, then
// Enter, as a clerk does it. The box completes names from a folder listing
// that comes in on its own thread: its list may drop down at any time, and
// then Enter only closes the list. So Enter is pressed again, with a list
// shown closed by Esc first, until the dialog is gone (10 s at most).
inline bool typeFileName(QLineEdit* name, const QString& path)
{
    QPointer<QWidget> dialog = name->window();
    QTest::keyClick(name, Qt::Key_A, Qt::ControlModifier);
    type(name, path);
    QPointer<QLineEdit> box = name;
    QElapsedTimer waited;
    waited.start();
    while (dialog && dialog->isVisible() && box && waited.elapsed() < 10000) {
        if (box->text() != path)
            return false;
        if (QCompleter* c = box->completer(); c && c->popup() && c->popup()->isVisible())
            QTest::keyClick(c->popup(), Qt::Key_Escape);
        QTest::keyClick(box, Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return !dialog || !dialog->isVisible(); }, 500);
    }
    return !dialog || !dialog->isVisible();
}

// A text box of a shown window filled as a clerk fills it: clicked, its
// text selected with Ctrl+A and typed over, then left with Tab.
inline bool fillIn(QWidget* box, const QString& text, QString* why = nullptr)
{
    if (!click(box, why))
        return false;
    if (QApplication::focusWidget() != box)
        return detail::fail(why, box->objectName(), QStringLiteral("the click did not give it the focus"));
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(box, Qt::Key_Delete);
    type(box, text);
    QTest::keyClick(box, Qt::Key_Tab);
    QApplication::processEvents();
    return true;
}

// The same for a test's check: empty when the box took the typing, else
// why not.
inline QString filledIn(QWidget* box, const QString& text)
{
    QString why;
    return fillIn(box, text, &why) ? QString() : why;
}

// A check box or option button brought to show `on` as a clerk does it:
// clicked where it does not show it yet. Empty when it shows it then, else
// why not.
inline QString ticked(QAbstractButton* box, bool on)
{
    QString why;
    if (!box)
        return QStringLiteral("no such control");
    if (box->isChecked() != on && !click(box, &why))
        return why;
    return box->isChecked() == on ? QString() : box->objectName() + QStringLiteral(": the click did not change it");
}

namespace detail {

// A text box clicked for typing: the control that took the focus (the box
// or its focus proxy) in edit, else why not.
inline QString clickedForTyping(QWidget* box, QWidget*& edit)
{
    QString why;
    if (!click(box, &why))
        return why;
    edit = QApplication::focusWidget();
    if (edit != box && edit != box->focusProxy())
        return box->objectName() + QStringLiteral(": the click did not give it the focus");
    return QString();
}

} // namespace detail

// A text box typed over as a clerk types where Tab would not leave it (a
// many-lined box): clicked, its text selected with Ctrl+A and typed, an
// empty text deleted. Empty when the click gave it the focus, else why not.
inline QString typedOver(QWidget* box, const QString& text)
{
    QWidget* edit = nullptr;
    if (QString why = detail::clickedForTyping(box, edit); !why.isEmpty())
        return why;
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    if (text.isEmpty())
        QTest::keyClick(edit, Qt::Key_Delete);
    type(edit, text);
    return QString();
}

// The same with the text pasted: put on the clipboard (copied in another
// program) and pasted over the box's text with Ctrl+V, for a text too long
// to type or with characters no key gives.
inline QString pastedOver(QWidget* box, const QString& text)
{
    QWidget* edit = nullptr;
    if (QString why = detail::clickedForTyping(box, edit); !why.isEmpty())
        return why;
    QGuiApplication::clipboard()->setText(text);
    QTest::keyClick(edit, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    QApplication::processEvents();
    return QString();
}

// Text typed inside what a text box holds, as a clerk types there: the box
// clicked, the caret taken to its start (Home in a one-line box, Ctrl+Home
// in a many-lined one) and `at` characters on with Right, then the text
// typed. Empty when the click gave it the focus, else why not.
inline QString typedInside(QWidget* box, int at, const QString& text)
{
    QWidget* edit = nullptr;
    if (QString why = detail::clickedForTyping(box, edit); !why.isEmpty())
        return why;
    QTest::keyClick(edit, Qt::Key_Home, qobject_cast<QLineEdit*>(edit) ? Qt::NoModifier : Qt::ControlModifier);
    for (int i = 0; i < at; ++i)
        QTest::keyClick(edit, Qt::Key_Right);
    type(edit, text);
    return QString();
}

// A click on an entry of a list or table on a shown window (its page in
// front), with the button given.
inline bool clickEntry(QAbstractItemView* list, const QModelIndex& entry, QString* why = nullptr,
                       Qt::MouseButton button = Qt::LeftButton)
{
    detail::showActive(*list->window());
    detail::bringForward(list);
    if (!list->isVisible() || !list->isEnabled())
        return detail::fail(why, list->objectName(), QStringLiteral("not shown or disabled"));
    list->scrollTo(entry);
    const QPoint p = list->visualRect(entry).center();
    QTest::mouseMove(list->viewport(), p);
    QTest::mouseClick(list->viewport(), button, detail::held(), p);
    return true;
}
inline QString clickedEntry(QAbstractItemView* list, int row, Qt::MouseButton button = Qt::LeftButton)
{
    QString why;
    return clickEntry(list, list->model()->index(row, 0, list->rootIndex()), &why, button) ? QString() : why;
}

// The tick of a list entry switched as a clerk switches it: the entry
// clicked (it becomes current), then Space pressed.
inline bool toggleTick(QAbstractItemView* list, const QModelIndex& entry, QString* why = nullptr)
{
    const QVariant before = entry.data(Qt::CheckStateRole);
    if (!clickEntry(list, entry, why))
        return false;
    if (list->currentIndex() != entry)
        return detail::fail(why, list->objectName(), QStringLiteral("the click did not reach the entry"));
    QTest::keyClick(list, Qt::Key_Space);
    QApplication::processEvents();
    return entry.data(Qt::CheckStateRole) != before || detail::fail(why, list->objectName(), QStringLiteral("the tick did not change"));
}

// The same for a test's check on the row of a plain list: empty when the
// tick changed, else why not.
inline QString toggledTick(QAbstractItemView* list, int row)
{
    QString why;
    return toggleTick(list, list->model()->index(row, 0, list->rootIndex()), &why) ? QString() : why;
}

// The tick of a list entry brought to a state by the clerk's click and
// Space, where it is not in that state already.
inline QString tickedTo(QAbstractItemView* list, int row, Qt::CheckState state)
{
    const QModelIndex entry = list->model()->index(row, 0, list->rootIndex());
    if (Qt::CheckState(entry.data(Qt::CheckStateRole).toInt()) == state)
        return {};
    QString why;
    if (!toggleTick(list, entry, &why))
        return why;
    return Qt::CheckState(entry.data(Qt::CheckStateRole).toInt()) == state ? QString() : QStringLiteral("the tick went to another state");
}

// A page of a tab box brought to the front by a click on its tab.
inline QString shownTab(QTabWidget* box, int index)
{
    detail::showActive(*box->window());
    QTabBar* bar = box->tabBar();
    if (!bar->isVisible() || index < 0 || index >= bar->count() || !bar->isTabEnabled(index))
        return QStringLiteral("the tab is not shown or not enabled");
    QTest::mouseClick(bar, Qt::LeftButton, detail::held(), bar->tabRect(index).center());
    QApplication::processEvents();
    return box->currentIndex() == index ? QString() : QStringLiteral("the click did not reach the tab");
}

// An entry of a drop-down list box chosen with the mouse: the box clicked
// (its list drops down; the arrow of a box one can type into), then the
// entry clicked in the list. The box's page is brought up first.
inline bool choose(QComboBox* box, int index, QString* why = nullptr)
{
    const QString name = box->objectName();
    detail::showActive(*box->window());
    detail::bringForward(box);
    if (!box->isVisible() || !box->isEnabled())
        return detail::fail(why, name, QStringLiteral("not shown or disabled"));
    if (index < 0 || index >= box->count())
        return detail::fail(why, name, QStringLiteral("no such entry"));
    // The pointer goes to the box first: where it already rests over the
    // entry (the same box chosen the same way on an earlier window), the
    // move onto the entry below would be no move at all.
    QPoint drop = box->rect().center();
    if (box->isEditable()) {
        QStyleOptionComboBox arrow;
        arrow.initFrom(box);
        arrow.editable = true;
        arrow.frame = box->hasFrame();
        drop = box->style()->subControlRect(QStyle::CC_ComboBox, &arrow, QStyle::SC_ComboBoxArrow, box).center();
    }
    QTest::mouseMove(box, drop);
    QTest::mouseClick(box, Qt::LeftButton, detail::held(), drop);
    QAbstractItemView* list = box->view();
    if (!QTest::qWaitFor([&] { return list->isVisible(); }, 3000))
        return detail::fail(why, name, QStringLiteral("the list did not drop down"));
    const QModelIndex at = box->model()->index(index, box->modelColumn(), box->rootModelIndex());
    list->scrollTo(at);
    const QPoint p = list->visualRect(at).center();
    // The pointer moves onto the entry: the list takes a release for the end
    // of the click that opened it until the pointer has moved away.
    QTest::mouseMove(list->viewport(), p);
    QTest::mouseClick(list->viewport(), Qt::LeftButton, detail::held(), p);
    QApplication::processEvents();
    return box->currentIndex() == index || detail::fail(why, name, QStringLiteral("the click did not reach the entry"));
}

// The same for a test's check: empty when the entry was chosen, else why not.
inline QString chosen(QComboBox* box, int index)
{
    QString why;
    return choose(box, index, &why) ? QString() : why;
}

// An item of a tool button's drop-down: the arrow beside the button pressed
// (the list fills itself as it drops), then the first item for which pick
// holds clicked. The names of the listed items go to listed when asked for.
inline bool useDropDownItem(QToolButton* button, const std::function<bool(const QAction*)>& pick, QString* why = nullptr,
                            QStringList* listed = nullptr)
{
    QMenu* menu = button->menu() ? button->menu() : (button->defaultAction() ? button->defaultAction()->menu() : nullptr);
    if (!menu)
        return detail::fail(why, button->objectName(), QStringLiteral("no drop-down"));
    bool reached = false, ran = false;
    QString fault = QStringLiteral("the drop-down did not open");
    // The drop-down runs its own event loop while it is open: a timer looks
    // for it there and picks the item once it shows.
    QTimer inside;
    inside.setInterval(20);
    QObject::connect(&inside, &QTimer::timeout, [&] {
        if (ran || !menu->isVisible())
            return;
        ran = true;
        inside.stop();
        QAction* item = nullptr;
        for (QAction* a : menu->actions()) {
            if (listed)
                *listed << a->text();
            if (!item && pick(a))
                item = a;
        }
        if (!item || !item->isEnabled()) {
            fault = item ? QStringLiteral("the item is disabled") : QStringLiteral("no such item in the drop-down");
            menu->close();
            return;
        }
        detail::TriggerWatch watch(item);
        clickIn(menu, item);
        reached = watch.triggered();
        fault = QStringLiteral("the input did not reach the item");
        if (menu->isVisible())
            menu->close();
    });
    const QPoint arrow(button->width() - 3, button->height() / 2);
    QTest::mouseMove(button, arrow);
    inside.start();
    QTest::mousePress(button, Qt::LeftButton, detail::held(), arrow);
    QTest::mouseRelease(button, Qt::LeftButton, detail::held(), arrow);
    (void)QTest::qWaitFor([&] { return ran; }, 10000);
    inside.stop();
    if (!ran && menu->isVisible())
        menu->close();
    QApplication::processEvents();
    return reached || detail::fail(why, button->objectName(), fault);
}


} // namespace uitest
