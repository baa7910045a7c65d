// velk6 run as a real process on an X server with a window manager, at
// 1024x768 and 1280x1024, on a document of 60 batches whose totals hold
// numbers of every width, driven by real X input (xdotool): the key column
// beside the first split stands on the split's rows wherever the grid is
// scrolled, at another font and beside a second split; every cell shows its
// record's text, a number whole; Ctrl and Shift with clicks on the row
// headers and Ctrl+Space select the rows the clerk means; typing on a cell
// never moves the current row.
#include "tests/velk6/realinput/velk6desk.h"

#include "platform/db/connection.h"
#include "platform/db/recordtables.h"

#include <QJsonArray>
#include <QRegularExpression>

#include <algorithm>
#include <map>

#include <gtest/gtest.h>

using namespace realinput;

namespace {

QString s(const char* utf8) { return QString::fromUtf8(utf8); }

constexpr int kBatches = 60;

QString batchKey(int n) { return QStringLiteral("B%1").arg(n, 14, 10, QLatin1Char('0')); }

// The totals of 汇总 (columns 12 on), numbers of many widths.
const char* const kNumbers[] = {"9813.953", "1234567.891", "0.9979", "1.0034", "34093.3681", "-136373.47195", "12",
                                "11364.456"};

bool isNumber(const QString& t)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+\\.?\\d*|\\.\\d+)([Ee][+-]?\\d+)?$"));
    return number.match(t).hasMatch();
}

// What the test wrote: the texts of each batch's columns by key.
using Written = std::map<QString, std::map<QString, QString>>;

struct Look {
    bool bigFont = false;   // 汇总 in 16 point, its rows following the font
    bool cellsEditable = false;   // option 25: cells edited in place
    bool details = false;   // two 罐明细 records in each batch
};

class GridViewX11 : public Velk6DeskTest<> {
protected:
    void start(const Look& look = {})
    {
        Written& written = m_written;
        auto more = [&written, look](db::Connection& conn, QString& header) {
            QStringList columns;
            for (const db::ColumnDef& c : db::recordTableDefs()[0].columns)
                columns << c.name;
            for (int n = 1; n <= kBatches; ++n) {
                QStringList sets;
                QVariantList values;
                for (int c = 12; c < columns.size() - 4; ++c) {
                    const QString v = QString::fromUtf8(kNumbers[(n + c) % std::size(kNumbers)]);
                    sets << u'[' + columns[c] + QStringLiteral("] = ?");
                    values << v;
                    written[batchKey(n)][columns[c]] = v;
                }
                values << batchKey(n);
                const auto done = conn.execute(
                    QStringLiteral("update 汇总 set ") + sets.join(QStringLiteral(", ")) + QStringLiteral(" where 汇总号 = ?"), values);
                ASSERT_TRUE(done) << done.error().description.toStdString();
                written[batchKey(n)][s("船名")] = s("长江%1").arg(n);
            }
            for (int n = 1; look.details && n <= kBatches; ++n)
                for (int d = 1; d <= 2; ++d) {
                    const auto done = conn.execute(
                        s("insert into 罐明细 (明细号, ★, 时间, 罐号, 品名, 液位_m, 油温_℃) values (?, '', ?, ?, '柴油', '5.123', '25.5')"),
                        {batchKey(n) + QStringLiteral("-000%1").arg(d), QStringLiteral("2024-6-1 8:00:00"), s("T%1").arg(d)});
                    ASSERT_TRUE(done) << done.error().description.toStdString();
                }
            if (look.bigFont) {
                // Switch 21 (rows follow the font) and 汇总表外观效果 (text 10,
                // the fifth text after the 23 switches) in 16 point.
                header[20] = u'1';
                QStringList texts = header.mid(23).split(QChar(0));
                texts[4] = QStringLiteral("-2147483640//-2147483643//16//Noto Sans CJK SC//False//False//False//False");
                header = header.left(23) + texts.join(QChar(0));
            }
        };
        ASSERT_NO_FATAL_FAILURE(makeDesk(kBatches, {}, more));
        if (look.cellsEditable) {
            ASSERT_NO_FATAL_FAILURE(turnOnCellEditing(m_program));
        }
        ASSERT_NO_FATAL_FAILURE(startX(GetParam()));
        ASSERT_NO_FATAL_FAILURE(startVelk6());
        ASSERT_NO_FATAL_FAILURE(showDocument(kBatches));
        ASSERT_TRUE(waitFor([&] { return !m_probe.entryItem(s("船名")).isEmpty(); }));
        ASSERT_FALSE(settledRect([&] { return rectOf(m_probe.grid().value(s("viewport"))); }).isEmpty())
            << "the grid never settled";
    }

