#pragma once
// The window in which preview and test workbooks stay open for the user, each
// on a tab, with print, print preview, save as and PDF.
#include "platform/workbook/result.h"

#include <QHash>
#include <QMainWindow>
#include <functional>
#include <memory>

class QPrinter;
class QTabWidget;

namespace workbook {
class Workbook;
}

namespace workbook_ui {

class SheetView;

// The message box of the preview window. The platform layer cannot use the
// system's message box and dialog log (they live above it): the program sets
// this hook to them at start. It gets the owner window, the text, the title
// and the style (16 error, 48 warning ...) and answers the button pressed.
// Without a hook a plain box is shown.
using BoxHook = std::function<int(QWidget* owner, const QString& text, const QString& title, int style)>;
void setBoxHook(BoxHook hook);

class PreviewWindow : public QMainWindow {
    Q_OBJECT
public:
    explicit PreviewWindow(QWidget* parent = nullptr);
    ~PreviewWindow() override;

    // Shows a workbook on a new tab titled `title`; the window owns it from now on.
    SheetView* addWorkbook(std::unique_ptr<workbook::Workbook> book, const QString& title);
    // The same on the tab titled `title` when there is one (its workbook is
    // replaced), else on a new tab; the tab becomes the current one. `owner`
    // names what the tab belongs to (a document), for closeWorkbooksOf.
    SheetView* showWorkbook(std::unique_ptr<workbook::Workbook> book, const QString& title,
                            const QString& owner = {});
    // Closes the tabs shown for `owner`; the number closed.
    int closeWorkbooksOf(const QString& owner);
    int workbookCount() const;
    SheetView* currentView() const;
    workbook::Workbook* currentWorkbook() const;

    // The commands, without their dialogs.
    workbook::Result printCurrent(QPrinter& printer);        // the shown workbook's visible sheets
    workbook::Result saveCurrentAs(const QString& path);
    workbook::Result exportCurrentPdf(const QString& path);

    // The note naming the cells whose formulas the layer could not recalculate
    // (they print and save their old values): given once for the shown workbook,
    // again only when those cells change; empty otherwise. The commands show it.
    QString unsupportedFormulasNote();

    // After a box or a dialog of this window or of another one: the window,
    // if shown, is the one in front.
    void comeBack();

private:
    void onPrint();
    void onPreview();
    void onSaveAs();
    void onPdf();
    void showError(const workbook::Result& r, const QString& title);
    void showNote(const QString& title);
    QList<int> visibleSheets() const;

    QTabWidget* m_tabs = nullptr;
    QHash<const workbook::Workbook*, QString> m_notesGiven;
};

} // namespace workbook_ui
