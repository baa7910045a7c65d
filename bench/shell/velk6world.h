#pragma once
// velk6 started on a program folder of its own inside `dir`, with the files
// its start checks for and the document template, every box taking its
// default button; documents are made with 新建.
#include "bench/shell/benchapp.h"

#include "common/msgbox.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/editing/recordediting.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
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
    const QString prog = dir.filePath(QStringLiteral("program"));
    QDir().mkpath(prog);
    qputenv("VELK_PROGRAM_FOLDER", QFile::encodeName(prog));
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(dir.filePath(QStringLiteral("channel"))));
    winui::setProgramFolder(prog);
    winui::settings::setStoreFolder(dir.filePath(QStringLiteral("settings")));
    for (const char* name : {"rptcraft", "safekeep", "docshelf", "planbay", "d1.dll", "d2.dll", "d3.dll", "d4.dll",
                             "d5.dll", "d6.dll", "tkdt6.tkb"}) {
        QFile f(prog + u'/' + QString::fromLatin1(name));
        (void)f.open(QIODevice::WriteOnly);
        f.write("x");
    }
    QFile d0(prog + QStringLiteral("/d0.dll"));
    (void)d0.open(QIODevice::WriteOnly);
    d0.write(QByteArray(1000, '\0'));
    d0.close();
    QFile::copy(QStringLiteral(VELK_PROGRAM_DIR "/rcdf.modl"), prog + QStringLiteral("/rcdf.modl"));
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
    editing::installRecordEditing(app);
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
