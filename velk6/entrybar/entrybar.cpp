/*
 * Runs the entry bar: labelled cells bound to fields of the active document's record, with the
 * edit box, the memory list and the lock beside them. Binding loads a table's listing from the
 * option texts, layoutListing places the cells, and refreshListing fills them from the record set
 * and reads the record's scheme back into the options. Text confirmed in the edit box goes the
 * other way, into the record set. The cells and the computation share the EntryBarState reached
 * through the host. While the bar is locked to a record, layout stops and a refresh for another
 * record is dropped.
 */
#include "velk6/entrybar/entrybar.h"
#include "common/fittext.h"

#include "velk6/entrybar/autoinput.h"
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarfunctions.h"
#include "velk6/entrybar/entrybarhost.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/helptexts.h"
#include "velk6/entrybar/listinggeometry.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/entrybar/unreadmark.h"

#include "velk6/computation/appcalculation.h"
#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/computation/vesselstate.h"
#include "velk6/program/docslot.h"
#include "velk6/program/optionstore.h"
#include "velk6/program/shellstate.h"

#include "common/msgbox.h"
#include "platform/db/jetvalue.h"
#include "platform/db/recordset.h"
#include "platform/text/vberror.h"
#include "platform/winui/keystate.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScopedValueRollback>
#include <exception>

namespace velk6::entrybar {

namespace {

constexpr int kError = 16;
constexpr int kInformation = 64;
constexpr int kExclamation = 48;

// One step of a routine that carries on when a single step fails.
template <class F>
void attempt(F&& f)
{
    // Whatever the step did before it threw stays done; only the rest of it is lost. Variables set
    // inside a step therefore need a usable starting value outside it, as key, product and
    // optLength have in refreshSteps.
    try {
        f();
    } catch (const std::exception&) {
        // VbError is one as well: the step is skipped.
    }
}

QString tr8(const char* s) { return QString::fromUtf8(s); }

// Grip Label3(index) as one of the two thin lines at its bar's left edge.
void placeGripLine(QLabel* line, int index, int height)
{
    if (!line)
        return;
    line->setFrameStyle(QFrame::VLine | QFrame::Raised);
    line->setCursor(Qt::SizeAllCursor);
    line->setGeometry(index % 2 == 0 ? 1 : 4, 1, 2, height);
    line->raise();
}

// The caption in front of the memory list ends where the list begins: its
// font shrinks (down to 6 points) until the longest of its texts fits.
void fitMemoryListCaption(QLabel* caption, int listLeft)
{
    if (!caption)
        return;
    // The 2 pixels keep the caption clear of the list: a caption at x = 20 before a list at x =
    // 100 has 78 pixels. The font is fitted before the resize because the label's height is taken
    // from the shrunken font.
    const int room = listLeft - caption->x() - 2;
    common::shrinkFontToFit(caption, QString::fromUtf8("录入内容替换："), room);
    caption->resize(std::max(room, 1), caption->fontMetrics().height() + 2);
}

// A left click on a label.
class ClickFilter : public QObject {
public:
    ClickFilter(QObject* parent, std::function<void()> click) : QObject(parent), m_click(std::move(click)) {}
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease &&
            static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            m_click();
        // The click is handled first and the release then goes on to the label as usual, so the
        // filter takes no event away from it.
        return QObject::eventFilter(watched, event);
    }

private:
    std::function<void()> m_click;
};

// The scheme a detail record keeps, read back into scheme 0.
void applySchemeReadBack(const SchemeReadBack& r, OptionStore& o)
{
    // A method row without a value in the read-back keeps what scheme 0 already has, and an empty
    // function part leaves the function text alone. Inputs and decimals behave differently: with
    // an empty IO all 14 inputs become false and the decimals text is emptied, so nothing of the
    // previous record's inputs remains.
    for (int row = 1; row <= 22; ++row)
        if (r.methods[std::size_t(row)])
            o.schemeMethods[std::size_t(OptionStore::element(row, 0))] = *r.methods[std::size_t(row)];
    o.text(textSchemeDigits) = withSchemeZeroDigits(o.text(textSchemeDigits), r.digits);
    if (!r.functionPart.isEmpty())
        o.optionTexts[21] = withSchemeZeroFunctions(o.optionTexts[21], r.functionPart);
    for (int row = 0; row < 14; ++row)
        o.schemeInputs[std::size_t(OptionStore::element(row, 0))] = !r.ioEmpty && r.inputs[std::size_t(row)];
    o.text(textSchemeDecimals) = r.ioEmpty ? QString() : r.decimals;
}

} // namespace

// m_host is a reference into the object m_hostObject owns. Members are initialised in the order of
// their declaration, so m_hostObject has to stay declared before m_host.
EntryBar::EntryBar(std::unique_ptr<EntryBarHost> host) : m_hostObject(std::move(host)), m_host(*m_hostObject)
{
    m_router.eventsInstalled = [this] { connectCellCommands(); };
}

// The computation outlives the bar: it lets go of the bar's items first.
EntryBar::~EntryBar()
{
    // The items exist only once functionItems() has been called. A bar that did not get that far
    // has nothing to withdraw from the computation.
    if (m_functionItems)
        if (auto* computation = m_host.computation())
            computation->dropEntryBarItems();
}

EntryBarState& EntryBar::state() { return m_host.listing(); }

bool EntryBar::locked() const { return m_host.listing().lock.isLocked(); }

int EntryBar::slot() const { return m_host.docTable().currentSlot(); }

int EntryBar::kind() const
{
    // The kind picks the option texts of a table: the sign is dropped and everything above 4
    // counts as 4, so -2 gives 2 and 7 gives 4. Without an active document it is 0, the same as
    // for a currentTable of 0.
    const int s = slot();
    return s > 0 ? std::min(std::abs(m_host.docTable().slot(s).currentTable), 4) : 0;
}

QWidget* EntryBar::owner() { return m_host.mainWindow(); }

QStringList EntryBar::columns()
{
    // An empty list stands for no active document, no record set and a closed one alike; callers
    // cannot tell these apart.
    db::Recordset* rs = slot() > 0 ? m_host.services().grid->recordSet(slot()) : nullptr;
    return rs && rs->isOpen() ? rs->fieldNames() : QStringList();
}

Questions EntryBar::questions()
{
    // Both callbacks hold this bar, so the Questions object must not outlive it. confirm is true
    // for the answer \"1\", the first button, and false for every other answer.
    Questions q;
    q.refuse = [this](const QString& text, const QString& title) {
        common::myMsgBox(owner(), text, title, kError, tr8("知道了"));
    };
    q.confirm = [this](const QString& text, const QString& title, int style) {
        return common::myMsgBox(owner(), text, title, style) == QLatin1String("1");
    };
    return q;
}

bool EntryBar::refuseLocked(const QString& action)
{
    // True means the action was refused and the user has been told; the caller has to stop there.
    if (!locked())
        return false;
    common::myMsgBox(owner(), tr8("录入栏已被锁定，不能") + action + u'！', tr8("录入栏设置"), kError, tr8("知道了"));
    return true;
}

void EntryBar::documentChanged()
{
    const int s = slot();
    if (s <= 0)
        return;
    m_host.services().grid->viewG2m(s);
    m_host.services().documents->setModified(s, true);
}

// ---- the item controls ---------------------------------------------------------------------

