// The grid window as velk6 opens, activates and closes it.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "common/msgbox.h"
#include "platform/db/connection.h"
#include "platform/ipc/processtracker.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QTest>
#include <QTimer>

using namespace gridtest;
using tablewindow::Form12;

TEST_F(GridTest, ANewDocumentGetsItsFirstBatchAndAnOpenedOneItsLastBatch)
{
    start();
    Form12* w = newDocument();
    ASSERT_TRUE(w);
    EXPECT_EQ(w->objectName(), "Form12");
    // a new document: one summary record, marked 新, the main batch
    ASSERT_EQ(w->DataGrid1->recordCount(), 1);
    const QString first = w->DataGrid1->cellText(1, 0);
    EXPECT_EQ(first.size(), 15);
    EXPECT_EQ(w->DataGrid1->cellText(1, 1), "新");
    EXPECT_EQ(slot(1).mainBatch, first);
    EXPECT_TRUE(w->DataGrid1->isVisible());
    // the grid holds the typing focus: saving stays usable
    EXPECT_EQ(app->focus.editOrigin, 1);
    EXPECT_TRUE(app->mainWindow().action(QStringLiteral("File_保存"))->isEnabled());
    EXPECT_TRUE(app->mainWindow().action(QStringLiteral("File_另存为"))->isEnabled());

    addBatch(1, "300502120000001", "2030-5-2 12:00:00");
    addBatch(1, "300503120000001", "2030-5-3 12:00:00");   // the latest end
    addBatch(1, "300501120000001", "2030-5-1 12:00:00");
    const QString doc = saveAsAndClose(QStringLiteral("批次.rcdf"));
    EXPECT_EQ(app->docTable.slotCount(), 0);

    w = open(doc);
    ASSERT_TRUE(w);
    EXPECT_EQ(slot(1).mainBatch, "300503120000001");
    EXPECT_EQ(w->DataGrid1->cellText(0, 0), "300503120000001");
    EXPECT_EQ(w->DataGrid1->recordCount(), 4);
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
}

TEST_F(GridTest, AFailedLoadShowsWhyAndFreesTheSlot)
{
    start();
    // The working copy loses its summary table before the window loads
    // (the window is made while the copy is still being written).
    class LoadsDamaged : public Form12 {
    public:
        using Form12::Form12;
        bool load() override
        {
            db::Connection conn;
            EXPECT_TRUE(conn.open(m_documents.docs().current().workPath));
            EXPECT_TRUE(conn.execute(QStringLiteral("drop table 汇总")));
            return Form12::load();
        }
    };
    app->records().setWindowFactory([this](documents::RecordDocuments& docs, int) -> documents::DocumentWindow* {
        return new LoadsDamaged(docs, grids().host(), grids());
    });
    trigger("File_新建new");
    EXPECT_TRUE(boxTitles().contains("打开文档窗口")) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(app->docTable.taken(1));
    EXPECT_FALSE(app->services.documents->stateFlag(velk6::flagDocumentOpen));
    QApplication::processEvents();
    EXPECT_EQ(app->records().window(1), nullptr);
}

TEST_F(GridTest, TwoDocumentsSwapTheirOptionsAtEveryActivation)
{
    start();
    Form12* a = newDocument();
    app->options.optionFlags[5] = true;
    app->options.optionTexts[7] = "甲";
    app->options.optionTexts[50] = "甲50";
    a->view_g2m();
    Form12* b = newDocument();
    ASSERT_NE(a, b);
    app->options.optionFlags[5] = false;
    app->options.optionTexts[7] = "乙";
    app->options.optionTexts[50] = "乙50";
    b->view_g2m();
    app->options.optionTexts[3] = "程序的";   // program-wide: never swapped
    for (int round = 0; round < 2; ++round) {
        a->activate();
        EXPECT_EQ(app->docTable.currentSlot(), a->slotNumber());
        EXPECT_TRUE(app->options.optionFlags[5]);
        EXPECT_EQ(app->options.optionTexts[7], "甲");
        EXPECT_EQ(app->options.optionTexts[50], "甲50");
        b->activate();
        EXPECT_EQ(app->docTable.currentSlot(), b->slotNumber());
        EXPECT_FALSE(app->options.optionFlags[5]);
        EXPECT_EQ(app->options.optionTexts[7], "乙");
        EXPECT_EQ(app->options.optionTexts[50], "乙50");
        EXPECT_EQ(app->options.optionTexts[3], "程序的");
    }
}

