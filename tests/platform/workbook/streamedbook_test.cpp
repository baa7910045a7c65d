// Workbooks saved while their rows are made: the file holds what the same
// cells saved from the model hold, and nothing is left beside the target.
#include "platform/workbook/cellops.h"
#include "platform/workbook/streamedbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/text/seqfile.h"

#include <QDir>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace workbook;

namespace {

// Rows of every kind of value, with formats of their own.
QList<QList<Cell>> sampleRows(Workbook& book)
{
    // Style indexes belong to the book that interned them, so the rows are made anew for each
    // workbook and cannot be carried from one to the other.
    CellStyle dated;
    dated.numberFormat = QStringLiteral("yyyy-m-d h:mm;@");
    const int date = book.styles().intern(dated);
    CellStyle bold;
    bold.font.bold = true;
    bold.border.bottom.style = QStringLiteral("thin");
    const int heavy = book.styles().intern(bold);
    auto cell = [](Value v, int style = 0) {
        Cell c;
        c.value = std::move(v);
        c.style = style;
        return c;
    };
    Cell rich = cell(QStringLiteral("普通红色"));
    Font red;
    red.color = Color::rgb(0xff0000);
    // The texts of the runs joined together equal the cell's value. The first run has no font of
    // its own, the second brings one.
    rich.runs = {{QStringLiteral("普通"), std::nullopt}, {QStringLiteral("红色"), red}};
    QList<QList<Cell>> rows;
    // The fraction 0.3368055 of a day is 8.0833 hours, so the first cell shows 8:05. The bare
    // Cell{} leaves a gap, and the number after it must still come back in column D.
    rows.append({cell(45293.336805555555, date), cell(QStringLiteral(" 油罐 1\n第二行 ")), Cell{}, cell(123456789012345.0)});
    // The format reads _x0041_ as an escape for the letter A, so a literal one has to be escaped
    // when written, as has the control character, which XML 1.0 does not allow.
    rows.append({cell(QStringLiteral("tab\tand\x01 control, _x0041_ <&> literal")), cell(-0.000123, heavy), cell(true),
                 cell(ErrorValue::Div0)});
    rows.append(QList<Cell>());   // a row without cells
    // The text is 9,000 characters long. The NaN has no written form as a number and is expected
    // back as an error value. The last cell has a format but no value and must survive, while the
    // two bare cells before it must not appear.
    rows.append({cell(QString(QStringLiteral("长文本")).repeated(3000)), cell(1e-300), cell(std::numeric_limits<double>::quiet_NaN()),
                 rich, Cell{}, Cell{}, cell(Value{}, heavy)});
    for (int r = 0; r < 200; ++r)
        rows.append({cell(QStringLiteral("240101080000%1").arg(r, 3, 10, QLatin1Char('0'))), cell(r * 0.125), cell(45293.0 + r, date)});
    return rows;
}

// Two sheets of rows below a header kept in the model, a dated column, and a
// third sheet made in the model alone.
void fill(Workbook& book, const std::function<void(int sheet, const QList<Cell>& row)>& add)
{
    (void)book.renameSheet(0, QStringLiteral("汇总"));
    (void)book.addSheet(QStringLiteral("罐明细"));
    (void)book.addSheet(QStringLiteral("说明"));
    // The header and the column format go straight into the model in both uses of this function. A
    // streamed book therefore has to put rows from the model and rows handed to it into one sheet.
    for (int s = 0; s < 2; ++s) {
        Worksheet& ws = book.sheet(s);
        ws.cellAt(0, 0).value = QStringLiteral("汇总号");
        ws.cellAt(0, 1).value = QStringLiteral("时间");
        ASSERT_TRUE(setColumnNumberFormat(book, ws, 1, QStringLiteral("yyyy-m-d h:mm;@")).ok());
    }
    // No row is ever added to this sheet through the callback, so the streamed book must write it
    // from the model by itself.
    book.sheet(2).cellAt(3, 2).value = QStringLiteral("只在模型中");
    const QList<QList<Cell>> rows = sampleRows(book);
    // The sheets are filled one after the other, never alternating, because a streamed sheet can
    // be begun only once.
    for (int s = 0; s < 2; ++s)
        for (const QList<Cell>& row : rows)
            add(s, row);
}

void expectSameCells(const Workbook& a, const Workbook& b)
{
    ASSERT_EQ(a.sheetCount(), b.sheetCount());
    for (int s = 0; s < a.sheetCount(); ++s) {
        const Worksheet& x = a.sheet(s);
        const Worksheet& y = b.sheet(s);
        SCOPED_TRACE(x.name().toStdString());
        EXPECT_EQ(x.name(), y.name());
        EXPECT_EQ(x.usedRange(), y.usedRange());
        // The loop below walks the cells of a alone. Equal counts are what rules out extra cells
        // in b.
        EXPECT_EQ(x.cells().size(), y.cells().size());
        for (const auto& [k, c] : x.cells()) {
            const CellAddress at = keyAddress(k);
            SCOPED_TRACE(cellName(at).toStdString());
            const Cell* other = y.cell(at);
            ASSERT_TRUE(other);
            EXPECT_EQ(valueText(c.value), valueText(other->value));
            // Texts of different kinds of value can look alike, so the kind is compared as well.
            EXPECT_EQ(c.value.index(), other->value.index());
            EXPECT_EQ(c.runs, other->runs);
            // Styles are compared by content, since the two books may number the same style
            // differently.
            EXPECT_EQ(a.cellStyle(c), b.cellStyle(*other));
        }
        EXPECT_EQ(a.styles().at(x.column(1).style), b.styles().at(y.column(1).style));
    }
}

} // namespace

