#pragma once
// The sheet view of the report designer's workbook window and of the preview
// window: a workbook's sheets with their formats, sheet tabs, the active cell
// and the selection reported as they change, a cell selected on request and
// comments shown. A view on a file reloads when the file changes on disk and
// never saves an older copy over newer content.
#include "platform/workbook/cellref.h"
#include "platform/workbook/result.h"

#include <QDateTime>
#include <QWidget>
#include <memory>

class QFileSystemWatcher;
class QTabBar;
class QResizeEvent;
class QTableView;

namespace workbook {
class Workbook;
}

namespace workbook_ui {

class SheetModel;

class SheetView : public QWidget {
    Q_OBJECT
public:
    explicit SheetView(QWidget* parent = nullptr);
    ~SheetView() override;

    // Shows a workbook the view owns from now on (not tied to a file).
    void setWorkbook(std::unique_ptr<workbook::Workbook> book);
    // Opens a workbook file and watches it.
    workbook::Result openFile(const QString& path, const QString& password = {});
    workbook::Workbook* workbook() const { return m_book.get(); }
    QString filePath() const { return m_path; }

    int currentSheet() const;
    void setCurrentSheet(int index);
    workbook::CellAddress activeCell() const;
    QList<workbook::CellRange> selection() const;
    // Activates the sheet of that name and makes the cell (an A1 address) the
    // active cell; false when either does not exist.
    bool selectCell(const QString& sheetName, const QString& address);
    void selectCell(int sheet, workbook::CellAddress cell);

    // Reads the file again, keeping the sheet and cell shown where they still exist.
    workbook::Result reload();
    // Saves to the file it was opened from; refused when the file changed on
    // disk since it was read (the newer content is kept).
    workbook::Result save();
    bool isModified() const { return m_modified; }
    // With fit on, a page wider than the view is shown smaller, so that its
    // printed columns fit the view's width whole (the workbook's zoom is not
    // changed); the view follows its own width.
    void setFitToWidth(bool fit);
    // Call after changing the workbook from outside, so the view shows it.
    void refresh();

signals:
    void activeCellChanged(int sheet, workbook::CellAddress cell);
    void selectionChanged(int sheet, const QList<workbook::CellRange>& ranges);
    void currentSheetChanged(int sheet);
    void reloaded();
    void reloadFailed(const QString& message);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    int lastPrintedColumn() const;
    int printedColumnsWidth() const;   // at the sheet's zoom
    // The width the view takes to show the printed columns of its sheet
    // whole (those of the print area, else of the used range, from column A
    // on) at the sheet's zoom, with the row numbers, the frame and a
    // vertical scroll bar; 0 for a sheet with nothing to print.
    int pageWidth() const;
    double fittingScale() const;
    void applySheet();
    void watch();
    void onFileChanged();
    void onCurrentChanged();
    QDateTime diskStamp() const;

    std::unique_ptr<workbook::Workbook> m_book;
    QString m_path;
    QString m_password;
    QDateTime m_loadedStamp;
    qint64 m_loadedSize = -1;
    bool m_modified = false;
    bool m_rebuilding = false;
    bool m_fitToWidth = false;
    double m_scale = 1.0;                // the view's scale on the sheet's zoom
    int m_reportedSheet = -1;            // the active cell last reported
    workbook::CellAddress m_reportedCell;
    QTableView* m_table = nullptr;
    QTabBar* m_tabs = nullptr;
    SheetModel* m_model = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
};

} // namespace workbook_ui

Q_DECLARE_METATYPE(workbook::CellAddress)
Q_DECLARE_METATYPE(workbook::CellRange)
