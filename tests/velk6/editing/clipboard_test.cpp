// Cut, copy and paste of records through velk6's own grid window.
#include "tests/velk6/editing/bulkfixture.h"

#include "common/msgbox.h"
#include "platform/text/clock.h"
#include "platform/winui/keystate.h"
#include "velk6/program/docslot.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMdiSubWindow>
#include <utility>

using namespace bulktest;
using tablewindow::Form12;

namespace {

class ClipTest : public BulkTest {
protected:
    void TearDown() override
    {
        text::clock::clearFixed();
        BulkTest::TearDown();
    }
    // A document whose summary shows the template's first batch and then
    // batches 1 to n, in this order.
    Form12* documentWithBatches(int n)
    {
        startBulk();
        Form12* w = newDocument();
        for (int i = 1; i <= n; ++i)
            addBatch(1, QStringLiteral("3005") + QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0')) + QStringLiteral("120000001"),
                     QStringLiteral("2030-5-%1 12:00:00").arg(i), QStringLiteral("船%1").arg(i));
        w->requeryTable();
        return w;
    }
    // The summary rows as texts (a cut leaves empty texts where Nulls were).
    QList<QStringList> texts() const
    {
        QList<QStringList> out;
        for (const QVariantList& r : rows({}, QStringLiteral("汇总"))) {
            QStringList t;
            for (const QVariant& v : r)
                t << v.toString();
            out << t;
        }
        return out;
    }
    // The bookmark of the row with key in the window.
    qint64 rowOf(Form12* w, const QString& key) const { return shownKeys(w).indexOf(key) + 1; }
    // The tank details of one batch, shown in 罐明细 (all batches).
    Form12* detailsWithKeys(const QStringList& keys)
    {
        startBulk();
        Form12* w = newDocument();
        addBatch(1, QStringLiteral("300501120000001"), QStringLiteral("2030-5-1 12:00:00"), QStringLiteral("甲"));
        // one second apart: the view shows them in this order
        for (int i = 0; i < keys.size(); ++i)
            insert(1, QStringLiteral("罐明细"),
                   {QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间"), QStringLiteral("品名")},
                   {keys[i], QStringLiteral("m"), QStringLiteral("2008-5-1 8:00:%1").arg(i), QStringLiteral("T1")});
        // The batch current on the summary becomes the main batch: its rows
        // are there, so no empty one is added.
        w->requeryTable();
        clickCell(w, rowOf(w, QStringLiteral("300501120000001")), QStringLiteral("船名"));
        showTable(-1);
        EXPECT_EQ(slot(1).mainBatch, QStringLiteral("300501120000001"));
        return current();
    }
};

} // namespace

TEST_F(ClipTest, CopiedWholeRowsAreLinesOfEveryFieldKeyFirst)
{
    Form12* w = documentWithBatches(7);
    selectRows(w, QStringLiteral("2,3,7"));
    const bool modifiedBefore = slot(1).modified;
    trigger("Edit_复制");
    const QStringList lines = clipboard().split(u'\n');
    ASSERT_EQ(lines.size(), 3) << clipboard().toStdString();
    EXPECT_FALSE(clipboard().endsWith(u'\n'));
    const QStringList expected {"300501120000001", "300502120000001", "300506120000001"};
    for (int i = 0; i < 3; ++i) {
        const QStringList cells = lines[i].split(u'\t');
        EXPECT_EQ(cells.size(), 44);
        EXPECT_EQ(cells.value(0), expected[i]);
        EXPECT_EQ(cells.value(3), QStringLiteral("2030-5-%1 12:0:0").arg(expected[i].mid(4, 2).toInt()));
    }
    EXPECT_EQ(slot(1).modified, modifiedBefore);   // a copy changes nothing
    EXPECT_TRUE(w->DataGrid1->isVisible());
    EXPECT_TRUE(app->mainWindow().isEnabled());
    EXPECT_EQ(slot(1).clipboardBusy, 0);
    EXPECT_TRUE(app->mainWindow().panelText(4).startsWith(QStringLiteral("复制完毕 —— ")));
}

TEST_F(ClipTest, ACellRangeOfOneColumnKeepsABlankForItsNullValue)
{
    startBulk();
    Form12* w = newDocument();
    const QStringList cols {QStringLiteral("汇总号"), QStringLiteral("结束时间"), QStringLiteral("船名")};
    insert(1, QStringLiteral("汇总"), cols, {"300501120000001", "2030-5-1 12:00:00", "x"});
    insert(1, QStringLiteral("汇总"), cols, {"300502120000001", "2030-5-2 12:00:00", QVariant()});
    insert(1, QStringLiteral("汇总"), cols, {"300503120000001", "2030-5-3 12:00:00", "z"});
    w->requeryTable();
    const int ship = w->DataGrid1->columnIndex(QStringLiteral("船名"));
    // The range clicked: its first cell, then its last with Shift held.
    showWindow();
    clickCell(w, 2, ship, {});
    clickCell(w, 4, ship, Qt::ShiftModifier);
    const documents::DocSlot& s = slot(1);
    ASSERT_EQ(QList<int>({s.rangeFirstRow, s.rangeLastRow, s.rangeFirstCol, s.rangeLastCol}), QList<int>({2, 4, ship, ship}));
    trigger("Edit_复制");
    EXPECT_EQ(clipboard(), QStringLiteral("x\n \nz"));
}

TEST_F(ClipTest, ACutLeavesKeysAndTimesAndPastingItBackRestoresTheRest)
{
    Form12* w = documentWithBatches(6);
    const QList<QStringList> before = texts();
    text::clock::setFixed(QDateTime(QDate(2031, 1, 2), QTime(3, 4, 5)));
    selectRows(w, QStringLiteral("4-6"));
    trigger("Edit_剪切");
    EXPECT_TRUE(slot(1).modified);
    const QString cut = clipboard();
    EXPECT_EQ(cut.count(u'\n'), 2);
    for (const QVariantList& r : rows({}, QStringLiteral("汇总"))) {
        const QString key = r[0].toString();
        if (key < QStringLiteral("300503") || key >= QStringLiteral("300506"))
            continue;
        EXPECT_EQ(r[1].toString(), "") << key.toStdString();   // ★ emptied too
        EXPECT_EQ(r[2].toString(), "2031-1-2 3:4:5");
        EXPECT_EQ(r[3].toString(), "2031-1-2 3:4:5");
        EXPECT_EQ(r[4].toString(), "");
    }

    // Back onto row 4 as one selected whole row (its header clicked): the
    // key column is not written.
    clickRowHeader(w, 4);
    ASSERT_EQ(w->DataGrid1->selBookmarks(), QList<qint64>({4}));
    common::scriptAnswers({button(1)});
    trigger("Edit_粘贴");
    EXPECT_TRUE(boxes().join(u'\n').contains(QStringLiteral("粘贴内容共3行，从当前行开始粘贴？！")));
    EXPECT_EQ(texts(), before);
    EXPECT_EQ(app->mainWindow().panelText(4), QStringLiteral(" ... 粘贴完毕"));
}

TEST_F(ClipTest, RowsSignedByAnotherAdministratorRefuseAMultiLinePasteOnly)
{
    Form12* w = detailsWithKeys({"300501120000001-D001", "300501120000001-E002", "300501120000001-1003"});
    loginAs(u'D');
    ASSERT_EQ(rowOf(w, "300501120000001-E002"), rowOf(w, "300501120000001-D001") + 1) << shownKeys(w).join(u' ').toStdString();
    showWindow();
    // The text copied first, then the cell clicked: the menu is refreshed
    // by the click.
    setClipboard(QStringLiteral("甲\n乙\n"));
    clickCell(w, rowOf(w, "300501120000001-D001"), 4, {});
    trigger("Edit_粘贴");
    EXPECT_EQ(lastBox(), QStringLiteral("粘贴|目标第2行有管理员【E】的数字签名，不能粘贴!"));
    EXPECT_EQ(rowByKey(QStringLiteral("罐明细"), "300501120000001-D001")[4].toString(), "T1");

    // On E's record the menus offer neither paste nor cut.
    setClipboard(QStringLiteral("丙"));
    clickCell(w, rowOf(w, "300501120000001-E002"), 4, {});
    EXPECT_FALSE(app->mainWindow().action(QStringLiteral("Edit_粘贴"))->isEnabled());
    EXPECT_FALSE(app->mainWindow().action(QStringLiteral("Edit_剪切"))->isEnabled());
    // A single value and a cut make no signature test: on D's own record,
    // E's the row after it, they go through.
    clickCell(w, rowOf(w, "300501120000001-D001"), 4, {});
    trigger("Edit_粘贴");
    EXPECT_EQ(rowByKey(QStringLiteral("罐明细"), "300501120000001-D001")[4].toString(), "丙");
    EXPECT_EQ(rowByKey(QStringLiteral("罐明细"), "300501120000001-E002")[4].toString(), "T1");
    trigger("Edit_剪切");
    EXPECT_EQ(clipboard(), QStringLiteral("丙"));
    EXPECT_EQ(rowByKey(QStringLiteral("罐明细"), "300501120000001-D001")[4].toString(), "");
}

TEST_F(ClipTest, EachLineIsCheckedWholeBeforeItIsWritten)
{
    Form12* w = detailsWithKeys({"300501120000001-1001", "300501120000001-1002", "300501120000001-1003"});
    const int vessel = w->DataGrid1->columnIndex(QStringLiteral("罐号"));
    showWindow();
    struct Case {
        const char* name;
        QString clip;
        QString box;          // "" = none
        QStringList vessels;  // 罐号, 品名 of rows 1 and 2 afterwards
    } cases[] = {
        {"a later short line", "a\tb\nc\n", "粘贴|粘贴出错：9\n下标越界", {"a", "b", "T1?", "T1"}},
        {"a later line too long", "a\tb\nc\t一二三四五六\n", "粘贴|粘贴出错：3163\n", {"a", "b", "T1?", "T1"}},
        {"foreign CR LF", "a\tb\r\nc\td\r\n", "", {"a", "b", "c", "d"}},
        {"thousands of columns", QString(5000, u'\t'), "粘贴|目标列不足(只有", {"T1?", "T1", "T1?", "T1"}},
    };
    for (const Case& c : cases) {
        exec(slot(1).workPath, QStringLiteral("update 罐明细 set 罐号 = 'T1?', 品名 = 'T1'"));
        w->requeryTable();
        setClipboard(c.clip);
        clickCell(w, rowOf(w, "300501120000001-1001"), vessel, {});
        common::scriptAnswers({});
        trigger("Edit_粘贴");
        if (c.box.isEmpty())
            EXPECT_TRUE(boxes().isEmpty()) << c.name << boxes().join(u'\n').toStdString();
        else
            EXPECT_TRUE(lastBox().startsWith(c.box)) << c.name << " " << lastBox().toStdString();
        const QList<QVariantList> r {rowByKey(QStringLiteral("罐明细"), "300501120000001-1001"),
                                     rowByKey(QStringLiteral("罐明细"), "300501120000001-1002")};
        EXPECT_EQ((QStringList {r[0][3].toString(), r[0][4].toString(), r[1][3].toString(), r[1][4].toString()}),
                  c.vessels)
            << c.name;
        EXPECT_TRUE(w->DataGrid1->isVisible()) << c.name;
        EXPECT_TRUE(app->mainWindow().isEnabled()) << c.name;
    }
    // A NUL character is a character like any other.
    setClipboard(QStringLiteral("x") + QChar(0) + u'y');
    clickCell(w, rowOf(w, "300501120000001-1001"), vessel, {});
    trigger("Edit_粘贴");
    EXPECT_EQ(rowByKey(QStringLiteral("罐明细"), "300501120000001-1001")[3].toString(), QStringLiteral("x") + QChar(0) + u'y');
}

TEST_F(ClipTest, PictureOfTheWindowWhileACutRuns)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the window pictures";
    Form12* w = documentWithBatches(3);
    app->mainWindow().resize(1100, 700);
    app->mainWindow().show();
    w->subWindow()->showMaximized();
    selectRows(w, QStringLiteral("2-3"));
    // Esc is pressed before the cut starts: the cut sees it held at its
    // first row and stops there; it is let go once the box shows.
    winui::keys::installKeyTracker();
    QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier));
    common::setBoxHook([&](const common::ShownBox& box) {
        EXPECT_EQ(box.text, QStringLiteral("剪切被终止。"));
        EXPECT_TRUE(app->mainWindow().grab().save(out + QStringLiteral("/editing-cut-running.png")));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &release);
        return common::ScriptedAnswer {1, std::nullopt};
    });
    trigger("Edit_剪切");
    common::setBoxHook({});
    EXPECT_TRUE(app->mainWindow().grab().save(out + QStringLiteral("/editing-cut-done.png")));
}
