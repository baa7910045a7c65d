// The pending-edit mark a typed value leaves and the question the commands
// ask before they would lose it.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QItemSelectionModel>

using namespace gridtest;
using tablewindow::Form12;

namespace {

QString panel(velk6::Velk6App& app, int i) { return app.mainWindow().panelText(i); }

} // namespace

// Runs through one mark's life on a fresh document: no mark and no question, a mark set by
// markEdited, the question answered both ways, and a refusal where no cell is current.
TEST_F(GridTest, MarkingAnEditSetsTheMarkAndTheGuardAsksBeforeLosingIt)
{
    start();
    Form12* w = newDocument();
    ASSERT_TRUE(w);
    documents::DocSlot& s = slot(1);
    s.modified = false;
    // Starting values that differ from what markEdited must leave, so the checks after it prove
    // that it changed them.
    s.rangeFrameState = 1;
    app->mainWindow().setPanelText(1, QStringLiteral("旧"));

    // Nothing pending: no box, the command runs.
    common::scriptAnswers({});
    EXPECT_EQ(app->records().guardPendingEdit(QStringLiteral("排序")), 0);
    EXPECT_TRUE(common::shownBoxes().isEmpty());

    app->records().markEdited();
    EXPECT_EQ(s.statusText, "...");
    EXPECT_TRUE(s.modified);
    EXPECT_EQ(s.rangeFrameState, 0);
    EXPECT_EQ(panel(*app, 1), "");
    EXPECT_EQ(panel(*app, 4), "...");

    const int c = w->DataGrid1->columnIndex(QStringLiteral("备注"));
    ASSERT_GE(c, 0);
    w->DataGrid1->setCol(c);
    // The question names the current column and its value, so the expected text is built from this
    // cell.
    const QString cell = w->DataGrid1->cellText(0, c);

    struct Case {
        int button;
        int result;
        QString status;
    };
    // Button 2 gives -1 and leaves the mark; button 1 gives 0 and clears it. Button 1 has to come
    // last, because panel 4 is expected to be empty after the loop.
    for (const Case& k : {Case {2, -1, "..."}, Case {1, 0, ""}}) {
        SCOPED_TRACE(k.button);
        // The mark is set anew for each pass, as the guard shows no box without one.
        s.statusText = QStringLiteral("...");
        common::scriptAnswers({{k.button, std::nullopt}});
        EXPECT_EQ(app->records().guardPendingEdit(QStringLiteral("排序")), k.result);
        // One box is expected in both passes, which holds only if scriptAnswers starts the list of
        // shown boxes afresh.
        ASSERT_EQ(common::shownBoxes().size(), 1);
        const common::ShownBox& box = common::shownBoxes().first();
        EXPECT_EQ(box.title, "排序");
        EXPECT_EQ(box.text, QStringLiteral("输入数据后请按回车键或者点击其他单元格，直到下边状态栏中的“...”消失为止，否则最后输入的数据有可能丢失。\n\n若现在排序，最后输入的数据（备注=")
                                + cell + QStringLiteral("）有可能丢失！\n\n确定排序吗？"));
        EXPECT_EQ(s.statusText, k.status);
    }
    EXPECT_EQ(panel(*app, 4), "");

    // No current column: the value cannot be named, every guarded command is refused.
    w->DataGrid1->split(0)->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
    ASSERT_EQ(w->DataGrid1->col(), -1);
    s.statusText = QStringLiteral("...");
    common::scriptAnswers({});
    EXPECT_EQ(app->records().guardPendingEdit(QStringLiteral("自动筛选")), -1);
    ASSERT_EQ(common::shownBoxes().size(), 1);
    EXPECT_EQ(common::shownBoxes().first().title, "自动筛选");
    EXPECT_TRUE(common::shownBoxes().first().text.startsWith(QStringLiteral("当前焦点不在单元格中，请点击任意一个单元格或录入栏......\n")));
    EXPECT_EQ(common::shownBoxes().first().captions.value(0), "知道了");
    // A refusal leaves the mark standing, so the edit still counts as pending.
    EXPECT_EQ(s.statusText, "...");
}
