// velk6's main window with a document open, on velk6 as it is assembled: the
// entry bar's switch in the 视图 menu.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>

namespace {

class MainWindowWithDocument : public gridtest::GridTest {};

// The entry bar shown while a document's tank details are shown: its cells
// hold the current record's values.
TEST_F(MainWindowWithDocument, EntryBarSwitchFillsTheCellsOfAnOpenDocument)
{
    start();
    velk6::MDIForm1& form = app->mainWindow();
    QAction* entryBar = form.action(QStringLiteral("View_记录清单"));
    for (int i = 0; i < 2 && !form.action(QStringLiteral("View_工具栏"))->isChecked(); ++i)
        trigger("View_工具栏");
    for (int i = 0; i < 2 && entryBar->isChecked(); ++i)
        trigger("View_记录清单");
    ASSERT_FALSE(entryBar->isChecked());

    // The tank record of a batch, current in the details of the batch.
    const QString batch = QStringLiteral("240101080000001");
    const QString key = batch + QStringLiteral("-0001");
    tablewindow::Form12* w = newDocumentWithBatch(batch, QStringLiteral("2024-1-1 8:00:00"), QStringLiteral("长江1"));
    ASSERT_TRUE(w);
    insert(1, QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("液位_m")}, {key, QStringLiteral("12.345")});
    showTable(0);
    clickCell(w, shownKeys(w).indexOf(batch) + 1, QStringLiteral("船名"));
    showTable(1);
    ASSERT_EQ(slot(1).currentTable, 1);
    clickCell(w, shownKeys(w).indexOf(key) + 1, QStringLiteral("液位_m"));

    // A placement the switch left empty reads as hidden first.
    for (int i = 0; i < 2 && !entryBar->isChecked(); ++i)
        trigger("View_记录清单");
    EXPECT_TRUE(entryBar->isChecked());
    const int item = app->listing.itemFields.indexOf(QStringLiteral("液位_m"));
    ASSERT_GT(item, 0) << app->listing.itemFields.join(u' ').toStdString();
    auto* cell = form.findChild<QLineEdit*>(QStringLiteral("Text1(%1)").arg(item));
    ASSERT_TRUE(cell);
    EXPECT_TRUE(cell->isVisible());
    EXPECT_EQ(cell->text(), QStringLiteral("12.345"));
    EXPECT_TRUE(form.action(QStringLiteral("View_清单项目设置"))->isEnabled());
}

} // namespace
