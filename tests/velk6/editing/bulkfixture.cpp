/*
 * Starts velk6 in process and lets the bulk record tests look behind its windows. startBulk must
 * come first, since the service access, window clicks and default path all go through the
 * application it creates. Rows are read back over a separate read-only connection, and keys and
 * rowByKey are filters over that full read. exec bypasses velk6 altogether, so a window has to be
 * requeried before it shows such a change.
 */
#include "tests/velk6/editing/bulkfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "velk6/program/docslot.h"
#include "velk6/app/assemble.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>

#include <sqlite3.h>

namespace bulktest {

// An ASSERT in a helper leaves the helper but not the test, so a failed start is recorded while
// the test body runs on.
void BulkTest::startBulk()
{
    app = std::make_unique<velk6::Velk6App>();
    velk6::assembleVelk6(*app);
    ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
}

// The cast is unchecked: the service must really be a BulkEditing, and startBulk must have run.
editing::BulkEditing& BulkTest::bulk() const { return *static_cast<editing::BulkEditing*>(app->services.bulkEdit.get()); }

QList<QVariantList> BulkTest::rows(const QString& path, const QString& table) const
{
    db::Connection conn;
    EXPECT_TRUE(conn.open(path.isEmpty() ? slot(1).workPath : path, db::Connection::Mode::ReadOnly));
    db::Recordset rs(conn);
    EXPECT_TRUE(rs.open(QStringLiteral("select * from ") + table + QStringLiteral(" order by 1")));
    QList<QVariantList> out;
    // A failed open is recorded by the EXPECT above and leaves the list empty, because isOpen is
    // tested before the recordset is touched.
    for (; rs.isOpen() && !rs.eof(); (void)rs.moveNext()) {
        QVariantList row;
        for (int i = 0; i < rs.fieldCount(); ++i)
            row << rs.value(i);
        out << row;
    }
    return out;
}

QStringList BulkTest::keys(const QString& path, const QString& table) const
{
    QStringList out;
    for (const QVariantList& r : rows(path, table))
        out << r.value(0).toString();
    return out;
}

QVariantList BulkTest::rowByKey(const QString& table, const QString& key) const
{
    for (const QVariantList& r : rows({}, table))
        if (r.value(0).toString() == key)
            return r;
    return {};
}

// An empty path does not stand for slot 1 here, as it does in rows: SQLite would open a temporary
// database, so pass the full path.
void BulkTest::exec(const QString& path, const QString& sql) const
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(QFile::encodeName(path).constData(), &db), SQLITE_OK);
    sqlite3_busy_timeout(db, 10000);   // velk6's own connections may be reading
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &message);
    EXPECT_EQ(rc, SQLITE_OK) << (message ? message : "");
    sqlite3_free(message);
    sqlite3_close(db);
}

void BulkTest::selectRows(tablewindow::Form12* w, const QString& list)
{
    // The grid takes the focus with a click on a cell of its current record
    // (column 4, an editable column of every record table), then the rows
    // are typed into the prompt of 编辑 > 选整行; its box is not the test's.
    if (!app->mainWindow().isVisible())
        showWindow();
    const int editable = 4;
    // A bookmark below 1 is raised to 1, so the click lands on the first row.
    clickCell(w, std::max<qint64>(1, w->DataGrid1->bookmark()), editable, Qt::KeyboardModifiers());
    common::scriptAnswers({{1, list}});
    trigger("Edit_选整行");
    common::scriptAnswers({});
}

QString BulkTest::clipboard() const { return QApplication::clipboard()->text(); }
void BulkTest::setClipboard(const QString& text) const { QApplication::clipboard()->setText(text); }

QString BulkTest::lastBox() const
{
    const QStringList b = boxes();
    return b.isEmpty() ? QString() : b.last();
}

// Setting an empty script also drops the record of boxes shown so far.
void BulkTest::clearBoxes() const { common::scriptAnswers({}); }

} // namespace bulktest