EntryBarItems& EntryBar::items()
{
    // The controls are wired on the first call and the same object is returned afterwards. The
    // first call needs the host's controls to exist, which is why callers such as layoutListing
    // and refreshSteps check mainWindow() before they come here.
    if (m_items)
        return *m_items;
    const BarControls& form = m_host.controls();
    m_items = new EntryBarItems(form.Picture3[2], state());
    m_items->setRouter(&m_router);
    using C = EntryCellRouter::Control;
    m_router.wire(form.Text2, C::Text2);
    m_router.wire(form.Combo1, C::Combo1);
    m_router.wire(form.Label5, C::Label5);
    for (int i = 0; i < 4; ++i)
        m_router.wire(form.Label2[std::size_t(i)], C::Label2, i);
    for (int i = 0; i < 6; ++i)
        m_router.wire(form.Label3[std::size_t(i)], C::Label3, i);
    for (int i = 0; i < 4; ++i)
        m_router.wire(form.Label4[std::size_t(i)], C::Label4, i);
    for (int i = 0; i < 5; ++i)
        m_router.wire(form.Option1[std::size_t(i)], C::Option1, i);
    m_router.wire(form.Check1, C::Check1);
    // The fixed look of the edit bar's buttons, toggle and handle.
    struct Button {
        QColor colour;
        const char* tip;
    };
    const Button buttons[4] = {{QColor(255, 0, 0), "取消"}, {QColor(0, 128, 0), "确定"}, {QColor(0, 0, 255), "插入函数"},
                               {QColor(0, 0, 0), "换行"}};
    for (std::size_t i = 0; i < 4; ++i) {
        QLabel* b = form.Label4[i];
        QPalette p = b->palette();
        p.setColor(QPalette::WindowText, buttons[i].colour);
        b->setPalette(p);
        QFont f = b->font();
        f.setBold(true);
        b->setFont(f);
        b->setToolTip(tr8(buttons[i].tip));
    }
    form.Label5->setToolTip(tr8("自动高度（录入栏禁拖）"));
    form.Label2[3]->setToolTip(tr8("拖动可调整编辑框大小(快捷键：在编辑框中按Ctrl+Up、Ctrl+Down)"));
    form.Label2[3]->setCursor(Qt::SizeVerCursor);
    // The lock mark: the frowning face of the symbol font, in red.
    QLabel* mark = form.LabelLock;
    mark->setText(QString(QChar(0x2639)));
    // Wingdings "L" is a frowning face; the symbol faces here draw it as U+2639.
    QFont f = mark->font();
    f.setFamilies({QStringLiteral("DejaVu Sans"), QStringLiteral("OpenSymbol")});
    f.setBold(true);
    f.setPointSizeF(15.75);
    mark->setFont(f);
    QPalette p = mark->palette();
    p.setColor(QPalette::WindowText, QColor(255, 0, 0));
    mark->setPalette(p);
    mark->setAttribute(Qt::WA_TranslucentBackground);
    mark->setToolTip(tr8("清单位置已被锁定！点击可解锁"));
    // Sized when it shows: a hidden mark would load its large bold face for nothing.
    if (locked())
        mark->adjustSize();
    mark->setVisible(locked());
    mark->installEventFilter(new ClickFilter(mark, [this] { labelLockClick(); }));
    // m_items is the context object, so the connection ends with it. The loop turns the focused
    // widget into its item number and starts at 1, since item 0 is the template cell. When the
    // focus goes to a widget that is no cell, m_focusedCell keeps the last cell.
    QObject::connect(qApp, &QApplication::focusChanged, m_items, [this](QWidget*, QWidget* now) {
        if (!m_items || !now)
            return;
        for (int i = 1; i <= m_items->loadedCount(); ++i)
            if (m_items->text(i) == now) {
                m_focusedCell = i;
                break;
            }
    });
    return *m_items;
}

QStringList EntryBar::captions()
{
    EntryBarItems& it = items();
    QStringList out;
    // Index and item number agree, with the template at index 0. A missing label adds an empty
    // string instead of being left out, or later captions would move to the wrong items.
    for (int i = 0; i <= state().itemCount(); ++i)
        out << (it.label(i) ? it.label(i)->text() : QString());
    return out;
}

void EntryBar::focusCell(int item)
{
    if (QLineEdit* t = items().text(item)) {
        // refreshSteps hides cells without a name when the full grid is off, so the cell is shown
        // before it gets the focus.
        t->setVisible(true);
        t->setFocus();
        m_focusedCell = item;
    }
}

// ---- layout and binding --------------------------------------------------------------------

int EntryBar::layoutListing(int mode, bool presetCount, bool noRefresh)
{
    Q_UNUSED(presetCount);
    // A locked bar keeps the arrangement its record was locked with. The 0 returned here is the
    // same as after a dialog whose count was not taken.
    if (locked() || !m_host.mainWindow())
        return 0;
    EntryBarState& st = state();
    const int k = kind();
    // This is a reference into the option store, so the assignment further down changes the stored
    // option itself. A return of 0 from the rows or columns question happens before that
    // assignment and leaves the option text as it was.
    QString& layoutText = m_host.options().optionTexts[std::size_t(listingLayoutOption(k))];
    ListingLayout l = parseListingLayout(layoutText);
    st.listingColumns = l.columns;
    st.resize(l.itemCount());
    const Questions ask = questions();
    if (mode == 1) {
        const CountQuestion q = rowsQuestion(l);
        const int n = countAnswer(common::msgDialogLog(owner(), q.prompt, q.title, q.defaultText, true));
        if (setListingRows(st, l, n, captions(), ask) == 0)
            return 0;
    } else if (mode == 2) {
        const CountQuestion q = columnsQuestion(l);
        const int m = countAnswer(common::msgDialogLog(owner(), q.prompt, q.title, q.defaultText, true));
        if (setListingColumns(st, l, m, captions(), ask, functionItems()) == 0)
            return 0;
    } else if (mode == 3) {
        // Switches between the two styles: 1 gives (1 & 1) + 1 = 2, and 2 gives (2 & 1) + 1 = 1.
        // Any other number also ends as 1 or 2.
        l.style = (l.style & 1) + 1;
    }
    layoutText = l.text();

    const BarControls& form = m_host.controls();
    const float size = listingFontSize(m_host.options().optionTexts[listingFontSizesOption], k);
    const ShellState& s = m_host.state();
    const double outer = winui::pixelsToTwips(m_host.mainWindow()->frameGeometry().width());
    const ListingGeometry g = listingGeometry(size, l.style, s.screenScaleX, s.screenScaleY, outer, l.rows, l.columns);
    EntryBarItems& it = items();
    // Each value box takes its field's defined size in the window's record set.
    db::Recordset* rs = slot() > 0 ? m_host.services().grid->recordSet(slot()) : nullptr;
    // The callback reports the defined size of a text field and 0 for everything else: a closed
    // record set, an unknown field, or a column that is not text. It captures rs by value and is
    // meant for use during this call.
    it.place(g, size, mode != 5, [rs](const QString& field) {
        if (!rs || !rs->isOpen())
            return 0;
        const db::Field f = rs->field(field);
        return f.isValid() && f.kind() == db::ColumnKind::Text ? f.definedSize() : 0;
    });
    const int grip = EntryBarItems::toPixels(g.gripHeight);
    for (int i : {4, 5})
        if (QLabel* line = form.Label3[std::size_t(i)])
            placeGripLine(line, i, std::max(grip, 1));
    // The new arrangement shows the record's values only after this refresh. With noRefresh set,
    // the caller has to refresh the bar itself.
    if (!noRefresh && slot() > 0)
        refreshListing(m_host.docTable().slot(slot()).tableName, m_host.docTable().slot(slot()).currentTable);
    return st.itemCount();
}

