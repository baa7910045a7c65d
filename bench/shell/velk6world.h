#pragma once
// velk6 started on a program folder of its own inside `dir`, with the files
// its start checks for and the document template, every box taking its
// default button, put together as its main does (assembleVelk6); documents
// are made with 新建.
#include "bench/shell/benchapp.h"
#include "bench/shell/benchprogram.h"

#include "common/msgbox.h"
#include "velk6/app/assemble.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"

#include <QAction>
#include <QApplication>
#include <QTemporaryDir>

#include <memory>

namespace shellbench {

// The started velk6, or nullptr when it did not start.
inline std::unique_ptr<velk6::Velk6App> startVelk6(const QTemporaryDir& dir)
{
    // Off screen unless a platform is named (xcb: velk6's window on X).
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    ensureApplication<QApplication>();
    shellbench::prepareProgramFolder(dir.path(), QStringLiteral(VELK_PROGRAM_DIR "/rcdf.modl"));
    common::scriptAnswers({});   // every box takes its default button
    auto app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    if (app->Main({QStringLiteral("velk6")}) != velk6::Velk6App::Start::Running)
        return nullptr;
    return app;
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
