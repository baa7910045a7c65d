// One round trip on the command channel: connect, send a command, get the
// acknowledgement. The server runs its own event loop on another thread.
#include "platform/ipc/commandclient.h"
#include "platform/ipc/commandserver.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include "benchapp.h"

#include <benchmark/benchmark.h>
#include <atomic>

namespace {

void BM_ChannelRoundTrip(benchmark::State& state)
{
    shellbench::ensureApplication<QCoreApplication>();
    QTemporaryDir dir;
    qputenv("VELK_CHANNEL_DIR", QFile::encodeName(dir.filePath(QStringLiteral("channel"))));

    std::atomic<bool> ready {false};
    QThread thread;
    ipc::CommandServer* server = nullptr;
    QObject::connect(&thread, &QThread::started, [&] {
        server = new ipc::CommandServer;
        server->claim(QStringLiteral("velkX|MDIFDDE"));
        server->setHandler([](const ipc::ReceivedCommand&) { return true; });
        ready = true;
    });
    thread.start();
    while (!ready)
        QThread::msleep(1);

    const QString text = QStringLiteral("/数据/二号罐/2024年3月计量记录.rcdf");
    int64_t accepted = 0;
    for (auto _ : state)
        accepted += ipc::sendCommand(QStringLiteral("velkX|MDIFDDE"), text, 5000) == ipc::SendResult::Accepted;
    if (accepted != state.iterations())
        state.SkipWithError("a command was not acknowledged");
    QMetaObject::invokeMethod(server, [server] { delete server; }, Qt::BlockingQueuedConnection);
    thread.quit();
    thread.wait();
}
BENCHMARK(BM_ChannelRoundTrip)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