void EntryBar::bindListingItem(bool assign, const QString& fieldName, int item)
{
    if (slot() <= 0)
        return;
    EntryBarState& st = state();
    const int k = kind();
    auto& texts = m_host.options().optionTexts;
    const QString layout = texts[std::size_t(listingLayoutOption(k))];
    const int version = m_host.docTable().slot(slot()).formatVersion;
    // Assigning a field changes the listing in the state and writes its three stored forms, items,
    // field slots and custom functions, back to the options together, since they describe the same
    // binding. The save is a separate attempt: if it throws, the new binding still holds in
    // memory. This branch does not lay out or refresh the bar.
    if (assign) {
        // The qualified name picks the free function; unqualified, the call would look up this
        // member first.
        const EntryBarState::Written w = entrybar::bindListingItem(st, fieldName, item, layout, version, columns(),
                                                                   texts[std::size_t(customFunctionsText(k))]);
        texts[std::size_t(listingItemsOption(k))] = w.items;
        texts[std::size_t(listingFieldSlotsOption(k))] = w.slotValues;
        texts[std::size_t(customFunctionsText(k))] = w.functionTable;
        attempt([&] { m_host.services().documents->saveDocument(false, true); });
        return;
    }
    // The listing has to be loaded before the layout, because layoutListing ends in a refresh that
    // reads itemFields to decide which value goes into which cell. The cells are enabled last,
    // when the layout has brought their number up to date.
    loadListing(st, layout, texts[std::size_t(listingItemsOption(k))],
                texts[std::size_t(listingFieldSlotsOption(k))], version, columns());
    layoutListing(0, false, false);
    const bool open = m_host.services().documents->stateFlag(documents::WindowOpen);
    for (int i = 1; i <= st.itemCount(); ++i)
        if (QLineEdit* t = items().text(i))
            t->setEnabled(open);
}

void EntryBar::windowActivated(int s)
{
    // The window that was active before is deactivated.
    if (m_activeSlot != s && m_activeSlot > 0) {
        // The window that loses its place is handled while m_activeSlot still names it. Its title
        // goes into the lock warning, or an empty text when the window no longer exists.
        const QWidget* w = m_host.services().documents->window(m_activeSlot);
        windowDeactivated(m_activeSlot, w ? w->windowTitle() : QString());
    }
    m_activeSlot = s;
    // While a custom function is being edited in an item, the listing stays as it is; refreshSteps
    // returns on the same condition.
    if (m_host.focus().funcEditItem > 0)
        return;
    bindListingItem(false, QString(), 0);
}

void EntryBar::tableShown(int s)
{
    Q_UNUSED(s);
    if (!locked())
        bindListingItem(false, QString(), 0);
}

void EntryBar::windowDeactivated(int s, const QString& caption)
{
    const EntryBarLock& lock = state().lock;
    // The warning appears when the window being left is the one that holds the lock. Slot 0 means
    // no lock, and leaving other windows stays silent.
    if (lock.lockedSlot() > 0 && lock.lockedSlot() == s)
        common::myMsgBox(owner(), tr8("多文档操作不支持录入栏锁定！请取消锁定或及时返回到文档： ") + u'\n' + caption,
                         tr8("锁定无效"), kExclamation);
}

void EntryBar::documentClosing(int s)
{
    // Read before the lock hears of the closing, since that call may release it. Afterwards it
    // could no longer be told whether the lock mark and the red bar have to go.
    const bool held = locked() && state().lock.lockedSlot() == s;
    state().lock.documentClosing(s);
    if (m_activeSlot == s)
        m_activeSlot = 0;
    if (held)
        showLocked(false);
    // The last document is gone: its record's values and marks go with it
    // (the cells take the template's colours back), and the items are
    // hidden until a document shows its table's again.
    if (m_host.docTable().slotCount() == 0 && m_host.mainWindow()) {
        EntryBarState& st = state();
        const bool rebuilding = st.listingRebuilding;
        // Clearing the cells raises their change events. The flag tells the handlers that the
        // program is at work, and the earlier value is put back afterwards instead of plain false,
        // because this can run inside another rebuild.
        st.listingRebuilding = true;
        EntryBarItems& it = items();
        const QLineEdit* blank = it.text(0);
        for (int i = 1; i <= it.loadedCount(); ++i) {
            if (QLineEdit* t = it.text(i)) {
                clearUnreadMark(t);
                t->clear();
                t->setToolTip(QString());
                if (blank) {
                    t->setPalette(blank->palette());
                    t->setProperty("cellColour", blank->property("cellColour"));
                }
            }
            if (QLabel* label = it.label(i)) {
                QFont f = label->font();
                f.setStrikeOut(false);
                label->setFont(f);
                // A caption marked as null carries two spaces on each side for its strike-out
                // line; both the line and the spaces are removed here.
                label->setText(label->text().trimmed());
                label->hide();
            }
            if (QLineEdit* t = it.text(i))
                t->hide();
        }
        st.listingRebuilding = rebuilding;
        if (m_host.focus().editOrigin >= 0)
            m_host.controls().Text2->clear();
    }
}

// ---- refresh ---------------------------------------------------------------------------

void EntryBar::refreshListing(const QString& tableName, int kindArg)
{
    // Both completion caches hold column texts read earlier. A refresh follows changes to the
    // record or the table, so the next completion has to read again.
    m_columnTexts.valid = false;
    m_candidates.valid = false;
    // What the refresh puts into the cells is the record's own value, no edit
    // of the user's: while the focus is in an entry cell (a computation
    // started there) the cells' change handling must leave no pending edit
    // behind, which would hold the commands back until the next grid click.
    const int s = slot();
    // Status text and frame state are noted before the steps run, and the slot is checked and
    // looked up again afterwards, since the steps call into other services. If the status text has
    // changed, both are set back together and the commands are refreshed, so that they follow the
    // restored state.
    const bool held = s > 0 && m_host.docTable().inUse(s);
    const QString statusText = held ? m_host.docTable().slot(s).statusText : QString();
    const int frameState = held ? m_host.docTable().slot(s).rangeFrameState : 0;
    attempt([&] { refreshSteps(tableName, kindArg); });
    if (held && m_host.docTable().inUse(s) && m_host.docTable().slot(s).statusText != statusText) {
        documents::DocSlot& d = m_host.docTable().slot(s);
        d.statusText = statusText;
        d.rangeFrameState = frameState;
        m_host.refreshCommands();
    }
    if (m_host.mainWindow())
        items().fitTexts();
}

