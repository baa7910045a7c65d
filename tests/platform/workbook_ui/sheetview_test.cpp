// The sheet view and the preview window, driven as a user and the designer drive them.
#include "tests/common/menuinput.h"
#include "platform/workbook_ui/previewwindow.h"
#include "platform/workbook_ui/sheetview.h"

#include "platform/workbook/cellops.h"
#include "platform/workbook/xlsx.h"

#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHeaderView>
#include <QFile>
#include <QPrinter>
#include <QSignalSpy>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace workbook;
using namespace workbook_ui;

namespace {

// QApplication takes argc by reference and keeps using it and argv for as long as it lives, so
// both stand at namespace scope instead of inside the function that builds it. The array ends in a
// null pointer, as argv does in main.
int argc = 1;
char arg0[] = "sheetview_test";
char* argv[] = {arg0, nullptr};
// Builds the QApplication on the first call and hands back the same one later, since Qt allows one
// per process. Each test calls it before its first widget, because a QWidget made without an
// application aborts the run. It is not deleted, so it outlives the widgets of every test.
QApplication* app()
{
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

// Rows and columns count from 0, so the merge covers A1:C1 and the comment sits on B4. The ASSERT
// at the end returns from this helper alone: a failed save marks the test as failed, but the
// caller goes on to its next line.
void writeReport(const QString& path, const QString& title)
{
    Workbook book;
    Worksheet& ws = book.sheet(0);
    ws.setNameUnchecked(QStringLiteral("报表"));
    ws.cellAt(0, 0).value = title;
    ws.addMerge({{0, 0}, {0, 2}});
    ws.setComment(3, 1, {QStringLiteral("设计"), QStringLiteral("批注：罐号"), false});
    book.addSheet(QStringLiteral("明细"));
    ASSERT_TRUE(saveWorkbook(book, path).ok());
}

// The report written again as another program saves it later: its
// modification time two seconds past the one before, whatever the clock's
// step and however soon after the last write.
void rewriteReport(const QString& path, const QString& title)
{
    // Read before the write replaces it. If the old time is 10:00:00, the file ends at 10:00:02
    // even when the new write is itself stamped 10:00:00, so a comparison of times can tell the
    // two versions apart.
    const QDateTime before = QFileInfo(path).lastModified();
    writeReport(path, title);
    QFile f(path);
    // setFileTime works only on an open file. ReadWrite opens it without truncating, so the
    // workbook just written stays whole.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(before.addSecs(2), QFileDevice::FileModificationTime));
}

} // namespace

TEST(SheetView, ShowsSheetsAndReportsTheActiveCell)
{
    app();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("报表.xlsx"));
    writeReport(path, QStringLiteral("罐存日报"));
    SheetView view;
    ASSERT_TRUE(view.openFile(path, QStringLiteral("quivmelt")).ok());
    view.resize(600, 400);
    view.show();
    auto* tabs = view.findChild<QTabBar*>(QStringLiteral("sheetTabs"));
    auto* table = view.findChild<QTableView*>(QStringLiteral("sheetTable"));
    ASSERT_TRUE(tabs && table);
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(tabs->tabText(1), QStringLiteral("明细"));
    // The merge from column 0 to column 2 includes both ends, which makes a span of three columns.
    EXPECT_EQ(table->columnSpan(0, 0), 3);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("罐存日报"));
    EXPECT_EQ(table->model()->index(3, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("设计:\n批注：罐号"));

    // Both spies are attached after the file is open, so signals sent while opening are not in
    // their counts. That is what lets the test ask for exactly one sheet change below.
    QSignalSpy active(&view, &SheetView::activeCellChanged);
    QSignalSpy sheets(&view, &SheetView::currentSheetChanged);
    // Column letters count in base 26 with A as 1: AA is 1*26+1 = 27, or 26 from zero, and row 12
    // becomes 11.
    EXPECT_TRUE(view.selectCell(QStringLiteral("明细"), QStringLiteral("AA12")));
    EXPECT_EQ(view.currentSheet(), 1);
    EXPECT_EQ(view.activeCell(), (CellAddress{11, 26}));
    // Changing sheet and cell in one call may report more than one active cell on the way, so the
    // count has only a lower bound and the last report is the one compared. Its arguments are the
    // sheet index, then the cell.
    ASSERT_GE(active.count(), 1);
    EXPECT_EQ(active.last().at(1).value<CellAddress>(), (CellAddress{11, 26}));
    EXPECT_EQ(sheets.count(), 1);
    // A sheet name that is not in the workbook, and an address with its digit before its letter,
    // are both answered with false.
    EXPECT_FALSE(view.selectCell(QStringLiteral("没有"), QStringLiteral("A1")));
    EXPECT_FALSE(view.selectCell(QStringLiteral("报表"), QStringLiteral("1A")));

    // A click in the table reports the cell, as the designer's capture polls it.
    tabs->setCurrentIndex(0);
    // visualRect answers in viewport coordinates, so the click is sent to the viewport and not to
    // the table, whose origin also takes in the headers. Row 4, column 1 is B5.
    QRect r = table->visualRect(table->model()->index(4, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(view.activeCell(), (CellAddress{4, 1}));
    EXPECT_EQ(active.last().at(0).toInt(), 0);
    // A single clicked cell is a range whose two corners are equal. value(0) gives a default range
    // instead of failing when the list is empty.
    EXPECT_EQ(view.selection().value(0), (CellRange{{4, 1}, {4, 1}}));
}

TEST(SheetView, ReloadsOnDiskChangesAndNeverSavesOverThem)
{
    app();
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("报表.xlsx"));
    writeReport(path, QStringLiteral("第一版"));
    SheetView view;
    ASSERT_TRUE(view.openFile(path).ok());
    QSignalSpy reloaded(&view, &SheetView::reloaded);
    // C6 is chosen because it is not where a fresh view would naturally stand, so finding it again
    // after the reload shows that the position was carried over.
    view.selectCell(0, {5, 2});

    rewriteReport(path, QStringLiteral("第二版"));
    // qWaitFor keeps the event loop running, which the view needs to notice the change and reload.
    // It returns as soon as the signal is counted; the 30 seconds are only the limit.
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.count() > 0; }, 30000));
    EXPECT_EQ(std::get<QString>(view.workbook()->sheet(0).cell(0, 0)->value), QStringLiteral("第二版"));
    EXPECT_EQ(view.activeCell(), (CellAddress{5, 2}));   // kept across the reload

    // An edit, then someone else saves the file: our save is refused and the newer file stays.
    enterText(*view.workbook(), view.workbook()->sheet(0), {1, 0}, QStringLiteral("本地"));
    view.blockSignals(true);   // keep the view from reloading before we try to save
    rewriteReport(path, QStringLiteral("第三版"));
    Result r = view.save();
    view.blockSignals(false);
    EXPECT_FALSE(r.ok());
    // The file is read again through a separate openWorkbook, so the check sees what is on disk
    // and not what the view holds in memory.
    Opened disk = openWorkbook(path);
    ASSERT_TRUE(disk);
    EXPECT_EQ(std::get<QString>(disk.book->sheet(0).cell(0, 0)->value), QStringLiteral("第三版"));

    // The reload makes the third version the base of further work, and the same edit then saves.
    // The workbook is asked for afresh from the view afterwards, so no pointer taken before the
    // reload is used.
    ASSERT_TRUE(view.reload().ok());
    enterText(*view.workbook(), view.workbook()->sheet(0), {1, 0}, QStringLiteral("本地"));
    ASSERT_TRUE(view.save().ok());
    disk = openWorkbook(path);
    EXPECT_EQ(std::get<QString>(disk.book->sheet(0).cell(1, 0)->value), QStringLiteral("本地"));
}

