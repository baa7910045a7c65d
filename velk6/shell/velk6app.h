#pragma once
// The application object of velk6: owns the module-level state of the shell,
// the option store, the services of the other subsystems, the command channel,
// the companion processes and the main window. Everything of velk6 reaches the
// program-wide state through it (app()).
#include "velk6/program/docslot.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/reports/parsedscript.h"
#include "velk6/reports/printtask.h"
#include "velk6/reports/runstate.h"
#include "velk6/program/optionstore.h"
#include "velk6/program/services.h"
#include "velk6/program/shellstate.h"

#include <QObject>
#include <QStringList>
#include <future>
#include <memory>

class QSocketNotifier;

namespace ipc {
class CommandServer;
class ProcessTracker;
struct ReceivedCommand;
}

namespace documents {
class RecordDocuments;
}

namespace computation {
class ComputationHost;
}

namespace tablewindow {
class GridWindows;
}

namespace velk6 {

class CapacityTableLibrary;
class ShellDocumentsHost;
class MDIForm1;

class Velk6App : public QObject {
    Q_OBJECT
public:
    Velk6App();
    ~Velk6App() override;
    static Velk6App* instance();

    ShellState state;
    OptionStore options;
    EditFocus focus;
    // The entry bar's model: items, spans, field slots, the lock.
    entrybar::EntryBarState listing;
    // The document slots, with the stateFlags of the dialogs and documents.
    documents::DocTable docTable;
    // The subsystems' own objects behind two of the services below (declared
    // first, so that it outlives them), as assembleVelk6
    // installs them (installComputation, installGridWindows): the hosts give
    // them to the subsystems that work with them beyond the services. Null
    // until installed; the start check names a host that needs one.
    struct Installed {
        computation::ComputationHost* computation = nullptr;
        tablewindow::GridWindows* grids = nullptr;
    } installed;
    Services services;
    // Report output: the one working print task, the report script held
    // parsed and the print run state the print dialog and the interpreter share.
    reports::PrintTask printTask;
    reports::ParsedScript reportScript;
    reports::PrintRunState printRun;

    // The commands on record documents, over docTable.
    documents::RecordDocuments& records() { return *m_records; }
    ShellDocumentsHost& documentsHost() { return *m_documentsHost; }

    ipc::CommandServer& server() { return *m_server; }
    ipc::ProcessTracker& tracker() { return *m_tracker; }
    CapacityTableLibrary& capacityTables() { return *m_capacityTables; }
    void setCapacityTableLibrary(std::unique_ptr<CapacityTableLibrary> library);

    // The main window; created on first use.
    MDIForm1& mainWindow();
    bool hasMainWindow() const { return m_mainWindow != nullptr; }

    // How Main ended.
    enum class Start {
        Running,          // the main window is up; run the event loop
        HandedOver,       // a second start: the command line went to the running copy
        Refused,          // a second start while the running copy is busy (message R)
        MissingFiles,     // message F or S
        PasswordRefused,  // the start-up password was not given
    };
    // Main: everything before the event loop. arguments as QCoreApplication has them.
    Start Main(const QStringList& arguments);
    // Main, then the event loop while the window is up. The process's exit code.
    int run(const QStringList& arguments);

    // What the start found missing in the program's assembly: the hooks
    // nobody filled ("hook not filled: GridServices") and the menu items and
    // toolbar buttons that have no command ("no command: Run_自动计算").
    // Empty when velk6 is whole.
    QStringList assemblyFaults();

    // A command that came in on the channel (checked for its sender).
    bool receive(const ipc::ReceivedCommand& command);

    // SIGTERM, SIGHUP and SIGINT end velk6 in order without questions: open
    // boxes and dialogs are cancelled, then MDIForm1::endWithoutQuestions
    // runs between commands, outside every nested loop, and the event loop
    // ends. ended() tells that it has run.
    void watchEndSignals();
    bool ended() const { return m_ended; }

    // Whether the clipboard holds text (followed as the clipboard changes,
    // so that the command state never waits for the clipboard's owner).
    bool clipboardHasText() const { return m_clipboardHasText; }

private:
    void onTaskExited(qint64 taskId);
    void onEndSignal();
    void endWhenOutsideLoops();
    void followClipboard();

    std::unique_ptr<ipc::CommandServer> m_server;
    std::unique_ptr<ipc::ProcessTracker> m_tracker;
    std::unique_ptr<CapacityTableLibrary> m_capacityTables;
    // The font database, read on a thread of its own at the start (the first
    // control that measures a text waits for it); waited for when the
    // application object goes, before the QApplication does.
    std::future<void> m_fontDatabase;
    // The image format plugins, looked up and loaded on a thread of their own
    // at the start (the first image read waits for them); waited for with
    // the font database.
    std::future<void> m_imageFormats;
    std::unique_ptr<ShellDocumentsHost> m_documentsHost;
    std::unique_ptr<documents::RecordDocuments> m_records;
    std::unique_ptr<MDIForm1> m_mainWindow;
    bool m_clipboardHasText = false;
    std::unique_ptr<QSocketNotifier> m_signalNotifier;
    int m_signalPipe[2] = {-1, -1};
    int m_topLoopLevel = 0;   // nested loops below this one belong to boxes and dialogs
    bool m_ending = false;
    bool m_ended = false;
};

// The application object of this process.
Velk6App& app();

} // namespace velk6
