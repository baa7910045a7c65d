/*
 * Carries a record computation between the program's shell and the rule code. pull() copies the
 * current slot and scheme into members, the computation then works on this object as its
 * RecordHost, and push() gives the results back and has the grid reread. The other overrides pass
 * single requests on to the grid, the entry bar, the progress bar and the message boxes; those
 * that use m_slotIndex depend on an earlier pull() to have set it. Entry bar texts and function
 * values come through seams that useEntryBarItems fills and dropEntryBarItems empties.
 */
#include "velk6/computation/computationhost.h"

#include "velk6/computation/appcalculation.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/computation/entrybaritems.h"
#include "velk6/computation/recordcompute.h"
#include "velk6/computation/vesselstate.h"
#include "common/msgbox.h"
#include "common/progressdisplay.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"

#include <QListWidget>
#include <QPlainTextEdit>
#include <QProgressBar>

namespace computation {

// m_shell refers to the object m_shellObject has just taken over, so the declaration order in the
// class matters: the shell is built before everything that refers to it and destroyed after it.
// For the same reason m_functions is declared after m_functionHost, which it uses.
ComputationHost::ComputationHost(std::unique_ptr<CalculationShell> shell)
    : m_shellObject(std::move(shell)), m_shell(*m_shellObject), m_functionHost(std::make_unique<AppFunctionHost>(m_shell))
{
    CalcSeams calcSeams;
    // The calculation comes back to this very host for each record, so the lambda holds this. The
    // host owns the calculation, and the pointer therefore stays valid as long as it can be
    // called.
    calcSeams.computeRecord = [this](const QString& name, int index) { return computeRecord(name, index); };
    calcSeams.readSchemeFile = readSchemeFileLines;
    m_calculation = std::make_unique<AppCalculation>(m_shell, std::move(calcSeams));
}

ComputationHost::~ComputationHost()
{
    // The destructor body runs before the members are destroyed, so the callback still finds the
    // shell and the calculation in place.
    if (whenGone)
        whenGone();
}

void ComputationHost::tankVolume(int index, const QString& name, const QString& date)
{
    if (index == 1) {
        QString tank = name.trimmed();
        // A blank name falls back to the text of the vessel's entry cell. Position 0 means there
        // is no such cell, which is also the answer while the fieldSlot seam is empty; the look-up
        // then gets an empty name.
        if (tank.isEmpty() && fieldSlot(15) > 0)
            tank = entryCellText(fieldSlot(15));
        lookupTank(m_vessel, capacityTables(), tank, QDate::fromString(date.trimmed(), QStringLiteral("yyyy-M-d")));
    } else if (index == 2) {
        // The vehicle is column 3 (车船号) of the active window's current record.
        const db::Recordset* rs = m_shell.services().grid->recordSet(m_shell.docTable().currentSlot());
        // Without an open record set standing on a record there is no column to read, and the
        // look-up runs with an empty vehicle.
        const QString vehicle = rs && rs->isOpen() && !rs->eof() && !rs->bof() ? rs->text(3) : QString();
        lookupCabin(m_vessel, programFolder(), vehicle, name);
    }
}

QStringList ComputationHost::unfilledHooks() const
{
    // An empty list means all six seams are filled. Before useEntryBarItems has run, myFunRefresh
    // and cellText are named here.
    QStringList out;
    auto check = [&out](bool filled, const char* name) {
        if (!filled)
            out << QStringLiteral("ComputationHost::seams.") + QString::fromLatin1(name);
    };
    check(bool(seams.myFunRefresh), "myFunRefresh");
    check(bool(seams.cellText), "cellText");
    check(bool(seams.fieldSlot), "fieldSlot");
    check(bool(seams.leaveEntryCell), "leaveEntryCell");
    check(bool(seams.setEntryWriteSuspended), "setEntryWriteSuspended");
    check(bool(seams.vesselCellChanged), "vesselCellChanged");
    return out;
}

// The table window refreshes the batch status of its current record (status panel 5).
void ComputationHost::showBatchSummary() { m_shell.services().grid->showBatchSummary(m_slotIndex); }

bool ComputationHost::tellBusy(const QString& title, int number, const QString& description)
{
    return m_shell.services().grid->tellBusy(m_slotIndex, title, number, description);
}

void ComputationHost::detailCalc(int index) { m_calculation->commands().detailCalc(index); }
Flow ComputationHost::summarise(int classIndex, int totalMode)
{
    // The outcome is kept so that the rows are reread whether or not the summary went through. The
    // current slot is asked for instead of m_slotIndex, because summaryCalc gets here without a
    // pull().
    const Flow flow = m_calculation->commands().summaryCalc(classIndex, totalMode);
    m_shell.services().grid->rereadRows(m_shell.docTable().currentSlot());
    return flow;
}
// From the menus and the toolbar: a refused or failed summary has told the
// user with its own box, and nothing waits on it.
void ComputationHost::summaryCalc(int classIndex, int totalMode) { (void)summarise(classIndex, totalMode); }
QString ComputationHost::schemeInfoText() { return m_calculation->schemeInfoText(); }
void ComputationHost::connectMenu() { m_calculation->connectMenu(); }

// A function route asks for its function by caption or as a "{...}"
// expression: the functions are evaluated on the working values of this
// computation and the value is read back from the item that shows it.
void ComputationHost::useEntryBarItems(EntryBarItems& items)
{
    // The functions and the cellText lambda both keep a reference to items, so the items must stay
    // alive until dropEntryBarItems has been called.
    m_functions = std::make_unique<CustomFunctions>(*m_functionHost, items);
    m_functions->setWorkValues(&m_values);
    // The true makes the evaluation prefer the working values set above to the fields of the
    // stored record.
    seams.myFunRefresh = [this](const QString& text) { return m_functions->myFunRefresh(text, true); };
    seams.cellText = [&items](int position) { return position >= 0 && position < items.itemCount() ? items.text(position) : QString(); };
}

void ComputationHost::dropEntryBarItems()
{
    // The seams go before the functions because the myFunRefresh lambda reaches through
    // m_functions. Afterwards the overrides answer with 0 and an empty text.
    seams.myFunRefresh = nullptr;
    seams.cellText = nullptr;
    m_functions.reset();
}

void ComputationHost::pull()
{
    m_slotIndex = m_shell.docTable().currentSlot();
    const documents::DocSlot& d = m_shell.docTable().slot(m_slotIndex);
    m_slot.tableName = d.tableName;
    m_slot.currentTable = d.currentTable;
    m_slot.mainBatch = d.mainBatch;
    m_slot.unsummarisedBatches = d.unsummarisedBatches;
    m_slot.batchSummaryText = d.batchSummaryText;
    m_slot.rangeFirstRow = d.rangeFirstRow;
    m_slot.rangeLastRow = d.rangeLastRow;
    m_slot.recordProduct = d.recordProduct;
    m_slot.insulated = d.insulated;
    m_slot.workPath = d.workPath;
    m_slot.formatVersion = d.formatVersion;
    // Starts clear for each call, so that push() marks the document only for a change made by this
    // computation.
    m_slot.modified = false;

    const velk6::OptionStore& o = m_shell.options();
    CurrentScheme& s = m_options.scheme;
    // The option store keeps rows and schemes in one flat array; element(row, 0) is the place of a
    // row in scheme 0, the scheme in effect.
    for (int row = 0; row < velk6::methodRows; ++row)
        s.methods[std::size_t(row)] = o.schemeMethods[std::size_t(velk6::OptionStore::element(row, 0))];
    for (int row = 0; row < velk6::inputRows; ++row)
        s.inputs[std::size_t(row)] = o.schemeInputs[std::size_t(velk6::OptionStore::element(row, 0))];
    for (int k = 0; k < 4; ++k)
        m_options.decimals[std::size_t(k)] = o.optionTexts[std::size_t(int(velk6::textSchemeDecimals) + k)];
    s.decimals = m_options.decimals[0];
    m_options.functions = o.optionTexts[21];
    m_options.digits = o.text(velk6::textSchemeDigits);
}

void ComputationHost::push()
{
    // Goes to the slot that pull() noted, even if another window has become active meanwhile. Only
    // these four fields and the input rows travel back; changes to the other copied fields, the
    // methods or the decimals stay in the members and are overwritten by the next pull().
    documents::DocSlot& d = m_shell.docTable().slot(m_slotIndex);
    d.mainBatch = m_slot.mainBatch;
    d.unsummarisedBatches = m_slot.unsummarisedBatches;
    d.recordProduct = m_slot.recordProduct;
    d.insulated = m_slot.insulated;
    // The mark is only ever set here: a computation that changed nothing leaves an already
    // modified document modified.
    if (m_slot.modified)
        m_shell.services().documents->setModified(m_slotIndex, true);
    // The grid shows the record as the computation left it.
    m_shell.services().grid->rereadRows(m_slotIndex);
    // Loading changes the input rows a record kind cannot have.
    for (int row = 0; row < velk6::inputRows; ++row)
        m_shell.options().schemeInputs[std::size_t(velk6::OptionStore::element(row, 0))] = m_options.scheme.inputs[std::size_t(row)];
}

int ComputationHost::computeRecord(const QString& schemeName, int schemeIndex)
{
    // The qualified name is needed, since the member of the same name hides the free function. The
    // result is 0 whatever the computation did, so callers can't tell success from it.
    pull();
    computation::computeRecord(*this, schemeName, schemeIndex);
    push();
    return 0;
}

int ComputationHost::writeBackRecord(int waitForUpdate, int schemeOnly)
{
    pull();
    // push() follows a failed write too, so the grid shows the record's actual state; the result
    // is -1 for success and 0 for failure.
    const db::Status st = computation::writeBackRecord(*this, waitForUpdate != 0, schemeOnly != 0);
    push();
    return st ? -1 : 0;
}

db::Status ComputationHost::waitingForRsUpdate(db::Recordset& rs, const QString& statusText)
{
    return computation::waitingForRsUpdate(*this, rs, statusText);
}

db::Recordset* ComputationHost::recordSet()
{
    return m_shell.services().grid->recordSet(m_slotIndex);
}

int ComputationHost::selectedUpper()
{
    // An upper bound, not a count: three selected records give 2, none gives -1.
    return int(m_shell.services().grid->selectedKeys(m_slotIndex).size()) - 1;
}

QString ComputationHost::programFolder()
{
    return winui::programFolder();
}

void ComputationHost::setStatus(int panel, const QString& text)
{
    m_shell.setPanelText(panel, text);
}

void ComputationHost::setProgress(int value)
{
    QProgressBar* bar = m_shell.progressBar();
    if (!bar)
        return;
    // Through the bar's display: a value a step, without a repaint each.
    common::ProgressDisplay& progress = common::ProgressDisplay::of(bar);
    // The value is set before the bar is shown, so it doesn't appear with the value of an earlier
    // run. isHidden() is true only for a bar hidden itself, not for one whose window is merely out
    // of sight.
    progress.setValue(value);
    if (bar->isHidden())
        progress.setVisible(true);
}

void ComputationHost::hideProgress()
{
    if (QProgressBar* bar = m_shell.progressBar())
        common::ProgressDisplay::of(bar).setVisible(false);
}

void ComputationHost::clearSchemeChanged()
{
    m_shell.state().schemeChanged = false;
}

void ComputationHost::commitGridEdits()
{
    m_shell.services().grid->commitRecord(m_slotIndex);
}

bool ComputationHost::entryBarLocked()
{
    return m_shell.listing().lock.isLocked();
}

void ComputationHost::refreshListing(const QString& tableName, int kind)
{
    m_shell.services().entryBar->refreshListing(tableName, kind);
}

int ComputationHost::currentItem()
{
    return m_shell.services().entryBar->focusedCell();
}

void ComputationHost::setEditBoxText(const QString& text)
{
    if (QPlainTextEdit* box = m_shell.editBox())
        box->setPlainText(text);
}

void ComputationHost::messageListAdd(const QString& tag, const QString& text)
{
    m_shell.messageListAdd(tag, text);
}

QString ComputationHost::msgBox(BoxOwner owner, const QString& text, const QString& title, int style,
                                const QString& caption1, const QString& caption2)
{
    // A slot that has no window yields null, and the box then belongs to the main window.
    QWidget* parent = owner == BoxOwner::slotWindow ? m_shell.docTable().slot(m_slotIndex).window.data() : nullptr;
    if (!parent)
        parent = m_shell.mainWindow();
    return common::myMsgBox(parent, text, title, style, caption1, caption2);
}

std::optional<QString> ComputationHost::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    const QString answer = common::msgDialogLog(m_shell.mainWindow(), prompt, title, defaultText, true);
    // A cancelled dialog answers with a single NUL character. That differs from an empty string,
    // so confirming an empty text still returns a value.
    if (answer == QString(QChar(0)))
        return std::nullopt;
    return answer;
}

void ComputationHost::showRecordInfoPanel()
{
    QListWidget* list = m_shell.services().grid->messageList(m_slotIndex);
    if (!list)
        return;
    // The list's parent is the panel to bring forward; a list without a parent is shown itself.
    QWidget* panel = list->parentWidget() ? list->parentWidget() : list;
    panel->show();
    panel->raise();
}

gaugetab::_velktankRdqn* ComputationHost::capacityTables()
{
    return m_shell.capacityTables();
}

} // namespace computation