TEST(PreviewWindow, KeepsWorkbooksOpenWithSaveAsAndPdf)
{
    app();
    QTemporaryDir dir;
    PreviewWindow w;
    auto book = std::make_unique<Workbook>();
    enterText(*book, book->sheet(0), {0, 0}, QStringLiteral("1,234.5"));
    w.addWorkbook(std::move(book), QStringLiteral("预览"));
    // The workbook added last becomes the current tab, so the export below meets an empty sheet
    // and has to return a failure.
    w.addWorkbook(std::make_unique<Workbook>(), QStringLiteral("测试"));
    EXPECT_EQ(w.workbookCount(), 2);
    EXPECT_NE(w.findChild<QAction*>(QStringLiteral("actionPrint")), nullptr);
    EXPECT_NE(w.findChild<QAction*>(QStringLiteral("actionPdf")), nullptr);
    EXPECT_FALSE(w.exportCurrentPdf(dir.filePath(QStringLiteral("空.pdf"))).ok());   // nothing on the test tab yet
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("workbookTabs"));
    // Saving, exporting and printing act on the current tab, so the filled workbook is brought to
    // the front before them.
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(w.saveCurrentAs(dir.filePath(QStringLiteral("预览.xlsx"))).ok());
    ASSERT_TRUE(w.exportCurrentPdf(dir.filePath(QStringLiteral("预览.pdf"))).ok());
    Opened back = openWorkbook(dir.filePath(QStringLiteral("预览.xlsx")));
    ASSERT_TRUE(back);
    // The typed text became a number with a thousands separator and two decimals, so 1,234.5 shows
    // as 1,234.50. Reading it from the saved file proves that the number format was written along
    // with the value.
    EXPECT_EQ(shownText(*back.book, back.book->sheet(0), {0, 0}), QStringLiteral("1,234.50"));
    // Output goes to a PDF file, so the print path runs on a machine that has no printer.
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("打印.pdf")));
    EXPECT_TRUE(w.printCurrent(printer).ok());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("打印.pdf"))));
    // Pictures for a person to look at are written only when the variable names a directory.
    // Nothing is checked on them, so a normal run skips this.
    if (qEnvironmentVariableIsSet("VELK_GRAB_DIR")) {
        w.resize(700, 420);
        w.show();
        w.grab().save(qEnvironmentVariable("VELK_GRAB_DIR") + QStringLiteral("/previewwindow.png"));
    }
}

