// A number in a grid cell reads as the value it is: shown whole, or, where
// the column is too narrow for it, not shown by any of its digits.
#include "tests/velk6/tablewindow/gridfixture.h"

#include "platform/db/connection.h"
#include "platform/winui/twips.h"
#include "velk6/program/docslot.h"
#include "velk6/shell/velk6app.h"

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QImage>
#include <QMdiSubWindow>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionViewItem>

using namespace gridtest;
using tablewindow::Form12;

namespace {
const QString B1 = "080501000000001", B2 = "080502000000001";

class GridNumbers : public GridTest {
protected:
    // Two batches in 汇总, the second holding the value in the column;
    // the table then shown on the first, so that the second row is painted
    // without the cell cursor.
    Form12* summaryWith(const QString& column, const QString& value)
    {
        start();
        Form12* w = newDocumentWithBatch(B1, "2008-5-1 8:0:0", "长江1");
        addBatch(1, B2, "2008-5-2 8:0:0", "长江2");
        setValue(column, value);
        showWindow();
        showTable(0);
        EXPECT_TRUE(w->DataGrid1->setBookmark(1));
        return w;
    }
    void setValue(const QString& column, const QString& value)
    {
        db::Connection conn;
        ASSERT_TRUE(conn.open(slot(1).workPath));
        ASSERT_TRUE(conn.execute("update 汇总 set " + column + " = ? where 汇总号 = ?", {value, B2}));
    }
    // The cell of the second batch as the grid paints it, and the same
    // rectangle painted by the style with a text of the test's choice.
    struct Cell {
        QImage painted;
        QStyleOptionViewItem option;
    };
    Cell cell(Form12* w, const QString& column)
    {
        QApplication::processEvents();
        tablewindow::GridView* v = w->DataGrid1->split(w->DataGrid1->currentSplit());
        const QModelIndex index = v->model()->index(1, w->DataGrid1->columnIndex(column));
        Cell c;
        c.option.initFrom(v->viewport());
        c.option.rect = QRect(QPoint(0, 0), v->visualRect(index).size());
        c.option.widget = v;
        c.option.font = v->font();
        c.option.fontMetrics = QFontMetrics(v->font());
        c.option.state = QStyle::State_Enabled;
        // as the view gives it
        c.option.displayAlignment = Qt::AlignLeft | Qt::AlignVCenter;
        c.option.textElideMode = v->textElideMode();
        c.painted = image(c.option, [&](QPainter& p) { v->itemDelegateForIndex(index)->paint(&p, c.option, index); });
        c.option.features = QStyleOptionViewItem::HasDisplay;
        return c;
    }
    static QImage image(const QStyleOptionViewItem& o, const std::function<void(QPainter&)>& paint)
    {
        QImage i(o.rect.size(), QImage::Format_ARGB32_Premultiplied);
        i.fill(Qt::white);
        QPainter p(&i);
        paint(p);
        return i;
    }
    static QImage styled(QStyleOptionViewItem o, const QString& text)
    {
        o.text = text;
        return image(o, [&](QPainter& p) { o.widget->style()->drawControl(QStyle::CE_ItemViewItem, &o, &p, o.widget); });
    }
    // The room the style leaves for a text in a column of that many pixels.
    static double need(const Form12* w, const QString& text)
    {
        const tablewindow::GridView* v = w->DataGrid1->split(0);
        const int margin = v->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, v) + 1;
        return QFontMetricsF(v->font()).horizontalAdvance(text) + 2 * margin + 1;   // and the grid line
    }
};

// Each case: a column of 汇总, its value, and the width a stored layout
// gives the column in pixels relative to what the value needs.
struct Case {
    const char* column;
    const char* value;
    int stored;
    bool whole;
};

} // namespace