TEST(StreamedBook, HoldsWhatTheSameCellsSavedFromTheModelHold)
{
    QTemporaryDir dir;
    Workbook model;
    int next[2] = {1, 1};   // below the header
    fill(model, [&](int s, const QList<Cell>& row) {
        // The counter moves on even for a row without cells, so the rows after it keep the numbers
        // they get in the streamed file.
        const int r = next[s]++;
        // Touching cellAt creates the cell, so blanks without a format are passed over. Otherwise
        // the model would hold cells that the streamed book leaves out.
        for (int c = 0; c < row.size(); ++c)
            if (!isEmpty(row[c].value) || row[c].style != 0)
                model.sheet(s).cellAt(r, c) = row[c];
    });
    const QString modelPath = dir.filePath(QStringLiteral("模型.xlsx"));
    ASSERT_TRUE(saveWorkbook(model, modelPath).ok());

    const QString path = dir.filePath(QStringLiteral("流式.xlsx"));
    {
        StreamedBook out(path);
        int begun = -1;
        fill(out.book(), [&](int s, const QList<Cell>& row) {
            // A change of sheet number begins the next sheet, and the starting -1 makes the first
            // row begin sheet 0.
            if (s != begun) {
                ASSERT_TRUE(out.beginSheet(begun = s).ok());
            }
            ASSERT_TRUE(out.appendRow(row.data(), int(row.size())).ok());
        });
        EXPECT_FALSE(QFile::exists(path));
        ASSERT_TRUE(out.finish().ok());
    }
    // Hidden files are listed too, so a temporary file left behind would show up whatever its name
    // begins with.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name),
              QStringList({QStringLiteral("模型.xlsx"), QStringLiteral("流式.xlsx")}));

    Opened a = openWorkbook(modelPath);
    Opened b = openWorkbook(path);
    ASSERT_TRUE(a && b) << a.error.toStdString() << b.error.toStdString();
    EXPECT_TRUE(b.notes.isEmpty());
    expectSameCells(*a.book, *b.book);
    // A sample of what was written, read back.
    const Worksheet& ws = b.book->sheet(1);
    EXPECT_EQ(std::get<QString>(ws.cell(1, 1)->value), QStringLiteral(" 油罐 1\n第二行 "));
    EXPECT_EQ(std::get<QString>(ws.cell(2, 0)->value), QStringLiteral("tab\tand\x01 control, _x0041_ <&> literal"));
    EXPECT_EQ(std::get<double>(ws.cell(1, 3)->value), 123456789012345.0);
    EXPECT_EQ(std::get<ErrorValue>(ws.cell(4, 2)->value), ErrorValue::Num);   // NaN
    EXPECT_EQ(shownText(*b.book, ws, {1, 0}), QStringLiteral("2024-1-2 8:05"));
    // The header is row 0 and four special rows follow, so the 200 numbered rows start at index 5
    // and the one ending in 199 is at 204. It has only digits and still must be text.
    EXPECT_EQ(valueAsText(*b.book, ws, {204, 0}), QStringLiteral("240101080000199"));
}