TEST(SheetView, RowsFollowTheStoredRowsAndTheUsedCells)
{
    app();
    auto book = std::make_unique<Workbook>();
    Worksheet& ws = book->sheet(0);
    // Steps of 3 and 7 overlap, so the sheet holds rows with a height, hidden rows, rows with
    // both, such as 21, and plain ones. 3000 rows also make it long enough that settings near the
    // end count.
    for (int r = 0; r < 3000; ++r) {
        ws.cellAt(r, 0).value = double(r);
        if (r % 3 == 0)
            ws.rowAt(r).height = 30;
        if (r % 7 == 0)
            ws.rowAt(r).hidden = true;
    }
    ws.columnAt(2).width = 20.5;
    ws.columnAt(4).hidden = true;
    SheetView view;
    view.setWorkbook(std::move(book));
    auto* table = view.findChild<QTableView*>(QStringLiteral("sheetTable"));
    ASSERT_TRUE(table);
    // 3000 used rows are followed by 20 empty ones to type into.
    EXPECT_EQ(table->model()->rowCount(), 3020);
    // Row 21 has a height and is hidden, and hiding wins. Row 2999 leaves a remainder with both 3
    // and 7, so it is a plain row at the far end. Heights are compared only for visible rows,
    // because Qt reports 0 for a hidden one.
    for (int r : {1, 2, 3, 6, 7, 21, 2999}) {
        EXPECT_EQ(table->isRowHidden(r), r % 7 == 0) << r;
        if (r % 7 != 0) {
            // Stored heights are points and the table wants pixels: 30 points at 96 dots per inch
            // are 30*96/72 = 40. A row with no height of its own gets 19.
            EXPECT_EQ(table->rowHeight(r), r % 3 == 0 ? 40 : 19) << r;
        }
    }
    EXPECT_EQ(table->columnWidth(0), 72);
    // A width of 20.5 comes out at 8 pixels a unit, 164 in all, while a column without a width of
    // its own gets 72.
    EXPECT_EQ(table->columnWidth(2), 164);
    EXPECT_TRUE(table->isColumnHidden(4));

    // A 16 point title in a row of no height of its own: the row grows to it.
    auto titled = std::make_unique<Workbook>();
    CellStyle title;
    title.font.size = 16;
    titled->sheet(0).cellAt(0, 0).value = QStringLiteral("油罐收发油单");
    titled->sheet(0).cellAt(0, 0).style = titled->styles().intern(title);
    titled->sheet(0).cellAt(1, 0).value = 1.0;
    SheetView titleView;
    titleView.setWorkbook(std::move(titled));
    auto* titleTable = titleView.findChild<QTableView*>(QStringLiteral("sheetTable"));
    ASSERT_TRUE(titleTable);
    // 16 points are a little over 21 pixels at 96 dots per inch, which the default 19 would cut
    // off. The row below, without the large font, keeps 19, so the growth stays with its own row.
    EXPECT_EQ(titleTable->rowHeight(0), 25);
    EXPECT_EQ(titleTable->rowHeight(1), 19);

    // One cell in the last row and column: the view ends at the sheet's end.
    auto far = std::make_unique<Workbook>();
    far->sheet(0).cellAt(kMaxRows - 1, kMaxCols - 1).value = 1.0;
    far->sheet(0).rowAt(kMaxRows - 1).height = 30;
    view.setWorkbook(std::move(far));
    // The 20 spare rows are not added here, since they would pass the sheet's limit. The same view
    // and table take the new workbook, so counts and sizes of the 3000-row one must not remain.
    EXPECT_EQ(table->model()->rowCount(), kMaxRows);
    EXPECT_EQ(table->model()->columnCount(), kMaxCols);
    EXPECT_EQ(table->rowHeight(kMaxRows - 1), 40);
    view.selectCell(0, {kMaxRows - 1, kMaxCols - 1});
    EXPECT_EQ(view.activeCell(), (CellAddress{kMaxRows - 1, kMaxCols - 1}));
}