    void clickRowHeader(int row, const QString& modifier = {})
    {
        const QRect r = rectOf(m_probe.ask(QStringLiteral("rowheader %1 0").arg(row)).value(s("rect")));
        ASSERT_FALSE(r.isEmpty());
        if (!modifier.isEmpty()) {
            ASSERT_TRUE(m_x.xdo({s("keydown"), modifier}));
        }
        ASSERT_TRUE(m_x.click(r));
        if (!modifier.isEmpty()) {
            ASSERT_TRUE(m_x.xdo({s("keyup"), modifier}));
        }
    }
    // Keys pressed one after the other, the grid answering each in turn.
    void press(const QString& keys)
    {
        for (const QString& k : keys.split(u' ')) {
            ASSERT_TRUE(m_x.key(k));
            // The probe answers once the key's handling is done.
            (void)m_probe.grid();
        }
    }

    // What is wrong with the grid as it stands, empty when nothing is: the
    // key column's rows against the split's and the file, every cell's
    // shown text against the file, the first shown column whole.
    QString faults(const QJsonObject& g, bool keyColumnExpected)
    {
        QStringList out;
        const QJsonArray headers = g.value(s("headers")).toArray();
        const QJsonValue keyValue = g.value(s("keyColumn"));
        if (keyColumnExpected && !keyValue.isObject())
            out << s("no key column");
        if (keyValue.isObject()) {
            const QJsonObject key = keyValue.toObject();
            std::map<int, QJsonObject> split;
            for (const QJsonValue r : key.value(s("split")).toArray())
                split[r.toObject().value(s("row")).toInt()] = r.toObject();
            const QJsonArray keyRows = key.value(s("rows")).toArray();
            if (keyRows.size() != int(split.size()))
                out << s("the key column draws %1 rows beside %2").arg(keyRows.size()).arg(split.size());
            for (const QJsonValue v : keyRows) {
                const QJsonObject r = v.toObject();
                const int row = r.value(s("row")).toInt();
                const auto other = split.find(row);
                if (other == split.end()) {
                    out << s("key row %1 has no row beside it").arg(row);
                    continue;
                }
                if (r.value(s("y")).toInt() != other->second.value(s("y")).toInt()
                    || r.value(s("h")).toInt() != other->second.value(s("h")).toInt())
                    out << s("key row %1 at %2+%3, its row at %4+%5")
                               .arg(row)
                               .arg(r.value(s("y")).toInt())
                               .arg(r.value(s("h")).toInt())
                               .arg(other->second.value(s("y")).toInt())
                               .arg(other->second.value(s("h")).toInt());
                if (!m_written.contains(r.value(s("text")).toString()))
                    out << s("key row %1 shows %2, no batch of the file").arg(row).arg(r.value(s("text")).toString());
            }
        }
        for (const QJsonValue v : g.value(s("visible")).toArray()) {
            const QJsonObject r = v.toObject();
            const QJsonArray texts = r.value(s("texts")).toArray(), shown = r.value(s("shown")).toArray();
            const QString key = texts.at(0).toString();
            const auto batch = m_written.find(key);
            if (batch == m_written.end()) {
                out << s("row %1 holds the key %2").arg(r.value(s("row")).toInt()).arg(key);
                continue;
            }
            for (int c = 0; c < headers.size(); ++c) {
                const QString name = headers[c].toString();
                const auto value = batch->second.find(name);
                if (value == batch->second.end())
                    continue;
                if (texts.at(c).toString() != value->second)
                    out << s("%1 of %2 reads %3, the file %4").arg(name, key, texts.at(c).toString(), value->second);
                // Every column is the grid's own fit: a number shows whole.
                if (isNumber(value->second) && !shown.at(c).toString().isEmpty() && shown.at(c).toString() != value->second)
                    out << s("%1 of %2 shows %3 for %4").arg(name, key, shown.at(c).toString(), value->second);
            }
            for (const QJsonValue c : r.value(s("cutLeft")).toArray())
                out << s("the first column shown, %1, is cut at the left in %2").arg(headers[c.toInt()].toString(), key);
        }
        // The first faults tell what is wrong.
        if (out.size() > 12)
            out = out.mid(0, 12) << s("… %1 more").arg(out.size() - 12);
        return out.join(u'\n');
    }
    // Waits until the grid shows no fault (the columns widen to the rows
    // scrolled to once those are painted); the faults of the last look.
    QString faultsOnceSettled(bool keyColumnExpected)
    {
        QString last;
        waitFor([&] {
            last = faults(m_probe.grid(), keyColumnExpected);
            return last.isEmpty();
        });
        return last;
    }

