/*
 * Gives the custom functions access to the entry bar by item number, and passes the bar's own
 * requests back to them. Item calls look up the caption or text control through the bar; where
 * there is none, reads give an empty or zero value and writes do nothing. The edit box and the
 * memory list are reached through the host's controls, which must exist before these calls are
 * made. In the other direction, emptying or moving a function goes through the computation host
 * and has no effect while that host has no functions.
 */
#include "velk6/entrybar/entrybarfunctions.h"

#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrycelledit.h"
#include "velk6/entrybar/listinggeometry.h"
#include "velk6/entrybar/entrybarhost.h"

#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/program/shellstate.h"

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace velk6::entrybar {

namespace {

// Null when there is no computation or it has no functions yet; callers must test the result.
computation::CustomFunctions* functionsOf(EntryBarHost& host)
{
    auto* computation = host.computation();
    return computation ? computation->functions() : nullptr;
}

} // namespace

// Item 0 is the hidden template; Text1 count is items 0 .. count - 1.
int FunctionItems::itemCount() const { return m_bar.items().loadedCount() + 1; }

// An absent item and an item without a caption both give an empty string, so the result does not
// show whether the item exists.
QString FunctionItems::caption(int i) const
{
    const QLabel* l = m_bar.items().label(i);
    return l ? l->text() : QString();
}
void FunctionItems::setCaption(int i, const QString& c)
{
    if (QLabel* l = m_bar.items().label(i))
        l->setText(c);
}
QString FunctionItems::captionTip(int i) const
{
    const QLabel* l = m_bar.items().label(i);
    return l ? l->toolTip() : QString();
}
void FunctionItems::setCaptionTip(int i, const QString& tip)
{
    if (QLabel* l = m_bar.items().label(i))
        l->setToolTip(tip);
}
// The upper bound is inclusive, so the template, item 0, changes its pointer too.
void FunctionItems::setCaptionsMovePointer(bool move)
{
    for (int i = 0; i <= m_bar.items().loadedCount(); ++i)
        if (QLabel* l = m_bar.items().label(i))
            l->setCursor(move ? Qt::SizeAllCursor : Qt::ArrowCursor);
}
QString FunctionItems::text(int i) const
{
    const QLineEdit* t = m_bar.items().text(i);
    return t ? t->text() : QString();
}
// QLineEdit cuts the text to the cell's maximum length, so a larger limit has to be set before a
// longer text.
void FunctionItems::setText(int i, const QString& s)
{
    if (QLineEdit* t = m_bar.items().text(i))
        t->setText(s);
}
QString FunctionItems::textTip(int i) const
{
    const QLineEdit* t = m_bar.items().text(i);
    return t ? t->toolTip() : QString();
}
void FunctionItems::setTextTip(int i, const QString& tip)
{
    if (QLineEdit* t = m_bar.items().text(i))
        t->setToolTip(tip);
}
void FunctionItems::setEnabled(int i, bool enabled)
{
    if (QLineEdit* t = m_bar.items().text(i))
        t->setEnabled(enabled);
}
// Read-only still lets the user focus the cell, select and copy, which a disabled cell does not.
void FunctionItems::setLocked(int i, bool locked)
{
    if (QLineEdit* t = m_bar.items().text(i))
        t->setReadOnly(locked);
}
void FunctionItems::setMaxLength(int i, int length)
{
    // An item beyond the field list counts as having no field. Only the upper end is tested, so i
    // must not be negative.
    const QString field = i < m_bar.state().itemFields.size() ? m_bar.state().itemFields[i] : QString();
    setCellLimit(m_bar.items().text(i), length, isTimeField(field));
}
void FunctionItems::setBackground(int i, computation::ItemColour colour)
{
    if (QLineEdit* t = m_bar.items().text(i)) {
        QPalette p = t->palette();
        // The colour is taken from the application's palette at the time of the call; any value
        // other than windowBackground gives the button colour.
        p.setColor(QPalette::Base, QApplication::palette().color(
                                       colour == computation::ItemColour::windowBackground ? QPalette::Base
                                                                                           : QPalette::Button));
        t->setPalette(p);
    }
}
// Goes through the bar instead of focusing the control directly, so that the bar handles the
// change of cell.
void FunctionItems::setFocus(int i) { m_bar.focusCell(i); }
int FunctionItems::selStart(int i) const
{
    // QLineEdit reports -1 as the selection start when nothing is selected. The cursor position
    // stands in for it: a cursor behind the third character gives 3.
    const QLineEdit* t = m_bar.items().text(i);
    return !t ? 0 : t->hasSelectedText() ? t->selectionStart() : t->cursorPosition();
}
int FunctionItems::selLength(int i) const
{
    const QLineEdit* t = m_bar.items().text(i);
    return t ? int(t->selectedText().size()) : 0;
}
void FunctionItems::setSelection(int i, int start, int length)
{
    if (QLineEdit* t = m_bar.items().text(i))
        t->setSelection(start, length);
}
void FunctionItems::setImeOff(int i)
{
    // The hint is added to those already set, and nothing here takes it away again.
    if (QLineEdit* t = m_bar.items().text(i))
        t->setInputMethodHints(t->inputMethodHints() | Qt::ImhLatinOnly);
}

QString FunctionItems::editBoxText() const { return m_host.controls().Text2->toPlainText(); }
void FunctionItems::setEditBoxText(const QString& s) { m_host.controls().Text2->setPlainText(s); }
// Without a selection this is the cursor position, so no separate case is needed as in selStart.
int FunctionItems::editBoxSelStart() const { return m_host.controls().Text2->textCursor().selectionStart(); }
int FunctionItems::editBoxSelLength() const
{
    const QTextCursor c = m_host.controls().Text2->textCursor();
    return c.selectionEnd() - c.selectionStart();
}
void FunctionItems::setEditBoxSelection(int start, int length)
{
    QPlainTextEdit* box = m_host.controls().Text2;
    // textCursor returns a copy, so the selection takes effect only with setTextCursor. The first
    // setPosition places the anchor and the second extends from it: start 4 and length 3 select
    // from 4 to 7.
    QTextCursor c = box->textCursor();
    c.setPosition(start);
    c.setPosition(start + length, QTextCursor::KeepAnchor);
    box->setTextCursor(c);
}
void FunctionItems::setEditBoxLocked(bool locked) { m_host.controls().Text2->setReadOnly(locked); }
void FunctionItems::setEditBoxImeOff()
{
    QPlainTextEdit* box = m_host.controls().Text2;
    box->setInputMethodHints(box->inputMethodHints() | Qt::ImhLatinOnly);
}
void FunctionItems::focusEditBox() { m_host.controls().Text2->setFocus(); }
void FunctionItems::setMemoryList(const QStringList& entries)
{
    QComboBox* combo = m_host.controls().Combo1;
    // addItems appends, so the former entries have to go first.
    combo->clear();
    combo->addItems(entries);
}
int FunctionItems::editOrigin() const { return m_host.focus().editOrigin; }

void FunctionItems::emptyFunction(int item, const QString& caption)
{
    if (computation::CustomFunctions* f = functionsOf(m_host))
        f->myFunSet(false, item, caption, QStringLiteral("="), QString());
}

// Reassigns a function from one item number to another. The listing edits run by reshape receive
// this object, which gives them the means to keep functions with their items.
void FunctionItems::moveFunction(int from, int to, const QString& name)
{
    if (computation::CustomFunctions* f = functionsOf(m_host))
        f->myFunRePlace(from, to, name);
}

} // namespace velk6::entrybar