TEST_F(GridTest, TheCellTextGoesToTheEditBoxWithItsControlCharacters)
{
    start();
    Form12* w = newDocument();
    insert(1, "汇总", {"汇总号", "备注", "船名"}, {"080509000000001", QString("一行") + QChar(28) + "二行" + QChar(29) + "列", QVariant()});
    ASSERT_EQ(w->requeryTable(), 0);
    const int row = w->DataGrid1->cellText(1, 0) == "080509000000001" ? 1 : 2;
    ASSERT_TRUE(w->DataGrid1->setBookmark(row));
    w->DataGrid1->setCol(w->DataGrid1->columnIndex("备注"));
    w->gridToText();
    EXPECT_EQ(app->mainWindow().Text2->toPlainText(), "一行\n二行\t列");   // CR LF shows as one line break
    // Null stays distinct from "": the cell is Null, the edit box empty
    const int ship = w->DataGrid1->columnIndex("船名");
    EXPECT_TRUE(w->DataGrid1->model()->data(w->DataGrid1->model()->index(row - 1, ship), tablewindow::kNullRole).toBool());
    EXPECT_FALSE(w->DataGrid1->model()->data(w->DataGrid1->model()->index(2 - row, ship), tablewindow::kNullRole).toBool());
    w->DataGrid1->setCol(ship);
    w->gridToText();
    EXPECT_EQ(app->mainWindow().Text2->toPlainText(), "");
}

TEST_F(GridTest, AKeyGivesKeyDownTheMoveRowColChangeAndKeyUpInOrder)
{
    start();
    Form12* w = newDocument();
    addBatch(1, "080509000000001", "2008-5-9 0:00:00");
    addBatch(1, "080509000000002", "2008-5-9 1:00:00");
    ASSERT_EQ(w->requeryTable(), 0);
    ASSERT_TRUE(w->DataGrid1->setBookmark(1));
    QStringList events;
    tablewindow::RecordGrid* g = w->DataGrid1;
    QObject::connect(g, &tablewindow::RecordGrid::KeyDown, w,
                     [&](int key, int shift) { events << QStringLiteral("KeyDown %1 %2 row %3").arg(key).arg(shift).arg(g->bookmark()); });
    QObject::connect(g, &tablewindow::RecordGrid::RowColChange, w, [&](QVariant last, int) {
        events << QStringLiteral("RowColChange from %1 to %2").arg(last.isNull() ? "Null" : last.toString()).arg(g->bookmark());
    });
    QObject::connect(g, &tablewindow::RecordGrid::KeyUp, w, [&](int key, int) { events << QStringLiteral("KeyUp %1").arg(key); });
    g->sendKey(Qt::Key_Down, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(events, QStringList({QStringLiteral("KeyDown %1 3 row 1").arg(Qt::Key_Down), "RowColChange from 1 to 2",
                                   QStringLiteral("KeyUp %1").arg(Qt::Key_Down)}));
    // the record set follows the grid
    EXPECT_EQ(w->recordset()->bookmark(), 2.0);
    // a cancelled selection change is undone
    QObject::connect(g, &tablewindow::RecordGrid::SelChange, w, [](int* cancel) { *cancel = 1; });
    g->split(0)->selectRow(0);
    EXPECT_TRUE(g->selBookmarks().isEmpty());
    EXPECT_FALSE(g->split(0)->selectionModel()->isRowSelected(0));
}

namespace {
QStringList docwardenLines(const shelltest::ShellTest& t)
{
    QStringList lines;
    for (const QByteArray& l : t.readFile(QStringLiteral("docwarden.got")).split('\n'))
        if (!l.isEmpty())
            lines << QString::fromUtf8(l);
    return lines;
}
} // namespace

TEST_F(GridTest, TheAdministratorTimerStartsDocwardenOnceWhenEntryAsksForIt)
{
    start();
    writeFile(QStringLiteral("docwarden.reply"), R"({"mode": "silent"})");
    const QString admins = QString("A") + QChar(4) + "码甲" + QChar(4);
    // The document's own options come with it: they are set once it is open.
    auto withOptions = [&](const QString& administrators, bool entry) {
        Form12* w = newDocument();
        app->options.optionTexts[8] = administrators;
        app->options.optionFlags[23] = entry;
        return w;
    };
    // no administrators: nothing starts; switch 23 off: nothing starts
    // the opening runs the event loop: on a busy machine the 200 ms may be over when it returns
    Form12* w = withOptions(QString(), true);
    EXPECT_EQ(w->TimerAdmin->interval(), 200);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->TimerAdmin->isActive(); }, 5000));
    w = withOptions(admins, false);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !w->TimerAdmin->isActive(); }, 5000));
    EXPECT_EQ(app->state.toolTasks[velk6::toolDocwarden], 0);

    // switch 23 on: docwarden starts once, its line "1" + blank + table
    w = withOptions(admins, true);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !docwardenLines(*this).isEmpty(); }, 30000)) << boxes().join(u'\n').toStdString();
    EXPECT_FALSE(w->TimerAdmin->isActive());
    // Once it has ended, with the timer stopped, nothing starts it again.
    const qint64 task = app->state.toolTasks[velk6::toolDocwarden];
    EXPECT_TRUE(QTest::qWaitFor([&] { return !app->tracker().isRunning(task); }, 30000));
    const QStringList lines = docwardenLines(*this);
    ASSERT_EQ(lines.size(), 1);
    EXPECT_TRUE(lines[0].contains("\"line\":\"1")) << lines[0].toStdString();
}