void EntryBar::refreshSteps(const QString& tableName, int kindArg)
{
    // 1. Guard.
    const int s = slot();
    if (s <= 0 || !m_host.mainWindow() || !m_host.docTable().inUse(s) || m_host.focus().funcEditItem > 0)
        return;
    EntryBarState& st = state();
    documents::DocSlot& d = m_host.docTable().slot(s);
    const int k = std::min(std::abs(kindArg), 4);
    db::Recordset* rs = m_host.services().grid->recordSet(s);
    const BarControls& form = m_host.controls();
    EntryBarItems& it = items();
    // Listing items and created cells can differ in number; the smaller count keeps every
    // it.label(i) and it.text(i) below within the cells that exist.
    const int n = std::min(st.itemCount(), it.loadedCount());
    // Gives an empty text when there is no current record, so the steps below need no checks of
    // their own for a closed or empty table.
    auto text = [&](const QString& field) -> QString {
        return rs && rs->isOpen() && !rs->eof() && !rs->bof() ? rs->text(field) : QString();
    };
    // 2. Record and lock.
    QString key;
    // The text of the first field identifies the record. If reading it throws, the key stays
    // empty, and a locked bar compares that empty key with its own.
    attempt([&] { key = text(rs ? rs->field(0).name() : QString()); });
    // A locked bar refreshes for its own record and no other. For another record everything below
    // is skipped, including the scheme read-back, so options and cells keep belonging to the
    // locked record.
    if (st.lock.isLocked() && !st.lock.isLockedRecord(tableName, key))
        return;
    // A record the busy working copy kept from being read, or one another
    // program deleted, shows so in every cell: neither the values of the
    // record shown before nor empty ones stand for it.
    if (rs && rs->isOpen() && !rs->eof() && !rs->bof() && rs->editMode() == db::EditMode::None) {
        QString mark, tip;
        const bool unread = !rs->field(0).read();
        if (unread) {
            mark = QStringLiteral("#未读");
            tip = QStringLiteral("文档正被其他程序占用，记录未能读出；文档空闲后自动重读。");
        } else if (const auto gone = rs->isGoneAt(rs->bookmark()); gone && *gone) {
            mark = QStringLiteral("#已删除");
            tip = QStringLiteral("该记录已被其他程序删除。");
        }
        if (!mark.isEmpty()) {
            // Setting the marks raises change events too. The rollback object restores the flag on
            // every way out of the block, an exception included.
            const QScopedValueRollback<bool> rebuilding(st.listingRebuilding, true);
            for (int i = 1; i <= n; ++i) {
                if (st.itemFields.value(i).isEmpty())
                    continue;
                QLabel* label = it.label(i);
                QFont f = label->font();
                f.setStrikeOut(false);
                label->setFont(f);
                label->setText(st.itemFields.value(i).trimmed());
                // The mark of an unread record is no text of the cell: the
                // record's value is not known, and nothing typed or left
                // there may stand for it.
                if (unread) {
                    showUnreadMark(it.text(i), mark, tip);
                } else {
                    clearUnreadMark(it.text(i));
                    it.text(i)->setToolTip(tip);
                    it.text(i)->setText(mark);
                }
            }
            // The remaining steps would take product, scheme and colours from values that are not
            // there, so the scheme in the options stays that of the record shown before.
            return;
        }
    }
    // 3. Product and batch.
    QString product, batch;
    int optLength = 0;
    attempt([&] {
        // Main and detail records hand each other the product. A main record without one takes the
        // last detail's product, and a detail without one takes the main record's; each then
        // stores the result in its own slot field. A detail's batch is the first 15 characters of
        // its number.
        product = text(tr8("品名"));
        if (k == 0) {
            if (product.isEmpty())
                product = d.recordProduct;
            d.mainProduct = product;
            batch = text(tr8("汇总号"));
        } else {
            batch = text(tr8("明细号")).left(15);
            if (product.isEmpty())
                product = d.mainProduct;
            d.recordProduct = product;
            // Zero means that the detail record has no calculation scheme yet; the status line
            // further down tells the two cases apart by this length.
            optLength = int(text(QStringLiteral("opt")).trimmed().size());
        }
    });
    // 4. Memory group.
    attempt([&] {
        // The group is looked up in the tooltips because they hold the full group texts. The
        // button captions are cut at the first comma by groupButtonCaption and would miss the
        // products behind it.
        if (form.Check1->isChecked()) {
            QStringList tips;
            for (QRadioButton* b : form.Option1)
                tips << b->toolTip();
            form.Option1[std::size_t(memoryGroupOf(product, tips))]->setChecked(true);
        }
    });
    // 5. unitWarnings belong to the computation, which clears them per record.
    // 6. Item fill.
    int productItem = 0, insulationItem = 0, diameterItem = 0;
    for (int i = 1; i <= n; ++i) {
        // Each item is a step of its own, so a field that cannot be read leaves its cell unfilled
        // and the following ones are still served.
        attempt([&] {
            const QString field = st.itemFields.value(i);
            if (field.isEmpty())
                return;
            const QVariant v = rs && rs->isOpen() ? rs->value(field) : QVariant();
            const QString value = v.isNull() ? QString() : rs->text(field);
            const bool marked = nullMarked(field, v, value);
            QLabel* label = it.label(i);
            QFont f = label->font();
            f.setStrikeOut(marked);
            label->setFont(f);
            it.text(i)->setToolTip(marked ? nullTip() : QString());
            clearUnreadMark(it.text(i));
            // Setting an equal text would still move the caret to the end, so a cell with the
            // right value is left alone.
            if (it.text(i)->text() != value)
                it.text(i)->setText(value);
            // The spaces lengthen the strike-out line beyond the field name, which keeps the mark
            // visible on short captions.
            label->setText(marked ? QStringLiteral("  ") + field.trimmed() + QStringLiteral("  ") : field.trimmed());
            if (field == tr8("品名") && k != 0)
                productItem = i;
            else if (field == tr8("保温"))
                insulationItem = i;
            else if (field == tr8("管线内径_m"))
                diameterItem = i;
        });
    }
    // 7. Scheme read-back.
    std::optional<QStringList> functions;
    // With schemeChanged set, scheme 0 holds the user's own choice and the record's opt and IO
    // must not overwrite it. restoreRecord clears the flag before its refresh for the opposite
    // reason. When this step is skipped, functions stays empty, and the help texts are built
    // without it.
    if (k != 0 && !m_host.state().schemeChanged) {
        attempt([&] {
            SchemeReadBack r = readBackScheme(text(QStringLiteral("opt")), text(QStringLiteral("IO")), d.formatVersion);
            if (!r.optMessage.isEmpty())
                m_host.addMessage(r.optMessage);
            if (!r.ioMessage.isEmpty())
                m_host.addMessage(r.ioMessage);
            applySchemeReadBack(r, m_host.options());
            functions = r.functions;
        });
    }
    // 8. Caption colours.
    attempt([&] {
        for (int i = 1; i <= n; ++i) {
            QPalette p = it.label(i)->palette();
            // Field names stand in the list with a space on each side, so the search finds whole
            // names: \" ab \" does not match inside \" abc \". Names in the list turn green, the
            // others red.
            const bool typed = m_host.state().textFieldList.contains(u' ' + st.itemFields.value(i) + u' ');
            p.setColor(QPalette::WindowText, typed ? QColor(0, 128, 0) : QColor(192, 0, 0));
            it.label(i)->setPalette(p);
        }
        // These slots override the green or red set just before, so this loop has to come second.
        // An input the scheme uses gets the normal text colour, an unused one the disabled grey.
        // Slots without an item on this listing are passed over.
        for (int c = 0; c <= 13; ++c) {
            const int item = st.fieldSlots.value(c);
            if (item < 1 || item > n)
                continue;
            const bool entered = m_host.options().schemeInputs[std::size_t(OptionStore::element(c, 0))];
            QPalette p = it.label(item)->palette();
            p.setColor(QPalette::WindowText, entered ? QApplication::palette().color(QPalette::WindowText)
                                                     : QApplication::palette().color(QPalette::Disabled,
                                                                                     QPalette::WindowText));
            it.label(item)->setPalette(p);
        }
    });
    // 9. Floating roof.
    attempt([&] { floatingRoofTip(cellText(st.fieldSlots.value(15)), cellText(st.fieldSlots.value(0))); });
    // 10. Re-check of the key measurement items without marking the document.
    attempt([&] {
        // Text1_Change is called by hand for the cells that decide other results. The rebuilding
        // flag is lowered so that the handler treats the texts as real changes, and raised again
        // to its former value. The handler may mark the document as modified, but showing a record
        // is no change, so the earlier mark is put back. Items numbered 0 are not on this listing.
        const bool modified = d.modified;
        const bool rebuilding = st.listingRebuilding;
        st.listingRebuilding = false;
        QList<int> recheck{st.fieldSlots.value(0), st.fieldSlots.value(1), st.fieldSlots.value(2), productItem,
                           insulationItem, diameterItem};
        for (int item : recheck)
            if (item >= 1 && item <= n)
                m_router.events().Text1_Change(item);
        st.listingRebuilding = rebuilding;
        d.modified = modified;
    });
    // 11. Filing tip.
    attempt([&] { showFilingTip(); });
    // 12. Help texts.
    attempt([&] {
        HelpScheme scheme;
        for (int row = 1; row <= 22; ++row)
            if (m_host.options().schemeMethods[std::size_t(OptionStore::element(row, 0))])
                scheme.methodRows << row;
        scheme.digits = m_host.options().text(textSchemeDigits);
        scheme.recordProduct = d.recordProduct;
        scheme.functions = functions;
        const QMap<int, QString> help = helpTexts(k, scheme);
        // All tips are emptied first, because the map holds entries just for the slots that have a
        // help text and the previous record's tips would stay on the others. The map's keys are
        // field slots, which fieldSlots turns into item numbers.
        for (int i = 1; i <= n; ++i)
            it.label(i)->setToolTip(QString());
        for (auto h = help.cbegin(); h != help.cend(); ++h) {
            const int item = st.fieldSlots.value(h.key());
            if (item >= 1 && item <= n)
                it.label(item)->setToolTip(h.value());
        }
    });
    // 13. Status line.
    attempt([&] {
        // The computation may be absent; the line is then written without a scheme name. A main
        // record and a detail without a scheme call checkPresetScheme with -1. A detail that has
        // one asks matchPresetScheme for the name first and then passes 0.
        auto* host = m_host.computation();
        QString line;
        if (k == 0) {
            if (host)
                host->calculation().checkPresetScheme(-1);
            line = tr8("汇总记录(批次") + batch + QStringLiteral(") ");
        } else if (optLength == 0) {
            if (host)
                host->calculation().checkPresetScheme(-1);
            line = tr8("新") + tableName + tr8("记录(批次") + batch + tr8(")尚无计算方案。");
        } else {
            line = tableName + tr8("记录(批次") + batch + tr8(") 计算方案：") +
                   (host ? host->calculation().matchPresetScheme() : QString()) + u' ';
            if (host)
                host->calculation().checkPresetScheme(0);
        }
        m_host.addMessage(line);
    });
    // 14. Custom functions.
    attempt([&] {
        auto* host = m_host.computation();
        if (host && host->functions()) {
            host->functions()->myFunReset();
            host->functions()->myFunRefresh(QString(), false);
        }
    });
    // 15. Full grid.
    attempt([&] {
        const bool full = parseListingLayout(m_host.options().optionTexts[std::size_t(listingLayoutOption(k))]).fullGrid();
        for (int i = 1; i <= n; ++i) {
            // The caption set by the item fill decides: a cell without a field disappears together
            // with its frame unless the layout asks for the full grid. Both menu entries show the
            // same setting, so they are checked together.
            const bool shown = !it.label(i)->text().isEmpty() || full;
            it.text(i)->setVisible(shown);
            it.label(i)->setFrameShape(shown ? QFrame::Box : QFrame::NoFrame);
        }
        for (const char* name : {"View_显示无名项", "RK_Listing_显示无名项r"})
            if (QAction* a = m_host.action(tr8(name)))
                a->setChecked(full);
    });
    // 16. Separator.
    attempt([&] { m_host.addMessage(QStringLiteral("-")); });
}

