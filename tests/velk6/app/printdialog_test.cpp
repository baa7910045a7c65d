// The print dialog as velk6's main puts it together (assembleVelk6), met
// through Ctrl+P on the main window and driven by clicks: 打印 without a
// printer writes the named PDF file, the dialog's title bar and its hint,
// the dry run of a task whose workbook cannot open, and the preview window:
// beside the dialog, in front after its boxes, a tab per document and task.
#include "tests/common/filedialogs.h"
#include "tests/common/menuinput.h"
#include "tests/velk6/printing/printdialogwait.h"
#include "tests/velk6/tablewindow/gridfixture.h"
#include "velk6/app/assemble.h"

#include "common/msgbox.h"
#include "platform/workbook/printing.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/previewwindow.h"
#include "rptcraft/instructioneditor.h"
#include "rptcraft/scripteditor/designerwindow.h"
#include "rptcraft/scripteditor/reportscript.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/printing/formprint.h"
#include "velk6/printing/formprinta.h"
#include "velk6/printing/pageoutput.h"
#include "velk6/reports/printtask.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QInputMethodEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <QToolBar>

namespace {

// The pages of a PDF as pdftotext reads them (none when it cannot).
QStringList pdfPages(const QString& pdf)
{
    QProcess p;
    p.start(QStandardPaths::findExecutable(QStringLiteral("pdftotext")), {pdf, QStringLiteral("-")});
    if (!p.waitForFinished(60000))
        return {};
    QStringList pages = QString::fromUtf8(p.readAllStandardOutput()).split(QChar(12));
    if (!pages.isEmpty() && pages.last().trimmed().isEmpty())
        pages.removeLast();
    return pages;
}

// A title instruction: the key of the document's batches into S!A1, one
// page per batch.
QString batchKeyLine(const QString& sheet = QStringLiteral("S"), QChar mark = QLatin1Char('1'))
{
    return reportscript::joinInstruction(
        mark, {sheet, QStringLiteral("A1"), QStringLiteral("汇总"), QStringLiteral("汇总号"),
                           QStringLiteral("*"), QStringLiteral("无源处理：清空_忽略继续"), QString(), QString(),
                           QStringLiteral("无运算"), QStringLiteral("0,0"), QString(), QStringLiteral("批注："),
                           QStringLiteral("注释：")});
}

class PrintDialogInVelk6 : public gridtest::GridTest {
protected:
    void TearDown() override
    {
        delete printing::previewWindow();
        common::setBoxHook({});
        GridTest::TearDown();
    }