// Hidden rows and columns and sizes of their own belong to their sheet: the
// next sheet, by a click on its tab, and the next workbook show them again.
TEST(SheetView, HiddenRowsAndColumnsStayWithTheirSheet)
{
    app();
    // Each call builds a new workbook, as setWorkbook takes ownership of the one it is given. The
    // first sheet has row 4 and column C hidden, column D wide and row 7 tall; the second has the
    // same used cell and default sizes.
    auto hiding = [] {
        auto book = std::make_unique<Workbook>();
        Worksheet& ws = book->sheet(0);
        ws.cellAt(5, 5).value = 1.0;
        ws.rowAt(3).hidden = true;
        ws.columnAt(2).hidden = true;
        ws.columnAt(3).width = 20.5;
        ws.rowAt(6).height = 30;
        book->addSheet(QStringLiteral("Sheet2"));
        book->sheet(1).cellAt(5, 5).value = 2.0;
        return book;
    };
    SheetView view;
    view.resize(600, 400);
    view.show();
    auto* tabs = view.findChild<QTabBar*>(QStringLiteral("sheetTabs"));
    auto* table = view.findChild<QTableView*>(QStringLiteral("sheetTable"));
    ASSERT_TRUE(tabs && table);
    // One flag stands for all four settings, since they must come and go together. Row 5, next to
    // the hidden one, is visible in each state, which catches hiding that spreads to a neighbour.
    auto expectShown = [&](bool hiddenOnes, const char* where) {
        EXPECT_EQ(table->isRowHidden(3), hiddenOnes) << where;
        EXPECT_EQ(table->isColumnHidden(2), hiddenOnes) << where;
        EXPECT_EQ(table->columnWidth(3), hiddenOnes ? 164 : 72) << where;
        EXPECT_EQ(table->rowHeight(6), hiddenOnes ? 40 : 19) << where;
        EXPECT_FALSE(table->isRowHidden(4)) << where;
    };
    view.setWorkbook(hiding());
    expectShown(true, "first sheet");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    ASSERT_EQ(view.currentSheet(), 1);
    expectShown(false, "second sheet");
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    expectShown(true, "first sheet again");
    // This workbook's only sheet has the same index, 0, as the sheet on screen. A reset made only
    // when the index changes would leave the old hidden rows in place.
    auto plain = std::make_unique<Workbook>();
    plain->sheet(0).cellAt(5, 5).value = 3.0;
    view.setWorkbook(std::move(plain));
    expectShown(false, "another workbook");
}

