#include "velk6/shell/velk6app.h"
#include "velk6/shell/printservices.h"

#include "platform/ipc/commandserver.h"
#include "platform/ipc/processtracker.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"
#include "common/msgbox.h"
#include "platform/workbook_ui/previewwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMimeData>
#include <QSocketNotifier>
#include <QThread>
#include <QTimer>

#include <cerrno>
#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

namespace velk6 {

namespace {
Velk6App* g_instance = nullptr;

// The write end of the end-signal pipe; the handler only writes the signal's number.
volatile std::sig_atomic_t g_signalWriteFd = -1;

extern "C" void noteEndSignal(int signal)
{
    const int saved = errno;
    const char number = static_cast<char>(signal);
    // A full pipe already holds a signal for the loop to end on.
    if (g_signalWriteFd >= 0)
        (void)!::write(g_signalWriteFd, &number, 1);
    errno = saved;
}

// Cancels the open boxes, dialogs and menus, topmost first.
void cancelModalWindows()
{
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
    for (int guard = 0; guard < 32; ++guard) {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            break;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
        if (QApplication::activeModalWidget() == modal)
            modal->hide();
    }
}
} // namespace

Velk6App::Velk6App()
    : m_server(std::make_unique<ipc::CommandServer>()), m_tracker(std::make_unique<ipc::ProcessTracker>()),
      m_capacityTables(std::make_unique<CapacityTableLibrary>()),
      m_documentsHost(std::make_unique<ShellDocumentsHost>(*this)),
      m_records(std::make_unique<documents::RecordDocuments>(docTable, *m_documentsHost))
{
    g_instance = this;
    services.documents = std::make_unique<RecordDocumentServices>(*this);
    services.dialogs = std::make_unique<PasswordDialogServices>(*this);
    services.reports = std::make_unique<PrintServices>(*this);
    // A sender is known by the process velk6 started for a tool only while
    // that very process runs; a process id given again to another program
    // never counts.
    m_server->setArrivalHook([this](ipc::ReceivedCommand& c) {
        if (!m_tracker->isRunning(c.peer.pid))
            c.peer.pid = 0;
    });
    m_server->setHandler([this](const ipc::ReceivedCommand& c) { return receive(c); });
    connect(m_tracker.get(), &ipc::ProcessTracker::exited, this, [this](qint64 task, int) {
        m_server->post([this, task] { onTaskExited(task); });
    });
    followClipboard();
    // The preview window's boxes are the system's boxes, logged like every other.
    workbook_ui::setBoxHook([](QWidget* owner, const QString& text, const QString& title, int style) {
        return common::myMsgBox(owner, text, title, style).toInt();
    });
}

Velk6App::~Velk6App()
{
    if (m_signalPipe[0] >= 0) {
        for (int signal : {SIGTERM, SIGHUP, SIGINT})
            std::signal(signal, SIG_DFL);
        g_signalWriteFd = -1;
        m_signalNotifier.reset();
        ::close(m_signalPipe[0]);
        ::close(m_signalPipe[1]);
    }
    // The document windows go with the main window, before the commands and
    // slots they refer to.
    m_mainWindow.reset();
    if (g_instance == this)
        g_instance = nullptr;
}

Velk6App* Velk6App::instance()
{
    return g_instance;
}

Velk6App& app()
{
    return *g_instance;
}

void Velk6App::setCapacityTableLibrary(std::unique_ptr<CapacityTableLibrary> library)
{
    m_capacityTables = std::move(library);
}

MDIForm1& Velk6App::mainWindow()
{
    if (!m_mainWindow)
        m_mainWindow = std::make_unique<MDIForm1>(*this);
    return *m_mainWindow;
}

QStringList Velk6App::assemblyFaults()
{
    QStringList out;
    for (const QString& hook : services.missingHooks())
        out << QStringLiteral("hook not filled: ") + hook;
    for (const QString& item : mainWindow().unboundCommands())
        out << QStringLiteral("no command: ") + item;
    return out;
}

bool Velk6App::receive(const ipc::ReceivedCommand& command)
{
    if (!m_mainWindow || !m_mainWindow->loaded())
        return false;
    return m_mainWindow->MDIForm_LinkExecute(command.text, command.peer.pid);
}

// A companion that ended without its close notice gives velk6 back its windows.
void Velk6App::onTaskExited(qint64 taskId)
{
    bool tracked = false;
    for (int n = 0; n < toolCount; ++n) {
        if (state.toolTasks[n] != taskId)
            continue;
        state.toolTasks[n] = 0;
        tracked = tracked || (n != toolKeyboard && n != toolCalculator && n != toolRptcraft);
    }
    if (tracked && m_mainWindow) {
        m_mainWindow->giveWindowsBack();
        refreshCommands();
    }
}

void Velk6App::followClipboard()
{
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (!clipboard)
        return;
    auto update = [this, clipboard] {
        const QMimeData* data = clipboard->mimeData();
        m_clipboardHasText = data && data->hasText() && !data->text().isEmpty();
    };
    update();
    connect(clipboard, &QClipboard::dataChanged, this, update);
}

void Velk6App::watchEndSignals()
{
    if (m_signalPipe[0] >= 0 || g_signalWriteFd >= 0)
        return;
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, m_signalPipe) != 0) {
        qWarning("velk6: no end-signal pipe; a termination signal ends velk6 at once");
        return;
    }
    g_signalWriteFd = m_signalPipe[1];
    m_signalNotifier = std::make_unique<QSocketNotifier>(m_signalPipe[0], QSocketNotifier::Read);
    connect(m_signalNotifier.get(), &QSocketNotifier::activated, this, [this] { onEndSignal(); });
    struct sigaction action {};
    action.sa_handler = noteEndSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int signal : {SIGTERM, SIGHUP, SIGINT})
        ::sigaction(signal, &action, nullptr);
}

void Velk6App::onEndSignal()
{
    char numbers[16];
    while (::read(m_signalPipe[0], numbers, sizeof numbers) > 0) {
    }
    if (m_ending)
        return;
    m_ending = true;
    // A box or dialog up now is cancelled; the end itself waits for the
    // command being handled, then for the nested loops to unwind.
    cancelModalWindows();
    m_server->post([this] { endWhenOutsideLoops(); });
}

void Velk6App::endWhenOutsideLoops()
{
    if (QApplication::activeModalWidget() || QThread::currentThread()->loopLevel() > m_topLoopLevel) {
        cancelModalWindows();
        QTimer::singleShot(20, this, [this] { m_server->post([this] { endWhenOutsideLoops(); }); });
        return;
    }
    if (m_mainWindow && m_mainWindow->loaded())
        m_mainWindow->endWithoutQuestions();
    m_ended = true;
    if (m_topLoopLevel > 0)
        QCoreApplication::exit(0);
}

int Velk6App::run(const QStringList& arguments)
{
    m_topLoopLevel = 1;   // the loop of exec() below; work of the command queue runs only after the load
    switch (Main(arguments)) {
    case Start::Running:
        QApplication::setQuitOnLastWindowClosed(true);
        return QApplication::exec();
    case Start::HandedOver:
    case Start::Refused:
        return 0;
    case Start::MissingFiles:
    case Start::PasswordRefused:
        return 1;
    }
    return 0;
}

} // namespace velk6