    void startWhole()
    {
        app = std::make_unique<velk6::Velk6App>();
        velk6::assembleVelk6(*app);
        ASSERT_EQ(app->Main({QStringLiteral("velk6")}), velk6::Velk6App::Start::Running);
        app->mainWindow().show();
        QApplication::setActiveWindow(&app->mainWindow());
    }
    // A new document saved as docs/<name>, open and current, with the task
    // as its default task; its path.
    QString openDocument(const QString& name, const QString& task = QStringLiteral("日常"))
    {
        newDocument();
        const QString doc = docs + QLatin1Char('/') + name;
        EXPECT_EQ(testsupport::answeringFileDialogs({doc}, [&] { trigger("File_另存为"); }).size(), 1);
        EXPECT_TRUE(QFile::exists(doc)) << boxes().join(u'\n').toStdString();
        slot(app->docTable.currentSlot()).printTask = task;
        common::scriptAnswers({});
        return doc;
    }
    void writeReport(const QString& name, const QStringList& lines, const QStringList& sheets = {QStringLiteral("S")})
    {
        ASSERT_TRUE(reportscript::writeScript(programFile(name + QStringLiteral(".rdsl")), lines));
        workbook::Workbook book;
        ASSERT_TRUE(book.renameSheet(0, sheets.at(0)));
        for (int i = 1; i < sheets.size(); ++i)
            ASSERT_TRUE(book.addSheet(sheets.at(i)));
        ASSERT_TRUE(workbook::saveWorkbook(book, programFile(name + QStringLiteral(".xlsx"))));
    }
    void writeTask(const QString& name, const QStringList& reports, int copies = 1)
    {
        reports::PrintTask task;
        task.copies = int16_t(copies);
        task.reports = reports;
        ASSERT_TRUE(reports::writePrintTask(m_program, name, task));
    }
    bool onPrintDialog(const std::function<void(printing::FormPrint&)>& act)
    {
        return printtest::onPrintDialog(app->mainWindow(), act);
    }
    // The file dialog that clicking button shows answered by path (an
    // empty path: Esc); what the dialog showed.
    static QList<testsupport::ShownFileDialog> answered(QWidget* button, const QString& path)
    {
        return testsupport::answeringFileDialogs({path}, [&] { QTest::mouseClick(button, Qt::LeftButton); });
    }
    // The next message box that shows for real is answered by its first button.
    void answerRealBox(QString* text)
    {
        auto* timer = new QTimer(app.get());
        timer->setInterval(20);
        QObject::connect(timer, &QTimer::timeout, [timer, text] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            if (!box || box->buttons().isEmpty())
                return;
            timer->stop();
            timer->deleteLater();
            *text = box->text();
            QTest::mouseClick(box->buttons().first(), Qt::LeftButton);
        });
        timer->start();
    }
    static void clickToolbar(workbook_ui::PreviewWindow& preview, const char* action)
    {
        auto* bar = preview.findChild<QToolBar*>(QStringLiteral("previewToolBar"));
        QWidget* button = bar->widgetForAction(preview.findChild<QAction*>(QString::fromLatin1(action)));
        QTest::mouseClick(preview.windowHandle(), Qt::LeftButton, {}, button->mapTo(&preview, button->rect().center()));
    }
    static QStringList tabTitles(workbook_ui::PreviewWindow* preview)
    {
        QStringList titles;
        if (auto* tabs = preview ? preview->findChild<QTabWidget*>(QStringLiteral("workbookTabs")) : nullptr)
            for (int i = 0; i < tabs->count(); ++i)
                titles << tabs->tabText(i);
        return titles;
    }
    // The windows as a 1024x768 screen shows them, for a look (VELK_GRAB_DIR).
    static void grabScreen(const QString& name, const QList<QWidget*>& windows)
    {
        const QString folder = qEnvironmentVariable("VELK_GRAB_DIR");
        if (folder.isEmpty())
            return;
        QImage screen(1024, 768, QImage::Format_RGB32);
        screen.fill(QColor(58, 110, 165));
        QPainter p(&screen);
        for (QWidget* w : windows)
            if (w && w->isVisible())
                p.drawPixmap(w->geometry().topLeft(), w->grab());
        p.end();
        screen.save(folder + QLatin1Char('/') + name);
    }
};

} // namespace

// No printer installed: the dialog names a PDF file as its printer, and 打印
// asks for the file in the file dialog; Esc there prints nothing, a named file
// gets every ticked page once per copy (逐份 × 2), readable by pdftotext.
TEST_F(PrintDialogInVelk6, WithoutAPrinterPrintWritesThePagesIntoTheNamedPdfFile)
{
    if (workbook::printerInstalled())
        GTEST_SKIP() << "this machine has a printer";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    startWhole();
    openDocument(QStringLiteral("一号.rcdf"));
    const std::optional<QString> key = app->services.grid->currentKey(app->docTable.currentSlot());
    ASSERT_TRUE(key && !key->isEmpty());
    writeReport(QStringLiteral("日报"), {batchKeyLine()});
    writeTask(QStringLiteral("日常"), {QStringLiteral("日报")}, 2);
    const QString pdf = docs + QStringLiteral("/日常");

    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint& dialog) {
        EXPECT_TRUE(dialog.printsToPdf());
        EXPECT_TRUE(dialog.printerLabel->isVisible());
        EXPECT_EQ(dialog.printerLabel->text(), QStringLiteral("打印机：PDF文件（本机没有安装打印机）"));
        EXPECT_EQ(dialog.Text1->text(), QStringLiteral("2"));
        ASSERT_EQ(dialog.List1->count(), 1);
        const auto cancelled = answered(dialog.Command1[1], {});
        ASSERT_EQ(cancelled.size(), 1);
        EXPECT_TRUE(cancelled[0].save);
        EXPECT_EQ(cancelled[0].title, QStringLiteral("打印到PDF文件"));
        EXPECT_EQ(cancelled[0].filters, QStringList {QStringLiteral("PDF文件 (*.pdf)")});
        EXPECT_EQ(cancelled[0].folder, QDir(docs).absolutePath());
        EXPECT_FALSE(QFile::exists(pdf + QStringLiteral(".pdf")));
        EXPECT_EQ(answered(dialog.Command1[1], pdf).size(), 1);
        EXPECT_TRUE(dialog.isVisible());
        EXPECT_TRUE(dialog.Label2->text().contains(QStringLiteral("已打印到PDF文件：\n") + pdf + QStringLiteral(".pdf")))
            << dialog.Label2->text().toStdString();
        grabScreen(QStringLiteral("print-dialog-pdf.png"), {&app->mainWindow(), &dialog});
    }));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    const QStringList pages = pdfPages(pdf + QStringLiteral(".pdf"));
    ASSERT_EQ(pages.size(), 2);
    EXPECT_EQ(pages.at(0).trimmed(), pages.at(1).trimmed());
    EXPECT_TRUE(pages.at(0).contains(QStringLiteral("E+"))) << pages.at(0).toStdString();
}

