// Marks in ★ and the clean-up of Null values, line breaks and blanks.
#include "tests/velk6/editing/bulkfixture.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "platform/db/connection.h"

using namespace bulktest;
using tablewindow::Form12;

namespace {

// Runs the mark and clean-up commands on a few tank rows and compares what the working copy holds
// afterwards. tanks() builds the rows and shows them in 罐明细, and stars() reads their ★ values
// back. The commands take their target rows from app->focus, which is filled either by clicks in
// the grid or directly by a test, and their input from scripted answers that must be set before
// the command runs.
class MarkTest : public BulkTest {
protected:
    // The tank rows 1 to 3 with the marks given, shown in 罐明细.
    Form12* tanks(const QStringList& marks)
    {
        startBulk();
        Form12* w = newDocument();
        addBatch(1, QStringLiteral("300501120000001"), QStringLiteral("2030-5-1 12:00:00"));
        // The keys run from -1001 in the order of the marks, so row 1 of the grid is marks[0]. A
        // null QString is stored as Null, not as empty text.
        for (int i = 0; i < marks.size(); ++i)
            insert(1, QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("时间")},
                   {QStringLiteral("300501120000001-100%1").arg(i + 1), marks[i].isNull() ? QVariant() : QVariant(marks[i]),
                    QStringLiteral("2030-5-1 8:0:%1").arg(i)});
        // The clerk stands on the batch and browses its tank details: its
        // rows are there, so no empty one is added.
        w->requeryTable();
        // indexOf counts from 0 and grid rows from 1, hence the + 1.
        clickCell(w, shownKeys(w).indexOf(QStringLiteral("300501120000001")) + 1, QStringLiteral("船名"));
        trigger("qUery_浏览明细(1)");
        return current();
    }
    QStringList stars()
    {
        // Rows of other batches are skipped. Null is spelled out so that a failed comparison tells
        // it from an empty mark.
        QStringList out;
        for (const QVariantList& r : rows({}, QStringLiteral("罐明细")))
            if (r[0].toString().startsWith(QStringLiteral("300501")))
                out << (r[1].isNull() ? QStringLiteral("<Null>") : r[1].toString());
        return out;
    }
};

} // namespace

TEST_F(MarkTest, MarksStandOnceInTheSelectedRecords)
{
    // The cases share one document, so each one's "after" is the next one's starting point. A mark
    // is taken out before it is set again: 作废 A loses 作废, leaving a blank and A, and gets 作废 and a
    // blank in front, hence two blanks in 作废  A. The void mark goes in front, the own mark at the
    // end.
    struct Case {
        const char* name;
        int index;
        QList<common::ScriptedAnswer> answers;
        QString selection;   // "" = the current record (row 1)
        QStringList after;
    } cases[] = {
        {"void", 0, {}, "1,2", {"作废 A", "作废 ", "B"}},
        {"void again", 0, {}, "1", {"作废  A", "作废 ", "B"}},
        {"own mark", 3, {{1, QStringLiteral("书签")}}, "1,3", {"作废  A书签", "作废 ", "B书签"}},
        {"own mark again", 3, {{1, QStringLiteral("书签")}}, "3", {"作废  A书签", "作废 ", "B书签"}},
        {"clear part", 4, {{1, QStringLiteral("作废")}, button(1)}, "1,2", {"  A书签", " ", "B书签"}},
        {"cancelled input", 3, {{1, std::nullopt}}, "", {"  A书签", " ", "B书签"}},
        {"cancelled question", 4, {{1, QStringLiteral("B")}, button(2)}, "3", {"  A书签", " ", "B书签"}},
        {"ship name of a batch without one", 2, {}, "", {"   A书签", " ", "B书签"}},
    };
    Form12* w = tanks({"A", QString(), "B"});
    showWindow();
    for (const Case& c : cases) {
        // Row 1 clicked (no row selected), then the rows selected; the mark
        // from 编辑 > 标记.
        clickCell(w, 1, 4, {});
        // With rows still selected, the cases with an empty selection would not test the current
        // record.
        ASSERT_TRUE(w->DataGrid1->selBookmarks().isEmpty()) << c.name;
        if (!QString(c.selection).isEmpty())
            selectRows(w, c.selection);
        common::scriptAnswers(c.answers);
        useItem(app->mainWindow().action(QStringLiteral("Edit_标记(%1)").arg(c.index)));
        EXPECT_EQ(stars(), c.after) << c.name;
    }
    EXPECT_TRUE(slot(1).modified);
}

