#include "planbay/program.h"

#include "planbay/permission.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/winui/programfolder.h"

#include <QApplication>
#include <QEvent>

#include <unistd.h>

namespace planbay {

namespace {

// Runs then from the event loop after window's first paint.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget* window, std::function<void()> then) : QObject(window), m_then(std::move(then))
    {
        window->installEventFilter(this);
    }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            QMetaObject::invokeMethod(watched, m_then, Qt::QueuedConnection);
            deleteLater();
        }
        return false;
    }

private:
    std::function<void()> m_then;
};

} // namespace

std::unique_ptr<Form1> startOptions(PlanbayState& state, const QString& block,
                                    const std::function<void(Form1*)>& windowMade, bool pagesLater)
{
    state.programFolder = winui::programFolder();
    state.options = parseSettingsBlock(block);
    common::setProfile(common::companionProfile(QStringLiteral("《选项卡》——") + state.options.documentPath));
    auto form = std::make_unique<Form1>(state, nullptr, pagesLater);
    if (windowMade)
        windowMade(form.get());
    const RecordRead record = readPermissionRecord(state.programFolder + QStringLiteral("/d0.dll"));
    state.userPasswordText = record.userPasswordText;
    state.recordReadable = record.readable;
    state.recordError = record.error;
    form->Form_Load();
    return form;
}

int run(const std::optional<QString>& commandLine)
{
    if (!commandLine) {
        common::plainMsgBox(nullptr, QStringLiteral("无法读取选项参数，选项卡不能打开。"), QStringLiteral("选项卡"), common::Critical);
        return 1;
    }
    if (commandLine->isEmpty())
        return 0;
    PlanbayState state;
    // SIGTERM closes the dialog from the moment it exists. While the loading
    // still shows its boxes (texts of the settings block corrected), the close
    // sends the closing reply and planbay ends there: the boxes go with it, and
    // the dialog never opens to write what velk6 no longer waits for.
    bool running = false;
    std::unique_ptr<Form1> form = startOptions(state, *commandLine, [&running](Form1* f) {
        common::closeOnTerminate(f);
        f->finished = [&running] {
            if (running)
                QCoreApplication::quit();
            else
                ::_exit(0);
        };
    }, true);
    if (form->ended())
        return 0;
    running = true;
    // The other pages are built once the first is in sight.
    new AfterFirstPaint(form.get(), [f = form.get()] { f->ensurePages(); });
    form->show();
    return QApplication::exec();
}

} // namespace planbay