    // The lower border of a row's record selector pressed, moved dy pixels
    // down in steps and let go.
    void dragRowBorder(int row, int dy)
    {
        const QRect header = rectOf(m_probe.ask(QStringLiteral("rowheader %1 0").arg(row)).value(s("rect")));
        ASSERT_FALSE(header.isEmpty());
        const int x = header.center().x(), y = header.bottom();
        QStringList drag {s("mousemove"), s("--sync"), QString::number(x), QString::number(y), s("mousedown"), s("1")};
        for (int step = 1; step <= 5; ++step)
            drag << s("mousemove") << s("--sync") << QString::number(x) << QString::number(y + dy * step / 5);
        drag << s("mouseup") << s("1");
        ASSERT_TRUE(m_x.xdo(drag));
    }

    QString panel4() { return m_probe.statusPanel(4); }
    QList<int> selectedRows()
    {
        QList<int> rows;
        for (const QJsonValue r : m_probe.grid().value(s("selectedRows")).toArray())
            rows << r.toInt();
        std::sort(rows.begin(), rows.end());
        return rows;
    }

    Written m_written;
};

} // namespace

// The key column beside the first split, scrolled sideways to its end, at
// the top, in the middle and at the bottom of the table, then beside a
// second split: its rows are the split's rows, at the same heights, with
// the keys of the file's records; every number shows whole and the first
// column shown is not cut under the key column.
TEST_P(GridViewX11, TheKeyColumnStandsOnItsRows)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, column(s("船名"))));
    ASSERT_NO_FATAL_FAILURE(press(s("End")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("keyColumn")).isObject(); })) << "no key column after End";
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "after End";
    grab(s("gridview-end"));
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Home End")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "at the top";
    ASSERT_NO_FATAL_FAILURE(press(s("Next Next")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "in the middle";
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+End")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "after Ctrl+End";
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Next End")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "at the last record";
    grab(s("gridview-bottom"));

    // A second split: the key column stands on the first one's rows, or it
    // is not shown.
    ASSERT_NO_FATAL_FAILURE(menu({s("View_视图"), s("View_拆分窗口"), s("View_splits(0)")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.modal().isEmpty(); }));
    EXPECT_EQ(faultsOnceSettled(false).toStdString(), "") << "beside a second split";
    grab(s("gridview-split"));
}

// 汇总 in 16 point with its rows following the font: the key column's rows
// are as high as the split's, and stay in line down to the last record.
TEST_P(GridViewX11, TheKeyColumnFollowsAnotherFont)
{
    ASSERT_NO_FATAL_FAILURE(start({.bigFont = true}));
    const int rowHeight = m_probe.grid().value(s("visible")).toArray().at(0).toObject().value(s("h")).toInt();
    EXPECT_GT(rowHeight, 24) << "the font did not reach the rows";
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, column(s("船名"))));
    ASSERT_NO_FATAL_FAILURE(press(s("End")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("keyColumn")).isObject(); })) << "no key column after End";
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "after End";
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Home End Next")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "a page down";
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Next End")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "at the last record";
    grab(s("gridview-font"));
}

