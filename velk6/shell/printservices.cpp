#include "velk6/shell/printservices.h"

#include "common/msgbox.h"
#include "common/reportpassword.h"
#include "platform/winui/settings.h"
#include "velk6/documents/doclist.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/program/stateflags.h"
#include "velk6/printing/formprint.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"

#include <QFileInfo>
#include <QProgressBar>

namespace velk6 {

void PrintServices::printReport()
{
    Velk6App& app = m_app;
    if (app.records().guardPendingEdit(QStringLiteral("打印")) != 0) {
        app.state.printMode = 1;
        return;
    }
    const int slot = app.services.documents->currentSlot();
    const documents::DocSlot& doc = app.docTable.slot(slot);
    MDIForm1* main = app.hasMainWindow() ? &app.mainWindow() : nullptr;
    // The batch the clerk looks at is the one printed; the current record,
    // column and sort of the grid stay as they are.
    app.services.grid->updateCurrentID(slot);

    printing::PrintEnvironment env;
    env.programFolder = app.state.programFolder;
    env.workbookPassword = common::reportWorkbookPassword();
    env.workPath = doc.workPath;
    env.fullPath = doc.fullPath;
    env.mainBatch = doc.mainBatch;
    env.defaultTask = doc.printTask;
    env.currentTable = doc.currentTable;
    env.formatVersion = doc.formatVersion;
    env.currentKey = app.services.grid->currentKey(slot);
    env.selectedKeys = app.services.grid->selectedKeys(slot);
    env.mainWindow = main;
    env.printer = app.services.printer.get();
    env.setPrintFlag = [&app](bool on) { app.services.documents->setStateFlag(documents::PrintDialog, on); };
    env.statusPanel = [&app](int panel, const QString& text) {
        if (app.hasMainWindow())
            app.mainWindow().setPanelText(panel, text);
    };
    env.progress = [&app](int value) {
        if (!app.hasMainWindow())
            return;
        QProgressBar* bar = app.mainWindow().ProgressBar1;
        if (value < 0) {
            bar->hide();
            return;
        }
        bar->setValue(value);
        bar->show();
    };

    env.setDefaultTask = [&app, slot](const QString& task) {
        documents::DocSlot& d = app.docTable.slot(slot);
        d.printTask = task;
        const documents::DocumentName parts = documents::splitDocumentPath(d.fullPath);
        if (const db::Status s = documents::setListedPrintTask(parts.folder, parts.name, task); !s)
            common::myMsgBox(app.hasMainWindow() ? &app.mainWindow() : nullptr,
                             QStringLiteral("默认打印任务未能记入文档列表：\n") + s.error().message(),
                             QStringLiteral("高级.保存"), 16, QStringLiteral("知道了"));
    };
    env.startDesigner = [&app](const QString& arguments) {
        runTool(QStringLiteral("报表设计"), toolRptcraft, arguments);
        return app.state.toolTasks[toolRptcraft];
    };
    if (main)
        env.balloonTip = main->balloonTips[3];
    // The PDF file of a print without a printer, proposed in the document's folder.
    const QString documentFolder = doc.fullPath.isEmpty() ? QString() : QFileInfo(doc.fullPath).absolutePath();
    env.pickPdfFile = [documentFolder](QWidget* owner) {
        return saveFileDialog(owner, QStringLiteral("PDF文件") + QChar(0) + QStringLiteral("*.pdf") + QChar(0),
                              QStringLiteral("打印到PDF文件"), documentFolder);
    };
    for (const auto& entry : winui::settings::getAllSettings(QStringLiteral("kvor"), QStringLiteral("recentFiles")))
        env.recentReports.append(entry.second);

    printing::FormPrint dialog(std::move(env), {app.printTask, app.reportScript, app.printRun,
                                                app.state.printMode, app.state.printTaskChoice},
                               main);
    dialog.load();
    if (dialog.isLoadedDialog()) {
        if (main)
            dialog.move(main->geometry().center() - dialog.rect().center());
        dialog.exec();
    }
    dialog.unload();
    if (main)
        main->ProgressBar1->hide();
}

} // namespace velk6
