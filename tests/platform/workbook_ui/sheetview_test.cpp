// The sheet view and the preview window, driven as a user and the designer drive them.
#include "workbook_ui/previewwindow.h"
#include "workbook_ui/sheetview.h"

#include "workbook/cellops.h"
#include "workbook/xlsx.h"

#include <QApplication>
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

int argc = 1;
char arg0[] = "sheetview_test";
char* argv[] = {arg0, nullptr};
QApplication* app()
{
    static QApplication* a = new QApplication(argc, argv);
    return a;
}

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
    EXPECT_EQ(table->columnSpan(0, 0), 3);
    EXPECT_EQ(table->model()->index(0, 0).data().toString(), QStringLiteral("罐存日报"));
    EXPECT_EQ(table->model()->index(3, 1).data(Qt::ToolTipRole).toString(), QStringLiteral("设计:\n批注：罐号"));

    QSignalSpy active(&view, &SheetView::activeCellChanged);
    QSignalSpy sheets(&view, &SheetView::currentSheetChanged);
    EXPECT_TRUE(view.selectCell(QStringLiteral("明细"), QStringLiteral("AA12")));
    EXPECT_EQ(view.currentSheet(), 1);
    EXPECT_EQ(view.activeCell(), (CellAddress{11, 26}));
    ASSERT_GE(active.count(), 1);
    EXPECT_EQ(active.last().at(1).value<CellAddress>(), (CellAddress{11, 26}));
    EXPECT_EQ(sheets.count(), 1);
    EXPECT_FALSE(view.selectCell(QStringLiteral("没有"), QStringLiteral("A1")));
    EXPECT_FALSE(view.selectCell(QStringLiteral("报表"), QStringLiteral("1A")));

    // A click in the table reports the cell, as the designer's capture polls it.
    tabs->setCurrentIndex(0);
    QRect r = table->visualRect(table->model()->index(4, 1));
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, r.center());
    EXPECT_EQ(view.activeCell(), (CellAddress{4, 1}));
    EXPECT_EQ(active.last().at(0).toInt(), 0);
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
    view.selectCell(0, {5, 2});

    QTest::qWait(1100);   // a different modification time
    writeReport(path, QStringLiteral("第二版"));
    ASSERT_TRUE(QTest::qWaitFor([&] { return reloaded.count() > 0; }, 5000));
    EXPECT_EQ(std::get<QString>(view.workbook()->sheet(0).cell(0, 0)->value), QStringLiteral("第二版"));
    EXPECT_EQ(view.activeCell(), (CellAddress{5, 2}));   // kept across the reload

    // An edit, then someone else saves the file: our save is refused and the newer file stays.
    enterText(*view.workbook(), view.workbook()->sheet(0), {1, 0}, QStringLiteral("本地"));
    view.blockSignals(true);   // keep the view from reloading before we try to save
    QTest::qWait(1100);
    writeReport(path, QStringLiteral("第三版"));
    Result r = view.save();
    view.blockSignals(false);
    EXPECT_FALSE(r.ok());
    Opened disk = openWorkbook(path);
    ASSERT_TRUE(disk);
    EXPECT_EQ(std::get<QString>(disk.book->sheet(0).cell(0, 0)->value), QStringLiteral("第三版"));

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
    w.addWorkbook(std::make_unique<Workbook>(), QStringLiteral("测试"));
    EXPECT_EQ(w.workbookCount(), 2);
    EXPECT_NE(w.findChild<QAction*>(QStringLiteral("actionPrint")), nullptr);
    EXPECT_NE(w.findChild<QAction*>(QStringLiteral("actionPdf")), nullptr);
    EXPECT_FALSE(w.exportCurrentPdf(dir.filePath(QStringLiteral("空.pdf"))).ok());   // nothing on the test tab yet
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("workbookTabs"));
    tabs->setCurrentIndex(0);
    ASSERT_TRUE(w.saveCurrentAs(dir.filePath(QStringLiteral("预览.xlsx"))).ok());
    ASSERT_TRUE(w.exportCurrentPdf(dir.filePath(QStringLiteral("预览.pdf"))).ok());
    Opened back = openWorkbook(dir.filePath(QStringLiteral("预览.xlsx")));
    ASSERT_TRUE(back);
    EXPECT_EQ(shownText(*back.book, back.book->sheet(0), {0, 0}), QStringLiteral("1,234.50"));
    QPrinter printer;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath(QStringLiteral("打印.pdf")));
    EXPECT_TRUE(w.printCurrent(printer).ok());
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("打印.pdf"))));
}

TEST(PreviewWindow, NamesOnceTheFormulasItCouldNotRecalculate)
{
    app();
    PreviewWindow w;
    auto book = std::make_unique<Workbook>();
    Worksheet& ws = book->sheet(0);
    ws.cellAt(0, 0).value = 4.0;
    ws.cellAt(1, 0).formula = QStringLiteral("SQRT(A1)+COUNTIF(A1:A1,\">1\")");
    ws.cellAt(2, 0).formula = QStringLiteral("_xlfn.STDEV.S(A1:A2)");
    ws.cellAt(2, 0).value = 9.0;
    Workbook* raw = book.get();
    w.addWorkbook(std::move(book), QStringLiteral("预览"));
    QString note = w.unsupportedFormulasNote();
    EXPECT_TRUE(note.contains(QStringLiteral("Sheet1!A3（STDEV.S）"))) << note.toStdString();
    EXPECT_FALSE(note.contains(QStringLiteral("A2"))) << note.toStdString();
    EXPECT_TRUE(w.unsupportedFormulasNote().isEmpty());       // said once
    EXPECT_EQ(raw->sheet(0).cell(1, 0)->value, Value{3.0});
    EXPECT_EQ(raw->sheet(0).cell(2, 0)->value, Value{9.0});   // the kept value, which prints
    raw->sheet(0).cellAt(2, 0).formula = QStringLiteral("STDEV(A1:A2)");
    EXPECT_TRUE(w.unsupportedFormulasNote().isEmpty());       // nothing left to say
}