// A workbook of heavy pages: rows 2 to 40 of columns 1 to 8, texts in 宋体
// and figures of three decimals, every cell boxed by thin borders.
void writeHeavyWorkbook(const QString& path)
{
    workbook::Workbook book;
    ASSERT_TRUE(book.renameSheet(0, QStringLiteral("S")));
    workbook::Worksheet& ws = book.sheet(0);
    for (int r = 2; r <= 40; ++r)
        for (int col = 1; col <= 8; ++col) {
            workbook::Cell& cell = ws.cellAt(r, col);
            if (col <= 4)
                cell.value = QStringLiteral("数据%1").arg(r * col);
            else
                cell.value = r * 1000 + col * 7.125;
            workbook::CellStyle style;
            if (col > 4)
                style.numberFormat = QStringLiteral("0.000");
            for (workbook::BorderSide* side :
                 {&style.border.left, &style.border.right, &style.border.top, &style.border.bottom})
                side->style = QStringLiteral("thin");
            cell.style = book.styles().intern(style);
        }
    ASSERT_TRUE(workbook::saveWorkbook(book, path));
}

// An output into a PDF file that runs over a second shows its progress in a
// box over the dialog, which 取消 stops without a file or a box of its own;
// run to its end, every page holds every text and every digit of its cells.
TEST_F(PrintDialogInVelk6, ALongPdfOutputShowsItsProgressAndStopsOnCancel)
{
    if (workbook::printerInstalled())
        GTEST_SKIP() << "this machine has a printer";
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext (poppler-utils) is not installed";
    startWhole();
    openDocument(QStringLiteral("多页.rcdf"));
    // Three entries of 99 copies each (the most the copies box takes), some
    // 300 pages at least.
    constexpr int kCopies = 99;
    writeReport(QStringLiteral("日报"), {batchKeyLine()});
    writeHeavyWorkbook(programFile(QStringLiteral("日报.xlsx")));
    writeTask(QStringLiteral("日常"), {QStringLiteral("日报"), QStringLiteral("日报"), QStringLiteral("日报")}, kCopies);

    // Each run of 打印: the progress boxes seen (label, range), and with
    // cancel, 取消 clicked on the first one.
    const auto print = [&](const QString& pdf, bool cancel) {
        QStringList labels;
        QList<int> ranges;
        QTimer watch;
        watch.setInterval(20);
        QObject::connect(&watch, &QTimer::timeout, [&] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* box = qobject_cast<QProgressDialog*>(w);
                if (!box || !box->isVisible() || box->objectName() != QStringLiteral("PageProgress"))
                    continue;
                if (labels.isEmpty() || labels.last() != box->labelText()) {
                    labels << box->labelText();
                    ranges << box->maximum();
                }
                if (cancel)
                    if (auto* button = box->findChild<QPushButton*>())
                        QTest::mouseClick(button, Qt::LeftButton);
            }
        });
        EXPECT_TRUE(onPrintDialog([&](printing::FormPrint& dialog) {
            watch.start();
            EXPECT_EQ(answered(dialog.Command1[1], pdf).size(), 1);
            watch.stop();
        }));
        return std::make_pair(labels, ranges);
    };

    const QString stopped = docs + QStringLiteral("/取消.pdf");
    const auto [stopLabels, stopRanges] = print(stopped, true);
    ASSERT_FALSE(stopLabels.isEmpty()) << "no progress box came up";
    EXPECT_FALSE(QFile::exists(stopped));
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();

    const QString pdf = docs + QStringLiteral("/全部.pdf");
    const auto [labels, ranges] = print(pdf, false);
    ASSERT_FALSE(labels.isEmpty()) << "no progress box came up";
    EXPECT_TRUE(labels.first().startsWith(QStringLiteral("正在输出第 "))) << labels.first().toStdString();
    const int total = ranges.first();
    EXPECT_GE(total, 3 * kCopies);
    EXPECT_TRUE(labels.first().endsWith(QStringLiteral("页，共 %1 页...").arg(total))) << labels.first().toStdString();
    EXPECT_GT(labels.size(), 1) << "the box did not follow the pages";
    EXPECT_TRUE(boxes().isEmpty()) << boxes().join(u'\n').toStdString();
    const QStringList pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), total);
    QStringList expected;
    for (int r = 2; r <= 40; ++r)
        for (int col = 1; col <= 8; ++col)
            expected << (col <= 4 ? QStringLiteral("数据%1").arg(r * col) : QString::number(r * 1000 + col * 7.125, 'f', 3));
    for (int i : {0, total / 2, total - 1}) {
        QStringList words = pages.at(i).split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        for (const QString& text : expected)
            EXPECT_TRUE(words.contains(text)) << "page " << i + 1 << " lacks " << text.toStdString();
    }
}

