// refreshCommands as it runs on every move in the grid: a detail table of an
// open, active document with the grid focused on an editable cell.
#include "velk6/program/standins.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/settings.h"

#include <array>
#include <QApplication>
#include <QTemporaryDir>

#include "benchapp.h"

#include <benchmark/benchmark.h>

namespace {

class OpenDocument : public velk6::DocumentStandIn {
public:
    bool stateFlag(documents::StateFlag f) const override
    {
        const int i = static_cast<int>(f);
        return i >= 0 && i < 14 && flags[static_cast<size_t>(i)];
    }
    void setStateFlag(documents::StateFlag f, bool on) override
    {
        const int i = static_cast<int>(f);
        if (i >= 0 && i < 14)
            flags[static_cast<size_t>(i)] = on;
    }
    int currentSlot() const override { return 1; }
    int slotCount() const override { return 1; }
    int currentTable(int) const override { return 1; }
    QString adminLetter(int) const override { return QStringLiteral("A"); }
    std::array<bool, 14> flags {};
};

class Grid : public velk6::GridStandIn {
public:
    std::optional<QString> currentKey(int) const override { return QStringLiteral("240101080000001-Aabc"); }
};

void BM_RefreshCommands(benchmark::State& state)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    shellbench::ensureApplication<QApplication>();
    QTemporaryDir dir;
    winui::setProgramFolder(dir.path());
    winui::settings::setStoreFolder(dir.filePath(QStringLiteral("settings")));

    velk6::Velk6App app;
    app.services.documents = std::make_unique<OpenDocument>();
    app.services.grid = std::make_unique<Grid>();
    app.services.documents->setStateFlag(velk6::flagDocumentOpen, true);
    app.services.documents->setStateFlag(velk6::documentFlag(1), true);
    app.focus.editOrigin = 1;
    app.focus.currentColumn = 4;
    app.focus.currentItem = 3;
    app.listing.itemFields = {QString(), QStringLiteral("罐号"), QStringLiteral("液位_m"), QStringLiteral("油温_℃")};
    app.options.optionTexts[62] = QStringLiteral("{05[体积差\x01\x02说明]=a-b}");
    app.mainWindow();

    for (auto _ : state) {
        velk6::refreshCommands();
        app.focus.currentColumn ^= 1;   // a move in the grid
    }
}
BENCHMARK(BM_RefreshCommands)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
