/*
 * Gives the entry cells' handlers access to the entry bar by item number. Texts, fonts and colours
 * are read from and written to the item's caption label and cell, while fields, spans and the
 * record lock come from the bar's shared state. Where an item's missing label or cell is tested
 * for, a getter answers with an empty text or false and a setter does nothing. Writing a cell's
 * text can start its change handling, so the order of writes matters when several properties of an
 * item change together.
 */
#include "velk6/shell/entry/windowslices.h"

#include "velk6/entrycells/controls.h"
#include "velk6/entrycells/productjudge.h"

#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/program/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/unreadmark.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrycelledit.h"
#include "velk6/entrybar/listinggeometry.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/helptexts.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/program/optionstore.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/db/recordset.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QTextCursor>

namespace velk6::entrycells {

// The state's count and the number of loaded items can differ, and the smaller one wins: with 20
// items in the state and 12 loaded the answer is 12.
int WindowBar::itemCount() const { return std::min(m_ctx.bar.state().itemCount(), m_ctx.bar.items().loadedCount()); }

int WindowBar::listingColumns() const { return m_ctx.bar.state().listingColumns; }

// Table kinds above 4 share the layout option of kind 4, so kind 6 reads the same option text as
// kind 4. The text is parsed on each call, which lets a changed option take effect without any
// refresh here.
int WindowBar::listingMode() const
{
    const int k = std::min(m_ctx.kind(), 4);
    return entrybar::parseListingLayout(m_ctx.app.options.optionTexts[std::size_t(entrybar::listingLayoutOption(k))]).style;
}

QString WindowBar::itemField(int item) const { return m_ctx.bar.state().itemFields.value(item); }

int WindowBar::fieldSlot(int category) const { return m_ctx.bar.state().fieldSlots.value(category); }

QString WindowBar::caption(int item) const
{
    // A Null field's caption stands padded with blanks (the Null mark).
    QLabel* l = m_ctx.label(item);
    return l ? l->text().trimmed() : QString();
}

// Reads back the strike-out that showNullMark puts on the caption.
bool WindowBar::captionStruck(int item) const
{
    QLabel* l = m_ctx.label(item);
    return l && l->font().strikeOut();
}

void WindowBar::setCaptionItalic(int item, bool italic)
{
    if (QLabel* l = m_ctx.label(item)) {
        QFont f = l->font();
        f.setItalic(italic);
        l->setFont(f);
    }
}

// Marks the item in three places: caption, cell tip and status text. Repeating the call changes
// nothing more, because the caption is trimmed before it is padded again and the status text is
// tested for the mark before it is added. Nothing is marked unless both label and cell exist.
void WindowBar::showNullMark(int item)
{
    QLabel* l = m_ctx.label(item);
    QLineEdit* t = m_ctx.cell(item);
    if (!l || !t)
        return;
    QFont f = l->font();
    f.setStrikeOut(true);
    l->setFont(f);
    const QString name = l->text().trimmed();
    l->setText(QStringLiteral("  ") + name + QStringLiteral("  "));
    t->setToolTip(entrybar::nullTip());
    const QString mark = QStringLiteral("【Null】");
    // The mark goes into the document's own status text first and from there to panel 4, so the
    // slot and the panel agree.
    if (documents::DocSlot* d = m_ctx.docSlot(); d && !d->statusText.endsWith(mark)) {
        d->statusText += mark;
        m_ctx.host.setPanel(4, d->statusText);
    }
}

// An item takes input when it has a caption and an enabled cell that is not hidden, and its
// caption has one of two colours. isHidden rather than isVisible is asked, so a cell does not drop
// out merely because its window is not showing.
bool WindowBar::isInputItem(int item) const
{
    QLabel* l = m_ctx.label(item);
    QLineEdit* t = m_ctx.cell(item);
    if (!l || !t || l->text().trimmed().isEmpty() || t->isHidden() || !t->isEnabled())
        return false;
    // The caption's colour carries the meaning: RGB 0, 128, 0 or the application's normal text
    // colour passes, and a caption in another colour makes the item no input item. Recolouring
    // captions therefore changes what this returns.
    const QColor c = l->palette().color(QPalette::WindowText);
    return c == QColor(0, 128, 0) || c == QApplication::palette().color(QPalette::WindowText);
}

QString WindowBar::cellText(int item) const
{
    QLineEdit* t = m_ctx.cell(item);
    return t ? t->text() : QString();
}

// An equal text is not written again, which leaves the caret and the selection where they are.
void WindowBar::setCellText(int item, const QString& text)
{
    if (QLineEdit* t = m_ctx.cell(item); t && t->text() != text)
        t->setText(text);   // runs the change handling as typing does
}

QString WindowBar::cellTip(int item) const
{
    QLineEdit* t = m_ctx.cell(item);
    return t ? t->toolTip() : QString();
}

void WindowBar::setCellTip(int item, const QString& tip)
{
    if (QLineEdit* t = m_ctx.cell(item))
        t->setToolTip(tip);
}

CellColour WindowBar::cellColour(int item) const { return cellColourOf(m_ctx.cell(item)); }

void WindowBar::setCellColour(int item, CellColour colour) { applyCellColour(m_ctx.cell(item), colour); }

void WindowBar::setCellBorder(int item, bool single)
{
    if (QLineEdit* t = m_ctx.cell(item))
        t->setFrame(single);
}

void WindowBar::setCellLocked(int item, bool locked)
{
    // Read-only still takes the focus and the keys, as a locked box does.
    entrybar::setBoxLocked(m_ctx.cell(item), locked);
}

bool WindowBar::cellUnread(int item) const { return entrybar::showsUnreadMark(m_ctx.cell(item)); }

// The limit is passed on together with whether the item's field is a time field, so the item's
// field must already be set in the bar's state when this is called.
void WindowBar::setCellMaxLength(int item, int length)
{
    entrybar::setCellLimit(m_ctx.cell(item), length, entrybar::isTimeField(itemField(item)));
}

void WindowBar::setCellInputMethod(int item, bool on)
{
    // Linux has no way to force a Chinese input mode: "on" only allows it.
    if (QLineEdit* t = m_ctx.cell(item))
        t->setAttribute(Qt::WA_InputMethodEnabled, on);
}

// False means that the focus was not moved, so the caller can try another item. The tests come
// first because a hidden or disabled cell cannot take the keyboard.
bool WindowBar::focusCell(int item)
{
    QLineEdit* t = m_ctx.cell(item);
    if (!t || t->isHidden() || !t->isEnabled())
        return false;
    m_ctx.bar.focusCell(item);
    return true;
}

void WindowBar::selectCellText(int item)
{
    if (QLineEdit* t = m_ctx.cell(item))
        t->selectAll();
}

// Uses the same option text as listingMode, with the same limit of 4 on the table kind, so both
// answers describe one layout.
bool WindowBar::fullGrid() const
{
    const int k = std::min(m_ctx.kind(), 4);
    return entrybar::parseListingLayout(m_ctx.app.options.optionTexts[std::size_t(entrybar::listingLayoutOption(k))])
        .fullGrid();
}

int WindowBar::itemSpan(int item) const { return m_ctx.bar.state().itemSpans.value(item); }

// Writes straight into the bar's state. Item 0 and numbers past the end are ignored: with a vector
// of 10 spans only items 1 to 9 can be set. The vector is not enlarged.
void WindowBar::setItemSpan(int item, int span)
{
    QVector<int>& spans = m_ctx.bar.state().itemSpans;
    if (item > 0 && item < spans.size())
        spans[item] = span;
}

void WindowBar::setCaptionUnderline(int item, bool underline)
{
    if (QLabel* l = m_ctx.label(item)) {
        QFont f = l->font();
        f.setUnderline(underline);
        l->setFont(f);
    }
}

void WindowBar::cancelListingItem(int item, bool quiet) { m_ctx.bar.cancelListingItem(item, quiet); }

void WindowBar::addListingItem(int column, int item, int span) { m_ctx.bar.addListingItem(column, item, span); }

// Moves caption, tip and text to another item and empties the source. The two items must differ,
// since the source is cleared after the copy. What the target held before is overwritten, and
// nothing moves unless both items have a label and a cell.
void WindowBar::moveFunctionItem(int from, int to)
{
    QLabel* a = m_ctx.label(from);
    QLabel* b = m_ctx.label(to);
    QLineEdit* ta = m_ctx.cell(from);
    QLineEdit* tb = m_ctx.cell(to);
    if (!a || !b || !ta || !tb)
        return;
    // Kept in a variable because the source caption is already empty when the functions are told
    // of the move at the end.
    const QString name = a->text();
    // The tip goes over before the text, so change handling started by the new text already finds
    // the tip that belongs to it.
    tb->setToolTip(ta->toolTip());
    tb->setText(ta->text());
    b->setText(name);
    ta->setToolTip(QString());
    ta->setText(QString());
    a->setText(QString());
    if (computation::CustomFunctions* fn = m_ctx.functions())
        fn->myFunRePlace(from, to, name);
}

void WindowBar::refreshBar() { m_ctx.bar.refreshCommand(); }

void WindowBar::sendTextToFun(const QString& text)
{
    if (computation::CustomFunctions* fn = m_ctx.functions())
        fn->sendTextToFun(text);
}

// popup returns at once instead of waiting for a choice, so code after this call runs while the
// menu is still open.
void WindowBar::popupEntryMenu()
{
    MDIForm1* f = m_ctx.form();
    if (QMenu* m = f ? f->menu(QStringLiteral("RK_Listing_清单设置")) : nullptr)
        m->popup(QCursor::pos());
}

QWidget* WindowBar::captionWidget(int item) const { return m_ctx.label(item); }

bool WindowBar::barLocked() const { return m_ctx.bar.state().lock.isLocked(); }

// An unlocked bar follows the current table and gives true. For a locked one the table's name is
// looked for anywhere in the lock's SQL head, as a part of the text rather than by a comparison of
// whole names.
bool WindowBar::barShowsCurrentTable() const
{
    const entrybar::EntryBarLock& lock = m_ctx.bar.state().lock;
    return !lock.isLocked() || lock.lockSqlHead().contains(m_ctx.host.tableName());
}

// Table and key are both handed over, as a key alone does not tell which table the record belongs
// to.
bool WindowBar::currentRecordLocked() const
{
    return m_ctx.bar.state().lock.isLockedRecord(m_ctx.host.tableName(), m_ctx.host.currentKey());
}

// Only the outcome Written gives true; the other outcomes of the lock are not told apart here.
// writeLocked does the same for a write by column name.
bool WindowBar::writeThrough(int item, const QString& text)
{
    return m_ctx.bar.state().lock.writeThrough(item, text) == entrybar::EntryBarLock::Write::Written;
}

QString WindowBar::lockedTable() const { return m_ctx.bar.state().lock.table(); }

QString WindowBar::lockedKey() const { return m_ctx.bar.state().lock.key(); }

QString WindowBar::lockedField(int item) const { return m_ctx.bar.state().lock.lockedField(item); }

std::optional<QString> WindowBar::lockedValue(const QString& column) { return m_ctx.bar.state().lock.value(column); }

bool WindowBar::writeLocked(const QString& column, const QString& text)
{
    return m_ctx.bar.state().lock.writeField(column, text) == entrybar::EntryBarLock::Write::Written;
}

// Returns the time unchanged when the bar is unlocked or locked to the table 汇总. Otherwise the
// editing service is asked with the lock's own path, table and key, not those of the active
// document, and the given time is kept if the service returns no value.
QString WindowBar::uniqueLockedTime(const QString& timeText)
{
    const entrybar::EntryBarLock& lock = m_ctx.bar.state().lock;
    if (!lock.isLocked() || lock.table() == QStringLiteral("汇总"))
        return timeText;
    return m_ctx.app.services.editing->uniqueDetailTime(lock.workPath(), lock.table(), timeText, lock.key())
        .value_or(timeText);
}

// Item numbers from 1 up mean a cell; 0 and below mean the edit box.
void WindowBar::textAutoInput(int item)
{
    if (item > 0) {
        m_ctx.bar.textAutoInput(m_ctx.cell(item));
    } else if (MDIForm1* f = m_ctx.form()) {
        m_ctx.bar.textAutoInput(f->Text2);
    }
}

// Commits the text, shows the record in the grid and then, for a vessel caption only, judges the
// product. Commit and judgement are separate attempts, with the grid updated between them. Only -1
// in keepFocus asks for the focus to stay; 0 and 1 both count as no.
void WindowBar::commitEditText(const QString& caption, const QString& text, int keepFocus)
{
    attempt([&] { m_ctx.bar.commitEditText(caption, text, keepFocus == -1); });
    m_ctx.showRecordInGrid();
    if (entrybar::isVesselCaption(caption))
        attempt([&] { judgeProduct(m_ctx.host, text); });
}

bool WindowBar::changeEditter() { return m_ctx.bar.changeEditter(); }

// The listing is refreshed for the active document's table; with no active document it stays as it
// is.
void WindowBar::refreshListing()
{
    if (const documents::DocSlot* d = m_ctx.docSlot())
        m_ctx.bar.refreshListing(d->tableName, d->currentTable);
}

} // namespace velk6::entrycells