TEST(SheetView, DrawsEachBorderOnce)
{
    app();
    auto book = std::make_unique<Workbook>();
    Worksheet& ws = book->sheet(0);
    // With grid lines off, the dark pixels counted below come from the borders alone.
    ws.showGridLines = false;
    CellStyle boxed;
    for (BorderSide* side : {&boxed.border.left, &boxed.border.right, &boxed.border.top, &boxed.border.bottom})
        side->style = QStringLiteral("thin");
    // One interned style serves all nine cells of A1:C3, so each inner edge is asked for twice: as
    // the right side of one cell and the left of the next, or as bottom and top.
    int style = book->styles().intern(boxed);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            ws.cellAt(r, c).style = style;
    SheetView view;
    view.setWorkbook(std::move(book));
    view.resize(500, 300);
    view.show();
    auto* table = view.findChild<QTableView*>(QStringLiteral("sheetTable"));
    // The selection colour and the focus frame would add dark pixels of their own, so both are
    // removed before the picture is taken.
    table->clearSelection();
    table->setCurrentIndex({});
    // The viewport is grabbed, not the whole table, so that pixels in the picture share their
    // origin with the rectangles visualRect returns.
    QImage img = table->viewport()->grab().toImage();
    if (qEnvironmentVariableIsSet("VELK_GRAB_DIR"))
        view.grab().save(qEnvironmentVariable("VELK_GRAB_DIR") + QStringLiteral("/sheetview_borders.png"));
    // Dark runs down the middle of B1:B3 and across the middle of A2:C2: four
    // lines each, every one as thick as the outer edge.
    auto runs = [&](QPoint from, QPoint step, int count) {
        // Walks count points from the start and lists the length of each unbroken dark stretch.
        // Dark, light, light, dark, dark, light gives 1 and 2. A point outside the picture counts
        // as light.
        QList<int> out;
        int run = 0;
        for (int i = 0; i < count; ++i) {
            QPoint p = from + step * i;
            bool dark = img.rect().contains(p) && qGray(img.pixel(p)) < 160;
            if (dark) {
                ++run;
            } else if (run) {
                out.append(run);
                run = 0;
            }
        }
        // A line on the very last point has no light pixel after it to close it, so it is added
        // here.
        if (run)
            out.append(run);
        return out;
    };
    QRect b1 = table->visualRect(table->model()->index(0, 1));
    QRect b3 = table->visualRect(table->model()->index(2, 1));
    // QRect's bottom is the last row inside it, so bottom minus top plus 1 covers the cells. One
    // more point takes in an outer edge drawn just past them.
    QList<int> down = runs(QPoint(b1.center().x(), b1.top()), QPoint(0, 1), b3.bottom() - b1.top() + 2);
    QRect a2 = table->visualRect(table->model()->index(1, 0));
    QRect c2 = table->visualRect(table->model()->index(1, 2));
    QList<int> across = runs(QPoint(a2.left(), a2.center().y()), QPoint(1, 0), c2.right() - a2.left() + 2);
    // Three cells have four lines: two outer edges and two shared ones. If both neighbours drew a
    // shared edge side by side, the lengths would read 1, 2, 2, 1 and fail against the first.
    for (const QList<int>& lines : {down, across}) {
        ASSERT_EQ(lines.size(), 4) << lines.size();
        for (int w : lines)
            EXPECT_LE(w, lines.first()) << "a line drawn twice";
    }
}