// The dialog's title bar is a dialog's (caption and close, no minimise or
// maximise, a size of its own). A task of three reports: one whose workbook is
// not a workbook, one whose workbook is missing and one with a target on a
// sheet it lacks. The dry run offers the good report's page alone; each broken
// workbook stands as one entry that cannot be ticked, and the hint holds all
// three notes, in Chinese, every line of them within the panel's reach.
TEST_F(PrintDialogInVelk6, ADryRunOffersNothingOfAWorkbookThatCannotOpenAndTheHintShowsEveryNote)
{
    startWhole();
    openDocument(QStringLiteral("二号.rcdf"));
    writeReport(QStringLiteral("日报"), {batchKeyLine(), batchKeyLine(QStringLiteral("无此表"), QLatin1Char(' '))});
    writeReport(QStringLiteral("坏表"), {batchKeyLine(QStringLiteral("Sheet1"))});
    QFile broken(programFile(QStringLiteral("坏表.xlsx")));
    ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
    broken.write("not a workbook");
    broken.close();
    writeReport(QStringLiteral("缺表"), {batchKeyLine()});
    QFile::remove(programFile(QStringLiteral("缺表.xlsx")));
    writeTask(QStringLiteral("日常"), {QStringLiteral("坏表"), QStringLiteral("缺表"), QStringLiteral("日报")});

    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint& dialog) {
        const Qt::WindowFlags flags = dialog.windowFlags();
        EXPECT_TRUE(flags & Qt::CustomizeWindowHint);
        EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
        EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
        EXPECT_EQ(dialog.minimumSize(), dialog.maximumSize());

        QStringList entries;
        for (int i = 0; i < dialog.List1->count(); ++i)
            entries << dialog.List1->item(i)->text()
                           + (dialog.List1->item(i)->checkState() == Qt::Checked ? QStringLiteral(" ✓") : QString());
        ASSERT_EQ(entries.size(), 4) << entries.join(u'\n').toStdString();
        EXPECT_EQ(entries.at(0), QStringLiteral("？:【坏表 工作簿无法打开，该工作簿被取消】"));
        EXPECT_EQ(entries.at(1), QStringLiteral("？:【缺表 工作簿无法打开，该工作簿被取消】"));
        EXPECT_TRUE(entries.at(2).startsWith(QStringLiteral("1:")) && entries.at(2).endsWith(QStringLiteral(" ✓")));
        EXPECT_TRUE(entries.at(3).endsWith(QStringLiteral("被取消】"))) << entries.at(3).toStdString();
        // An entry of a broken workbook cannot be ticked by a click.
        const QRect first = dialog.List1->visualItemRect(dialog.List1->item(0));
        QTest::mouseClick(dialog.List1->viewport(), Qt::LeftButton, {}, QPoint(first.left() + 8, first.center().y()));
        EXPECT_EQ(dialog.List1->item(0)->checkState(), Qt::Unchecked);

        const QString hint = dialog.Label2->text();
        for (const QString& note : {QStringLiteral("工作簿《坏表》无法打开，其报表不能打印："),
                                    QStringLiteral("工作簿《缺表》无法打开，其报表不能打印："),
                                    QStringLiteral("工作簿《日报》工作表[无此表]的目标(A1)未输出：工作簿中没有这个工作表")})
            EXPECT_TRUE(hint.contains(note)) << hint.toStdString();
        // The whole text has room in the panel, which scrolls down to its end
        // (once the scroll area's layout has settled: a scroll bar that
        // comes narrows the text and asks for another pass).
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog.Label2->height() >= dialog.Label2->heightForWidth(dialog.Label2->width()); }, 60000))
            << dialog.Label2->height() << " against " << dialog.Label2->heightForWidth(dialog.Label2->width());
        QScrollBar* bar = dialog.hintScroll->verticalScrollBar();
        EXPECT_EQ(bar->maximum(), std::max(0, dialog.Label2->height() - dialog.hintScroll->viewport()->height()));
        bar->setValue(bar->maximum());
        grabScreen(QStringLiteral("print-dialog-notes.png"), {&app->mainWindow(), &dialog});
    }));
}

