// The yardstick of velk6 started with a document: a bare Qt main window,
// started the way velk6 is, that copies the document's database image into a
// file of its own, opens it with SQLite and shows its first 30 summary rows in
// a table before it acknowledges the command channel.
//   velk_copy_window <document> <copy>
#include "bench/shell/barewindow.h"

#include <QFile>
#include <QMenuBar>
#include <QTableWidget>
#include <fcntl.h>
#include <sqlite3.h>
#include <unistd.h>

namespace {

// Copies the image after the container's header (tag, length, header text,
// password) into copy; false when the file is no container.
bool copyImage(const QByteArray& document, const QByteArray& copy)
{
    const int in = ::open(document.constData(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return false;
    char fixed[20];
    bool ok = ::pread(in, fixed, sizeof fixed, 0) == sizeof fixed;
    const qint64 offset = 28 + QByteArray(fixed + 10, 10).trimmed().toLongLong();
    const int out = ::open(copy.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    loff_t from = offset;
    while (ok && out >= 0) {
        const ssize_t n = ::copy_file_range(in, &from, out, nullptr, size_t(1) << 30, 0);
        if (n <= 0) {
            ok = n == 0;
            break;
        }
    }
    ::close(in);
    if (out >= 0)
        ::close(out);
    return ok && out >= 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    return benchwindow::runBareWindow([&](QMainWindow& window) {
        window.menuBar()->addMenu(QStringLiteral("文件(&F)"))->addAction(QStringLiteral("退出(&X)"));
        auto* table = new QTableWidget(0, 4, &window);
        window.setCentralWidget(table);
        if (argc < 3 || !copyImage(QFile::encodeName(QString::fromLocal8Bit(argv[1])), argv[2]))
            return;
        sqlite3* db = nullptr;
        sqlite3_stmt* st = nullptr;
        if (sqlite3_open_v2(argv[2], &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK
            && sqlite3_prepare_v2(db, "select * from 汇总 limit 30", -1, &st, nullptr) == SQLITE_OK) {
            table->setColumnCount(sqlite3_column_count(st));
            for (int row = 0; sqlite3_step(st) == SQLITE_ROW; ++row) {
                table->insertRow(row);
                for (int c = 0; c < table->columnCount(); ++c)
                    table->setItem(row, c, new QTableWidgetItem(QString::fromUtf8(
                                               reinterpret_cast<const char*>(sqlite3_column_text(st, c)))));
            }
        }
        sqlite3_finalize(st);
        sqlite3_close(db);
    });
}
