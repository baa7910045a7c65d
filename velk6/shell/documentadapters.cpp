/*
 * Joins the record documents and password windows to the application object, in both directions.
 * The host class answers the document code from the main window, the option store and the
 * companion tools, while the two service classes pass the shell's requests on to the document
 * table, the record documents and the dialogs. Nearly all state lives in the application object
 * they share, so a change made through one is seen by the others. Slot numbers tie the calls
 * together: they start at 1, and 0 stands for no current document. At start the list database is
 * checked first, then its menus are filled and their clicks connected.
 */
#include "velk6/shell/documentadapters.h"
#include "velk6/printing/formprint.h"
#include "velk6/printing/pageoutput.h"

#include "platform/ipc/processtracker.h"
#include "platform/text/seqfile.h"
#include "velk6/documents/doclist.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/documentwindow.h"
#include "velk6/documents/lockfiles.h"
#include "velk6/documents/passworddialog.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/companions.h"
#include "velk6/shell/mdiform1.h"
#include "common/progressdisplay.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "platform/db/errordetail.h"

#include <QAction>
#include <QFileInfo>
#include <QHash>
#include <QMdiArea>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QTimer>

namespace velk6 {

namespace {

// The index k of an item named "<prefix>(k)"; -1 for another name.
int itemIndex(const QAction* item)
{
    const QString name = item->objectName();
    // For "x(12)" the bracket is at 1 and the size is 5, so mid(2, 2) takes "12" and the result is
    // 12. The last opening bracket counts, so earlier brackets in the name do no harm.
    const qsizetype open = name.lastIndexOf(QLatin1Char('('));
    if (open < 0 || !name.endsWith(QLatin1Char(')')))
        return -1;
    bool ok = false;
    const int k = name.mid(open + 1, name.size() - open - 2).toInt(&ok);
    return ok ? k : -1;
}

} // namespace

// ---- host ---------------------------------------------------------------------

QWidget* ShellDocumentsHost::mainWindow() const
{
    return &m_app.mainWindow();
}

QMdiArea* ShellDocumentsHost::mdiArea() const
{
    return m_app.mainWindow().mdiArea;
}

documents::DocumentSettings ShellDocumentsHost::documentSettings() const
{
    // The option store gives index and value pairs, the document code wants arrays. An index
    // outside an array is dropped rather than written past its end, and positions without a pair
    // keep their defaults. Flags are taken from index 1, texts from index 0.
    const DocumentOptions options = m_app.options.documentOptions();
    documents::DocumentSettings s;
    for (const auto& [i, on] : options.flags)
        if (i >= 1 && i < static_cast<int>(s.flags.size()))
            s.flags[static_cast<size_t>(i)] = on;
    for (const auto& [i, text] : options.texts)
        if (i >= 0 && i < static_cast<int>(s.texts.size()))
            s.texts[static_cast<size_t>(i)] = text;
    return s;
}

void ShellDocumentsHost::setDocumentSettings(const documents::DocumentSettings& settings)
{
    // The way back is filtered: only indices that DocumentOptions counts as belonging to documents
    // are put in. Other positions of the arrays are not handed to the store from here.
    DocumentOptions options;
    for (int i = 1; i < static_cast<int>(settings.flags.size()); ++i)
        if (DocumentOptions::isDocumentFlag(i))
            options.flags[i] = settings.flags[static_cast<size_t>(i)];
    for (int i = 0; i < static_cast<int>(settings.texts.size()); ++i)
        if (DocumentOptions::isDocumentText(i))
            options.texts[i] = settings.texts[static_cast<size_t>(i)];
    m_app.options.setDocumentOptions(options);
}

bool ShellDocumentsHost::optionFlag(int index) const
{
    const auto& flags = m_app.options.optionFlags;
    // The index is tested before the cast, since a negative one would turn into a huge unsigned
    // position. Out of range reads as off.
    return index >= 0 && index < static_cast<int>(flags.size()) && flags[static_cast<size_t>(index)];
}

QString ShellDocumentsHost::userName() const
{
    return m_app.options.text(textUserName);
}

QString ShellDocumentsHost::previousUserName() const
{
    // Until a previous name is recorded the present one stands in, so callers that compare the two
    // see no change of user.
    return m_app.state.previousUserName.isEmpty() ? userName() : m_app.state.previousUserName;
}

void ShellDocumentsHost::setPanelText(int panel, const QString& text)
{
    m_app.mainWindow().setPanelText(panel, text);
}

void ShellDocumentsHost::setProgressVisible(bool visible)
{
    common::ProgressDisplay::of(m_app.mainWindow().ProgressBar1).setVisible(visible);
}

void ShellDocumentsHost::setProgress(int value)
{
    common::ProgressDisplay::of(m_app.mainWindow().ProgressBar1).setValue(value);
}

int ShellDocumentsHost::progress() const
{
    return common::ProgressDisplay::of(m_app.mainWindow().ProgressBar1).value();
}

void ShellDocumentsHost::appendCommonDocument(const QString& path)
{
    MDIForm1& form = m_app.mainWindow();
    // The new item gets its click here, through the same function that serves a refilled menu.
    // Without the menu, or when no item comes back, nothing is connected.
    if (QMenu* file = form.menu(QStringLiteral("File_文件")))
        if (QAction* item = documents::appendCommonDocumentItem(file, path))
            connectCommonDocumentItems(m_app, {item});
}

void ShellDocumentsHost::refreshCommands()
{
    // The qualification is needed: the bare name would find this member and call itself without
    // end.
    velk6::refreshCommands();
}

bool ShellDocumentsHost::queryToolRunning() const
{
    // A task number of 0 means that the tool is not running; closeCompanions puts the entry back
    // to 0.
    return m_app.state.toolTasks[toolSqlbench] != 0;
}

bool ShellDocumentsHost::customFunctionEditing() const
{
    return m_app.focus.funcEditItem > 0;
}

bool ShellDocumentsHost::administratorRoute() const
{
    return QFileInfo::exists(m_app.state.programFolder + QStringLiteral("/docwarden"));
}

void ShellDocumentsHost::startAdministratorVerification(const QString& administrators)
{
    runTool(QStringLiteral("文档口令验证管理员"), toolDocwarden, QStringLiteral("2 ") + administrators);
}

void ShellDocumentsHost::startAdministratorChange()
{
    const OptionStore& o = m_app.options;
    const DocumentServices& docs = *m_app.services.documents;
    // The tool gets whether an administrator is required, the current document's letter and the
    // administrators' text, in that order. With no current document adminLetter gives a blank, not
    // an empty text.
    runTool(QStringLiteral("修改文档口令.管理员"), toolDocwarden,
            adminArgs(o.flag(flagAdminRequired) ? QStringLiteral("1") : QStringLiteral("0"),
                      docs.adminLetter(docs.currentSlot()), o.text(textAdministrators)));
}

void ShellDocumentsHost::closeCompanions()
{
    // The loop counts through the tool numbers, so it reaches just the tools numbered from
    // toolPlanbay to toolSqlbench; a new companion has to be numbered between them to be closed
    // here. Clearing each entry keeps a second call from ending the same task again.
    for (int n = toolPlanbay; n <= toolSqlbench; ++n)
        if (m_app.state.toolTasks[n] != 0) {
            m_app.tracker().terminate(m_app.state.toolTasks[n]);
            m_app.state.toolTasks[n] = 0;
        }
}

void ShellDocumentsHost::stopRecordsetWatcher()
{
    m_app.mainWindow().Timer1->stop();
}

void ShellDocumentsHost::documentClosed(bool documentsLeft)
{
    MDIForm1& form = m_app.mainWindow();
    // The timer and the button are put away at every close, even if other documents stay open.
    // Only the last close also disables the text field and resets an edit origin above 0.
    form.Timer2->stop();
    if (QAction* button = form.toolbarButton(17)) {
        button->setVisible(false);
        button->setEnabled(false);
    }
    form.Text2->setEnabled(documentsLeft);
    if (!documentsLeft && m_app.focus.editOrigin > 0)
        m_app.focus.editOrigin = 0;
}

void ShellDocumentsHost::closeDocumentViews(const QString& workPath)
{
    printing::closePreviewTabs(workPath);
}

// The file dialogs open in the current document's folder (the program
// folder when no document is open).
QString ShellDocumentsHost::dialogFolder() const
{
    // A current document without a path gives the same empty result as no document at all.
    const int k = m_app.docTable.currentSlot();
    const QString path = k > 0 ? m_app.docTable.slot(k).fullPath : QString();
    return path.isEmpty() ? QString() : QFileInfo(path).absolutePath();
}

QString ShellDocumentsHost::openFileDialog(QWidget* owner, const QString& filter, const QString& title)
{
    // Qualified because the member hides the free function of the same name, which takes the
    // folder as a fourth argument.
    return velk6::openFileDialog(owner, filter, title, dialogFolder());
}

QString ShellDocumentsHost::saveFileDialog(QWidget* owner, const QString& filter, const QString& title)
{
    return velk6::saveFileDialog(owner, filter, title, dialogFolder());
}

// ---- menu items -----------------------------------------------------------------

void connectCommonDocumentItems(Velk6App& app, const QList<QAction*>& items)
{
    for (QAction* item : items) {
        // Document items count from 1, so index 0 is skipped along with names that carry no index.
        const int k = itemIndex(item);
        if (k < 1)
            continue;
        // The number is copied into the click handler but the application is held by reference, so
        // it must outlive the connected items.
        app.mainWindow().setCommand(item, [&app, k] { app.mainWindow().File_常用记录文件_Click(k); });
    }
}

void connectSchemeItems(Velk6App& app, const QList<QAction*>& items)
{
    for (QAction* item : items) {
        const int k = itemIndex(item);
        // Scheme items may carry index 0, unlike document items, so only negative results are
        // skipped.
        if (k < 0)
            continue;
        // The computation service is fetched at each click, so it need not exist yet when the
        // items are connected.
        app.mainWindow().setCommand(item, [&app, k] { app.services.computation->detailCalc(k); });
    }
}

// ---- document services ----------------------------------------------------------

RecordDocumentServices::RecordDocumentServices(Velk6App& app) : m_app(app) {}

RecordDocumentServices::~RecordDocumentServices()
{
    // Waiting on a future without a state is undefined, and there is none until startListDatabase
    // has found the list ready.
    if (m_listedLookup.valid())
        m_listedLookup.wait();
}

bool RecordDocumentServices::valid(int k) const
{
    // The slot readers and writers below test this before they touch the table. For a number
    // outside the range the readers give an empty text, 0, false or a blank, and the writers do
    // nothing.
    return k >= 1 && k <= m_app.docTable.slotCount();
}

bool RecordDocumentServices::stateFlag(documents::StateFlag flag) const { return m_app.docTable.stateFlag(flag); }
void RecordDocumentServices::setStateFlag(documents::StateFlag flag, bool on) { m_app.docTable.setStateFlag(flag, on); }
int RecordDocumentServices::currentSlot() const { return m_app.docTable.currentSlot(); }
void RecordDocumentServices::setCurrentSlot(int k) { m_app.docTable.setCurrentSlot(k); }
int RecordDocumentServices::slotCount() const { return m_app.docTable.slotCount(); }
QWidget* RecordDocumentServices::window(int k) const { return m_app.records().window(k); }
QString RecordDocumentServices::fullPath(int k) const { return valid(k) ? m_app.docTable.slot(k).fullPath : QString(); }

QString RecordDocumentServices::adminLetter(int k) const
{
    return valid(k) ? QString(m_app.docTable.slot(k).adminLetter) : QStringLiteral(" ");
}

void RecordDocumentServices::setAdminLetter(int k, const QString& letter)
{
    // Only the first character is kept, so "AB" stores A. An empty text is stored as a blank, the
    // same value adminLetter gives for an invalid slot.
    if (valid(k))
        m_app.docTable.slot(k).adminLetter = letter.isEmpty() ? QChar(u' ') : letter.at(0);
}

QString RecordDocumentServices::passwordField(int k) const { return valid(k) ? m_app.docTable.slot(k).passwordField : QString(); }

void RecordDocumentServices::setModified(int k, bool modified)
{
    if (valid(k))
        m_app.docTable.slot(k).modified = modified;
}

bool RecordDocumentServices::closeAsks(int k) const
{
    if (!valid(k))
        return false;
    const documents::DocSlot& s = m_app.docTable.slot(k);
    // Closing asks when there are unsaved changes, or when the file's time differs from the one
    // noted at opening, as after another program wrote to it. An empty time text is not taken as a
    // change, so an unmodified document whose file time cannot be had closes without a question.
    const QString fileTime = documents::RecordDocuments::fileTimeText(s.fullPath);
    return s.modified || (!fileTime.isEmpty() && fileTime != s.fileTimeAtOpen);
}

int RecordDocumentServices::currentTable(int k) const { return valid(k) ? m_app.docTable.slot(k).currentTable : 0; }
QString RecordDocumentServices::tableName(int k) const { return valid(k) ? m_app.docTable.slot(k).tableName : QString(); }
QString RecordDocumentServices::statusText(int k) const { return valid(k) ? m_app.docTable.slot(k).statusText : QString(); }
int RecordDocumentServices::rangeFrameState(int k) const { return valid(k) ? m_app.docTable.slot(k).rangeFrameState : 0; }
QString RecordDocumentServices::lockPath(int k) const { return valid(k) ? m_app.docTable.slot(k).lockPath : QString(); }
int RecordDocumentServices::formatVersion(int k) const { return valid(k) ? m_app.docTable.slot(k).formatVersion : 0; }

void RecordDocumentServices::openRecordFile(const QString& path, int mode)
{
    m_app.records().openRecordFile(path, mode);
}

void RecordDocumentServices::loadCommonFileList(bool documents, bool schemes)
{
    // The null pointer says that the caller has no open connection to the list to offer.
    loadCommonFileList(documents, schemes, nullptr);
}

void RecordDocumentServices::loadCommonFileList(bool documents, bool schemes, db::Connection* list)
{
    MDIForm1& form = m_app.mainWindow();
    documents::CommonFileMenus menus;
    menus.fileMenu = form.menu(QStringLiteral("File_文件"));
    menus.runMenu = form.menu(QStringLiteral("Run_计算运行"));
    menus.owner = &form;
    menus.list = list;
    menus.setPanel = [&form](int panel, const QString& text) { form.setPanelText(panel, text); };
    menus.setProgress = [&form](int value) { common::ProgressDisplay::of(form.ProgressBar1).setValue(value); };
    // The refill only makes the items and returns them; they do nothing when clicked until the two
    // calls after it connect them.
    const documents::RefilledItems items = documents::loadCommonFileList(
        documents, schemes, m_app.options.text(textDocListSortKey), menus);
    connectCommonDocumentItems(m_app, items.documents);
    connectSchemeItems(m_app, items.schemes);
}

DocumentServices::ListStart RecordDocumentServices::startListDatabase()
{
    // The check's connection serves the reads after it: the list is opened once.
    documents::ListCheck check = documents::ensureListDatabase();
    // This points into check and is null when the check brought no connection. It serves the
    // menus, the history marking and the folder list, all of which must come before the connection
    // is moved away further down.
    db::Connection* list = check.list ? &*check.list : nullptr;
    switch (check.state) {
    case documents::ListState::Ready:
        loadCommonFileList(true, true, list);
        // A list kept by a version that deleted the copies at each close
        // holds many rows of one number: the number's files are its newest
        // row's, the others show their cache gone. No file is touched.
        if (const db::Result<qint64> marked = documents::markSupersededCaches(list); !marked)
            qWarning("velk6: history rows not checked: %s", qPrintable(db::logText(marked.error())));
        // Saves cut off by a crash left their temporary files beside the
        // documents; the count is not needed, and a file that cannot go is
        // tried again at the next start.
        {
            // Read while the connection is still here; the folders are gone through only after it
            // has been handed over. If the read fails, the cleaning is skipped and the start goes
            // on.
            const db::Result<QStringList> folders = documents::listedFolders(list);
            // The first opening's look-up made ready off the window's thread,
            // where the start's connection ends.
            if (m_listedLookup.valid())
                m_listedLookup.wait();
            // From here on list must not be used: the connection it points to has been moved into
            // the look-up. The future is kept as a member so that the destructor can wait for it.
            m_listedLookup = documents::readyListedLookup(std::move(*check.list));
            if (folders)
                for (const QString& folder : *folders)
                    (void)text::removeLeftTemps(folder);
        }
        return ListStart::Ready;
    // A newly created list returns before any menu is filled, so the caller has to load the menus
    // itself if it wants them.
    case documents::ListState::Created:
        return ListStart::Created;
    case documents::ListState::Windows:
        // Named at the start, with what can be done: said once.
        return ListStart::Damaged;
    // This state leaves the switch for the report below, whereas Windows returns the same result
    // without a report.
    case documents::ListState::Damaged:
        break;
    }
    documents::reportDamagedList(&m_app.mainWindow(), check.status);
    return ListStart::Damaged;
}

void RecordDocumentServices::updateLockFile(const QString& path, bool allEntries, bool rename)
{
    if (path.isEmpty())
        return;
    const ShellDocumentsHost& host = m_app.documentsHost();
    // The document passed along is the table's current one, whatever the path, so the right slot
    // must be current before the call.
    documents::updateLockFile(&m_app.mainWindow(), path, allEntries, rename, m_app.docTable.current(), host.userName(),
                              host.previousUserName());
}

void RecordDocumentServices::saveDocument(bool saveAs, bool headerOnly)
{
    m_app.records().saveDocument(saveAs, headerOnly);
}

void RecordDocumentServices::saveRequest()
{
    m_app.records().saveRequest();
}

void RecordDocumentServices::saveAs()
{
    m_app.records().File_另存为_Click();
}

void RecordDocumentServices::newDocument()
{
    m_app.records().File_新建new_Click();
}

QString RecordDocumentServices::printTask(int k) const { return valid(k) ? m_app.docTable.slot(k).printTask : QString(); }
QString RecordDocumentServices::sortClause(int k) const { return valid(k) ? m_app.docTable.slot(k).sortClause : QString(); }

void RecordDocumentServices::closeWindow(int slot)
{
    m_app.records().closeWindow(slot);
}

QString RecordDocumentServices::listedPrintTask(const QString& folder, const QString& name)
{
    const db::Result<std::optional<QString>> task = documents::listedPrintTask(folder, name);
    // The outer test is for a failed read, the inner one for a missing value. Both give an empty
    // text, so the caller cannot tell them apart.
    return task && *task ? **task : QString();
}

int RecordDocumentServices::loadDocument(const QString& path, const QString& printTask, bool shared, bool newDocument)
{
    return m_app.records().loadDocument(path, printTask, shared, newDocument);
}

void RecordDocumentServices::convertEarlyFormat(int slot)
{
    m_app.records().convertEarlyFormat(slot);
}

std::optional<QList<HistoryOpening>> RecordDocumentServices::closedOpenings()
{
    // All or nothing: one failed read gives no value instead of a partial list, while an empty
    // list means that there are no closed openings.
    const db::Result<QStringList> names = documents::closedHistoryDocuments();
    if (!names)
        return std::nullopt;
    QList<HistoryOpening> openings;
    for (const QString& name : *names) {
        const db::Result<QList<documents::HistoryRow>> rows = documents::closedHistoryRows(name);
        if (!rows)
            return std::nullopt;
        // The initialiser goes by position and names the closing time before the opening time;
        // deleteHistoryRows builds its rows with the two the other way round. Reordering the
        // fields of either struct would swap the times without a compile error if their types are
        // the same.
        for (const documents::HistoryRow& r : *rows)
            openings.append({name, QString::number(r.cacheNo), r.closeTime, r.openTime, r.ownsCache});
    }
    return openings;
}

void RecordDocumentServices::deleteHistoryRows(const QList<HistoryOpening>& openings)
{
    // Rows are gathered by document so that each document needs one delete call: two openings of A
    // and one of B make two calls. A failure is logged and the remaining documents are still
    // handled.
    QHash<QString, QList<documents::HistoryRow>> byDocument;
    for (const HistoryOpening& o : openings) {
        bool ok = false;
        const int n = o.cacheNumber.trimmed().toInt(&ok);
        // An opening whose cache number is not a whole number is left out without a message, since
        // no row can be named by it.
        if (ok)
            byDocument[o.fullName].append({n, o.openedAt, o.closedAt, o.ownsCache});
    }
    // The caches are gone already; rows left behind are pruned at the next exit.
    for (auto it = byDocument.cbegin(); it != byDocument.cend(); ++it)
        if (const db::Status st = documents::deleteHistoryRows(it.key(), it.value()); !st)
            qWarning("velk6: history rows not deleted: %s", qPrintable(db::logText(st.error())));
}

// ---- password windows -------------------------------------------------------------

documents::PasswordDialogEnv PasswordDialogServices::env() const
{
    // Built anew for each window, so a change of the sound option takes effect the next time one
    // is opened.
    return documents::passwordEnv(m_app.docTable, m_app.options.flag(flagSounds));
}

QWidget* PasswordDialogServices::dialog(documents::StateFlag flag) const
{
    // Both password windows are found through one class, told apart by the flag. A flag without a
    // window here gives null, which closeDialog takes as nothing to close.
    if (flag == flagPasswordDialog || flag == flagPasswordChangeDialog)
        return documents::PasswordFrame::loaded(flag);
    if (flag == documents::PrintDialog)
        return printing::FormPrint::loaded();
    return nullptr;
}

void PasswordDialogServices::closeDialog(documents::StateFlag flag)
{
    if (QWidget* w = dialog(flag))
        w->close();   // closing counts as 取消
}

std::optional<bool> PasswordDialogServices::askPassword(const QString& caption)
{
    // The existence test must come first, because mainWindow() is only asked for once there is
    // one. While the window is missing or hidden the question is asked without an owner.
    QWidget* owner = m_app.hasMainWindow() && m_app.mainWindow().isVisible() ? &m_app.mainWindow() : nullptr;
    return documents::askPasswordByCaption(owner, caption, env());
}

void PasswordDialogServices::showPasswordChange(const QString& adminLetter)
{
    // An empty letter becomes a null character here, not the blank that setAdminLetter stores, and
    // at(0) is not reached on an empty text.
    documents::editDocumentPassword(&m_app.mainWindow(), env(), adminLetter.isEmpty() ? QChar() : adminLetter.at(0));
}

bool ShellDocumentsHost::batchCopyPasteAvailable() const { return m_app.services.bulkEdit->batchCopyPasteAvailable(); }

int ShellDocumentsHost::batchCopyPaste(int direction, int version)
{
    return m_app.services.bulkEdit->batchCopyPaste(direction, version);
}

} // namespace velk6
