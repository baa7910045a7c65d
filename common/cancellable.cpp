#include "common/cancellable.h"

#include "platform/winui/widgets/fixeddialog.h"

#include <QApplication>
#include <QEventLoop>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>
#include <atomic>
#include <limits>
#include <thread>

namespace common {

void runCancellable(QWidget* owner, const QString& title, const QString& label,
                    const std::function<void(std::stop_token)>& work)
{
    if (!QCoreApplication::instance()) {
        work({});
        return;
    }
    std::stop_source stop;
    std::atomic<bool> done {false};
    QProgressDialog box(label, QString(), 0, 0, owner);
    box.setObjectName(QStringLiteral("cancellableProgress"));
    box.setWindowTitle(title);
    box.setWindowModality(Qt::ApplicationModal);
    box.setAutoClose(false);
    box.setAutoReset(false);
    box.setMinimumDuration(std::numeric_limits<int>::max());   // shown by the timer below
    auto* cancel = new QPushButton(QStringLiteral("取消"), &box);
    cancel->setObjectName(QString::fromUtf8(kCancelButtonName));
    box.setCancelButton(cancel);
    // A plain dialog: its title and close (which is 取消), no minimise or
    // maximise, and a size of its own, so that no resize handle runs along
    // its bottom edge.
    winui::makeFixedDialog(&box);
    box.setFixedSize(box.sizeHint());
    box.hide();
    QObject::connect(&box, &QProgressDialog::canceled, &box, [&] {
        stop.request_stop();
        box.setLabelText(QStringLiteral("正在取消..."));
        cancel->setEnabled(false);
        box.show();   // stays up until the work has ended
    });
    QTimer showLater;
    showLater.setSingleShot(true);
    QObject::connect(&showLater, &QTimer::timeout, &box, [&] {
        if (!done.load())
            box.show();
    });
    showLater.start(400);
    QObject* app = QCoreApplication::instance();
    std::thread worker([&] {
        work(stop.get_token());
        done.store(true);
        // Wakes the loop below.
        QMetaObject::invokeMethod(app, [] {}, Qt::QueuedConnection);
    });
    while (!done.load()) {
        const QEventLoop::ProcessEventsFlags flags = box.isVisible()
                                                         ? QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents
                                                         : QEventLoop::ExcludeUserInputEvents | QEventLoop::WaitForMoreEvents;
        QCoreApplication::processEvents(flags);
    }
    worker.join();
    showLater.stop();
    box.hide();
}

} // namespace common