TEST_F(GridNumbers, ANumberShowsWholeOrNotByAnyOfItsDigits)
{
    const Case cases[] = {
        {"结算净量_t", "11364.456", 0, true},      // just the room it needs
        {"结算净量_t", "11364.456", -1, false},    // a pixel less
        {"罐净量_t", "11364.456", -30, false},
        {"合计净桶", "-0.5", -3, false},
        {"合计毛桶", "1.5E+15", -10, false},
        {"船名", "长江油五百八十八号", -20, false},   // a text is cut with "…" as before
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.column) + " " + c.value);
        Form12* w = summaryWith(c.column, c.value);
        ASSERT_TRUE(w);
        const int col = w->DataGrid1->columnIndex(c.column);
        ASSERT_GE(col, 0);
        // The layout of 汇总 as a document stores it (the switch away
        // remembers the grid's own first).
        const int px = int(std::ceil(need(w, c.value))) + c.stored;
        showTable(1);
        app->options.optionTexts[22] = "1/0//" + QString("/").repeated(col) + QString::number(px * winui::twipsPerPixel);
        showTable(0);
        ASSERT_TRUE(w->DataGrid1->setBookmark(1));
        ASSERT_EQ(w->DataGrid1->split(0)->columnWidth(col), px);
        const Cell cell = this->cell(w, c.column);
        const QString value = QString::fromUtf8(c.value);
        if (c.whole) {
            EXPECT_TRUE(cell.painted == styled(cell.option, value));
        } else if (value.front().isDigit() || value.front() == u'-') {
            // no digit, no "…": the cell is filled with "#"
            QString hashes;
            while (need(w, hashes + u'#') <= cell.option.rect.width() + 1)
                hashes += u'#';
            EXPECT_FALSE(hashes.isEmpty());
            EXPECT_TRUE(cell.painted == styled(cell.option, hashes)) << hashes.size();
            EXPECT_FALSE(cell.painted == styled(cell.option, value));
        } else {
            EXPECT_TRUE(cell.painted == styled(cell.option, value));   // elided by the style
        }
        app.reset();
    }
}

// The clerk's day on a fresh document: 汇总 shown, the switch to a detail
// table (which stores the grid's layout), the totals computed, back to
// 汇总: the widths the grid fitted itself follow the new totals, which
// show whole. A width the clerk gave a column stays as he left it.
TEST_F(GridNumbers, TotalsComputedAfterTheSwitchAwayShowWhole)
{
    const struct {
        const char* column;
        const char* value;
    } totals[] = {
        {"合计净量_t", "1234567.891"},
        {"结算毛桶", "34093.3681"},
        {"罐净量_t", "11364.456"},
        {"合计净桶", "-136373.47195"},
    };
    Form12* w = summaryWith("船名", "长江2");
    ASSERT_TRUE(w);
    tablewindow::GridView* v = w->DataGrid1->split(0);
    // The clerk narrows 结算毛桶 by its border.
    const int narrowed = w->DataGrid1->columnIndex("结算毛桶");
    QHeaderView* head = v->horizontalHeader();
    const int fitted = v->columnWidth(narrowed);
    const int edge = head->sectionViewportPosition(narrowed) + head->sectionSize(narrowed) - 1;
    QTest::mousePress(head->viewport(), Qt::LeftButton, {}, QPoint(edge, head->height() / 2));
    QTest::mouseMove(head->viewport(), QPoint(edge - 20, head->height() / 2));
    QTest::mouseRelease(head->viewport(), Qt::LeftButton, {}, QPoint(edge - 20, head->height() / 2));
    const int narrow = v->columnWidth(narrowed);
    ASSERT_LT(narrow, fitted);
    showTable(1);
    for (const auto& t : totals)
        setValue(t.column, t.value);
    showTable(0);
    ASSERT_TRUE(w->DataGrid1->setBookmark(1));
    for (const auto& t : totals) {
        SCOPED_TRACE(t.column);
        const Cell cell = this->cell(w, t.column);
        if (w->DataGrid1->columnIndex(t.column) == narrowed) {
            EXPECT_EQ(v->columnWidth(narrowed), narrow);
            EXPECT_FALSE(cell.painted == styled(cell.option, t.value));
        } else {
            EXPECT_TRUE(cell.painted == styled(cell.option, t.value));
        }
    }
}

// The main window at both screen sizes: 汇总 with computed totals, one
// column narrowed by a stored layout, and a range of totals selected.
TEST_F(GridNumbers, PictureOfTheTotals)
{
    const QString out = qEnvironmentVariable("VELK_GRAB_DIR");
    if (out.isEmpty())
        GTEST_SKIP() << "set VELK_GRAB_DIR to write the window pictures";
    for (const QSize size : {QSize(1024, 768), QSize(1280, 1024)}) {
        Form12* w = summaryWith("合计净量_t", "1234567.891");
        ASSERT_TRUE(w);
        for (const char* c : {"结算毛量_t", "结算净量_t", "结算毛桶", "结算净桶"})
            setValue(c, "11364.456");
        const QString narrow = "1/0//" + QString("/").repeated(w->DataGrid1->columnIndex("结算毛桶")) + "600";
        showTable(1);
        app->options.optionTexts[22] = narrow;
        showTable(0);
        app->mainWindow().setGeometry(QRect(QPoint(0, 0), size));
        w->subWindow()->showMaximized();
        clickCell(w, 2, "结算毛量_t");
        clickCell(w, 2, w->DataGrid1->columnIndex("结算净桶"), Qt::ShiftModifier);
        QApplication::processEvents();
        EXPECT_TRUE(app->mainWindow().grab().save(out + QStringLiteral("/totals-%1.png").arg(size.width())));
        app.reset();
    }
}