TEST(StreamedBook, TheCallerIsCalledBackWhileALongSheetIsPacked)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("长.xlsx"));
    StreamedBook out(path);
    ASSERT_TRUE(out.beginSheet(0).ok());
    Cell row[2];
    // Two characters repeated 2,000 times are 4,000, at 3 bytes each in UTF-8. The 400 rows come
    // to about 4.8 MB, enough for finish to call back several times.
    row[0].value = QString(QStringLiteral("油罐")).repeated(2000);   // 12 kB of rows each
    for (int r = 0; r < 400; ++r) {
        row[1].value = double(r);
        ASSERT_TRUE(out.appendRow(row, 2).ok());
    }
    int calls = 0;
    ASSERT_TRUE(out.finish([&] { ++calls; }).ok());
    EXPECT_GE(calls, 4);
    Opened back = openWorkbook(path);
    ASSERT_TRUE(back) << back.error.toStdString();
    EXPECT_EQ(std::get<double>(back.book->sheet(0).cell(399, 1)->value), 399.0);
}

TEST(StreamedBook, AKillWhilePackingLeavesOnlyWhatTheSweepRemoves)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("长.xlsx"));
    // The child must leave through _exit on each path. Returning would run the rest of the test
    // program a second time and let the child's copy of the QTemporaryDir delete the folder the
    // parent still inspects.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Killed in the middle of the archive: no destructor runs.
        StreamedBook out(path);
        bool ok = out.beginSheet(0).ok();
        Cell row[2];
        row[0].value = QString(QStringLiteral("油罐")).repeated(2000);
        for (int r = 0; ok && r < 400; ++r) {
            row[1].value = double(r);
            ok = out.appendRow(row, 2).ok();
        }
        int calls = 0;
        if (ok)
            (void)out.finish([&] {
                // The second call comes when the archive is begun but not complete. Exit code 3
                // stands for just this moment; 1 means that a step failed or that finish returned
                // before a second call.
                if (++calls == 2)
                    ::_exit(3);
            });
        ::_exit(1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3);
    EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());
    EXPECT_GE(text::removeLeftTemps(dir.path()), 2);   // the rows and the archive begun
    // After the sweep the folder is empty, which also shows that the target had not appeared under
    // its own name.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
}

TEST(StreamedBook, LeavesNothingBesideTheTargetUnlessFinished)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("未完成.xlsx"));
    {
        // The inner scope ends without finish, so the destructor alone has to clear away the rows
        // written so far.
        StreamedBook out(path);
        ASSERT_TRUE(out.beginSheet(0).ok());
        Cell c;
        c.value = QStringLiteral("一行");
        ASSERT_TRUE(out.appendRow(&c, 1).ok());
        EXPECT_FALSE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());   // the rows so far
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).isEmpty());

    // A folder that is not there: the first sheet fails, and every call after it.
    StreamedBook nowhere(dir.filePath(QStringLiteral("不在/a.xlsx")));
    const Result begun = nowhere.beginSheet(0);
    EXPECT_TRUE(begun.error.startsWith(QStringLiteral("无法保存工作簿"))) << begun.error.toStdString();
    EXPECT_TRUE(begun.error.endsWith(QStringLiteral("系统找不到指定的文件。"))) << "the system's reason in Chinese: "
                                                                               << begun.error.toStdString();
    // The first error sticks: finish reports the same text and does not replace it with a later
    // one.
    EXPECT_EQ(nowhere.finish().error, begun.error);

    // An existing target is replaced only by a finished book.
    const QString old = dir.filePath(QStringLiteral("旧.xlsx"));
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    {
        // One sheet begun and a refused second start, then the scope ends unfinished. The 3 bytes
        // of the existing file must still be there afterwards.
        StreamedBook out(old);
        ASSERT_TRUE(out.beginSheet(0).ok());
        EXPECT_FALSE(out.beginSheet(0).ok());   // a sheet's rows are written once
    }
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
}