TEST(PreviewWindow, BoxesGoThroughTheProgramsMessageBox)
{
    app();
    struct Shown { QString text, title; int style; };
    QList<Shown> shown;
    // The hook takes the place of the box, so no dialog waits for a user, and returns 1 as the
    // answer. It holds shown by reference and must be removed before that list goes out of scope.
    setBoxHook([&](QWidget*, const QString& text, const QString& title, int style) {
        shown.append({text, title, style});
        return 1;
    });
    PreviewWindow w;
    const QList<std::pair<QString, QString>> commands = {{QStringLiteral("actionPrint"), QStringLiteral("打印")},
                                                         {QStringLiteral("actionPreview"), QStringLiteral("打印预览")},
                                                         {QStringLiteral("actionSaveAs"), QStringLiteral("另存为")},
                                                         {QStringLiteral("actionPdf"), QStringLiteral("输出PDF")}};
    // No workbook on the window: the box says so.
    for (const auto& [name, title] : commands) {
        QString why;
        EXPECT_TRUE(uitest::useItem(w, w.findChild<QAction*>(name), &why)) << why.toStdString();
    }
    setBoxHook({});
    // The lists are compared by position, so each command must raise exactly one box. A size
    // mismatch stops the test before an index could run past the end.
    ASSERT_EQ(shown.size(), commands.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        EXPECT_EQ(shown[i].title, commands[i].second);
        EXPECT_TRUE(shown[i].text.startsWith(QStringLiteral("没有可"))) << shown[i].text.toStdString();
        EXPECT_EQ(shown[i].style, 48);
    }
}

TEST(PreviewWindow, NamesOnceTheFormulasItCouldNotRecalculate)
{
    app();
    PreviewWindow w;
    auto book = std::make_unique<Workbook>();
    Worksheet& ws = book->sheet(0);
    ws.cellAt(0, 0).value = 4.0;
    // A2 can be recalculated: SQRT(4) is 2 and COUNTIF finds one value above 1, so it becomes 3.
    // It has no stored value, so the 3 can only come from the recalculation.
    ws.cellAt(1, 0).formula = QStringLiteral("SQRT(A1)+COUNTIF(A1:A1,\">1\")");
    ws.cellAt(2, 0).formula = QStringLiteral("_xlfn.STDEV.S(A1:A2)");
    ws.cellAt(2, 0).value = 9.0;
    // The pointer is taken before the move. The window then owns the workbook, and raw stays
    // usable as long as the window keeps it.
    Workbook* raw = book.get();
    w.addWorkbook(std::move(book), QStringLiteral("预览"));
    QString note = w.unsupportedFormulasNote();
    // The note gives sheet, cell and function, with the _xlfn. prefix dropped. It does not quote
    // the formula, whose range A1:A2 would otherwise trip the next check.
    EXPECT_TRUE(note.contains(QStringLiteral("Sheet1!A3（STDEV.S）"))) << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("A2"))) << note.toStdString();
    EXPECT_TRUE(w.unsupportedFormulasNote().isEmpty());       // said once
    EXPECT_EQ(raw->sheet(0).cell(1, 0)->value, Value{3.0});
    EXPECT_EQ(raw->sheet(0).cell(2, 0)->value, Value{9.0});   // the kept value, which prints
    raw->sheet(0).cellAt(2, 0).formula = QStringLiteral("STDEV(A1:A2)");
    EXPECT_TRUE(w.unsupportedFormulasNote().isEmpty());       // nothing left to say
}
