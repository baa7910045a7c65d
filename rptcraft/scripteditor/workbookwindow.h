#pragma once
// The report's workbook window: the workbook of the open report on a sheet
// view, beside the designer's main window. Layout work happens in the
// desktop's spreadsheet program, which the window starts on the workbook's
// file; when that program saves, the view reads the file again. Saving from
// here never writes an older copy over newer content on disk.
#include "platform/workbook/result.h"

#include <QWidget>
#include <memory>

class QAction;
class QLabel;

namespace workbook {
class Workbook;
}
namespace workbook_ui {
class SheetView;
}

namespace rptcraft {

class WorkbookWindow : public QWidget {
    Q_OBJECT
public:
    explicit WorkbookWindow(QWidget* parent = nullptr);
    ~WorkbookWindow() override;

    // An existing workbook, opened with the report workbook password.
    workbook::Result openFile(const QString& path);
    // A new workbook named `name` (as the spreadsheet program names one),
    // with no file until it is saved.
    void newWorkbook(const QString& name);
    // Shows no workbook (the report closed).
    void clear();

    QString name() const;            // file name, or the new workbook's name
    QString filePath() const;        // "" while never saved
    bool hasFile() const { return !filePath().isEmpty(); }
    // A workbook never saved, or changed here since it was read.
    bool needsSaving() const;
    workbook_ui::SheetView* view() const { return m_view; }
    workbook::Workbook* book() const;

    // Saves in place; refused when the file changed on disk since it was read.
    workbook::Result save();
    // Writes the workbook to path and goes on from that file.
    workbook::Result saveAs(const QString& path);
    // Shows the sheet named sheetName when there is one, then makes `cell`
    // (A1 form) the active cell of the sheet shown; each step on its own.
    void activateTarget(const QString& sheetName, const QString& cell);
    // Starts the desktop's spreadsheet program on the file.
    bool editLayout();

private:
    void updateCaption();

    workbook_ui::SheetView* m_view = nullptr;
    QLabel* m_note = nullptr;
    QAction* m_layout = nullptr;
    QString m_newName;
};

} // namespace rptcraft