// A click on row 9's header, Ctrl with clicks on rows 5 and 7: three rows,
// 3条记录（5-9）; Ctrl on 7 again takes it out. Shift extends from the row
// clicked; Ctrl+Space adds and removes the current row, reached by Ctrl+Down.
TEST_P(GridViewX11, CtrlAndShiftSelectTheRowsClicked)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Home")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("row")).toInt() == 0; }));
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(8));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("1条记录（9-9）"); })) << panel4().toStdString();
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(4, s("ctrl")));
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(6, s("ctrl")));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("3条记录（5-9）"); })) << panel4().toStdString();
    EXPECT_EQ(selectedRows(), (QList<int> {4, 6, 8}));
    EXPECT_EQ(m_probe.grid().value(s("row")).toInt(), 6);
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(6, s("ctrl")));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("2条记录（5-9）"); })) << panel4().toStdString();
    EXPECT_EQ(selectedRows(), (QList<int> {4, 8}));
    // The row taken out leaves the current record where it was.
    EXPECT_EQ(m_probe.grid().value(s("row")).toInt(), 6);

    // Shift from a plain click, then Ctrl adds a row apart.
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(2));
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(5, s("shift")));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("4条记录（3-6）"); })) << panel4().toStdString();
    ASSERT_NO_FATAL_FAILURE(clickRowHeader(9, s("ctrl")));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("5条记录（3-10）"); })) << panel4().toStdString();
    EXPECT_EQ(m_probe.grid().value(s("row")).toInt(), 9);

    // Ctrl+Down moves the current row and keeps the rows; Ctrl+Space adds
    // it, and again takes it out.
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Down")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("row")).toInt() == 10; }));
    EXPECT_EQ(selectedRows(), (QList<int> {2, 3, 4, 5, 9}));
    // The selection stands, and panel 4 goes on telling it.
    EXPECT_EQ(panel4(), s("5条记录（3-10）"));
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+space")));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("6条记录（3-11）"); })) << panel4().toStdString();
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+space")));
    EXPECT_TRUE(waitFor([&] { return panel4() == s("5条记录（3-10）"); })) << panel4().toStdString();
    EXPECT_EQ(selectedRows(), (QList<int> {2, 3, 4, 5, 9}));
}

// A record selector's lower border dragged down, beside the key column:
// every row of the split takes the new height, the key column's rows with
// them, and every cell still shows its record's text.
TEST_P(GridViewX11, ARowDraggedTallerMakesEveryRowTaller)
{
    ASSERT_NO_FATAL_FAILURE(start());
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, column(s("船名"))));
    ASSERT_NO_FATAL_FAILURE(press(s("End")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("keyColumn")).isObject(); })) << "no key column after End";
    const QJsonArray before = m_probe.grid().value(s("visible")).toArray();
    ASSERT_GT(before.size(), 4);
    const int height = before.at(0).toObject().value(s("h")).toInt();
    ASSERT_NO_FATAL_FAILURE(dragRowBorder(before.at(2).toObject().value(s("row")).toInt(), 15));
    EXPECT_TRUE(waitFor([&] {
        const QJsonArray rows = m_probe.grid().value(s("visible")).toArray();
        return !rows.isEmpty() && std::all_of(rows.begin(), rows.end(), [&](const QJsonValue& r) {
            return r.toObject().value(s("h")).toInt() >= height + 12;
        });
    })) << "the rows are not taller than " << height;
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "after the drag";
    grab(s("gridview-rowheight"));
    // Scrolled on, the rows stay as high, the key column's with them.
    ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Home End")));
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "at the top";
    EXPECT_GE(m_probe.grid().value(s("visible")).toArray().at(0).toObject().value(s("h")).toInt(), height + 12);
}

