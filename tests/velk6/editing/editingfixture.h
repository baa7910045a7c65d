#pragma once
// velk6 with its grid windows and record editing on a program folder of its
// own, with the clock fixed where a test says so.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/text/clock.h"
#include "velk6/program/docslot.h"
#include "velk6/editing/recordediting.h"
#include "velk6/shell/commandstate.h"

namespace editingtest {

class EditingTest : public gridtest::GridTest {
protected:
    void TearDown() override
    {
        text::clock::clearFixed();
        GridTest::TearDown();
    }

public:
    editing::RecordEditing& editing() const { return *static_cast<editing::RecordEditing*>(app->services.editing.get()); }

    // Column `column` of every row of `table` in the slot's working copy
    // whose condition holds, in key order.
    QStringList stored(int k, const QString& table, const QString& column, const QString& condition = "1 = 1",
                       const QVariantList& values = {}) const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(k).workPath));
        db::Recordset rs;
        EXPECT_TRUE(rs.open(conn,
                            "select " + column + " from " + table + " where " + condition + " order by "
                                + (table == "汇总" ? "汇总号" : "明细号"),
                            values, db::CursorType::Static, db::LockType::ReadOnly));
        QStringList out;
        for (; !rs.eof(); (void)rs.moveNext())
            out << rs.text(0);
        return out;
    }

    // The window showing detail table `table` of the batch `batch` (clicked
    // on the summary table, the table's toolbar button clicked), its last
    // row clicked.
    tablewindow::Form12* detailView(int table, const QString& batch)
    {
        tablewindow::Form12* w = current();
        if (slot(w->slotNumber()).currentTable != 0)
            showTable(0);
        EXPECT_EQ(w->requeryTable(), 0);
        for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
            if (w->DataGrid1->cellText(r, 0) == batch)
                clickCell(w, r, QStringLiteral("汇总号"));
        showTable(table);
        EXPECT_EQ(slot(w->slotNumber()).mainBatch, batch);
        if (w->DataGrid1->recordCount() > 0)
            clickCell(w, w->DataGrid1->recordCount(), QStringLiteral("明细号"));
        return w;
    }

    qint64 rowCount(int k, const QString& table) const
    {
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(k).workPath));
        const auto n = conn.scalar("select count(*) from " + table);
        EXPECT_TRUE(n) << n.error();
        return n ? n->toLongLong() : -1;
    }

    // Moves the grid to column `name`, as a click on it would.
    void goToColumn(tablewindow::Form12* w, const QString& name)
    {
        w->DataGrid1->setCol(w->DataGrid1->columnIndex(name));
        app->focus.currentColumn = w->DataGrid1->col();
        velk6::refreshCommands();
    }

    static void fixClock(const QString& iso)
    {
        text::clock::setFixed(QDateTime::fromString(iso, Qt::ISODateWithMs));
    }
};

} // namespace editingtest
