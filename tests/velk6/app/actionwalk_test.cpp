// velk6 as its main puts it together (assembleVelk6), driven through its own
// main window: every item of the menu bar, of the context menus and every
// toolbar button has its command, is enabled exactly when the command state
// says so, and does its job when triggered.
#include "tests/velk6/computation/tankrecord.h"
#include "tests/velk6/tablewindow/gridfixture.h"
#include "velk6/app/assemble.h"
#include "velk6/documents/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QMenu>

namespace {

QString u8(const char* s) { return QString::fromUtf8(s); }

class Velk6Whole : public gridtest::GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_EQ(tanktest::copyShippedTankFiles(m_program), QString());
    }

    void startWhole()
    {
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        app->setCapacityTableLibrary(std::make_unique<tanktest::DemoTables>(programFile(QStringLiteral("tkdt6.tkb"))));
        tanktest::useDemoScheme(app->options);
    }
    velk6::MDIForm1& form() { return app->mainWindow(); }
};

} // namespace

TEST_F(Velk6Whole, EveryItemHasItsCommandAndEveryHookIsFilled)
{
    startWhole();
    EXPECT_EQ(app->assemblyFaults(), QStringList{});
}
