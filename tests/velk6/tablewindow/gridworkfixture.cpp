#include "tests/velk6/tablewindow/gridworkfixture.h"

#include "platform/db/connection.h"
#include "velk6/documents/docslot.h"

namespace gridtest {

tablewindow::Form12* GridWork::detailView(int rows)
{
    start();
    auto bar = std::make_unique<RecordingEntryBar>();
    entryBar = bar.get();
    app->services.entryBar = std::move(bar);
    tablewindow::Form12* w = newDocument();
    db::Connection conn;
    EXPECT_TRUE(conn.open(slot(1).workPath));
    EXPECT_TRUE(conn.execute(QStringLiteral("delete from 汇总")));
    addBatch(1, batch, QStringLiteral("2008-5-1 8:00:00"), QStringLiteral("长江1"));
    EXPECT_TRUE(conn.beginTransaction());
    for (int n = 1; n <= rows; ++n)
        EXPECT_TRUE(conn.execute(QStringLiteral("insert into 罐明细 (明细号, ★, 时间, 品名) values (?, ?, ?, ?)"),
                                 {detailKey(n), QStringLiteral("m%1").arg(n), QStringLiteral("2008-5-1 8:00:00"),
                                  QStringLiteral("柴油")}));
    EXPECT_TRUE(conn.commit());
    EXPECT_EQ(w->requeryTable(), 0);
    grids().查看表(0);
    grids().查看表(1);
    EXPECT_EQ(w->DataGrid1->recordCount(), rows);
    entryBar->calls.clear();
    return w;
}

} // namespace gridtest