TEST_F(MarkTest, AMarkWhoseRecordCannotBeReachedIsPassedOver)
{
    Form12* w = tanks({"A", "B"});
    w->DataGrid1->setBookmark(1);
    // This is the last index of the list below, 1 for two entries, not their number.
    app->focus.selectedUpper = 1;
    app->focus.selectedBookmarks = {2, 9};   // row 9 is not there
    common::scriptAnswers({{1, QStringLiteral("★")}});
    // Called directly, because a row that does not exist cannot be selected in the grid. Row 1 is
    // current but not in the list, so it must stay as it is.
    bulk().markRecords(3);
    EXPECT_EQ(stars(), (QStringList {"A", "B★"}));
}

TEST_F(MarkTest, CleanUpFindsAndClearsNullsAndLineBreaks)
{
    Form12* w = tanks({QString(), "x"});
    // Every text column holds text; then the damage.
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        QStringList sets;
        const auto table = conn.table(QStringLiteral("罐明细"));
        // Replaces Null by empty text in every text column, so that the Nulls counted later are
        // only those set below.
        for (const db::ColumnInfo& c : table->columns)
            if (c.kind == db::ColumnKind::Text || c.kind == db::ColumnKind::LongText)
                sets << u'"' + c.storedName + QStringLiteral("\" = coalesce(\"") + c.storedName + QStringLiteral("\", '')");
        // exec gets the path of the same file, so this connection is closed before the update.
        conn.close();
        exec(slot(1).workPath, QStringLiteral("update 罐明细 set ") + sets.join(u','));
    }
    // Damages only the first row: a CR LF pair in 备注, blanks alone in 罐号, Null in 时间 and ★.
    exec(slot(1).workPath, QStringLiteral("update 罐明细 set 备注 = 'a' || char(13, 10) || 'b', 罐号 = '   ', 时间 = null, ★ = null "
                                          "where 明细号 like '%1001'"));
    w->requeryTable();
    w->DataGrid1->setBookmark(shownKeys(w).indexOf(QStringLiteral("300501120000001-1001")) + 1);
    // -1 means that no rows are selected, so the command works on the current record, the one
    // bookmarked above.
    app->focus.selectedUpper = -1;
    app->focus.selectedBookmarks = {0};
    struct Case {
        int index;
        QString box;
    } finds[] = {
        {8, "检查占位空格|在1个选定记录中发现占位空格"},
        {3, "检查回车符或换行符|在1个选定记录中发现回车符或换行符"},
        {0, "检查Null值|在1个选定记录中发现Null值"},
    };
    // The search for Null comes last on purpose: the check after the loop reads its box for the 时间
    // column.
    for (const Case& c : finds) {
        common::scriptAnswers({});
        bulk().cleanUp(c.index);
        EXPECT_TRUE(lastBox().startsWith(c.box)) << lastBox().toStdString();
    }
    EXPECT_TRUE(lastBox().contains(QString::number(w->DataGrid1->bookmark()) + QStringLiteral("行【时间】  ")));   // a time's Null is found ...
    // Reset so that the later check shows the clean-up itself marks the document as changed.
    slot(1).modified = false;
    app->focus.selectedUpper = -1;
    app->focus.selectedBookmarks = {0};
    common::scriptAnswers({});
    bulk().cleanUp(6);   // F4
    // ... but neither cleared nor counted: ★ and 备注 are.
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("清除Null值或回车符或换行符|清除了2个Null值或回车符或换行符")))
        << lastBox().toStdString();
    EXPECT_TRUE(slot(1).modified);
    const QVariantList r = rowByKey(QStringLiteral("罐明细"), QStringLiteral("300501120000001-1001"));
    EXPECT_EQ(r[1], QVariant(QString("")));
    // CR and LF are both removed, with nothing in their place, yet they count as one value: 备注 and
    // ★ make the 2 in the box.
    EXPECT_EQ(r[9].toString(), "ab");
    EXPECT_TRUE(r[2].isNull());
    common::scriptAnswers({});
    bulk().cleanUp(1);
    // 时间 is still Null at this point, but the clearing command does not count it and so reports
    // that there is nothing to do.
    EXPECT_TRUE(lastBox().startsWith(QStringLiteral("清除Null值|在选定记录中没发现Null值")));
}
