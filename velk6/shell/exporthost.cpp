// Save as to a workbook and the Excel analysis of the record table window:
// the records of the current document go into a workbook, which then opens
// in the desktop's spreadsheet program, or in velk6's own preview window
// when there is none. velk6 deletes an analysis book only while it is as
// velk6 wrote it; a saved-as workbook never.
#include "velk6/shell/documentadapters.h"

#include "common/msgbox.h"
#include "common/progressdisplay.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/desktopprograms.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/workbookexport.h"
#include "platform/ipc/processtracker.h"
#include "platform/workbook/cellops.h"
#include "platform/workbook/xlsx.h"
#include "platform/workbook_ui/previewwindow.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPointer>
#include <QProgressBar>

#include <memory>

namespace velk6 {

namespace {

const QString kTitle = QStringLiteral("另存为...");

// While an export runs, the only input taken is Esc: clicks, keys, the
// wheel and window closes wait, so that no command can close, switch or
// change the document between two chunks.
class ExportInputGuard : public QObject {
public:
    ExportInputGuard() { qApp->installEventFilter(this); }
    ~ExportInputGuard() override { qApp->removeEventFilter(this); }
    bool escape = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                escape = true;
            return true;
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::Drop:
            return true;
        case QEvent::Close:
            if (qobject_cast<QWidget*>(watched)) {
                event->ignore();
                return true;
            }
            return false;
        default:
            return false;
        }
    }
};

} // namespace

void ShellDocumentsHost::exportWorkbook(const QString& path, int mode)
{
    MDIForm1& form = m_app.mainWindow();
    const int cur = m_app.docTable.currentSlot();
    const documents::DocSlot& slot = m_app.docTable.slot(cur);
    const GridServices& grid = *m_app.services.grid;
    common::ProgressDisplay& progress = common::ProgressDisplay::of(form.ProgressBar1);
    auto endProgress = [&] {
        progress.setVisible(false);
        form.setPanelText(4, QString());
    };

    form.setPanelText(4, QStringLiteral("另存为Excel文档(按[Esc]键可中止)......"));
    progress.setValue(1);
    progress.setVisible(true);

    ExportRequest request;
    request.mode = mode;
    request.workPath = slot.workPath;
    request.tableNames = m_app.state.tableNames;
    request.tableName = slot.tableName;
    request.currentTable = slot.currentTable;
    request.mainBatch = slot.mainBatch;
    request.noteFolder = m_app.state.programFolder;
    if (mode == 1) {
        request.shownRows = grid.shownRows(cur).value_or(RowFilter {});
    } else if (mode == 3) {
        request.keys = grid.selectedKeys(cur);
        if (request.keys.isEmpty()) {
            common::myMsgBox(&form, QStringLiteral("请选择若干整行"), QStringLiteral("选定行分析"), 16,
                             QStringLiteral("知道了"));
            endProgress();
            return;
        }
        request.keyColumn = grid.keyColumn(cur);
        request.userFilter = grid.userFilter(cur).value_or(RowFilter {});
    }

    QString target = path;
    if (mode == 0) {
        if (QFileInfo::exists(path)) {
            endProgress();
            common::myMsgBox(&form, QStringLiteral("这个文档已经存在，请另存为其它名字！"), kTitle, 16,
                             QStringLiteral("知道了"));
            m_app.records().saveDocumentAs(QString(), 10);
            return;
        }
    } else {
        target = claimBookFile(m_app.state.programFolder);
        if (target.isEmpty()) {
            endProgress();
            common::myMsgBox(&form,
                             QStringLiteral("另存为Excel文档失败：") + QStringLiteral("建立工作簿") + QChar(10)
                                 + QStringLiteral("程序文件夹不能写入：") + m_app.state.programFolder,
                             kTitle, 16, QStringLiteral("知道了"));
            return;
        }
    }

    ExportOutcome outcome;
    {
        ExportInputGuard guard;
        ExportHooks hooks;
        hooks.progress = [&progress](int v) { progress.setValue(v); };
        // Window events other than input run; commands arriving on the
        // channel wait until the export is done.
        hooks.working = [] { QCoreApplication::processEvents(QEventLoop::ExcludeSocketNotifiers); };
        hooks.stopRequested = [&guard, &hooks] {
            hooks.working();
            return guard.escape;
        };
        outcome = exportRecords(request, target, hooks);
    }
    if (!outcome.written) {
        if (mode != 0)
            (void)removeUnchangedBook(target);   // the empty book claimed above
        endProgress();
        common::myMsgBox(&form,
                         QStringLiteral("另存为Excel文档失败：") + outcome.failedStep + QChar(10) + outcome.error, kTitle,
                         16, QStringLiteral("知道了"));
        return;
    }
    // The analysis book as written: only as such may it go again.
    if (mode != 0)
        (void)noteExportedBook(target);
    if (outcome.cutCells > 0)
        common::myMsgBox(&form,
                         QStringLiteral("有%1个单元格的文字超过了工作表单元格能容纳的%2个字符，导出时已截短（第一个：%3）。")
                             .arg(outcome.cutCells)
                             .arg(workbook::kMaxCellText)
                             .arg(outcome.firstCutCell),
                         kTitle, 48, QStringLiteral("知道了"));
    if (outcome.stopped)
        common::myMsgBox(m_app.services.documents->window(cur) ? m_app.services.documents->window(cur) : &form,
                         QStringLiteral("您按了Esc键，另存为Excel文档被终止。"), kTitle, 64);

    form.setPanelText(4, QStringLiteral("处理Excel数据......"));
    showWorkbook(target, mode != 0);
    endProgress();
}

workbook_ui::PreviewWindow* ShellDocumentsHost::previewWindow() const
{
    return m_preview;
}

void ShellDocumentsHost::showWorkbook(const QString& path, bool exportFile)
{
    if (const qint64 task = startDesktopProgram(DesktopProgram::Spreadsheet, path)) {
        // The spreadsheet program edits the book itself: what the clerk saves
        // into it is the clerk's. The book goes only when the program started
        // on it has ended, nothing holds it open (a program that handed it to
        // one already running has ended at once) and it is still as velk6
        // wrote it; what is still held then goes at a later start of velk6,
        // under the same test.
        if (exportFile) {
            auto watch = std::make_shared<QMetaObject::Connection>();
            *watch = QObject::connect(&m_app.tracker(), &ipc::ProcessTracker::exited, &m_app,
                                      [path, task, watch](qint64 ended, int) {
                                          if (ended != task)
                                              return;
                                          QObject::disconnect(*watch);
                                          (void)removeUnchangedBook(path);
                                      });
        }
        return;
    }
    workbook::Opened opened = workbook::openWorkbook(path);
    // The preview holds the workbook read: the export file has done its part.
    if (exportFile)
        (void)removeUnchangedBook(path);
    if (!opened) {
        common::myMsgBox(&m_app.mainWindow(), opened.error, kTitle, 16, QStringLiteral("知道了"));
        return;
    }
    if (!m_preview) {
        m_preview = new workbook_ui::PreviewWindow;
        m_preview->setAttribute(Qt::WA_DeleteOnClose);
        m_preview->setObjectName(QStringLiteral("PreviewWindow"));
        QObject::connect(&m_app, &QObject::destroyed, m_preview.data(), &QObject::deleteLater);
    }
    m_preview->addWorkbook(std::move(opened.book), QFileInfo(path).fileName());
    m_preview->show();
    m_preview->raise();
}

} // namespace velk6