// ---- balloon tips of the vessel ----------------------------------------------------------------

namespace {

void setCellBack(QLineEdit* cell, const QColor& colour)
{
    QPalette p = cell->palette();
    p.setColor(QPalette::Base, colour);
    cell->setPalette(p);
}

QColor buttonFace() { return QApplication::palette().color(QPalette::Button); }

} // namespace

QString EntryBar::cellText(int item)
{
    // Item numbers come from field slots, where 0 stands for a field that is not on the listing;
    // such a field reads as empty text.
    const QLineEdit* t = item >= 1 ? items().text(item) : nullptr;
    return t ? t->text() : QString();
}

void EntryBar::showFilingTip()
{
    const int item = state().fieldSlots.value(15);
    QLineEdit* cell = item >= 1 && m_host.mainWindow() ? items().text(item) : nullptr;
    auto* host = m_host.computation();
    if (!cell || !host)
        return;
    const QString filing = host->vesselState().tankFilingText;
    QColor back;
    QColor fore;
    int icon = 1;
    // The error mark is tested first, so a filing text that carries both marks shows red with icon
    // 3, not yellow with icon 2.
    if (filing.contains(tr8("☆错误☆"))) {
        back = QColor(255, 0, 0);
        fore = QColor(255, 0, 0);
        icon = 3;
    } else if (filing.contains(tr8("☆注意☆"))) {
        back = QColor(255, 255, 0);
        fore = QColor(0, 0, 255);
        icon = 2;
    } else {
        // Without a mark the cell takes the button colour, except while the user is typing in it:
        // then it keeps the normal edit background.
        const bool typing = m_host.focus().currentItem == item && m_host.focus().editOrigin == 2;
        back = typing ? QApplication::palette().color(QPalette::Base) : buttonFace();
        fore = buttonFace();
    }
    setCellBack(cell, back);
    winui::BalloonTip* tip = m_host.controls().balloonTips[4];
    if (!tip)
        return;
    tip->ForeColor = fore;
    tip->Icon = icon;
    tip->Title = tr8("备案数据摘要：") + cell->text();
    // The title quotes the cell's present text, so the tip is built after the cell has been
    // filled, as in refreshSteps.
    tip->TipText = filing;
    tip->Create(cell);
}

void EntryBar::floatingRoofTip(const QString& tankNumberText, const QString& levelText)
{
    auto* host = m_host.computation();
    if (!host || !m_host.mainWindow())
        return;
    const int item = state().fieldSlots.value(14);
    const computation::VesselState& v = host->vesselState();
    // The free function decides and this method carries the decision out. It gets the kind,
    // whether slot 14 is on the listing, the two texts and the tank's limits from the computation.
    const RoofTip r = velk6::entrybar::floatingRoofTip(kind(), item != 0, tankNumberText, levelText,
                                                       v.tankReferenceHeight, v.tankUncertainTop,
                                                       v.tankUncertainBottom);
    // Unchanged leaves both the colour and any open balloon as they are. In every other case the
    // old balloon goes first, so that it cannot stand beside a cell whose state has changed.
    if (r.cell == RoofTip::Cell::Unchanged)
        return;
    winui::BalloonTip* tip = m_host.controls().balloonTips[5];
    if (tip)
        tip->Destroy();
    QLineEdit* cell = item >= 1 ? items().text(item) : nullptr;
    if (!cell)
        return;
    setCellBack(cell, r.cell == RoofTip::Cell::Yellow ? QColor(255, 255, 0)
                      : r.cell == RoofTip::Cell::Red  ? QColor(255, 0, 0)
                                                      : buttonFace());
    // A colour can come without a balloon; the old one is already gone by then.
    if (!r.balloon || !tip)
        return;
    tip->Title = r.title;
    tip->TipText = r.text;
    tip->Icon = r.icon;
    tip->ForeColor = QColor::fromRgb(QRgb(r.foreColor));
    tip->Create(cell);
}

