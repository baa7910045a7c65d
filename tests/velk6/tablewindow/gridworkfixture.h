#pragma once
// A document whose 罐明细 view of one batch holds a given number of rows, in
// velk6 as its main puts it together.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "platform/winui/keystate.h"
#include "velk6/shell/mdiform1.h"

#include <QLabel>

namespace gridtest {

class GridWork : public GridTest {
protected:
    void TearDown() override
    {
        GridTest::TearDown();
    }

public:
    static inline const QString batch = QStringLiteral("080501000000001");
    // The key of detail row n (1-based): batch + "-" + four digits.
    static QString detailKey(int n) { return batch + QStringLiteral("-%1").arg(n, 4, 10, QLatin1Char('0')); }

    // velk6 with one batch and `rows` 罐明细 rows of it shown (marks "m1",
    // "m2" ...).
    tablewindow::Form12* detailView(int rows);
    QString panel(int k) const { return app->mainWindow().panelText(k); }
};

// The entry item bound to a field of the record, shown on the bar; nullptr
// when none is.
QLineEdit* entryCellOf(GridTest& t, const QString& field);

} // namespace gridtest
