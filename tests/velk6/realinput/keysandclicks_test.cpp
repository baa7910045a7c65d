// Keys and clicks where the grid and the entry bar meet, on velk6 as its main
// puts it together and driven by real events on its own widgets: the copy
// key on a row selected while an entry cell had the focus and the paste onto
// a new record, a paste that writes nothing, Ctrl+N from an entry cell, grid
// clicks after the edit box had the focus, and the first widths of the
// columns a computation fills.
#include "tests/velk6/app/deskfixture.h"
#include "tests/velk6/realinput/entrycell.h"

#include "common/msgbox.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/recordgrid.h"
#include "velk6/tablewindow/recordmodel.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStyle>
#include <QTest>

using namespace desktest;

namespace {

class KeysAndClicks : public Desk {
protected:
    QLineEdit* cellOf(const QString& field) { return realinput::entryCellOf(*app, field); }
    // The record added by a command: the one key not shown before.
    QString addedSince(tablewindow::Form12* w, const QStringList& before) const
    {
        QStringList now = shownKeys(w);
        for (const QString& k : before)
            now.removeOne(k);
        return now.size() == 1 ? now[0] : QString();
    }
    // The fields of the shown table, as the grid's captions.
    static QStringList fieldsOf(tablewindow::Form12* w)
    {
        QStringList out;
        for (int c = 0; c < w->DataGrid1->columnCount(); ++c)
            out << w->DataGrid1->split(0)->model()->headerData(c, Qt::Horizontal).toString();
        return out;
    }
    void expectMenusAtRest(const std::string& after)
    {
        for (const char* menu : {"Edit_编辑", "Run_计算运行", "qUery_查看", "View_视图", "Tool_工具"})
            EXPECT_TRUE(form().action(u8(menu))->isEnabled()) << menu << " is grey after " << after;
    }
};

} // namespace

