#pragma once
// velk6 as its main puts it together (assembleVelk6) on a program folder with
// the shipped options, schemes, demo tanks and pipelines, its main window at
// a screen's size, driven as a user drives it: menus opened with the mouse,
// their items clicked, keys pressed, grid rows and cells clicked.
#include "tests/velk6/tablewindow/gridfixture.h"

#include <QSize>
#include <QString>
#include <functional>

class QWidget;

namespace desktest {

QString u8(const char* s);

class Desk : public gridtest::GridTest {
protected:
    void SetUp() override;

public:
    // velk6 started and shown at the size of the screen.
    void startAt(QSize screen);
    velk6::MDIForm1& form() const;

    // The item opened from the menu bar with the mouse: each name a menu
    // (top-level first, then its submenus), the last the item clicked.
    void pick(std::initializer_list<const char*> path);
    // Whether the item is enabled as the menu shows it when it opens.
    bool enabledInMenu(std::initializer_list<const char*> path);

    // A document with one batch and the given 罐明细 rows (key, mark, time,
    // oil temperature), the tank details of the batch shown.
    tablewindow::Form12* tankDocument(const QList<QStringList>& rows);
    // A click into a widget of the main window, which takes the focus.
    void clickInto(QWidget* w);
    // A key pressed where the focus is.
    void press(Qt::Key key, Qt::KeyboardModifiers mods = {});

    // A click on a cell, scrolled into view first.
    using GridTest::clickCell;
    void clickCell(tablewindow::Form12* w, qint64 row, const QString& column);
    qint64 rowOf(tablewindow::Form12* w, const QString& key) const;

    // A column of a stored row of the current document's working copy.
    QString stored(const QString& table, const QString& key, const QString& column) const;

    // Runs `act` while the boxes it raises come up for real; `onBox` sees each
    // box while it is up and closes it.
    void withRealBoxes(const std::function<void()>& act, const std::function<void(QWidget* box)>& onBox);

    const QString batch = QStringLiteral("B20240601000001");
};

} // namespace desktest
