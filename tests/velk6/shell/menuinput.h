#pragma once
// An item of velk6's menus or a toolbar button used the way a user uses it:
// a toolbar button is clicked; a menu-bar item with a shortcut is reached by
// pressing the shortcut; any other item by opening its menu on the menu bar
// (a context menu pops up over the main window) and clicking through its
// submenus to the item.
#include "tests/common/menuinput.h"
#include "velk6/shell/mdiform1.h"

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QToolBar>

namespace shelltest {

// The menu actions from the top menu down to the item itself.
inline QList<QAction*> menuPath(const velk6::MDIForm1& form, QAction* item)
{
    QList<QAction*> path{item};
    const QList<QAction*> all = form.commandItems();
    for (bool found = true; found;) {
        found = false;
        for (QAction* b : all)
            if (b->menu() && b->menu()->actions().contains(path.first())) {
                path.prepend(b);
                found = true;
                break;
            }
    }
    return path;
}

// False with why when a menu on the way did not open.
inline bool useItem(velk6::MDIForm1& form, QAction* item, QString* why = nullptr)
{
    if (QWidget* tool = form.Toolbar1->widgetForAction(item)) {
        QTest::mouseClick(tool, Qt::LeftButton);
        QApplication::processEvents();
        return true;
    }
    const QList<QAction*> path = menuPath(form, item);
    const bool onMenuBar = form.menuBar()->actions().contains(path.first());
    if (path.size() < 2)
        return uitest::failWith(why, QStringLiteral("not in a menu"));
    if (onMenuBar && !item->shortcut().isEmpty()) {
        QWidget* focus = QApplication::focusWidget();
        QTest::keySequence(focus && focus->window() == &form ? focus : static_cast<QWidget*>(&form), item->shortcut());
        QApplication::processEvents();
        return true;
    }
    if (onMenuBar)
        uitest::openOnMenuBar(form.menuBar(), path.first());
    else
        path.first()->menu()->popup(form.mapToGlobal(QPoint(form.width() / 3, form.height() / 3)));
    return uitest::clickThrough(path.first()->menu(), path, why);
}

} // namespace shelltest