void EntryBar::tankVolume(int index, const QString& name, const QString& dateText)
{
    if (auto* host = m_host.computation())
        host->tankVolume(index, name, dateText);
}

// ---- the lock ------------------------------------------------------------------------------

void EntryBar::placeLockMark(int item, double sizeBonus)
{
    const BarControls& form = m_host.controls();
    QLabel* mark = form.LabelLock;
    QLabel* label = items().label(item);
    QLineEdit* box = items().text(item);
    if (!label || !box)
        return;
    // The mark is scaled to the item's caption and resized before it is placed, because its width
    // enters the position below.
    QFont f = mark->font();
    f.setPointSizeF(label->font().pointSizeF() + sizeBonus);
    mark->setFont(f);
    mark->adjustSize();
    // Style 1 puts the mark's right edge on the middle of the caption: a caption at x = 100, 60
    // wide, and a mark 30 wide give 100 - 30 + 30 = 100, so the mark ends at 130. Other styles end
    // it where the value box begins.
    const int left = state().lock.lockMarkStyle() == 1 ? label->x() - mark->width() + label->width() / 2
                                                        : box->x() - mark->width();
    mark->move(left, label->y());
    mark->raise();
}

void EntryBar::showLocked(bool on)
{
    if (!m_host.mainWindow())
        return;
    const BarControls& form = m_host.controls();
    for (const char* name : {"View_锁定清单", "RK_Listing_锁定清单"})
        if (QAction* a = m_host.action(tr8(name)))
            a->setChecked(on);
    // items() does not size a hidden mark, so it gets its size here, when it is about to appear.
    if (on)
        form.LabelLock->adjustSize();
    form.LabelLock->setVisible(on);
    QWidget* bar = form.Picture3[2];
    QPalette p = bar->palette();
    p.setColor(QPalette::Window, on ? QColor(255, 0, 0) : QApplication::palette().color(QPalette::Button));
    bar->setPalette(p);
    bar->setAutoFillBackground(true);
    // With the edit box disabled, confirmed text cannot go to the grid's record while the cells
    // belong to the locked one. changeEditter notices the disabled box and sends the focus to an
    // entry cell.
    form.Text2->setEnabled(!on);
}

void EntryBar::lockToggle()
{
    const BarControls& form = m_host.controls();
    // The triggered item has already toggled its own mark: the lock decides.
    const bool on = !locked();
    const int s = slot();
    if (on) {
        if (s <= 0)
            return;
        const documents::DocSlot& d = m_host.docTable().slot(s);
        // The target copies what the lock needs to find its record again: slot, table, key,
        // working file, the bound fields and the layout. Later changes to the slot or to the
        // listing options do not reach this copy. A record without a key is given as an empty
        // text.
        EntryBarLock::Target t;
        t.slot = s;
        t.currentTable = d.currentTable;
        t.tableName = d.tableName;
        t.key = m_host.services().grid->currentKey(s).value_or(QString());
        t.workPath = d.workPath;
        t.itemFields = state().itemFields;
        t.listingLayout = m_host.options().optionTexts[std::size_t(listingLayoutOption(std::min(std::abs(d.currentTable), 4)))];
        // Without its own connection the lock could not write into its
        // record: the bar stays unlocked and the user is told why.
        if (const db::Status st = state().lock.lock(t); !st) {
            // A failed attempt is undone as a whole, lock and display, before the message appears,
            // so the bar is already in its unlocked state while the box is open.
            state().lock.unlock();
            showLocked(false);
            common::errorNumberBox(owner(), st.number(), st.error().description, tr8("录入栏锁定"));
            return;
        }
        showLocked(true);
        placeLockMark(m_host.focus().currentItem, 5);
        common::myMsgBox(owner(),
                         tr8("录入栏已被锁定在当前记录(录入栏有红色锁定标识)\n"
                             "锁定后在本文档内切换记录不会刷新录入栏，且录入栏内容的改变会写入现在的记录！\n"
                             "锁定后编辑栏不可写，记忆列表输入的内容会写入活动记录中。\n\n"
                             "再次点击“锁定”或点击录入栏中的“哭脸”即可解锁。\n\n"
                             "本次锁定只在本文档内有效！"),
                         tr8("录入栏锁定"), kInformation);
    } else {
        // The lock is released before the table is shown again: layoutListing and tableShown do
        // nothing while it holds, and the bar would keep the old record's values.
        state().lock.unlock();
        showLocked(false);
        if (s > 0)
            m_host.services().grid->showTable(m_host.docTable().slot(s).currentTable);
        common::myMsgBox(owner(), tr8("录入栏解锁完毕，若不能正确显示内容请刷新记录表。"), tr8("录入栏锁定"),
                         kInformation);
    }
    if (QLabel* grip = form.Label3[4])
        grip->raise();
}

void EntryBar::labelLockClick()
{
    if (common::myMsgBox(owner(), tr8("想解除录入栏的锁定？"), tr8("锁定录入栏"), kInformation + 1, tr8("解锁")) ==
        QLatin1String("1"))
        lockToggle();
}

// ---- editing focus and completion -----------------------------------------------------------

bool EntryBar::changeEditter()
{
    const BarControls& form = m_host.controls();
    EditFocus& f = m_host.focus();
    // The origin tells where editing takes place: 1 is the grid, 2 an entry cell, and a negative
    // value the edit box, whose absolute value names the place the user came from. The two option
    // texts beginning with 1 allow the edit bar and the entry bar as stops on the way.
    const int origin = f.editOrigin;
    const bool editBar = m_host.options().text(placementText(1)).startsWith(u'1');
    const bool entryBar = m_host.options().text(placementText(2)).startsWith(u'1');
    const int s = slot();
    bool moved = false;
    // Moves to the grid. It is enabled before the focus goes to its window, and editOrigin is set
    // last. Without an active document the focus and the origin stay where they are.
    auto toGrid = [&] {
        if (s <= 0)
            return;
        GridServices& g = *m_host.services().grid;
        g.setGridEnabled(s, true);
        if (QWidget* w = m_host.services().documents->window(s))
            w->setFocus();
        g.reRowCol(s, false, false, true, true, -1, -1, false, false);
        m_host.services().documents->window(s);
        f.editOrigin = 1;
    };
    if (origin < 0) {
        // From the edit box the way leads to the grid, unless the box is read-only or disabled, as
        // under a lock; then the entry cell of the current item takes over. An open function edit
        // keeps the focus from going to the grid.
        if (form.Text2->isReadOnly() || !form.Text2->isEnabled()) {
            focusCell(std::abs(f.currentItem));
        } else {
            QWidget* w = s > 0 ? m_host.services().documents->window(s) : nullptr;
            if (w && w->isEnabled() && f.funcEditItem == 0)
                toGrid();
        }
    } else if (origin == 2) {
        if (editBar)
            form.Text2->setFocus();
        else
            toGrid();
    } else if (origin == 1) {
        // From the grid, the entry cell bound to the current column comes first, with its whole
        // text selected for overtyping. The edit box is the second choice, taken when no cell
        // shows that column or the entry bar is switched off.
        db::Recordset* rs = s > 0 ? m_host.services().grid->recordSet(s) : nullptr;
        const QString caption = rs && rs->isOpen() ? rs->field(f.currentColumn).name() : QString();
        if (entryBar && !caption.isEmpty()) {
            for (int i = 1; i <= state().itemCount(); ++i) {
                if (state().itemFields.value(i) == caption && items().text(i)) {
                    focusCell(i);
                    QLineEdit* t = items().text(i);
                    t->setSelection(0, int(t->text().size()));
                    moved = true;
                    break;
                }
            }
        }
        if (!moved && editBar) {
            form.Text2->setFocus();
            moved = true;
        }
    }
    if (s > 0)
        m_host.services().documents->window(s);
    m_host.refreshCommands();
    // True is returned just for a move out of the grid into a cell or the edit box; the other
    // moves return false although the focus may have changed.
    return moved;
}

