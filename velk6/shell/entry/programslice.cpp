/*
 * Serves the entry cells with what belongs to the program rather than to one record: options,
 * menus, status panels, sounds, edit button borders, bar docking and custom functions. Calls go
 * through m_ctx to the application object or the main window, and where the window, menu or
 * function object is absent they do nothing or answer with a default. Option texts and flags
 * change in the application's shared store, while the changed mark is set by a separate call.
 * Function editing shares focus.funcEditItem with the record slice: while it is not 0, pointGrid
 * leaves the memory list alone, and endFunctionEdit sets it back to 0.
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
#include "velk6/entrybar/entrybaritems.h"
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

namespace {

QAction* menuItem(MDIForm1* f, const QString& name) { return f ? f->action(name) : nullptr; }

} // namespace

QWidget* WindowProgram::owner() const { return m_ctx.form(); }

QString WindowProgram::programFolder() const { return winui::programFolder(); }

// The index is tested before the conversion to size_t, which would turn -1 into a huge position;
// an index out of range reads as false.
bool WindowProgram::optionFlag(int index) const
{
    return index >= 0 && index < int(m_ctx.app.options.optionFlags.size()) && m_ctx.app.options.optionFlags[std::size_t(index)];
}

EditFocus& WindowProgram::focus() { return m_ctx.app.focus; }

int WindowProgram::funcEditItem() const { return m_ctx.app.focus.funcEditItem; }

// The velk6:: prefix picks the free function; the bare name would find this member again and
// recurse without end.
void WindowProgram::refreshCommands() { velk6::refreshCommands(); }

void WindowProgram::setPanel(int panel, const QString& text)
{
    if (MDIForm1* f = m_ctx.form())
        f->setPanelText(panel, text);
}

QString WindowProgram::panel(int panel) const
{
    MDIForm1* f = m_ctx.form();
    return f ? f->panelText(panel) : QString();
}

void WindowProgram::myFunEdit(int item, int keyCode)
{
    if (computation::CustomFunctions* fn = m_ctx.functions())
        fn->myFunEdit(item, keyCode);
}

// With no custom functions at hand the formula comes back unevaluated, so a caller cannot take the
// answer for a number.
QString WindowProgram::myFunEval(const QString& formula, const QString& name)
{
    computation::CustomFunctions* fn = m_ctx.functions();
    return fn ? fn->myFunEval(formula, name, false) : formula;
}

// Hands name and formula to the custom functions, then judges by the formula whether the item
// stays: "=A+B" boxes the caption, while an empty text or a lone "=" clears caption, text and tip
// and hides the cell. Both controls must exist, or nothing is changed.
void WindowProgram::myFunSet(int item, const QString& name, const QString& formula)
{
    QLabel* l = m_ctx.label(item);
    QLineEdit* t = m_ctx.cell(item);
    if (!l || !t)
        return;
    t->setToolTip(formula);
    l->setText(name);
    for (int i = 0; i <= m_ctx.bar.items().loadedCount(); ++i)
        if (QLabel* c = m_ctx.bar.items().label(i))
            c->setCursor(Qt::SizeAllCursor);
    if (computation::CustomFunctions* fn = m_ctx.functions())
        fn->myFunSet(false, item, name, formula, QString());
    // A function with a formula gets its caption's border; one without
    // leaves the bar.
    if (!formula.isEmpty() && formula != QStringLiteral("=")) {
        l->setFrameShape(QFrame::Box);
    } else {
        t->setText(QString());
        t->setToolTip(QString());
        t->hide();
        l->setText(QString());
    }
}

void WindowProgram::myFunResetRefresh()
{
    if (computation::CustomFunctions* fn = m_ctx.functions()) {
        fn->myFunReset();
        fn->myFunRefresh(QString(), false);
    }
}

// Leaves function editing: clears the edited item, makes the slot held in the edit state current
// again with its table, table name and batch, and enables the cells. The cells are enabled even
// when there is no function object or no valid slot to go back to.
void WindowProgram::endFunctionEdit()
{
    m_ctx.app.focus.funcEditItem = 0;
    if (computation::CustomFunctions* fn = m_ctx.functions()) {
        const computation::FuncEditState& e = fn->editState();
        // Slots count from 1: with a slotCount of 3, slots 1 to 3 are restored, while 0 or 4
        // leaves the document table as it is.
        if (e.slot > 0 && e.slot <= m_ctx.app.docTable.slotCount()) {
            m_ctx.app.docTable.setCurrentSlot(e.slot);
            documents::DocSlot& d = m_ctx.app.docTable.slot(e.slot);
            d.currentTable = e.table.toInt();
            d.tableName = e.tableName;
            d.mainBatch = e.batch;
        }
    }
    for (int i = 1; i <= m_ctx.host.itemCount(); ++i)
        if (QLineEdit* t = m_ctx.cell(i))
            t->setEnabled(true);
}

QString WindowProgram::optionText(int index) const
{
    const auto& texts = m_ctx.app.options.optionTexts;
    return index >= 0 && index < int(texts.size()) ? texts[std::size_t(index)] : QString();
}

void WindowProgram::setOptionText(int index, const QString& text)
{
    auto& texts = m_ctx.app.options.optionTexts;
    if (index >= 0 && index < int(texts.size()))
        texts[std::size_t(index)] = text;
}

void WindowProgram::setOptionFlag(int index, bool on)
{
    auto& flags = m_ctx.app.options.optionFlags;
    if (index >= 0 && index < int(flags.size()))
        flags[std::size_t(index)] = on;
}

void WindowProgram::setOptionsChanged() { m_ctx.app.options.optionsChanged = true; }

void WindowProgram::setMenuChecked(const QString& name, bool on)
{
    if (QAction* a = menuItem(m_ctx.form(), name)) {
        // A QAction shows a check mark only once it is checkable, so this comes before setChecked.
        a->setCheckable(true);
        a->setChecked(on);
    }
}

void WindowProgram::setMenuCaption(const QString& name, const QString& caption)
{
    if (QAction* a = menuItem(m_ctx.form(), name))
        a->setText(caption);
}

void WindowProgram::setMenuVisible(const QString& name, bool on)
{
    if (QAction* a = menuItem(m_ctx.form(), name))
        a->setVisible(on);
}

void WindowProgram::popupMenu(const QString& name, const QString& defaultItem)
{
    MDIForm1* f = m_ctx.form();
    QMenu* menu = f ? f->menu(name) : nullptr;
    if (!menu)
        return;
    // The default item is lent to the menu for this one showing. exec returns only when the menu
    // has closed, and the earlier default is then put back, so other users of the same menu find
    // it unchanged.
    QAction* before = menu->defaultAction();
    menu->setDefaultAction(defaultItem.isEmpty() ? nullptr : menuItem(f, defaultItem));
    menu->exec(QCursor::pos());
    menu->setDefaultAction(before);
}

// A sound that cannot play is only missed; the entry goes on without it.
void WindowProgram::playSound(int kind) { (void)velk6::playSound(kind, m_ctx.app.options.flag(flagSounds) ? 1 : 0); }

// One pass draws the border on the button at index and takes it off the others; an index that
// matches no button, such as -1, clears them all.
void WindowProgram::setEditButtonBorder(int index)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    for (int i = 0; i < int(f->Label4.size()); ++i)
        if (QLabel* button = f->Label4[std::size_t(i)]) {
            // The border takes room of its own: the mark inside stays whole.
            button->setFrameStyle(i == index ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
            button->adjustSize();
        }
}

// Rewrites the first two characters of the bar's placement text and keeps the rest: "0230" with
// alignment 1 becomes "1130". A bar outside 0 to 2 or an alignment other than 1 or 2 is ignored.
void WindowProgram::dockBar(int bar, int alignment)
{
    MDIForm1* f = m_ctx.form();
    if (!f || bar < 0 || bar > 2 || (alignment != 1 && alignment != 2))
        return;
    // A reference into the option store: the assignment below changes the stored text itself,
    // which must happen before applyBarPlacements.
    QString& placement = m_ctx.app.options.text(placementText(bar));
    placement = QStringLiteral("1") + QString::number(alignment) + placement.mid(2);
    f->applyBarPlacements();
}

} // namespace velk6::entrycells
