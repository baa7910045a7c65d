/*
 * Seeds detail rows straight into the working database of document slot 1, brings the open window
 * up to date with them, and looks up the visible entry item bound to a field.
 */
#include "tests/velk6/tablewindow/gridworkfixture.h"

#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"

namespace gridtest {

tablewindow::Form12* GridWork::detailView(int rows)
{
    start();
    tablewindow::Form12* w = newDocumentWithBatch(batch, QStringLiteral("2008-5-1 8:00:00"), QStringLiteral("长江1"));
    db::Connection conn;
    EXPECT_TRUE(conn.open(slot(1).workPath));
    EXPECT_TRUE(conn.beginTransaction());
    for (int n = 1; n <= rows; ++n)
        EXPECT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 品名) values (?, ?, ?, ?)"),
                                 {detailKey(n), QStringLiteral("m%1").arg(n), QStringLiteral("2008-5-1 8:00:00"),
                                  QStringLiteral("柴油")}));
    EXPECT_TRUE(conn.commit());
    EXPECT_EQ(w->requeryTable(), 0);
    // The rows went in behind the window's back, so the requery comes first; switching away and
    // back then shows table 1 afresh before its rows are counted.
    showTable(0);
    showTable(1);
    EXPECT_EQ(w->DataGrid1->recordCount(), rows);
    return w;
}

QLineEdit* entryCellOf(GridTest& t, const QString& field)
{
    // Items are numbered from 1; a hidden match doesn't end the search.
    for (int i = 1; i < t.app->listing.itemFields.size(); ++i)
        if (t.app->listing.itemFields[i] == field)
            if (auto* c = t.app->mainWindow().findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(i)); c && c->isVisible())
                return c;
    return nullptr;
}

} // namespace gridtest