void EntryBar::commitEditText(const QString& fieldCaption, const QString& text, bool alreadyEntered)
{
    EditFocus& f = m_host.focus();
    QString stored = storedEditText(text);
    QVariant value = stored;
    // Time fields are normalised here, and an emptied one becomes Null instead of an empty text.
    // The time-switch entry passes as plain text, so that it still can be recognised.
    if (fieldCaption.contains(tr8("时间")) && stored != timeSwitchEntry())
        value = committedValue(fieldCaption, stored);
    if (alreadyEntered)
        return;
    // Such a caption names no plain field of the record set. The text is handed to the entry
    // cell's own key handling as if Enter (13) had been pressed there, and nothing is written
    // here.
    if (fieldCaption.isEmpty() || fieldCaption.contains(u'[')) {
        focusCell(f.currentItem);
        int key = 13;
        m_router.events().Text1_KeyDown(f.currentItem, key, 0);
        return;
    }
    const QString shown = value.isNull() ? QString() : value.toString();
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_host.services().grid->recordSet(s) : nullptr;
    db::Status written;
    attempt([&] {
        // The value goes to the grid's current column as a pending edit, not to a field looked up
        // by fieldCaption. The caller must therefore have currentColumn and the caption in step.
        if (rs && rs->isOpen() && !rs->eof() && !rs->bof())
            written = rs->setValue(f.currentColumn, value);
    });
    if (!written) {
        // The record keeps its value: say so rather than show the text as taken.
        common::myMsgBox(owner(), tr8("录入内容未能写入记录：") + written.message() + QStringLiteral("\n") + shown,
                         tr8("录入"), kError, tr8("知道了"));
        // Returning here keeps the cell, the edit box and editOrigin as they were, so the user can
        // correct the text and confirm again.
        return;
    }
    attempt([&] {
        if (QLineEdit* cell = items().text(f.currentItem); cell && f.currentItem > 0)
            cell->setText(shown);
    });
    attempt([&] { m_host.controls().Text2->setPlainText(shown); });
    // The sign is dropped because the edit box is finished: -1 goes back to the grid and -2 to the
    // entry cell, and the positive value is stored at the end.
    const int origin = std::abs(f.editOrigin);
    if (origin == 1) {
        m_host.services().grid->setGridEnabled(s, true);
        if (QWidget* w = s > 0 ? m_host.services().documents->window(s) : nullptr)
            w->setFocus();
        if (shown.isEmpty() && rs && rs->isOpen() && !rs->eof() && !rs->bof()) {
            // An emptied field is set once more and written at once with update(), where other
            // values stay pending. Null stays Null for a cleared time, and other fields get an
            // empty text. update() runs only if the value was accepted.
            db::Status emptied = rs->setValue(f.currentColumn, value.isNull() ? QVariant() : QVariant(QString()));
            if (emptied)
                emptied = rs->update();
            if (!emptied)
                // The field keeps its value: the edit stays pending and the user is told.
                common::myMsgBox(owner(), tr8("录入内容未能写入记录：") + emptied.message(), tr8("录入"), kError,
                                 tr8("知道了"));
        }
    } else if (origin == 2) {
        // Events still waiting are handled first, so that a focus change among them does not come
        // after focusCell and take the focus away.
        QCoreApplication::processEvents();
        focusCell(f.currentItem);
    }
    f.editOrigin = origin;
}

AutoInputSource EntryBar::autoInputSource(const QString& head)
{
    AutoInputSource src;
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_host.services().grid->recordSet(s) : nullptr;
    const int column = m_host.focus().currentColumn;
    if (rs && rs->isOpen()) {
        src.recordCount = int(rs->recordCount());
        src.currentPosition = int(rs->bookmark());
        // Only the rows whose text begins with what was typed can complete
        // it: the table names them and only those are read. While one record
        // stays current, a longer text is completed from the rows found for
        // the shorter one.
        const ReadFor at{rs, rs->source(), column, src.recordCount, src.currentPosition};
        Candidates& c = m_candidates;
        // Rows that begin with \"ab\" are a part of those that begin with \"a\", so adding a
        // letter just filters the cached map. After a deletion the new head no longer starts with
        // the old one, and the table is searched again.
        if (c.valid && c.at == at && !c.head.isEmpty() && head.startsWith(c.head)) {
            for (auto it = c.texts.begin(); it != c.texts.end();)
                it = it->startsWith(head) ? std::next(it) : c.texts.erase(it);
            c.head = head;
        } else if (QHash<qint64, QString> found; rs->positionsStartingWith(column, head, &found)) {
            c = Candidates{true, at, head, {}};
            for (auto it = found.cbegin(); it != found.cend(); ++it)
                c.texts.insert(int(it.key()), it.value());
        } else {
            c.valid = false;
        }
        if (c.valid) {
            // The callback refers to the bar's cache, not to a copy, so the returned source has to
            // be used before the next refresh or search. Positions that were not found give an
            // empty text, which autoInput passes over because its head is not empty.
            src.columnText = [&c](int p) { return c.texts.value(p); };
        } else {
            // A column the table cannot search (times, numbers, expressions)
            // is read once while one record stays current.
            ColumnTexts& t = m_columnTexts;
            if (!t.valid || !(t.at == at)) {
                t = ColumnTexts{true, at, {}};
                // A failed read counts as an empty column and is remembered as such until the
                // record or the column changes, so completion then falls back on the memory list.
                const QVariantList values = rs->columnValues(column).valueOr(QVariantList());
                t.texts.reserve(values.size());
                for (const QVariant& v : values)
                    t.texts << db::value::vbText(v);
            }
            // Grid positions run from 1 and the list from 0, so position 1 reads entry 0;
            // positions outside the list give an empty text.
            src.columnText = [&t](int p) { return p >= 1 && p <= t.texts.size() ? t.texts.at(p - 1) : QString(); };
        }
    }
    if (m_host.mainWindow())
        for (int i = 0; i < m_host.controls().Combo1->count(); ++i)
            src.memoryList << m_host.controls().Combo1->itemText(i);
    return src;
}

namespace {

bool completionAllowed(const OptionStore& options)
{
    // While Delete or Backspace is held down nothing is completed; otherwise the letters just
    // removed would be offered again at once.
    return options.optionFlags[27] && !winui::keys::isKeyDown(Qt::Key_Delete) &&
           !winui::keys::isKeyDown(Qt::Key_Backspace);
}

} // namespace

void EntryBar::textAutoInput(QLineEdit* cell)
{
    // Only typing is completed: a text the program puts into the cell (a
    // refresh, 还原, a fill) leaves it unmodified and is shown as it is.
    if (!cell || m_completing || !cell->isModified() || !completionAllowed(m_host.options()))
        return;
    // autoInput takes the text before this place as typed. With a selection that is its start,
    // because the selected rest is the offer of the previous completion; without one it is the
    // caret.
    const int start = cell->hasSelectedText() ? cell->selectionStart() : cell->cursorPosition();
    const TypedText typed{cell->text(), start, int(cell->selectedText().size())};
    const auto done = autoInput(typed, autoInputSource(typed.text.left(start)), state().autoInputPosition);
    if (!done)
        return;
    // The new text puts the caret at its end; the change it raises must not
    // take the whole text for typed and complete it once more.
    const QScopedValueRollback<bool> completing(m_completing, true);
    cell->setText(done->text);
    // The negative length selects backwards from the end, which leaves the caret behind the typed
    // part: \"ab\" completed to \"abcd\" gives setSelection(4, -2), with \"cd\" selected and the
    // caret after \"ab\". The next key then replaces the offer. setText has also cleared the
    // cell's modified state, which the next typed key sets again.
    cell->setSelection(done->selStart + done->selLength, -done->selLength);
    if (done->selLength == 0)
        cell->setCursorPosition(done->selStart);
}