TEST_F(GridTest, AWindowAwaitingVerificationHidesItsGridAndNeverStartsTheTimer)
{
    start();
    app->options.optionTexts[8] = QString("A") + QChar(4) + "码甲" + QChar(4);
    app->options.optionFlags[23] = true;
    // The window's document waits for an administrator's verification.
    app->records().setWindowFactory([this](documents::RecordDocuments& docs, int k) -> documents::DocumentWindow* {
        docs.docs().slot(k).passwordField = QChar(2) + QStringLiteral("P1234567");
        return new Form12(docs, grids().host(), grids());
    });
    Form12* w = newDocument();
    ASSERT_TRUE(w);
    EXPECT_FALSE(w->DataGrid1->isVisible());
    EXPECT_FALSE(w->TimerAdmin->isActive());
}

TEST_F(GridTest, FontsFollowTheRowHeight)
{
    start();
    Form12* w = newDocument();
    tablewindow::RecordGrid* g = w->DataGrid1;
    const struct {
        int base, height;
        double font, expected;
    } cases[] = {{300, 300, 9, 9}, {300, 600, 9, 18}, {300, 60, 9, 5}, {300, 3000, 9, 50}};
    for (const auto& c : cases) {
        QFont f = g->gridFont();
        f.setPointSizeF(c.font);
        g->setGridFont(f, false);
        g->setRowHeight(c.base);
        w->command("exitRowColChange");
        w->gridLayout().fitFontsToRowHeight();   // base taken from the grid
        g->setRowHeight(c.height);
        w->gridLayout().fitFontsToRowHeight();
        EXPECT_EQ(g->gridFont().pointSizeF(), c.expected) << c.height;
        EXPECT_EQ(g->headFont().pointSizeF(), c.expected) << c.height;
    }
}

TEST_F(GridTest, AMinimisedWindowIgnoresActivationUntilItIsRestored)
{
    start();
    Form12* a = newDocument();
    Form12* b = newDocument();
    ASSERT_TRUE(a && b);
    a->activate();
    app->options.optionTexts[7] = "甲的";
    a->view_g2m();
    b->activate();
    // The window system reports a minimised window as a resize of it.
    a->windowResized(true);
    EXPECT_TRUE(a->wasMinimised());
    // activating it changes nothing, however often
    app->options.optionTexts[7] = "乙的";
    a->activate();
    a->activate();
    EXPECT_EQ(app->docTable.currentSlot(), b->slotNumber());
    EXPECT_EQ(app->options.optionTexts[7], "乙的");
    // restoring it runs the activation: its slot and its options come back
    a->windowResized(false);
    EXPECT_FALSE(a->wasMinimised());
    EXPECT_EQ(app->docTable.currentSlot(), a->slotNumber());
    EXPECT_EQ(app->options.optionTexts[7], "甲的");
    // a further resize runs no activation
    b->activate();
    a->windowResized(false);
    EXPECT_EQ(app->docTable.currentSlot(), b->slotNumber());
    // later activations run as usual
    a->activate();
    EXPECT_EQ(app->docTable.currentSlot(), a->slotNumber());
}
