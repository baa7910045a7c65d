#pragma once
// velk6 as its main puts it together, started, the entry bar and the edit
// bar shown.
#include "velk6/app/assemble.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/shell/entry/installentrycells.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/gridwindows.h"

#include <QAction>
#include <memory>

namespace bartest {

inline velk6::Velk6App::Start startWithBars(std::unique_ptr<velk6::Velk6App>& app)
{
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    const velk6::Velk6App::Start started = app->Main({QStringLiteral("velk6")});
    if (started != velk6::Velk6App::Start::Running)
        return started;
    velk6::MDIForm1& form = app->mainWindow();
    // Both bars shown (an empty placement text reads as hidden first).
    for (int i = 0; i < 2 && !form.action(QStringLiteral("View_记录清单"))->isChecked(); ++i)
        form.View_记录清单_Click();
    for (int i = 0; i < 2 && !form.action(QStringLiteral("View_编辑栏"))->isChecked(); ++i)
        form.View_编辑栏_Click();
    return started;
}

} // namespace bartest