void EntryBar::textAutoInput(QPlainTextEdit* box)
{
    if (!box || m_completing || !completionAllowed(m_host.options()))
        return;
    QTextCursor c = box->textCursor();
    const TypedText typed{box->toPlainText(), c.selectionStart(), c.selectionEnd() - c.selectionStart()};
    const auto done = autoInput(typed, autoInputSource(typed.text.left(typed.selStart)), state().autoInputPosition);
    if (!done)
        return;
    const QScopedValueRollback<bool> completing(m_completing, true);
    box->setPlainText(done->text);
    // textCursor() returns a copy, so the selection has no effect until setTextCursor. The anchor
    // goes to the end and the caret back to the typed part, the same direction as in an entry
    // cell.
    QTextCursor n = box->textCursor();
    n.setPosition(done->selStart + done->selLength);
    n.setPosition(done->selStart, QTextCursor::KeepAnchor);
    box->setTextCursor(n);
}

// ---- the edit bar --------------------------------------------------------------------------

bool EntryBar::edittingFormat()
{
    if (!m_host.mainWindow())
        return false;
    const BarControls& form = m_host.controls();
    EditBarInput in;
    const ShellState& s = m_host.state();
    // The scale factors are turned back into a screen size, since the layout expects pixels: a
    // factor of 1.25 gives 1280 by 960.
    in.screenWidthPx = int(std::lround(1024 * s.screenScaleX));
    in.screenHeightPx = int(std::lround(768 * s.screenScaleY));
    in.mainWidthTwips = winui::pixelsToTwips(m_host.mainWindow()->frameGeometry().width());
    in.editBoxLeftBefore = winui::pixelsToTwips(form.Text2->x());
    in.extraHeight = m_host.editBoxExtraHeight();
    const QMap<QString, TwipRect> layout = edittingFormatLayout(in);
    auto px = [](double twips) { return int(std::lround(twips / winui::twipsPerPixel)); };
    for (auto r = layout.cbegin(); r != layout.cend(); ++r) {
        // The bar is an entry of its own layout map but not a child of itself, so it is named
        // directly and the others are searched below it. Names without a control are passed over.
        QWidget* w = r.key() == QLatin1String("Picture3(1)") ? form.Picture3[1]
                                                             : form.Picture3[1]->findChild<QWidget*>(r.key());
        if (!w)
            continue;
        const TwipRect& t = r.value();
        QRect g = w->geometry();
        // Negative fields keep the control's present value, so the geometry starts from what it
        // has now. Sizes are held at 1 pixel or more in case a narrow window leaves nothing.
        if (t.left >= 0)
            g.moveLeft(px(t.left));
        if (t.top >= 0)
            g.moveTop(px(t.top));
        if (t.width >= 0)
            g.setWidth(std::max(1, px(t.width)));
        if (t.height >= 0)
            g.setHeight(std::max(1, px(t.height)));
        // The bar itself takes just its height from the map; its place and width are left to the
        // window around it.
        if (w == form.Picture3[1])
            w->setFixedHeight(g.height());
        else
            w->setGeometry(g);
    }
    // The five names are stored in one text, separated by Chr(1). With any other number of parts
    // the buttons keep their captions. The full name goes into the tooltip, where refreshSteps
    // looks for the product.
    const QStringList groups = m_host.options().text(textMemoryGroupNames).split(QChar(1));
    for (int i = 0; i < 5 && groups.size() == 5; ++i) {
        if (groups[i].isEmpty())
            continue;
        form.Option1[std::size_t(i)]->setText(groupButtonCaption(groups[i]));
        form.Option1[std::size_t(i)]->setToolTip(groups[i]);
    }
    form.Check1->setChecked(m_host.options().flag(flagAutoGroup));
    // The labels the layout only places take the size of their captions: the
    // buttons stay as small as their marks and above the box, the grips thin
    // lines at the bar's left edge, the check box as wide as its caption.
    for (QLabel* button : form.Label4) {
        button->adjustSize();
        button->raise();
    }
    form.Label5->adjustSize();
    form.Label5->raise();
    // The bar's frame shows no caption of its own over the buttons.
    form.Label2[0]->setText(QString());
    form.Label2[0]->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    // The scaled width can be too narrow for the caption's font, so the larger of the two widths
    // wins.
    form.Check1->resize(std::max(form.Check1->width(), form.Check1->sizeHint().width()), form.Check1->height());
    fitMemoryListCaption(form.Label2[1], form.Combo1->x());
    // The memory list stands above the edit box and never over its text.
    const int above = form.Text2->y() - form.Combo1->y();
    // A list that would reach into the edit box is cut to the space above it, but not below the
    // height of one line of its font plus 4 pixels.
    if (above > 0 && form.Combo1->geometry().bottom() >= form.Text2->y())
        form.Combo1->resize(form.Combo1->width(), std::max(above, form.Combo1->fontMetrics().height() + 4));
    for (int i : {2, 3})
        placeGripLine(form.Label3[std::size_t(i)], i, form.Label3[std::size_t(i)]->height());
    return true;
}

QStringList EntryBar::unfilledHooks() const
{
    // Lists by name the callbacks that have not been set, and the computation if the host has
    // none. An empty list means all five are there.
    QStringList out;
    if (!memoryListFill)
        out << QStringLiteral("EntryBar::memoryListFill");
    if (!memoryListSave)
        out << QStringLiteral("EntryBar::memoryListSave");
    if (!itemBorder)
        out << QStringLiteral("EntryBar::itemBorder");
    if (!functionOperand)
        out << QStringLiteral("EntryBar::functionOperand");
    if (!m_host.computation())
        out << QStringLiteral("EntryBarHost::computation");
    return out;
}

// ---- installation --------------------------------------------------------------------------

FunctionItems& EntryBar::functionItems()
{
    // Created on first use and kept; the destructor takes the existence of this object as the sign
    // that the computation may hold a pointer to it.
    if (!m_functionItems)
        m_functionItems = std::make_unique<FunctionItems>(*this, m_host);
    return *m_functionItems;
}

void installEntryBar(std::unique_ptr<EntryBarHost> host)
{
    // Everything needed from the host is fetched before it is moved into the bar, because the host
    // parameter is empty from then on.
    Services& services = host->services();
    // The seam reads the program's model of the bar, which outlives the bar
    // and its host.
    EntryBarState& listing = host->listing();
    computation::ComputationHost* computation = host->computation();
    auto bar = std::make_unique<EntryBar>(std::move(host));
    // The plain pointer stays valid after the move, since moving a unique_ptr hands over the same
    // object. The bar is placed in the services before the computation gets its items.
    EntryBar* raw = bar.get();
    services.entryBar = std::move(bar);
    if (computation) {
        computation->useEntryBarItems(raw->functionItems());
        computation->seams.fieldSlot = [&listing](int c) { return listing.fieldSlots.value(c); };
    }
}

} // namespace velk6::entrybar
