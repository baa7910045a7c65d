/*
 * Keeps workbooks open on closable tabs, each in a SheetView, and runs printing, preview, saving
 * and PDF output on the current one. A menu command asks for its target in a dialog, hands the
 * work to the matching dialog-free method, and passes the Result to showError(). showNote() tells
 * the user about formulas that could not be recalculated, once per workbook and text. That memory
 * is keyed by workbook address, so an entry has to go whenever its workbook is closed or replaced.
 * Message boxes go through one hook shared by the windows, or through plain Qt boxes when none is
 * set.
 */
#include "platform/workbook_ui/previewwindow.h"
#include "platform/winui/widgets/windowend.h"
#include "platform/workbook_ui/pageprogress.h"

#include "platform/workbook_ui/sheetview.h"

#include "platform/workbook/formula.h"
#include "platform/workbook/sheetpainter.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/winui/widgets/savedialog.h"

#include <QAction>
#include <QFileDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrintPreviewDialog>
#include <QPrinter>
#include <QTabWidget>
#include <QToolBar>

namespace workbook_ui {

using namespace workbook;

namespace {
BoxHook& boxHook()
{
    static BoxHook hook;
    return hook;
}
} // namespace

void setBoxHook(BoxHook hook) { boxHook() = std::move(hook); }

PreviewWindow::PreviewWindow(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("PreviewWindow"));
    setWindowTitle(QStringLiteral("打印预览"));
    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("workbookTabs"));
    m_tabs->setTabsClosable(true);
    connect(m_tabs, &QTabWidget::tabCloseRequested, this, [this](int i) {
        // The workbook's address is needed to drop its note entry, so that happens before the view
        // is deleted. An entry left behind could silence the note of a later workbook created at
        // the same address.
        QWidget* w = m_tabs->widget(i);
        if (auto* v = qobject_cast<SheetView*>(w))
            m_notesGiven.remove(v->workbook());
        // removeTab() only takes the page off the tab widget and does not delete it, hence the
        // delete after it.
        m_tabs->removeTab(i);
        delete w;
    });
    setCentralWidget(m_tabs);
    QToolBar* bar = addToolBar(QStringLiteral("文件"));
    bar->setObjectName(QStringLiteral("previewToolBar"));
    // Returns the action so that a caller can chain a shortcut onto it.
    auto add = [&](const QString& name, const QString& text, void (PreviewWindow::*slot)()) {
        QAction* a = bar->addAction(text);
        a->setObjectName(name);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    add(QStringLiteral("actionPrint"), QStringLiteral("打印"), &PreviewWindow::onPrint)->setShortcut(QKeySequence::Print);
    add(QStringLiteral("actionPreview"), QStringLiteral("打印预览"), &PreviewWindow::onPreview);
    add(QStringLiteral("actionSaveAs"), QStringLiteral("另存为"), &PreviewWindow::onSaveAs)->setShortcut(QKeySequence::SaveAs);
    add(QStringLiteral("actionPdf"), QStringLiteral("输出PDF"), &PreviewWindow::onPdf);
    resize(900, 650);
}

PreviewWindow::~PreviewWindow()
{
    winui::endWindowConnections(this);
}

SheetView* PreviewWindow::addWorkbook(std::unique_ptr<Workbook> book, const QString& title)
{
    auto* view = new SheetView(m_tabs);
    // A page wider than the window is shown whole, smaller.
    view->setFitToWidth(true);
    // Fitting is switched on before the workbook goes in, so the first layout of the sheet already
    // uses it.
    view->setWorkbook(std::move(book));
    m_tabs->setCurrentIndex(m_tabs->addTab(view, title));
    return view;
}

namespace {
// Dynamic property on a view that holds the owner given to showWorkbook(). Views from
// addWorkbook() do not carry it and read as an empty owner.
const char* const kOwner = "previewOwner";
}

