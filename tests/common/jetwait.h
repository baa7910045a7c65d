#pragma once
// A Windows file read while a window waits for it (common::runCancellable):
// how often the window's event loop turned meanwhile, and 取消 clicked on the
// box as a user clicks it, as soon as the box shows.
#include "common/cancellable.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace jetwait {

struct Waited {
    int turns = 0;            // 50 ms ticks of a timer of the window's thread
    bool cancelled = false;   // 取消 was clicked
    qint64 millis = 0;        // how long act took
};

enum class Cancel { No, OnTheBox };

inline Waited whileReading(const std::function<void()>& act, Cancel cancel = Cancel::No)
{
    Waited w;
    QTimer ticking;
    QObject::connect(&ticking, &QTimer::timeout, [&] { ++w.turns; });
    ticking.start(50);
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (cancel == Cancel::No || w.cancelled)
            return;
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        auto* button = box->findChild<QPushButton*>(QString::fromUtf8(common::kCancelButtonName));
        if (!button || button->text() != QStringLiteral("取消"))
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        w.cancelled = true;
    });
    watch.start(20);
    QElapsedTimer took;
    took.start();
    act();
    w.millis = took.elapsed();
    return w;
}

} // namespace jetwait