// The clerk has just typed into an entry cell (the grid is disabled then),
// clicks a row's header and presses Ctrl+Insert: the whole record goes to
// the clipboard. Ctrl+N adds a record; its header clicked, 粘贴 of the 编辑
// menu writes every field but the key into it.
TEST_F(KeysAndClicks, TheCopyKeyOnARowSelectedFromTheEntryBarCopiesTheWholeRecord)
{
    startAt({1024, 768});
    const QString source = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{source, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    clickCell(w, rowOf(w, source), u8("液位_m"));
    QLineEdit* level = cellOf(u8("液位_m"));
    ASSERT_TRUE(level);
    clickInto(level);
    ASSERT_TRUE(level->hasFocus());
    ASSERT_FALSE(w->DataGrid1->isEnabled());

    clickRowHeader(w, rowOf(w, source));
    EXPECT_TRUE(w->DataGrid1->isEnabled());
    // The header moves the row and keeps the column.
    EXPECT_EQ(w->DataGrid1->col(), w->DataGrid1->columnIndex(u8("液位_m")));
    press(Qt::Key_Insert, Qt::ControlModifier);
    const QString clip = QGuiApplication::clipboard()->text();
    EXPECT_TRUE(clip.startsWith(source + u'\t')) << clip.toStdString();
    EXPECT_EQ(clip.count(u'\t') + 1, fieldsOf(w).size()) << clip.toStdString();

    const QStringList before = shownKeys(w);
    press(Qt::Key_N, Qt::ControlModifier);
    const QString added = addedSince(w, before);
    ASSERT_FALSE(added.isEmpty()) << "Ctrl+N added no record";
    clickRowHeader(w, rowOf(w, added));
    pick({"Edit_编辑", "Edit_粘贴"});
    for (const QString& column : fieldsOf(w)) {
        if (column != u8("明细号")) {
            EXPECT_EQ(stored(u8("罐明细"), added, column), stored(u8("罐明细"), source, column)) << column.toStdString();
        }
    }
    EXPECT_EQ(form().panelText(4), u8(" ... 粘贴完毕"));
    expectMenusAtRest("the paste");
}

// A whole row selected and a single value on the clipboard: the value falls
// on the key column, which is never written. Nothing is pasted, and the
// status bar does not say it was.
TEST_F(KeysAndClicks, APasteThatWritesNothingDoesNotReportAPaste)
{
    startAt({1024, 768});
    const QString key = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    clickCell(w, rowOf(w, key), u8("液位_m"));
    clickRowHeader(w, rowOf(w, key));
    QGuiApplication::clipboard()->setText(u8("B20240601000009-0009"));
    pick({"Edit_编辑", "Edit_粘贴"});
    EXPECT_EQ(stored(u8("罐明细"), key, u8("明细号")), key);
    EXPECT_EQ(stored(u8("罐明细"), key, u8("液位_m")), u8("8.5"));
    EXPECT_NE(form().panelText(4), u8(" ... 粘贴完毕"));
    EXPECT_TRUE(form().panelText(4).contains(u8("没有粘贴"))) << form().panelText(4).toStdString();
    expectMenusAtRest("the paste");
}

// Ctrl+N in an entry cell is 编辑 > 添加记录: unavailable while typing is
// pending in the cell (编辑 is grey then), available once Enter has taken
// the value.
TEST_F(KeysAndClicks, CtrlNFromAnEntryCellAddsARecordOnceTheTypingIsTaken)
{
    startAt({1024, 768});
    tablewindow::Form12* w = tankDocument({{batch + u8("-0001"), u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    clickCell(w, 1, u8("液位_m"));
    QLineEdit* level = cellOf(u8("液位_m"));
    ASSERT_TRUE(level);
    clickInto(level);
    ASSERT_TRUE(level->hasFocus());
    level->selectAll();
    QTest::keyClicks(level, u8("9.5"));
    QApplication::processEvents();
    ASSERT_EQ(slot(1).statusText, u8("..."));
    EXPECT_FALSE(form().action(u8("Edit_编辑"))->isEnabled());
    const QStringList before = shownKeys(w);
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(addedSince(w, before), QString()) << "Ctrl+N ran while 编辑 was grey";

    common::scriptAnswers({});
    press(Qt::Key_Return);
    EXPECT_TRUE(form().action(u8("Edit_编辑"))->isEnabled()) << slot(1).statusText.toStdString();
    ASSERT_TRUE(QApplication::focusWidget() && QApplication::focusWidget()->objectName().startsWith(u8("Text1(")));
    press(Qt::Key_N, Qt::ControlModifier);
    EXPECT_FALSE(addedSince(w, before).isEmpty()) << "Ctrl+N after Enter added no record";
    EXPECT_EQ(stored(u8("罐明细"), batch + u8("-0001"), u8("液位_m")), u8("9.5"));
}

// The edit box had the focus (the grid is disabled then); each following
// click on a cell enables the grid, moves to the cell, and status panel 4,
// the current cell and the edit box name it, with the commands at rest.
TEST_F(KeysAndClicks, GridClicksAfterTheEditBoxHadTheFocusNameOneRecord)
{
    startAt({1024, 768});
    tablewindow::Form12* w = tankDocument({{batch + u8("-0001"), u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")},
                                           {batch + u8("-0002"), u8("末次"), u8("2024-6-1 8:00:00"), u8("25.1")},
                                           {batch + u8("-0003"), u8("末次"), u8("2024-6-1 9:00:00"), u8("25.0")}});
    ASSERT_TRUE(w);
    clickCell(w, 1, u8("液位_m"));
    QPlainTextEdit* box = form().Text2;
    clickInto(box->viewport());
    ASSERT_TRUE(box->hasFocus());
    ASSERT_FALSE(w->DataGrid1->isEnabled());
    const struct {
        qint64 row;
        const char* column;
    } clicks[] = {{3, "油温_℃"}, {2, "油温_℃"}, {2, "罐号"}};
    for (const auto& c : clicks) {
        const std::string what = std::to_string(c.row) + " " + c.column;
        clickCell(w, c.row, u8(c.column));
        const int col = w->DataGrid1->columnIndex(u8(c.column));
        EXPECT_TRUE(w->DataGrid1->isEnabled()) << what;
        EXPECT_EQ(w->DataGrid1->bookmark(), c.row) << what;
        EXPECT_EQ(w->DataGrid1->col(), col) << what;
        EXPECT_TRUE(form().panelText(4).startsWith(QStringLiteral("第 %1行 %2列").arg(c.row).arg(col + 1)))
            << what << ": " << form().panelText(4).toStdString();
        EXPECT_EQ(box->toPlainText(), w->DataGrid1->cellText(c.row, col)) << what;
        EXPECT_FALSE(app->focus.editBoxBusy) << what;
        expectMenusAtRest(what);
    }
}

// A batch's tank details opened on a record not yet computed: the columns
// take the width of their captions. Once F5's results are in the record,
// every value of it is shown whole, not cut to "1.0…".
class FirstWidths : public KeysAndClicks, public testing::WithParamInterface<QSize> {};

TEST_P(FirstWidths, ComputedValuesAreShownWhole)
{
    startAt(GetParam());
    const QString key = batch + u8("-0001");
    tablewindow::Form12* w = tankDocument({{key, u8("首次"), u8("2024-6-1 6:00:00"), u8("25.3")}});
    ASSERT_TRUE(w);
    ASSERT_TRUE(stored(u8("罐明细"), key, u8("VCF")).isEmpty());
    clickCell(w, rowOf(w, key), u8("液位_m"));
    common::scriptAnswers({});
    pick({"Run_计算运行", "Run_自动计算"});
    QApplication::processEvents();
    ASSERT_FALSE(stored(u8("罐明细"), key, u8("VCF")).isEmpty()) << form().panelText(4).toStdString();

    tablewindow::GridView* v = w->DataGrid1->split(0);
    const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
    const QFontMetrics metrics(v->font());
    const int row = int(rowOf(w, key) - 1);
    int filled = 0;
    for (int c = 0; c < w->DataGrid1->columnCount(); ++c) {
        const QString text = w->DataGrid1->model()->index(row, c).data().toString();
        if (v->isColumnHidden(c) || text.isEmpty())
            continue;
        ++filled;
        const QString shown = metrics.elidedText(text, Qt::ElideRight, v->columnWidth(c) - 2 * margin);
        EXPECT_EQ(shown, text) << v->model()->headerData(c, Qt::Horizontal).toString().toStdString();
    }
    EXPECT_GT(filled, 20);
    if (const QByteArray dir = qgetenv("VELK_GRAB_DIR"); !dir.isEmpty())
        form().grab().save(QString::fromLocal8Bit(dir) + QStringLiteral("/firstwidths-%1.png").arg(GetParam().width()));
}

INSTANTIATE_TEST_SUITE_P(Screens, FirstWidths, testing::Values(QSize(1024, 768), QSize(1280, 1024)),
                         [](const testing::TestParamInfo<QSize>& i) { return std::to_string(i.param.width()); });
