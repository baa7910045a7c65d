#pragma once
// A menu item used the way a user uses it: its menu opened with the mouse on
// the menu bar, then clicked through the submenus down to the item.
#include <QAction>
#include <QApplication>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

namespace uitest {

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
    QTest::mouseClick(bar, Qt::LeftButton, {}, at);
}

// With path[0]'s menu `open` opening, clicks path[1], path[2] ... in turn,
// each in the menu the one before it opened. False with why when a menu on
// the way did not open.
inline bool clickThrough(QMenu* open, const QList<QAction*>& path, QString* why = nullptr)
{
    for (int i = 1; i < path.size(); ++i) {
        if (!QTest::qWaitFor([&] { return open->isVisible(); }, 3000))
            return failWith(why, QStringLiteral("menu %1 did not open").arg(path[i - 1]->objectName()));
        const QPoint at = open->actionGeometry(path[i]).center();
        QTest::mouseMove(open, at);
        QTest::mouseClick(open, Qt::LeftButton, {}, at);
        if (i + 1 < path.size())
            open = path[i]->menu();
    }
    QApplication::processEvents();
    return true;
}

// An item anywhere under a main window's menu bar.
inline bool useMenuBarItem(QMainWindow& window, QAction* item, QString* why = nullptr)
{
    QList<QAction*> path;
    auto find = [&](auto&& self, const QList<QAction*>& actions) -> bool {
        for (QAction* a : actions) {
            path << a;
            if (a == item || (a->menu() && self(self, a->menu()->actions())))
                return true;
            path.removeLast();
        }
        return false;
    };
    if (!item || !find(find, window.menuBar()->actions()) || path.size() < 2)
        return failWith(why, QStringLiteral("not in a menu of the menu bar"));
    openOnMenuBar(window.menuBar(), path.first());
    return clickThrough(path.first()->menu(), path, why);
}

} // namespace uitest
