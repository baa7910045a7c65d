#pragma once
// velk6 started on a program folder of its own inside `dir`, with the files
// its start checks for and the document template, every box taking its
// default button; documents are made with 新建.
#include "bench/shell/benchapp.h"
#include "bench/shell/benchprogram.h"

#include "common/msgbox.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/editing/recordediting.h"
#include "velk6/shell/editinghostimpl.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace shellbench {

// The started velk6, or nullptr when it did not start; install puts the
// subsystems into the application object before Main runs.
inline std::unique_ptr<velk6::Velk6App> startVelk6(const QTemporaryDir& dir,
                                                   const std::function<void(velk6::Velk6App&)>& install)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureApplication<QApplication>();
    shellbench::prepareProgramFolder(dir.path(), QStringLiteral(VELK_PROGRAM_DIR "/rcdf.modl"));
    common::scriptAnswers({});   // every box takes its default button
    auto app = std::make_unique<velk6::Velk6App>();
    install(*app);
    if (app->Main({QStringLiteral("velk6")}) != velk6::Velk6App::Start::Running)
        return nullptr;
    return app;
}

// The document windows as the program has them: the grid window and record
// editing.
inline void installDocumentWindows(velk6::Velk6App& app)
{
    tablewindow::installGridWindow(app);
    editing::installRecordEditing(std::make_unique<velk6::ShellEditingHost>(app));
}

// 新建: a document from the template, current and shown.
inline tablewindow::Form12* newDocument(velk6::Velk6App& app)
{
    if (QAction* a = app.mainWindow().action(QStringLiteral("File_新建new")))
        a->trigger();
    QApplication::processEvents();
    return qobject_cast<tablewindow::Form12*>(app.records().window(app.docTable.currentSlot()));
}

} // namespace shellbench
