/*
 * Connects the computation's commands, custom functions and scheme alarm to the running main
 * window. The host classes keep no document state: each call asks for the current slot again and
 * reads or writes that slot's entry, the grid or the documents service, so an answer follows the
 * user from one document to another. AppCalculation owns the command host and the commands that
 * work through it, and connectMenu() routes menu items to those commands. The preset-scheme calls
 * instead pass the options, the current table and the vessel to free functions of the namespace.
 */
#include "velk6/computation/appcalculation.h"

#include "common/schemefile.h"
#include "platform/db/recordset.h"

#include <QAction>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QTimer>
#include <QWidget>

namespace computation {

namespace {

// How long the summary waits for the table window to refill the batch status.
constexpr int batchStatusWaitMs = 10000;

// Gives nullopt for a missing record set, an unknown field name and a failed read alike. A field
// that reads as Null still gives a value, so callers test isNull() as well.
std::optional<QVariant> readField(db::Recordset* rs, const QString& name)
{
    if (!rs)
        return std::nullopt;
    const db::Field f = rs->field(name);
    if (!f.isValid())
        return std::nullopt;
    const db::Result<QVariant> v = f.read();
    if (!v)
        return std::nullopt;
    return *v;
}

// Field 3 of the current record (the vessel), empty when it cannot be read.
QString vesselOf(velk6::Services& services, int slot)
{
    db::Recordset* rs = services.grid->recordSet(slot);
    if (!rs)
        return {};
    // The result is tested before it is dereferenced; a Null vessel ends up as the same empty text
    // as a failed read.
    const db::Result<QVariant> v = rs->field(3).read();
    return v && !v->isNull() ? v->toString() : QString();
}

} // namespace

// Exactly one side of the result is filled: the lines on success, otherwise a message for the user
// with the path on its second line and, if the reader gave one, the reason on its third.
SchemeFileRead readSchemeFileLines(const QString& path)
{
    QString error;
    const std::optional<common::SchemeFile> file = common::readSchemeFile(path, &error);
    if (!file)
        return {{}, QStringLiteral("无法读取计算方案文件：") + QChar(10) + path + (error.isEmpty() ? QString() : QChar(10) + error)};
    return {file->lines, {}};
}

QList<RecordField> recordFields(db::Recordset* rs)
{
    QList<RecordField> out;
    if (!rs)
        return out;
    // A field that cannot be read stays in the list with an invalid QVariant, so an index in the
    // list equals the field's number in the record set.
    for (int i = 0; i < rs->fieldCount(); ++i) {
        const db::Field f = rs->field(i);
        const db::Result<QVariant> v = f.read();
        out.push_back({f.name(), v ? *v : QVariant()});
    }
    return out;
}

// ---- the commands' host ----------------------------------------------------------

int AppCalcHost::slot() const { return m_shell.services().documents->currentSlot(); }
QWidget* AppCalcHost::mainWindow() const { return m_shell.mainWindow(); }
QWidget* AppCalcHost::documentWindow() const { return m_shell.services().documents->window(slot()); }
velk6::OptionStore& AppCalcHost::options() { return m_shell.options(); }
bool AppCalcHost::entryBarLocked() const { return m_shell.listing().lock.isLocked(); }
int AppCalcHost::editOrigin() const { return m_shell.focus().editOrigin; }
int AppCalcHost::selectedUpper() const { return m_shell.focus().selectedUpper; }
int AppCalcHost::currentTable() const { return m_shell.services().documents->currentTable(slot()); }
QString AppCalcHost::tableName() const { return m_shell.services().documents->tableName(slot()); }
QString AppCalcHost::workPath() const { return m_shell.docTable().slot(slot()).workPath; }
QString AppCalcHost::mainBatch() const { return m_shell.docTable().slot(slot()).mainBatch; }
QString AppCalcHost::batchSummaryText() const { return m_shell.docTable().slot(slot()).batchSummaryText; }

// Empties both the status panel and the slot's stored text. The stored text matters to
// showSummaryTableAndWait(), which takes any text already there as the awaited status and returns
// without waiting.
void AppCalcHost::clearBatchSummary()
{
    m_shell.setPanelText(5, QString());
    m_shell.docTable().slot(slot()).batchSummaryText.clear();
}

int AppCalcHost::rangeFirstRow() const { return m_shell.docTable().slot(slot()).rangeFirstRow; }
int AppCalcHost::rangeLastRow() const { return m_shell.docTable().slot(slot()).rangeLastRow; }
QString AppCalcHost::unsummarisedBatches() const { return m_shell.docTable().slot(slot()).unsummarisedBatches; }
void AppCalcHost::setUnsummarisedBatches(const QString& b) { m_shell.docTable().slot(slot()).unsummarisedBatches = b; }

// With a record set the value keeps its field type, and a field missing there is not looked for
// elsewhere. Without one the grid supplies the value as text, so callers should not rely on a
// numeric QVariant.
std::optional<QVariant> AppCalcHost::currentField(const QString& name) const
{
    if (db::Recordset* rs = m_shell.services().grid->recordSet(slot()))
        return readField(rs, name);
    const std::optional<QString> v = m_shell.services().grid->recordField(slot(), name);
    return v ? std::optional<QVariant>(*v) : std::nullopt;
}

// False means table 0 could not be shown and the batch summary was asked for instead. True means
// only that the table was shown: it is also returned when the time runs out, so the caller has to
// look at the text itself.
bool AppCalcHost::showSummaryTableAndWait()
{
    if (!m_shell.services().grid->showTable(0)) {
        m_shell.services().grid->showBatchSummary(slot());
        return false;
    }
    const QDeadlineTimer deadline(batchStatusWaitMs);
    // The text can arrive only through events handled here, so the loop must keep running them.
    // User input is handled too, which means other commands may run and the current slot may
    // change before this returns.
    while (batchSummaryText().isEmpty() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return true;
}

db::Connection* AppCalcHost::documentConnection() const { return m_shell.services().grid->connection(slot()); }

bool AppCalcHost::tellBusy(const QString& title, int number, const QString& description)
{
    return m_shell.services().grid->tellBusy(slot(), title, number, description);
}

void AppCalcHost::setPanelText(int panel, const QString& text) { m_shell.setPanelText(panel, text); }

void AppCalcHost::markEdited() { m_shell.records().markEdited(); }

void AppCalcHost::requeryTable() { m_shell.services().grid->requeryTable(); }

void AppCalcHost::refreshListing() { m_shell.services().entryBar->refreshListing(tableName(), currentTable()); }

// The summary row is written when sumBatch returns; what stays of the wait
// is its closing status.
void AppCalcHost::waitingForRsUpdate(const QString&)
{
    m_shell.setPanelText(4, QStringLiteral("记录集更新完毕。"));
}

void AppCalcHost::setAutoCalcEnabled(bool enabled)
{
    // The item is looked up by its name at each call; if the window has no such action, nothing
    // happens.
    if (QAction* a = m_shell.action(QStringLiteral("Run_自动计算")))
        a->setEnabled(enabled);
}

QString AppCalcHost::schemeItemCaption(int index) const
{
    const QAction* a = m_shell.action(QStringLiteral("Run_明细计算(%1)").arg(index));
    return a ? a->text() : QString();
}

// ---- the alarm -------------------------------------------------------------------

void AppSchemeAlarm::setSchemeAlarm(bool on)
{
    // The blinking timer, the toolbar button and the hint are switched together. The button, the
    // window and the hint may each be absent and are then passed over. The hint is sought only in
    // the current document's window, so those of other windows keep their state.
    QTimer* blink = m_shell.alarmTimer();
    if (on)
        blink->start();
    else
        blink->stop();
    if (QAction* button = m_shell.toolbarButton(17)) {
        button->setEnabled(on);
        button->setVisible(on);
    }
    if (QWidget* window = m_shell.services().documents->window(m_shell.services().documents->currentSlot()))
        if (QWidget* hint = window->findChild<QWidget*>(QStringLiteral("Command1(3)")))
            hint->setVisible(on);
}

// ---- the custom functions' host ------------------------------------------------

int AppFunctionHost::slot() const { return m_shell.services().documents->currentSlot(); }
QWidget* AppFunctionHost::mainWindow() const { return m_shell.mainWindow(); }
int AppFunctionHost::formatVersion() const { return m_shell.services().documents->formatVersion(slot()); }
int AppFunctionHost::currentTable() const { return m_shell.services().documents->currentTable(slot()); }
bool AppFunctionHost::entryBarLocked() const { return m_shell.listing().lock.isLocked(); }
QList<RecordField> AppFunctionHost::currentRecord() const { return recordFields(m_shell.services().grid->recordSet(slot())); }
void AppFunctionHost::messageListAdd(const QString& tag, const QString& text) { m_shell.messageListAdd(tag, text); }
QString AppFunctionHost::optionText(int index) const { return m_shell.options().optionTexts.at(std::size_t(index)); }
void AppFunctionHost::setOptionText(int index, const QString& text) { m_shell.options().optionTexts.at(std::size_t(index)) = text; }

int AppFunctionHost::itemSpan(int position) const
{
    if (itemSpans)
        return itemSpans(position);
    // The sign of the table number is dropped, and each kind has its codes three option texts
    // further on: tables 2 and -2 both read text 53.
    const int kind = std::abs(currentTable());
    const QString codes = optionText(47 + 3 * kind);
    // Each position takes three characters, the last being the span digit: position 1 reads index
    // 2, position 4 reads index 11. A position past the end of the text gives 0.
    return codes.mid(3 * position - 1, 1).toInt();
}

void AppFunctionHost::saveHeader() { m_shell.services().documents->saveDocument(false, true); }

void AppFunctionHost::documentChanged()
{
    m_shell.services().grid->viewG2m(slot());
    m_shell.services().documents->setModified(slot(), true);
}

int AppFunctionHost::funcEditItem() const { return m_shell.focus().funcEditItem; }
void AppFunctionHost::setFuncEditItem(int item) { m_shell.focus().funcEditItem = item; }

// The table number travels as text here and is turned back by restoreState(), so a state made
// elsewhere must hold a number there; other text becomes table 0.
FuncEditState AppFunctionHost::currentState() const
{
    const int k = slot();
    return {k, QString::number(currentTable()), m_shell.services().documents->tableName(k), m_shell.docTable().slot(k).mainBatch};
}

// Makes the saved slot current and puts table, name and batch back into its entry. Nothing here
// asks the grid to redraw or change tables.
void AppFunctionHost::restoreState(const FuncEditState& state)
{
    m_shell.services().documents->setCurrentSlot(state.slot);
    documents::DocSlot& s = m_shell.docTable().slot(state.slot);
    s.currentTable = state.table.toInt();
    s.tableName = state.tableName;
    s.mainBatch = state.batch;
}

void AppFunctionHost::takeBatchOfCurrentRecord()
{
    // The batch is the first 15 characters of the record's key, and a shorter key is taken whole.
    // Without a current key the slot keeps its former batch.
    if (const std::optional<QString> key = m_shell.services().grid->currentKey(slot()))
        m_shell.docTable().slot(slot()).mainBatch = key->left(15);
}

void AppFunctionHost::showBatchSummary() { m_shell.services().grid->showBatchSummary(slot()); }
void AppFunctionHost::setGridsEditable(bool editable) { m_shell.services().grid->setGridsEditable(editable); }

void AppFunctionHost::processEvents() { QCoreApplication::processEvents(); }

// ---- the whole -------------------------------------------------------------------

AppCalculation::AppCalculation(CalculationShell& shell, CalcSeams seams)
    : m_shell(shell), m_host(shell), m_commands(m_host, std::move(seams)), m_alarm(shell)
{
}

void AppCalculation::connectMenu()
{
    // Each command captures this object by pointer, so it must live as long as the shell can still
    // run them.
    auto on = [this](const QString& name, std::function<void()> run) { m_shell.setCommand(name, std::move(run)); };
    on(QStringLiteral("Run_自动计算"), [this] { m_commands.autoCalc(); });
    // A refused or failed summary tells the user with its own box.
    for (int i = 0; i <= 4; ++i)
        on(QStringLiteral("Run_分类汇总_选择(%1)").arg(i), [this, i] { (void)m_commands.summaryCalc(i, -1); });
    // The two summary menus share one command, with -1 for the choice not made: item 2 here calls
    // summaryCalc(-1, 2), item 2 of the menu above summaryCalc(2, -1).
    for (int i = 0; i <= 6; ++i)
        on(QStringLiteral("Run_汇总合计_选择(%1)").arg(i), [this, i] { (void)m_commands.summaryCalc(-1, i); });
    for (int i = 0; i <= 3; ++i)
        on(QStringLiteral("Run_明细计算(%1)").arg(i), [this, i] { m_commands.detailCalc(i); });
}

QString AppCalculation::matchPresetScheme()
{
    // The namespace is spelled out because the bare name would find this member function and not
    // the free one.
    return computation::matchPresetScheme(m_shell.options(), m_host.currentTable());
}

void AppCalculation::checkPresetScheme(int mode)
{
    // The vessel is taken by position, from field 3, and is empty without a record set; the
    // outcome is shown through m_alarm.
    const int slot = m_shell.services().documents->currentSlot();
    computation::checkPresetScheme(mode, m_shell.options(), m_host.currentTable(), vesselOf(m_shell.services(), slot), m_alarm);
}

QString AppCalculation::schemeInfoText()
{
    // The vessel's column is derived from the table's name, 明细 becoming 号, so a table X明细 is asked
    // for its field X号. Going through currentField() lets this work from the grid's text when
    // there is no record set.
    QString column = m_host.tableName();
    column.replace(QStringLiteral("明细"), QStringLiteral("号"));
    const std::optional<QVariant> v = m_host.currentField(column);
    const QString vessel = v && !v->isNull() ? v->toString() : QString();
    return computation::schemeInfoText(m_shell.options(), m_host.currentTable(), vessel);
}

} // namespace computation