SheetView* PreviewWindow::showWorkbook(std::unique_ptr<Workbook> book, const QString& title, const QString& owner)
{
    for (int i = 0; i < m_tabs->count(); ++i) {
        auto* view = qobject_cast<SheetView*>(m_tabs->widget(i));
        // Title and owner must both match, so two documents can each have a tab of the same title.
        // With an empty owner, a tab made by addWorkbook() can be reused too.
        if (!view || m_tabs->tabText(i) != title || view->property(kOwner).toString() != owner)
            continue;
        // Must come before setWorkbook(), which destroys the old workbook whose address is the
        // key. The replacement then gets its own note even if the text is the same.
        m_notesGiven.remove(view->workbook());
        view->setWorkbook(std::move(book));
        m_tabs->setCurrentIndex(i);
        return view;
    }
    SheetView* view = addWorkbook(std::move(book), title);
    view->setProperty(kOwner, owner);
    return view;
}

int PreviewWindow::closeWorkbooksOf(const QString& owner)
{
    int closed = 0;
    // Runs from the last tab to the first, because removing a tab shifts the indexes of those
    // after it. An empty owner also matches the tabs that never had one set.
    for (int i = m_tabs->count() - 1; i >= 0; --i) {
        QWidget* w = m_tabs->widget(i);
        if (w->property(kOwner).toString() != owner)
            continue;
        if (auto* v = qobject_cast<SheetView*>(w))
            m_notesGiven.remove(v->workbook());
        m_tabs->removeTab(i);
        delete w;
        ++closed;
    }
    return closed;
}

int PreviewWindow::workbookCount() const { return m_tabs->count(); }

SheetView* PreviewWindow::currentView() const { return qobject_cast<SheetView*>(m_tabs->currentWidget()); }

Workbook* PreviewWindow::currentWorkbook() const
{
    SheetView* v = currentView();
    return v ? v->workbook() : nullptr;
}

// Indexes of the sheets in the Visible state, in workbook order; empty without a workbook.
// Printing and PDF output both take their sheets from here, so hidden sheets are left out of both.
QList<int> PreviewWindow::visibleSheets() const
{
    QList<int> out;
    if (Workbook* b = currentWorkbook())
        for (int i = 0; i < b->sheetCount(); ++i)
            if (b->sheet(i).state == Worksheet::State::Visible)
                out.append(i);
    return out;
}

Result PreviewWindow::printCurrent(QPrinter& printer)
{
    Workbook* b = currentWorkbook();
    if (!b)
        return Result::failure(QStringLiteral("没有可打印的工作簿"));
    // Puts the painter's origin at the corner of the paper instead of the corner of the printable
    // area.
    printer.setFullPage(true);
    PageProgressBox box(this, QStringLiteral("打印"));
    return renderSheets(printer, *b, visibleSheets(), box.progress());
}

Result PreviewWindow::saveCurrentAs(const QString& path)
{
    Workbook* b = currentWorkbook();
    if (!b)
        return Result::failure(QStringLiteral("没有可保存的工作簿"));
    return saveWorkbook(*b, path);
}

Result PreviewWindow::exportCurrentPdf(const QString& path)
{
    Workbook* b = currentWorkbook();
    if (!b)
        return Result::failure(QStringLiteral("没有可输出的工作簿"));
    PageProgressBox box(this, QStringLiteral("输出PDF"));
    return exportPdf(*b, visibleSheets(), path, box.progress());
}

void PreviewWindow::showError(const Result& r, const QString& title)
{
    // An output stopped with 取消 says nothing more.
    if (r || r.error == kOutputStopped)
        return;
    // 48 is the warning style of the hook; showNote() passes 64 for its information box.
    if (boxHook())
        boxHook()(this, r.error, title, 48);
    else
        QMessageBox::warning(this, title, r.error);
    comeBack();
}

