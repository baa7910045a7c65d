#pragma once
// A document whose 罐明细 view of one batch holds a given number of rows,
// with an entry bar that records what the grid window asks of it.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "platform/winui/keystate.h"
#include "velk6/shell/mdiform1.h"

#include <QLabel>

namespace gridtest {

// The entry bar as the grid window sees it: every call written down.
class RecordingEntryBar : public velk6::EntryBarServices {
public:
    QStringList calls;
    QList<int> bordered;   // items given a border, in order
    void refreshListing(const QString& tableName, int kind) override
    {
        calls << QStringLiteral("refreshListing %1 %2").arg(tableName).arg(kind);
    }
    void combo1AddMemItem(const QString& caption, int column) override
    {
        calls << QStringLiteral("combo1AddMemItem %1 %2").arg(caption).arg(column);
    }
    void combo1Save() override { calls << QStringLiteral("combo1Save"); }
    bool changeEditter() override { calls << QStringLiteral("changeEditter"); return false; }
    void setItemBorder(int item, bool on) override
    {
        if (on)
            bordered << item;
    }
    void sendTextToFun(const QString& text) override { calls << QStringLiteral("sendTextToFun ") + text; }
    int layoutListing(int mode, bool, bool) override
    {
        calls << QStringLiteral("layoutListing %1").arg(mode);
        return 0;
    }
};

class GridWork : public GridTest {
protected:
    void TearDown() override
    {
        winui::keys::clearTestState();
        GridTest::TearDown();
    }

public:
    static inline const QString batch = QStringLiteral("080501000000001");
    // The key of detail row n (1-based): batch + "-" + four digits.
    static QString detailKey(int n) { return batch + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0')); }

    // velk6 with one batch and `rows` 罐明细 rows of it shown (marks "m1",
    // "m2" ...); the entry bar records its calls.
    tablewindow::Form12* detailView(int rows);
    QString panel(int k) const { return app->mainWindow().panelText(k); }

    RecordingEntryBar* entryBar = nullptr;
};

} // namespace gridtest