// 预览 opens the preview beside the dialog, never over its 预览 and 打印
// buttons, and in front; after 输出PDF's file dialog, after a box of the
// preview and after the dialog's 打印 into a PDF file it is still the window
// in front.
TEST_F(PrintDialogInVelk6, ThePreviewOpensBesideTheDialogAndStaysInFrontAfterItsBoxes)
{
    startWhole();
    openDocument(QStringLiteral("三号.rcdf"));
    writeReport(QStringLiteral("日报"), {batchKeyLine()});
    writeTask(QStringLiteral("日常"), {QStringLiteral("日报")});
    const QString pdf = docs + QStringLiteral("/预览.pdf");

    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint& dialog) {
        QTest::mouseClick(dialog.Command1[4], Qt::LeftButton);
        workbook_ui::PreviewWindow* preview = printing::previewWindow();
        ASSERT_TRUE(preview && preview->isVisible());
        for (int i : {1, 4}) {
            const QRect button(dialog.Command1[i]->mapToGlobal(QPoint(0, 0)), dialog.Command1[i]->size());
            EXPECT_FALSE(preview->frameGeometry().intersects(button)) << i;
        }
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == preview; }, 2000));
        grabScreen(QStringLiteral("preview-beside-dialog.png"), {&app->mainWindow(), &dialog, preview});

        EXPECT_EQ(testsupport::answeringFileDialogs({pdf}, [&] { clickToolbar(*preview, "actionPdf"); }).size(), 1);
        EXPECT_TRUE(QFile::exists(pdf));
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == preview; }, 2000));

        // A box of the preview shown for real: saving where nothing can be
        // written (a folder that is not there: the tests run as root, who may
        // write anywhere, and a dialog led into /proc can read a file there
        // that never ends, /proc/kmsg).
        common::clearScript();
        QString said;
        answerRealBox(&said);
        EXPECT_EQ(testsupport::answeringFileDialogs({docs + QStringLiteral("/无此目录/预览.xlsx")},
                                                    [&] { clickToolbar(*preview, "actionSaveAs"); })
                      .size(),
                  1);
        EXPECT_FALSE(said.isEmpty());
        EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == preview; }, 2000));
        common::scriptAnswers({});
        EXPECT_TRUE(dialog.isVisible());

        // 打印 of the dialog without a printer, and its PDF file dialog: the
        // preview comes back to the front after it too.
        if (!workbook::printerInstalled()) {
            QApplication::setActiveWindow(&dialog);
            ASSERT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == &dialog; }, 2000));
            const QString printed = docs + QStringLiteral("/打印.pdf");
            EXPECT_EQ(answered(dialog.Command1[1], printed).size(), 1);
            EXPECT_TRUE(QFile::exists(printed));
            EXPECT_TRUE(QTest::qWaitFor([&] { return QApplication::activeWindow() == preview; }, 2000));
            grabScreen(QStringLiteral("preview-after-print.png"), {&app->mainWindow(), &dialog, preview});
        }
    }));
}

