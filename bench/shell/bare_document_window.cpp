// The yardstick of velk6 started with a document: a bare Qt program started
// the same way (the document's path its one argument). It takes the command
// service at once and holds the messages, copies the document's database
// image into the program folder (VELK_PROGRAM_FOLDER) with plain file reads
// and writes, opens the copy through the sqlite3 C API, shows the first 30
// rows of 罐明细 in a QTableView in its main window, and then acknowledges
// the messages from its event loop.
#include "bench/common/barerows.h"
#include "bench/shell/heldservice.h"

#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QTableView>

#include <sqlite3.h>

namespace {

// The database image of the document (from the SQLite header on) copied to
// `target`; false when the document holds none or cannot be copied.
bool copyImage(const QString& document, const QString& target)
{
    QFile in(document);
    QFile out(target);
    if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    const qint64 start = in.peek(64 * 1024).indexOf(QByteArray("SQLite format 3", 16));
    if (start < 0 || !in.seek(start))
        return false;
    QByteArray chunk(1 << 20, Qt::Uninitialized);
    for (qint64 n; (n = in.read(chunk.data(), chunk.size())) > 0;)
        if (out.write(chunk.constData(), n) != n)
            return false;
    return out.flush();
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    ipc::CommandServer server;
    shellbench::holdCommandService(server);
    const QStringList args = QApplication::arguments();
    if (args.size() < 2)
        return 2;
    const QString copy = qEnvironmentVariable("VELK_PROGRAM_FOLDER") + QStringLiteral("/bare.tmp");
    if (!copyImage(args[1], copy))
        return 1;
    sqlite3* handle = nullptr;
    if (sqlite3_open_v2(QFile::encodeName(copy).constData(), &handle, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK)
        return 1;
    int status = 0;
    {
        benchrows::BareRowsModel model(handle, "select * from 罐明细");
        QMainWindow window;
        auto* table = new QTableView;
        table->setModel(&model);
        window.setCentralWidget(table);
        window.resize(1066, 533);
        window.show();
        server.release();
        status = QApplication::exec();
    }
    sqlite3_close(handle);
    QFile::remove(copy);
    return status;
}
