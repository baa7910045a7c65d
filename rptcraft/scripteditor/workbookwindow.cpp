/*
 * Shows one report workbook in a sheet view with a small bar above it, and hands its layout to an
 * external spreadsheet program. The view holds the workbook and its file path; the window itself
 * keeps only the name of a workbook that has no file yet. Opening, creating, clearing and saving
 * all go through the view and then refresh the caption, which is recomputed from the current
 * state. When the view reloads or fails to, its signals change the note in the bar.
 */
#include "rptcraft/scripteditor/workbookwindow.h"
#include "platform/winui/widgets/windowend.h"

#include "common/reportpassword.h"
#include "platform/workbook/workbook.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook/cellref.h"
#include "platform/workbook_ui/sheetview.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QProcess>
#include <QToolBar>
#include <QVBoxLayout>

namespace rptcraft {

WorkbookWindow::WorkbookWindow(QWidget* parent) : QWidget(parent, Qt::Window)
{
    setObjectName(QStringLiteral("WorkbookWindow"));
    // An open workbook window does not keep the application running once its other windows are
    // closed.
    setAttribute(Qt::WA_QuitOnClose, false);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("WorkbookBar"));
    m_layout = bar->addAction(QStringLiteral("在表格程序中编辑版式(&L)"));
    m_layout->setObjectName(QStringLiteral("编辑版式"));
    connect(m_layout, &QAction::triggered, this, [this] { editLayout(); });
    m_note = new QLabel(bar);
    m_note->setObjectName(QStringLiteral("WorkbookNote"));
    m_note->setContentsMargins(12, 0, 0, 0);
    bar->addWidget(m_note);
    m_view = new workbook_ui::SheetView(this);
    m_view->setObjectName(QStringLiteral("reportSheetView"));
    column->addWidget(bar);
    column->addWidget(m_view, 1);
    connect(m_view, &workbook_ui::SheetView::reloaded, this, [this] {
        m_note->setText(QStringLiteral("已读入表格程序保存的内容"));
    });
    connect(m_view, &workbook_ui::SheetView::reloadFailed, this, [this](const QString& message) {
        m_note->setText(QStringLiteral("无法读入：") + message);
    });
    resize(760, 520);
    // Has to follow the creation of the action, because updateCaption dereferences m_layout.
    updateCaption();
}

WorkbookWindow::~WorkbookWindow()
{
    // Runs while this class's members still exist; the child widgets are deleted later, in the
    // QWidget destructor.
    winui::endWindowConnections(this);
}

workbook::Result WorkbookWindow::openFile(const QString& path)
{
    // Dropped before the attempt, so a failed open also loses the name of an unsaved new workbook.
    m_newName.clear();
    const workbook::Result r = m_view->openFile(path, common::reportWorkbookPassword());
    updateCaption();
    return r;
}

void WorkbookWindow::newWorkbook(const QString& name)
{
    m_newName = name;
    m_view->setWorkbook(std::make_unique<workbook::Workbook>());
    updateCaption();
}

void WorkbookWindow::clear()
{
    m_newName.clear();
    m_note->clear();
    m_view->setWorkbook(nullptr);
    updateCaption();
}

QString WorkbookWindow::filePath() const
{
    return m_view->filePath();
}

QString WorkbookWindow::name() const
{
    return hasFile() ? QFileInfo(filePath()).fileName() : m_newName;
}

workbook::Workbook* WorkbookWindow::book() const
{
    return m_view->workbook();
}

bool WorkbookWindow::needsSaving() const
{
    // A workbook without a file counts as unsaved even when nothing was modified; without a
    // workbook there is nothing to save.
    return book() && (!hasFile() || m_view->isModified());
}

workbook::Result WorkbookWindow::save()
{
    const workbook::Result r = m_view->save();
    updateCaption();
    return r;
}

workbook::Result WorkbookWindow::saveAs(const QString& path)
{
    if (!book())
        return workbook::Result::failure(QStringLiteral("没有打开的工作簿"));
    if (workbook::Result r = workbook::saveWorkbook(*book(), path); !r)
        return r;
    // Reopening makes the view work on the written file, so a result of failure can also come from
    // this reading step, after the file was already written.
    return openFile(path);
}

bool WorkbookWindow::editLayout()
{
    if (!hasFile())
        return false;
    m_note->setText(QStringLiteral("保存后，这里自动读入新的版式"));
    // Returns at once: true means only that xdg-open was started, not that a program showed the
    // file.
    return QProcess::startDetached(QStringLiteral("xdg-open"), {filePath()});
}

void WorkbookWindow::updateCaption()
{
    setWindowTitle(QStringLiteral("报表表格 - ") + name());
    m_layout->setEnabled(hasFile());
    m_layout->setToolTip(hasFile() ? QStringLiteral("用表格程序打开本表格；保存后自动读入")
                                   : QStringLiteral("新建的表格需先另存为报表"));
}

void WorkbookWindow::activateTarget(const QString& sheetName, const QString& cell)
{
    const workbook::Workbook* wb = book();
    if (!wb)
        return;
    for (int i = 0; i < wb->sheetCount(); ++i)
        if (wb->sheet(i).name() == sheetName) {
            m_view->setCurrentSheet(i);
            break;
        }
    // The cell is selected on whichever sheet is current now; text that is no cell name leaves the
    // selection alone, but a sheet switch made above stays.
    if (const auto at = workbook::parseCellName(cell.trimmed()))
        m_view->selectCell(m_view->currentSheet(), *at);
}

} // namespace rptcraft
