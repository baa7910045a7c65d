#pragma once
// A Windows file read while a window waits for it (common::runCancellable),
// with 取消 clicked on the box as a user clicks it, as soon as the box shows.
// A test that stops a reading puts the stalled reader in the program folder
// (jetsamples::putStalledReader): the reading is then still at work when the
// box shows, however fast or loaded the machine.
#include "common/cancellable.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>

namespace jetwait {

enum class Cancel { No, OnTheBox };

// Runs act; true when 取消 was clicked meanwhile.
inline bool whileReading(const std::function<void()>& act, Cancel cancel = Cancel::No)
{
    bool cancelled = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
        if (cancel == Cancel::No || cancelled)
            return;
        auto* box = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        auto* button = box->findChild<QPushButton*>(QString::fromUtf8(common::kCancelButtonName));
        if (!button || button->text() != QStringLiteral("取消"))
            return;
        QTest::mouseClick(button, Qt::LeftButton);
        cancelled = true;
    });
    watch.start(20);
    act();
    return cancelled;
}

} // namespace jetwait
