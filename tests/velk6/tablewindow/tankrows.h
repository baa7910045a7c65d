#pragma once
// velk6 with one document whose main batch holds six 罐明细 rows, shown as
// the detail table; helpers to place the current cell and read the shown
// texts, the status panels and the boxes.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/tablecommands.h"

#include <QFile>

namespace gridtest {

inline const QString B1 = "080501000000001", B2 = "080502000000001";

inline QByteArray readFileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
inline constexpr int kTank = 3, kProduct = 4, kLevel = 5;

class Commands : public GridTest {
protected:
    // One batch with six 罐明细 rows, shown as the detail table:
    //   row  罐号  品名   液位_m
    //   1    T1    柴油   9
    //   2    T2    o'k    100
    //   3    T3    柴油   10
    //   4          汽油   -5
    //   5    T1    柴油   2.5
    //   6    t1    ABC    abc
    tablewindow::Form12* tankRows()
    {
        start();
        tablewindow::Form12* w = newDocument();
        db::Connection conn;
        EXPECT_TRUE(conn.open(slot(1).workPath));
        EXPECT_TRUE(conn.execute("delete from 汇总"));
        addBatch(1, B1, "2008-5-1 8:0:0", "长江1");
        const QList<QStringList> rows {{"T1", "柴油", "9"}, {"T2", "o'k", "100"}, {"T3", "柴油", "10"},
                                       {"", "汽油", "-5"},  {"T1", "柴油", "2.5"}, {"t1", "ABC", "abc"}};
        for (int i = 0; i < rows.size(); ++i)
            insert(1, "罐明细", {"明细号", "★", "时间", "罐号", "品名", "液位_m"},
                   {B1 + QString("-000%1").arg(i + 1), "", "2008-5-1 8:0:0", rows[i][0], rows[i][1], rows[i][2]});
        w->requeryTable();
        showTable(0);
        showTable(1);
        common::scriptAnswers({});
        return w;
    }
    tablewindow::TableCommands& cmds() { return grids().commands(); }
    QStringList column(tablewindow::Form12* w, int col)
    {
        QStringList out;
        for (qint64 r = 1; r <= w->DataGrid1->recordCount(); ++r)
            out << w->DataGrid1->cellText(r, col);
        return out;
    }
    // A click on the cell of the row and column (the window shown first).
    void at(tablewindow::Form12* w, qint64 row, int col)
    {
        if (!app->mainWindow().isVisible())
            showWindow();
        clickCell(w, row, col, Qt::KeyboardModifiers());
        ASSERT_EQ(w->DataGrid1->bookmark(), row);
        ASSERT_EQ(app->focus.currentColumn, col);
    }
    // An item of the 查询 menu by its name and index, as a clerk uses it.
    void query(const char* item, int index)
    {
        QAction* a = app->mainWindow().action(QStringLiteral("%1(%2)").arg(QString::fromUtf8(item)).arg(index));
        ASSERT_TRUE(a) << item << index;
        useItem(a);
    }
    // 快速筛选 m (0 全等, 1 包含, 2 排除, 3 编辑).
    void quickFilter(int m) { query("qUery_快速筛选", m); }
    // The find item of 查询 > 光标定位 for a direction and a mode.
    void find(int direction, int mode)
    {
        static constexpr int items[7][2] = {{0, -1}, {-1, 0}, {1, 0}, {-1, 1}, {1, 1}, {-1, 2}, {1, 2}};
        for (int i = 0; i < 7; ++i)
            if (items[i][0] == direction && items[i][1] == mode) {
                query("qUery_光标定位", i);
                return;
            }
        FAIL() << "no find item for " << direction << ", " << mode;
    }
    QString panel(int p) { return app->mainWindow().panelText(p); }
    // The last box shown; an empty one when none was (a check on it then
    // fails by its text instead of reading past the list).
    const common::ShownBox& lastBox()
    {
        static const common::ShownBox none{};
        return common::shownBoxes().isEmpty() ? none : common::shownBoxes().last();
    }
};


} // namespace gridtest