// Each tab names its document and task; previews of two documents stand side
// by side, and a document's tabs go when its window closes (the window with
// the last of them).
TEST_F(PrintDialogInVelk6, PreviewTabsNameTheirDocumentAndGoWithIt)
{
    startWhole();
    writeReport(QStringLiteral("日报"), {batchKeyLine()});
    writeTask(QStringLiteral("日常"), {QStringLiteral("日报")});
    openDocument(QStringLiteral("甲.rcdf"));
    const int first = app->docTable.currentSlot();
    auto preview = [&] {
        EXPECT_TRUE(onPrintDialog([&](printing::FormPrint& dialog) {
            QTest::mouseClick(dialog.Command1[4], Qt::LeftButton);
            EXPECT_EQ(uitest::clickedEntry(dialog.List1, 0), "");
            QTest::mouseClick(dialog.Command1[0], Qt::LeftButton);
        }));
    };
    preview();
    openDocument(QStringLiteral("乙.rcdf"));
    preview();
    EXPECT_EQ(tabTitles(printing::previewWindow()),
              (QStringList {"《甲》日常（第1页）", "《甲》日常（检查1）", "《乙》日常（第1页）", "《乙》日常（检查1）"}));

    auto closeDocument = [&](int k) {
        ASSERT_TRUE(app->records().closeWindow(k));
        QApplication::processEvents();
    };
    closeDocument(first);
    EXPECT_FALSE(window(first)) << boxes().join(u'\n').toStdString();
    EXPECT_EQ(tabTitles(printing::previewWindow()), (QStringList {"《乙》日常（第1页）", "《乙》日常（检查1）"}));
    closeDocument(app->docTable.currentSlot());
    EXPECT_TRUE(QTest::qWaitFor([] { return !printing::previewWindow() || !printing::previewWindow()->isVisible(); }, 2000));
}

