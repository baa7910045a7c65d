#include "velk6/shell/velk6app.h"

#include "ipc/commandserver.h"
#include "ipc/processtracker.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/documentadapters.h"
#include "velk6/shell/mdiform1.h"
#include "common/msgbox.h"
#include "workbook_ui/previewwindow.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>

namespace velk6 {

namespace {
Velk6App* g_instance = nullptr;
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

int Velk6App::run(const QStringList& arguments)
{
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
