#pragma once
// Meets the modal dialogs a window opens with exec(), the way a user meets
// them: while `run` runs, a timer looks for QApplication::activeModalWidget();
// each dialog it finds is handed to `act` and then closed (rejected) if `act`
// left it open. A dialog opened while `act` runs (an exec inside the first)
// is met too. Returns how many dialogs were met.
#include <QApplication>
#include <QDialog>
#include <QList>
#include <QPointer>
#include <QTimer>

#include <functional>

namespace testsupport {

inline int whileModal(const std::function<void()>& run, const std::function<void(QDialog&)>& act)
{
    int met = 0;
    QList<QDialog*> acting;   // dialogs whose act has not returned yet
    QTimer timer;
    timer.setInterval(0);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* d = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!d || acting.contains(d))
            return;
        ++met;
        acting << d;
        QPointer<QDialog> open(d);
        act(*d);
        acting.removeOne(d);
        if (open && open->isVisible())
            open->reject();
    });
    timer.start();
    run();
    timer.stop();
    return met;
}

} // namespace testsupport