// A newcomer's report from end to end: made in the designer from 新建报表
// (Ctrl+N, Ctrl+M, the target and source typed and picked, 确定, the title
// mark, Ctrl+S), put into a new print task in the dialog's 高级 editor, and
// printed by 打印 into a PDF file without any error box.
TEST_F(PrintDialogInVelk6, AReportMadeFromANewReportPrintsWithoutAnErrorBox)
{
    if (workbook::printerInstalled())
        GTEST_SKIP() << "this machine has a printer";
    startWhole();
    openDocument(QStringLiteral("四号.rcdf"), QString());
    const int k = app->docTable.currentSlot();
    const std::optional<QString> batch = app->services.grid->currentKey(k);
    ASSERT_TRUE(batch && !batch->isEmpty());
    insert(k, QStringLiteral("罐明细"), {QStringLiteral("明细号"), QStringLiteral("★"), QStringLiteral("罐号")},
           {*batch + QStringLiteral("-0001"), QString(QLatin1String("")), QStringLiteral("T101")});

    {
        rptcraft::DesignerWindow designer;
        ASSERT_TRUE(designer.start(*rptcraft::parseDesignerArgs(QString(QChar(1)))));
        designer.show();
        auto keys = [&](QWidget* target, Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
            QApplication::setActiveWindow(target->window());
            QTest::keyClick(target, key, modifiers);
            QApplication::processEvents();
        };
        keys(&designer, Qt::Key_N);
        keys(&designer, Qt::Key_M);
        auto* editor = designer.findChild<rptcraft::InstructionEditor*>();
        ASSERT_TRUE(editor);
        QTest::keyClicks(editor->sheetBox(), QStringLiteral("Sheet1"));
        QTest::keyClicks(editor->cellBox(), QStringLiteral("B2"));
        keys(editor, Qt::Key_2, Qt::AltModifier);   // the tab 2.源
        ASSERT_EQ(editor->tabs()->currentIndex(), 1);
        for (auto [box, item] : {std::pair {editor->tableBox(), QStringLiteral("罐明细")},
                                 std::pair {editor->fieldBox(), QStringLiteral("罐号")}}) {
            box->setFocus();
            for (int i = 0; i < 40 && box->currentText() != item; ++i)
                keys(box, Qt::Key_Down, Qt::NoModifier);
            ASSERT_EQ(box->currentText(), item);
        }
        QTest::mouseClick(editor->okButton(), Qt::LeftButton);
        designer.lines().setCurrent(0);
        designer.refreshList();
        common::scriptAnswers({{1, QStringLiteral("1")}});
        keys(&designer, Qt::Key_E, Qt::AltModifier);
        for (Qt::Key key : {Qt::Key_Y, Qt::Key_T})
            if (QWidget* popup = QApplication::activePopupWidget())
                keys(popup, key, Qt::NoModifier);
        common::scriptAnswers({});
        EXPECT_EQ(testsupport::answeringFileDialogs({programFile(QStringLiteral("罐号单"))},
                                                    [&] { keys(&designer, Qt::Key_S); })
                      .size(),
                  1);
        ASSERT_TRUE(designer.lines().scriptSaved);
        designer.close();
    }
    ASSERT_TRUE(QFile::exists(programFile(QStringLiteral("罐号单.xlsx"))));
    common::scriptAnswers({});
    const QString pdf = docs + QStringLiteral("/罐号单.pdf");

    EXPECT_TRUE(onPrintDialog([&](printing::FormPrint& dialog) {
        QTimer::singleShot(0, [&] {
            auto* editor = qobject_cast<printing::FormPrintA*>(QApplication::activeModalWidget());
            ASSERT_TRUE(editor);
            // Chinese comes through the input method.
            QInputMethodEvent typed;
            typed.setCommitString(QStringLiteral("罐号单"));
            QApplication::sendEvent(editor->Text2, &typed);
            QListWidgetItem* report = nullptr;
            for (int i = 0; i < editor->List1->count(); ++i)
                if (editor->List1->item(i)->text() == QStringLiteral("罐号单"))
                    report = editor->List1->item(i);
            ASSERT_TRUE(report);
            const QRect at = editor->List1->visualItemRect(report);
            QTest::mouseClick(editor->List1->viewport(), Qt::LeftButton, {}, QPoint(at.left() + 8, at.center().y()));
            ASSERT_EQ(report->checkState(), Qt::Checked);
            QTest::mouseClick(editor->Command1[1], Qt::LeftButton);
        });
        QTest::mouseClick(dialog.Command1[3], Qt::LeftButton);
        ASSERT_EQ(dialog.Combo1->currentText(), QStringLiteral("罐号单"));
        ASSERT_GE(dialog.List1->count(), 1);
        EXPECT_EQ(dialog.List1->item(0)->text(), QStringLiteral("1:T101【罐号单.Sheet1.罐号】"));
        // A new task asks for no copies; the hint says so, and one is typed.
        EXPECT_TRUE(dialog.Label2->text().contains(QStringLiteral("注意：打印份数 = 0")));
        QTest::keyClick(dialog.Text1, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(dialog.Text1, QStringLiteral("1"));
        EXPECT_EQ(answered(dialog.Command1[1], pdf).size(), 1);
    }));
    for (const common::ShownBox& box : common::shownBoxes())
        EXPECT_NE(box.style & 0x70, common::Critical) << box.title.toStdString() << "|" << box.text.toStdString();
    EXPECT_EQ(pdfPages(pdf).size(), 1);
}
