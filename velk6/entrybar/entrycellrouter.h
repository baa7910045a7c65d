#pragma once
// Delivers the events of the entry cells and of the edit bar's controls to
// the installed EntryCellEvents (a no-op one until a handler is installed).
#include "velk6/program/entrycellevents.h"

#include <QHash>
#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

namespace velk6::entrybar {

class EntryCellRouter : public QObject {
public:
    enum class Control { Text1, Label1, Text2, Combo1, Label2, Label3, Label4, Label5, Option1, Check1 };

    explicit EntryCellRouter(QObject* parent = nullptr);

    // null puts the no-op handler back. The router does not own it.
    void setEvents(EntryCellEvents* events);
    EntryCellEvents& events() const { return m_events ? *m_events : m_none; }
    bool hasEvents() const { return m_events != nullptr; }
    // Runs after a handler was installed (the commands that need one).
    std::function<void()> eventsInstalled;

    // Routes the control's events as `control`(index). Text1's change event
    // is delivered by the entry bar items (it depends on listingRebuilding).
    void wire(QWidget* widget, Control control, int index = 0);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Wired {
        Control control;
        int index;
    };
    bool keyEvent(QWidget* w, const Wired& c, QKeyEvent* e, bool press);
    // The entry cell that kept the focus while a box or another window was in
    // front: it is left only when the focus goes elsewhere in its window.
    void leaveHeldCell();

    QPointer<QWidget> m_heldCell;
    int m_heldIndex = 0;

    QHash<QObject*, Wired> m_wired;
    EntryCellEvents* m_events = nullptr;
    QPointer<QObject> m_dragSource;   // of the drag in progress, for its leave
    mutable EntryCellEvents m_none;
};

} // namespace velk6::entrybar