// 汇总 scrolled sideways keeps that in its layout (its rows made taller);
// 罐明细 scrolled right to 油温_℃, then 汇总 again: the first column shown
// after the switch is whole, beside the key column.
TEST_P(GridViewX11, TheFirstColumnAfterATableSwitchIsWhole)
{
    ASSERT_NO_FATAL_FAILURE(start({.details = true}));
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, column(s("船名"))));
    ASSERT_NO_FATAL_FAILURE(press(s("End")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("keyColumn")).isObject(); })) << "no key column after End";
    const QJsonArray rows = m_probe.grid().value(s("visible")).toArray();
    ASSERT_NO_FATAL_FAILURE(dragRowBorder(rows.at(rows.size() - 2).toObject().value(s("row")).toInt(), 6));
    ASSERT_NO_FATAL_FAILURE(menu({s("罐明细")}));
    ASSERT_TRUE(waitFor([&] {
        const QJsonObject g = m_probe.grid();
        return g.value(s("headers")).toArray().at(0).toString() == s("明细号") && g.value(s("rows")).toInt() > 0;
    })) << "罐明细 is not shown";
    ASSERT_NO_FATAL_FAILURE(clickCell(0, 2));
    ASSERT_NO_FATAL_FAILURE(press(s("End")));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("keyColumn")).isObject(); })) << "罐明细 is not scrolled sideways";
    // Back left to 油温_℃, the columns scrolled to stay.
    const int temperature = column(s("油温_℃"));
    while (m_probe.grid().value(s("column")).toInt() > temperature && m_probe.grid().value(s("keyColumn")).isObject())
        ASSERT_NO_FATAL_FAILURE(press(s("Left")));
    ASSERT_TRUE(m_probe.grid().value(s("keyColumn")).isObject());
    grab(s("gridview-switch-from"));
    ASSERT_NO_FATAL_FAILURE(menu({s("汇总")}));
    ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("headers")).toArray().at(0).toString() == s("汇总号"); }))
        << "汇总 is not shown";
    EXPECT_EQ(faultsOnceSettled(true).toStdString(), "") << "after the switch";
    grab(s("gridview-switch"));
}

// A right click on a grid cell right after a click into an entry cell: the
// cell menu opens at the first click.
TEST_P(GridViewX11, TheFirstRightClickAfterAnEntryCellOpensTheMenu)
{
    ASSERT_NO_FATAL_FAILURE(start());
    const int ship = column(s("船名"));
    ASSERT_NO_FATAL_FAILURE(clickCell(kBatches - 1, ship));
    ASSERT_NO_FATAL_FAILURE(clickEntry(s("船名")));
    ASSERT_NO_FATAL_FAILURE(expectCellMenuOnRightClick(kBatches - 3, ship));
}

// Typing on a cell without F2: with in-place editing off (the shipped
// options) nothing moves and nothing changes; with it on the cell takes the
// text, written with Enter, and typing on the key column, never edited in
// place, changes nothing. The current row stays where the clerk put it,
// though many rows begin with the "1" typed.
class TypingX11 : public GridViewX11 {
protected:
    void typeOnRow20(bool editable)
    {
        ASSERT_NO_FATAL_FAILURE(start({.cellsEditable = editable}));
        ASSERT_NO_FATAL_FAILURE(press(s("ctrl+Home")));
        ASSERT_TRUE(waitFor([&] { return m_probe.grid().value(s("row")).toInt() == 0; }));
        const int shipColumn = column(s("船名"));
        ASSERT_NO_FATAL_FAILURE(clickCell(20, shipColumn));
        const QJsonArray before = m_probe.grid().value(s("current")).toArray();
        ASSERT_TRUE(m_x.type(s("1.234")));
        ASSERT_TRUE(m_x.key(s("Return")));
        const QString expected = editable ? s("1.234") : before.at(shipColumn).toString();
        EXPECT_TRUE(waitFor([&] {
            const QJsonObject g = m_probe.grid();
            for (const QJsonValue r : g.value(s("visible")).toArray())
                if (r.toObject().value(s("row")).toInt() == 20)
                    return r.toObject().value(s("texts")).toArray().at(shipColumn).toString() == expected;
            return false;
        })) << "the cell does not read " << expected.toStdString();
        const QJsonObject g = m_probe.grid();
        EXPECT_EQ(g.value(s("row")).toInt(), 20) << "the typing moved the current row";
        EXPECT_EQ(g.value(s("current")).toArray().at(0), before.at(0));
        if (!editable)
            return;
        ASSERT_NO_FATAL_FAILURE(clickCell(20, 0));
        ASSERT_TRUE(m_x.type(s("1")));
        (void)m_probe.grid();
        EXPECT_EQ(m_probe.grid().value(s("row")).toInt(), 20);
        EXPECT_EQ(m_probe.grid().value(s("current")).toArray().at(0), before.at(0));
    }
};

TEST_P(TypingX11, OnACellNotEditableNothingMoves) { typeOnRow20(false); }
TEST_P(TypingX11, OnAnEditableCellTheCellTakesTheText) { typeOnRow20(true); }

INSTANTIATE_TEST_SUITE_P(Screens, TypingX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);

INSTANTIATE_TEST_SUITE_P(Screens, GridViewX11, testing::Values(QSize(1024, 768), QSize(1280, 1024)), screenName);