void PreviewWindow::comeBack()
{
    if (!isVisible())
        return;
    if (isMinimized())
        showNormal();
    raise();
    activateWindow();
}

// Recalculates first, so the note describes the cells as they are now. The text last given is kept
// per workbook: a second print with the same text returns nothing, while a changed text is
// returned and replaces the stored one.
QString PreviewWindow::unsupportedFormulasNote()
{
    Workbook* b = currentWorkbook();
    if (!b)
        return {};
    formula::recalculate(*b);
    QString note = formula::unsupportedFormulasNote(*b);
    if (note.isEmpty() || m_notesGiven.value(b) == note)
        return {};
    m_notesGiven.insert(b, note);
    return note;
}

void PreviewWindow::showNote(const QString& title)
{
    QString note = unsupportedFormulasNote();
    if (note.isEmpty())
        return;
    if (boxHook())
        boxHook()(this, note, title, 64);
    else
        QMessageBox::information(this, title, note);
    comeBack();
}

void PreviewWindow::onPrint()
{
    if (!currentWorkbook())
        return showError(Result::failure(QStringLiteral("没有可打印的工作簿")), QStringLiteral("打印"));
    QPrinter printer(QPrinter::HighResolution);
    QPrintDialog dialog(&printer, this);
    // The answer is kept so that the window comes to the front again whether the dialog was
    // accepted or cancelled.
    const int answer = dialog.exec();
    comeBack();
    if (answer != QDialog::Accepted)
        return;
    showError(printCurrent(printer), QStringLiteral("打印"));
    showNote(QStringLiteral("打印"));
}

void PreviewWindow::onPreview()
{
    if (!currentWorkbook())
        return showError(Result::failure(QStringLiteral("没有可打印的工作簿")), QStringLiteral("打印预览"));
    QPrinter printer(QPrinter::HighResolution);
    // Here the note comes before the dialog; the other commands show it after their output.
    showNote(QStringLiteral("打印预览"));
    QPrintPreviewDialog dialog(&printer, this);
    Result failed;
    // paintRequested can fire several times while the dialog is open, as the preview is painted
    // again. Failures are only collected here, the latest one winning, and are shown once the
    // dialog has closed. failed is captured by reference and outlives exec().
    connect(&dialog, &QPrintPreviewDialog::paintRequested, this, [this, &failed](QPrinter* p) {
        if (Result r = printCurrent(*p); !r)
            failed = r;
    });
    dialog.exec();
    comeBack();
    showError(failed, QStringLiteral("打印预览"));
}

void PreviewWindow::onSaveAs()
{
    if (!currentWorkbook())
        return showError(Result::failure(QStringLiteral("没有可保存的工作簿")), QStringLiteral("另存为"));
    QString path = winui::getSaveFileName(this, QStringLiteral("另存为"), QString(), {QStringLiteral("Excel 工作簿 (*.xlsx)")});
    comeBack();
    if (path.isEmpty())
        return;
    // The check ignores case: "Book.XLSX" stays as it is, "book" becomes "book.xlsx".
    if (!path.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive))
        path += QStringLiteral(".xlsx");
    showError(saveCurrentAs(path), QStringLiteral("另存为"));
    showNote(QStringLiteral("另存为"));
}

void PreviewWindow::onPdf()
{
    if (!currentWorkbook())
        return showError(Result::failure(QStringLiteral("没有可输出的工作簿")), QStringLiteral("输出PDF"));
    QString path = winui::getSaveFileName(this, QStringLiteral("输出PDF"), QString(), {QStringLiteral("PDF 文件 (*.pdf)")});
    comeBack();
    if (path.isEmpty())
        return;
    if (!path.endsWith(QLatin1String(".pdf"), Qt::CaseInsensitive))
        path += QStringLiteral(".pdf");
    showError(exportCurrentPdf(path), QStringLiteral("输出PDF"));
    showNote(QStringLiteral("输出PDF"));
}

} // namespace workbook_ui
