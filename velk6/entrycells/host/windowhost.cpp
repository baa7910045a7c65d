/*
 * Connects the entry cells' logic to the running program: it answers their questions and carries
 * out their commands on the main window, the entry bar, the record grid and the computation. Most
 * calls start from the document table's current slot and fetch the slot, record set or window
 * anew, so no pointer to them is kept between calls. When one of these is absent, a getter returns
 * a neutral value and a command does nothing. Text written to a cell or to the edit box can run
 * change handling, which makes the order of steps matter in several places.
 */
#include "velk6/entrycells/host/windowhost.h"

#include "velk6/entrycells/controls.h"
#include "velk6/entrycells/entrycells.h"
#include "velk6/entrycells/productjudge.h"

#include "velk6/computation/computationhost.h"
#include "velk6/computation/customfunctions.h"
#include "velk6/documents/docslot.h"
#include "velk6/documents/recorddocuments.h"
#include "velk6/entrybar/committext.h"
#include "velk6/entrybar/editbar.h"
#include "velk6/entrybar/entrybar.h"
#include "velk6/entrybar/entrybaritems.h"
#include "velk6/entrybar/entrybarstate.h"
#include "velk6/entrybar/helptexts.h"
#include "velk6/entrybar/listingrefresh.h"
#include "velk6/entrybar/listingstrings.h"
#include "velk6/shell/capacitytables.h"
#include "velk6/shell/commandstate.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/velk6app.h"
#include "velk6/tablewindow/form12.h"
#include "velk6/tablewindow/gridwindows.h"
#include "velk6/tablewindow/recordgrid.h"

#include "common/msgbox.h"
#include "gaugetab/velktankrdqn.h"
#include "platform/db/recordset.h"
#include "platform/text/vbdate.h"
#include "platform/winui/programfolder.h"
#include "platform/winui/twips.h"
#include "platform/winui/widgets/balloontip.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCursor>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QTextCursor>
#include <cmath>
#include <exception>
#include <type_traits>

namespace velk6::entrycells {

namespace {

constexpr double kTwips = winui::twipsPerPixel;

// Rounds to the nearest pixel, so a distance of less than half a pixel becomes 0.
int px(double twips) { return int(std::lround(twips / kTwips)); }

computation::ComputationHost* computationOf(Velk6App& app)
{
    // Gives null when the service is absent or is not a ComputationHost; functionsOf() and
    // vessel() rely on that for their fallbacks.
    return dynamic_cast<computation::ComputationHost*>(app.services.computation.get());
}

computation::CustomFunctions* functionsOf(Velk6App& app)
{
    auto* host = computationOf(app);
    return host ? host->functions() : nullptr;
}

gaugetab::_velktankRdqn* tanksOf(Velk6App& app)
{
    return app.capacityTables().object();
}

// A step of the controls' handling that carries on when one step fails
// (a text error of the capacity-table object, a failing file).
template <class F>
auto attempt(F&& f)
{
    using R = decltype(f());
    // The result type must have a default value, since that is what a failing step returns:
    // tankName() then gives an empty string. Only exceptions derived from std::exception are
    // stopped here; others pass through.
    try {
        return f();
    } catch (const std::exception&) {
        if constexpr (!std::is_void_v<R>)
            return R{};
    }
}

// Text in the edit box: line breaks as the record keeps them (CR LF), Qt's as LF.
QString boxShown(const QString& text) { return QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")); }
// Expects plain LF, as toPlainText() delivers it. Text that already had CR LF would get a second
// CR, so boxShown() and boxRead() must be used as a pair.
QString boxRead(const QString& text) { return QString(text).replace(u'\n', QStringLiteral("\r\n")); }

void setPaletteColour(QWidget* w, QPalette::ColorRole role, const QColor& c)
{
    // palette() returns a copy, so the changed colour takes effect only through setPalette().
    QPalette p = w->palette();
    p.setColor(role, c);
    w->setPalette(p);
}

} // namespace

WindowHost::WindowHost(Velk6App& app, entrybar::EntryBar& bar)
    : m_app(app), m_bar(bar)
{
}

MemoryLists& WindowHost::lists()
{
    // The lists are made at the first use and then kept for the life of the host. Every access has
    // to come through here, because m_lists is empty before that.
    if (!m_lists)
        m_lists.emplace(winui::programFolder());
    return *m_lists;
}

QString WindowHost::groupCaption(int group) const
{
    MDIForm1* f = form();
    return f && group >= 0 && group < kGroups && f->Option1[std::size_t(group)] ? f->Option1[std::size_t(group)]->text()
                                                                                 : QString();
}

// ---- plumbing ------------------------------------------------------------------------------

int WindowHost::slot() const { return m_app.docTable.currentSlot(); }

documents::DocSlot* WindowHost::docSlot() const
{
    // Slots count from 1 up to and including slotCount(); 0 means that no document is active. The
    // pointer leads into the document table itself, so writing through it changes the slot.
    const int s = slot();
    return s > 0 && s <= m_app.docTable.slotCount() ? &m_app.docTable.slot(s) : nullptr;
}

db::Recordset* WindowHost::recordSet() const
{
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_app.services.grid->recordSet(s) : nullptr;
    // Insists on a current record: a closed set, or one standing before the first or after the
    // last record, counts as none. Methods that need just the columns ask the grid service
    // directly and so also work on an empty table.
    return rs && rs->isOpen() && !rs->eof() && !rs->bof() ? rs : nullptr;
}

tablewindow::Form12* WindowHost::window() const
{
    const int s = slot();
    return s > 0 ? qobject_cast<tablewindow::Form12*>(m_app.services.documents->window(s)) : nullptr;
}

MDIForm1* WindowHost::form() const { return m_app.hasMainWindow() ? &m_app.mainWindow() : nullptr; }

QLabel* WindowHost::label(int item) const
{
    // Items count from 1, and the bound is the bar's item count. Callers must be ready for null
    // both for a number out of range and for a widget that is not there.
    return item > 0 && item <= m_bar.state().itemCount() ? m_bar.items().label(item) : nullptr;
}

QLineEdit* WindowHost::cell(int item) const
{
    return item > 0 && item <= m_bar.state().itemCount() ? m_bar.items().text(item) : nullptr;
}

std::array<QString, kGroups> WindowHost::groupNames() const
{
    std::array<QString, kGroups> names;
    // A group without a button, or no main window, leaves an empty name in its place, so the index
    // in the array is always the group number.
    if (MDIForm1* f = form())
        for (int g = 0; g < kGroups; ++g)
            if (f->Option1[std::size_t(g)])
                names[std::size_t(g)] = f->Option1[std::size_t(g)]->toolTip();
    return names;
}

// ---- the main window -------------------------------------------------------------------------

QWidget* WindowHost::owner() const { return form(); }

QString WindowHost::programFolder() const { return winui::programFolder(); }

bool WindowHost::optionFlag(int index) const
{
    return index >= 0 && index < int(m_app.options.optionFlags.size()) && m_app.options.optionFlags[std::size_t(index)];
}

EditFocus& WindowHost::focus() { return m_app.focus; }

int WindowHost::funcEditItem() const { return m_app.focus.funcEditItem; }

void WindowHost::refreshCommands() { velk6::refreshCommands(); }

void WindowHost::setPanel(int panel, const QString& text)
{
    if (MDIForm1* f = form())
        f->setPanelText(panel, text);
}

QString WindowHost::panel(int panel) const
{
    MDIForm1* f = form();
    return f ? f->panelText(panel) : QString();
}

// ---- the active slot ----------------------------------------------------------------------------

bool WindowHost::slotActive() const
{
    // Stricter than docSlot(): the slot must also be in use and the main window must exist.
    const int s = slot();
    return s > 0 && m_app.docTable.inUse(s) && m_app.hasMainWindow();
}

int WindowHost::currentTable() const
{
    const documents::DocSlot* d = docSlot();
    return d ? d->currentTable : 0;
}

QString WindowHost::tableName() const
{
    const documents::DocSlot* d = docSlot();
    return d ? d->tableName : QString();
}

QString WindowHost::statusText() const
{
    const documents::DocSlot* d = docSlot();
    return d ? d->statusText : QString();
}

void WindowHost::setStatusText(const QString& text)
{
    if (documents::DocSlot* d = docSlot())
        d->statusText = text;
}

void WindowHost::setModified()
{
    if (slot() > 0)
        m_app.services.documents->setModified(slot(), true);
}

QString WindowHost::adminLetter() const
{
    const documents::DocSlot* d = docSlot();
    // Without a slot the answer is one blank, not an empty string.
    return d ? QString(d->adminLetter) : QStringLiteral(" ");
}

QString WindowHost::mainProduct() const
{
    const documents::DocSlot* d = docSlot();
    return d ? d->mainProduct : QString();
}

void WindowHost::setRecordProduct(const QString& product, bool insulated)
{
    if (documents::DocSlot* d = docSlot()) {
        d->recordProduct = product;
        d->insulated = insulated;
    }
}

void WindowHost::markEdited() { m_app.records().markEdited(); }

// ---- the current record ---------------------------------------------------------------------------

std::optional<QString> WindowHost::field(const QString& column) const
{
    db::Recordset* rs = recordSet();
    if (!rs || !rs->field(column).isValid())
        return std::nullopt;
    // Null and an unknown column both give nullopt, whereas an empty text comes back as a value.
    // Callers can thus tell a Null field from an emptied one.
    if (rs->value(column).isNull())
        return std::nullopt;
    return rs->text(column);
}

bool WindowHost::setField(const QString& column, const QVariant& value)
{
    // A time field takes a recognised date text or "" (Null) and refuses any other text.
    db::Recordset* rs = recordSet();
    // setValue() changes the record set's current record, and updateRecord() writes it. A refused
    // value returns false and leaves the grid as it is; only an accepted one makes the grid read
    // its rows again.
    if (!rs || !rs->field(column).isValid() || !rs->field(column).setValue(value).ok())
        return false;
    showRecordInGrid();
    return true;
}

void WindowHost::showRecordInGrid()
{
    // The grid keeps the rows it has read: the current one is read again.
    if (tablewindow::Form12* w = window())
        w->DataGrid1->model()->forgetRows();
}

int WindowHost::definedSize(const QString& column) const
{
    // 0 stands for "no limit to check". It is given for time columns and 备注 whatever their real
    // size, and also for an unknown column or a closed record set.
    if (column.contains(QStringLiteral("时间")) || column == QStringLiteral("备注"))
        return 0;
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_app.services.grid->recordSet(s) : nullptr;
    if (!rs || !rs->isOpen())
        return 0;
    const db::Field f = rs->field(column);
    return f.isValid() ? std::max(0, int(f.definedSize())) : 0;
}

QString WindowHost::fieldName(int column) const
{
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_app.services.grid->recordSet(s) : nullptr;
    return rs && rs->isOpen() && column >= 0 && column < rs->fieldCount() ? rs->field(column).name() : QString();
}

QString WindowHost::currentKey() const
{
    const int s = slot();
    return s > 0 ? m_app.services.grid->currentKey(s).value_or(QString()) : QString();
}

bool WindowHost::updateRecord()
{
    db::Recordset* rs = recordSet();
    if (!rs)
        return true;   // nothing pending
    // True means that nothing is left to write, not that something was written. False comes only
    // from a failed update(), so a caller can hold the user on the record in that case.
    if (rs->editMode() == db::EditMode::None)
        return true;
    const bool written = rs->update().ok();
    if (written)
        showRecordInGrid();
    return written;
}

int WindowHost::currentColumn() const { return m_app.focus.currentColumn; }

void WindowHost::setCurrentColumn(int column)
{
    m_app.focus.currentColumn = column;
}

int WindowHost::columnOf(const QString& field) const
{
    // -1 means not found. An empty name is turned away first, so it can never match a column.
    if (field.isEmpty())
        return -1;
    const int s = slot();
    db::Recordset* rs = s > 0 ? m_app.services.grid->recordSet(s) : nullptr;
    if (!rs || !rs->isOpen())
        return -1;
    for (int c = 0; c < rs->fieldCount(); ++c)
        if (rs->field(c).name() == field)
            return c;
    return -1;
}

// ---- the items -------------------------------------------------------------------------------------

int WindowHost::itemCount() const { return std::min(m_bar.state().itemCount(), m_bar.items().loadedCount()); }

int WindowHost::listingColumns() const { return m_bar.state().listingColumns; }

int WindowHost::listingMode() const
{
    // Table kinds above 4 share the layout option of kind 4; without the limit they would ask for
    // an option of their own. fullGrid() limits the kind in the same way.
    const int k = std::min(kind(), 4);
    return entrybar::parseListingLayout(m_app.options.optionTexts[std::size_t(entrybar::listingLayoutOption(k))]).style;
}

// value() returns an empty string for an item outside the list, so no range check is needed here.
QString WindowHost::itemField(int item) const { return m_bar.state().itemFields.value(item); }

int WindowHost::fieldSlot(int category) const { return m_bar.state().fieldSlots.value(category); }

QString WindowHost::caption(int item) const
{
    // A Null field's caption stands padded with blanks (the Null mark).
    QLabel* l = label(item);
    return l ? l->text().trimmed() : QString();
}

bool WindowHost::captionStruck(int item) const
{
    QLabel* l = label(item);
    return l && l->font().strikeOut();
}

void WindowHost::setCaptionItalic(int item, bool italic)
{
    if (QLabel* l = label(item)) {
        QFont f = l->font();
        f.setItalic(italic);
        l->setFont(f);
    }
}

void WindowHost::showNullMark(int item)
{
    QLabel* l = label(item);
    QLineEdit* t = cell(item);
    if (!l || !t)
        return;
    QFont f = l->font();
    f.setStrikeOut(true);
    l->setFont(f);
    // Trimming before padding keeps a second call from adding more blanks. caption() trims as
    // well, so the padding never gets into a field name.
    const QString name = l->text().trimmed();
    l->setText(QStringLiteral("  ") + name + QStringLiteral("  "));
    t->setToolTip(entrybar::nullTip());
    const QString mark = QStringLiteral("【Null】");
    // The mark is added once: a status text that already ends with it is left alone. Panel 4 is
    // written only when the text has changed.
    if (documents::DocSlot* d = docSlot(); d && !d->statusText.endsWith(mark)) {
        d->statusText += mark;
        setPanel(4, d->statusText);
    }
}

bool WindowHost::isInputItem(int item) const
{
    QLabel* l = label(item);
    QLineEdit* t = cell(item);
    // Uses isHidden(), not isVisible(): a cell counts as shown even while a parent, such as the
    // whole bar, is not on screen.
    if (!l || !t || l->text().trimmed().isEmpty() || t->isHidden() || !t->isEnabled())
        return false;
    const QColor c = l->palette().color(QPalette::WindowText);
    // The caption's colour carries the meaning: green, or the application's normal text colour,
    // marks a cell for input. Any other colour rules it out, so recolouring a caption also changes
    // what this returns.
    return c == QColor(0, 128, 0) || c == QApplication::palette().color(QPalette::WindowText);
}

QString WindowHost::cellText(int item) const
{
    QLineEdit* t = cell(item);
    return t ? t->text() : QString();
}

void WindowHost::setCellText(int item, const QString& text)
{
    // An equal text is not set again, which spares the change handling and keeps the caret in its
    // place.
    if (QLineEdit* t = cell(item); t && t->text() != text)
        t->setText(text);   // runs the change handling as typing does
}

QString WindowHost::cellTip(int item) const
{
    QLineEdit* t = cell(item);
    return t ? t->toolTip() : QString();
}

void WindowHost::setCellTip(int item, const QString& tip)
{
    if (QLineEdit* t = cell(item))
        t->setToolTip(tip);
}

CellColour WindowHost::cellColour(int item) const { return cellColourOf(cell(item)); }

void WindowHost::setCellColour(int item, CellColour colour) { applyCellColour(cell(item), colour); }

void WindowHost::setCellBorder(int item, bool single)
{
    if (QLineEdit* t = cell(item))
        t->setFrame(single);
}

void WindowHost::setCellLocked(int item, bool locked)
{
    // Read-only still takes the focus and the keys, as a locked box does.
    if (QLineEdit* t = cell(item))
        t->setReadOnly(locked);
}

void WindowHost::setCellMaxLength(int item, int length)
{
    if (QLineEdit* t = cell(item))
        t->setMaxLength(length > 0 ? length : 65535);
}

void WindowHost::setCellInputMethod(int item, bool on)
{
    // Linux has no way to force a Chinese input mode: "on" only allows it.
    if (QLineEdit* t = cell(item))
        t->setAttribute(Qt::WA_InputMethodEnabled, on);
}

bool WindowHost::focusCell(int item)
{
    QLineEdit* t = cell(item);
    // The result tells whether the cell could take the focus, so a caller looking for the next
    // cell can go on to another one after false.
    if (!t || t->isHidden() || !t->isEnabled())
        return false;
    m_bar.focusCell(item);
    return true;
}

void WindowHost::selectCellText(int item)
{
    if (QLineEdit* t = cell(item))
        t->selectAll();
}

// ---- the edit box ---------------------------------------------------------------------------------

QString WindowHost::editBoxText() const
{
    MDIForm1* f = form();
    return f ? boxRead(f->Text2->toPlainText()) : QString();
}

void WindowHost::setEditBoxText(const QString& text)
{
    MDIForm1* f = form();
    if (!f)
        return;
    const QString shown = boxShown(text);
    // Setting the text moves the caret to the start, clears the undo history and runs the change
    // handling, so it is left out when nothing differs. The comparison must use the LF form; with
    // CR LF, a text of several lines would always look different.
    if (f->Text2->toPlainText() != shown)
        f->Text2->setPlainText(shown);
}

void WindowHost::setEditBoxMaxLength(int length)
{
    // The plain-text box has no length limit of its own: text beyond it is
    // cut off as it arrives.
    MDIForm1* f = form();
    if (!f)
        return;
    QPlainTextEdit* box = f->Text2;
    box->setProperty("maxLength", length);
    // The limit is a property that each call may change, but the handler is connected only once.
    // Without this flag each call would add another handler to the same box.
    if (box->property("maxLengthKept").toBool())
        return;
    box->setProperty("maxLengthKept", true);
    QObject::connect(box, &QPlainTextEdit::textChanged, box, [box] {
        const int max = box->property("maxLength").toInt();
        const QString text = box->toPlainText();
        if (max <= 0 || text.size() <= max)
            return;
        QTextCursor c(box->document());
        // With a limit of 5 and a text of 7 characters, the selection runs from position 5 to the
        // end and the last 2 go. Removing them fires textChanged again; that inner run finds the
        // text within the limit and returns.
        c.setPosition(max);
        c.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        c.removeSelectedText();
    });
}

int WindowHost::cellMaxLength(int item) const
{
    QLineEdit* t = cell(item);
    return t ? t->maxLength() : 0;
}

void WindowHost::setEditBoxColour(CellColour colour)
{
    if (MDIForm1* f = form()) {
        setPaletteColour(f->Text2, QPalette::Base, velk6::entrycells::cellColour(colour));
        // The colour is also kept as a property, so that it can be read back as a CellColour
        // without comparing palette colours.
        f->Text2->setProperty("cellColour", int(colour));
    }
}

void WindowHost::setEditButtonsEnabled(bool enabled)
{
    if (MDIForm1* f = form())
        for (int i : {0, 1, 3})
            if (f->Label4[std::size_t(i)])
                f->Label4[std::size_t(i)]->setEnabled(enabled);
}

void WindowHost::setEditHelpCaption(const QString& caption)
{
    if (MDIForm1* f = form(); f && f->Label2[2]) {
        f->Label2[2]->setText(caption);
        f->Label2[2]->show();
    }
}

void WindowHost::setDocumentsEnabled(bool enabled)
{
    // Covers the windows of all slots in use, not just the active one.
    for (int k = 1; k <= m_app.docTable.slotCount(); ++k)
        if (m_app.docTable.inUse(k))
            if (QWidget* w = m_app.services.documents->window(k))
                w->setEnabled(enabled);
    if (MDIForm1* f = form())
        f->Picture3[2]->setEnabled(enabled);
}

void WindowHost::focusEditBox()
{
    if (MDIForm1* f = form())
        f->Text2->setFocus();
}

void WindowHost::focusGrid()
{
    const int s = slot();
    if (s <= 0)
        return;
    // The grid must be enabled before it is given the focus, because a disabled widget does not
    // take it.
    m_app.services.grid->setGridEnabled(s, true);
    if (tablewindow::Form12* w = window())
        w->DataGrid1->setFocus();
    // With 1 here, combo1Save() takes its value from the record; a negative value makes it read
    // the edit box.
    m_app.focus.editOrigin = 1;
}

bool WindowHost::autoHeight() const
{
    MDIForm1* f = form();
    // The frame of Label5 is the only place where this mode is kept. Changing the label's look for
    // any other reason would switch the automatic height.
    return f && f->Label5 && f->Label5->frameShape() != QFrame::NoFrame;
}

void WindowHost::setAutoHeight(bool on)
{
    MDIForm1* f = form();
    if (!f || !f->Label5)
        return;
    f->Label5->setFrameShape(on ? QFrame::Box : QFrame::NoFrame);
    // The tip names the other mode, the one that can be switched to: while the height is automatic
    // it offers the manual one.
    f->Label5->setToolTip(on ? QStringLiteral("手动高度（录入栏可拖）") : QStringLiteral("自动高度（录入栏禁拖）"));
}

void WindowHost::autoSize()
{
    MDIForm1* f = form();
    if (!f)
        return;
    const QFontMetrics fm(f->Text2->font());
    const int lines = entrybar::displayedLineCount(f->Text2->toPlainText(), f->Text2->font(),
                                                   f->Text2->viewport()->width());
    const double wanted = entrybar::neededEditBoxTwips(lines, fm.lineSpacing(), f->height() * kTwips);
    // The difference is in twips and can be negative, in which case the box shrinks. Less than one
    // pixel is ignored, as it could not be shown and would only cause needless resizing.
    const double delta = wanted - f->Text2->height() * kTwips;
    if (std::abs(delta) >= kTwips)
        growEditBar(delta);
    // Checked after the resizing, since a taller bar leaves the grid less room and can push the
    // current row out of view. The box is then made read-only, so that nobody edits a record they
    // cannot see.
    if (std::abs(m_app.focus.editOrigin) == 1 && !currentRecordVisible()) {
        common::myMsgBox(f,
                         QStringLiteral("警告：当前记录被挤出可见区域！此时禁止修改编辑框内容！\n"
                                        "解决方法：\n1、点击△按钮取消编辑框的自动高度；\n"
                                        "2、在记录表中使当前记录可见后再编辑。"),
                         QStringLiteral("△录入"), common::Exclamation);
        f->Text2->setReadOnly(true);
    }
}

void WindowHost::edittingFormat()
{
    if (MDIForm1* f = form())
        f->edittingFormat();
}

void WindowHost::insertLineBreak()
{
    if (MDIForm1* f = form())
        f->Text2->insertPlainText(QStringLiteral("\n"));
}

EntryCellHost::EditBarSizes WindowHost::editBarSizes() const
{
    EditBarSizes z;
    MDIForm1* f = form();
    if (!f)
        return z;
    z.boxTop = f->Text2->y() * kTwips;
    // All lengths are handed out in twips, the unit growEditBar() and setEditBarExtraHeight()
    // take, while the widgets themselves work in pixels. Without a main window the sizes keep
    // their defaults.
    z.boxHeight = f->Text2->height() * kTwips;
    z.handleTop = f->Label2[3] ? f->Label2[3]->y() * kTwips : 0;
    z.barHeight = f->Picture3[1]->height() * kTwips;
    z.mainHeight = f->height() * kTwips;
    z.scaleY = m_app.state.screenScaleY;
    z.minimised = f->isMinimized();
    return z;
}

void WindowHost::growEditBar(double delta)
{
    MDIForm1* f = form();
    if (!f)
        return;
    // Bar, box and the parts beside it get the same rounded number of pixels, and the handle moves
    // by that number too, so they stay aligned. Converting for each widget anew could let them
    // drift apart. Heights never fall below 1 pixel.
    const int d = px(delta);
    if (d == 0)
        return;
    QWidget* bar = f->Picture3[1];
    bar->setFixedHeight(std::max(1, bar->height() + d));
    for (QWidget* w : {static_cast<QWidget*>(f->Label2[0]), static_cast<QWidget*>(f->Text2),
                       static_cast<QWidget*>(f->Label3[2]), static_cast<QWidget*>(f->Label3[3])})
        if (w)
            w->resize(w->width(), std::max(1, w->height() + d));
    if (QLabel* handle = f->Label2[3])
        handle->move(handle->x(), handle->y() + d);
}

void WindowHost::setEditBarExtraHeight(double twips)
{
    if (MDIForm1* f = form())
        f->editBoxExtraHeight = twips;
}

void WindowHost::setInsertFunctionEnabled(bool enabled)
{
    if (MDIForm1* f = form(); f && f->Label4[2])
        f->Label4[2]->setEnabled(enabled);
}

void WindowHost::setMemoryListCaption(bool entryCell)
{
    MDIForm1* f = form();
    if (!f)
        return;
    if (QLabel* l = f->Label2[1]) {
        l->setText(entryCell ? QStringLiteral("录入内容替换：") : QStringLiteral("编辑框插入："));
        l->setToolTip(entryCell ? QStringLiteral("可用记忆列表内容覆盖录入栏当前项")
                                : QStringLiteral("可在编辑框内插入记忆列表内容"));
    }
    // Only the change to an entry cell hides and empties the help caption; setEditHelpCaption()
    // shows it again.
    if (entryCell)
        if (QLabel* l = f->Label2[2]) {
            l->hide();
            l->clear();
        }
}

void WindowHost::clearMemoryList()
{
    if (MDIForm1* f = form())
        f->Combo1->clear();
}

QString WindowHost::memoryListText() const
{
    MDIForm1* f = form();
    return f ? f->Combo1->currentText() : QString();
}

void WindowHost::setMemoryListText(const QString& text)
{
    MDIForm1* f = form();
    if (!f)
        return;
    // An editable list takes any text. Otherwise only an entry of the list can be shown, and a
    // text that is not found gives index -1, which clears the selection.
    if (f->Combo1->isEditable())
        f->Combo1->setEditText(text);
    else
        f->Combo1->setCurrentIndex(f->Combo1->findText(text));
}

void WindowHost::showMemoryListDropDown(bool open)
{
    MDIForm1* f = form();
    if (!f)
        return;
    // An empty list is not opened, but closing works whatever the number of entries.
    if (open && f->Combo1->count() > 0)
        f->Combo1->showPopup();
    else if (!open)
        f->Combo1->hidePopup();
}

void WindowHost::insertIntoEditBox(const QString& text)
{
    MDIForm1* f = form();
    if (!f)
        return;
    QPlainTextEdit* box = f->Text2;
    box->setAttribute(Qt::WA_InputMethodEnabled, false);
    box->setFocus();
    QTextCursor c = box->textCursor();
    c.insertText(boxShown(text));   // replaces the selection; the caret stays after it
    // textCursor() is a copy: the insertion reaches the document directly, but the box's own caret
    // follows only when the cursor is set back.
    box->setTextCursor(c);
}

QString WindowHost::gridColumnCaption() const { return fieldName(m_app.focus.currentColumn); }

// ---- rearranging -----------------------------------------------------------------------------------

bool WindowHost::fullGrid() const
{
    const int k = std::min(kind(), 4);
    return entrybar::parseListingLayout(m_app.options.optionTexts[std::size_t(entrybar::listingLayoutOption(k))])
        .fullGrid();
}

int WindowHost::itemSpan(int item) const { return m_bar.state().itemSpans.value(item); }

void WindowHost::setItemSpan(int item, int span)
{
    QVector<int>& spans = m_bar.state().itemSpans;
    if (item > 0 && item < spans.size())
        spans[item] = span;
}

void WindowHost::setCaptionUnderline(int item, bool underline)
{
    if (QLabel* l = label(item)) {
        QFont f = l->font();
        f.setUnderline(underline);
        l->setFont(f);
    }
}

void WindowHost::cancelListingItem(int item, bool quiet) { m_bar.cancelListingItem(item, quiet); }

void WindowHost::addListingItem(int column, int item, int span) { m_bar.addListingItem(column, item, span); }

void WindowHost::moveFunctionItem(int from, int to)
{
    QLabel* a = label(from);
    QLabel* b = label(to);
    QLineEdit* ta = cell(from);
    QLineEdit* tb = cell(to);
    if (!a || !b || !ta || !tb)
        return;
    // The source is copied completely before it is emptied, so from and to must be different
    // items. The name is kept aside because myFunRePlace() needs it after the source caption has
    // been cleared.
    const QString name = a->text();
    tb->setToolTip(ta->toolTip());
    tb->setText(ta->text());
    b->setText(name);
    ta->setToolTip(QString());
    ta->setText(QString());
    a->setText(QString());
    // Told last, when both items already show their new state.
    if (computation::CustomFunctions* fn = functionsOf(m_app))
        fn->myFunRePlace(from, to, name);
}

void WindowHost::refreshBar() { m_bar.refreshCommand(); }

void WindowHost::sendTextToFun(const QString& text)
{
    if (computation::CustomFunctions* fn = functionsOf(m_app))
        fn->sendTextToFun(text);
}

void WindowHost::popupEntryMenu()
{
    MDIForm1* f = form();
    if (QMenu* m = f ? f->menu(QStringLiteral("RK_Listing_清单设置")) : nullptr)
        m->popup(QCursor::pos());
}

QWidget* WindowHost::captionWidget(int item) const { return label(item); }

// ---- the lock ------------------------------------------------------------------------------------

bool WindowHost::barLocked() const { return m_bar.state().lock.isLocked(); }

bool WindowHost::barShowsCurrentTable() const
{
    const entrybar::EntryBarLock& lock = m_bar.state().lock;
    // An unlocked bar follows the active table, so the answer is true. A locked one stays with its
    // own table, which is recognised by the table name in the lock's SQL head.
    return !lock.isLocked() || lock.lockSqlHead().contains(tableName());
}

bool WindowHost::currentRecordLocked() const
{
    return m_bar.state().lock.isLockedRecord(tableName(), currentKey());
}

bool WindowHost::writeThrough(int item, const QString& text)
{
    // Anything but Written counts as false, so a caller cannot tell the other outcomes apart here.
    return m_bar.state().lock.writeThrough(item, text) == entrybar::EntryBarLock::Write::Written;
}

// ---- the vessel -------------------------------------------------------------------------------------

computation::VesselState& WindowHost::vessel()
{
    auto* host = computationOf(m_app);
    // Without a computation the host lends a vessel of its own, so callers always get a valid
    // reference. What they store there is not seen by a computation set up later.
    return host ? host->vesselState() : m_ownVessel;
}

void WindowHost::tankVolume(int kindIndex, const QString& name, const QString& date)
{
    // The computation keeps the vessel of the last look-up.
    attempt([&] { m_bar.tankVolume(kindIndex, name, date); });
}

QString WindowHost::tankName() const
{
    return attempt([&] {
        gaugetab::_velktankRdqn* t = tanksOf(m_app);
        return t ? t->TankName() : QString();
    });
}

QString WindowHost::oilType() const
{
    return attempt([&] {
        gaugetab::_velktankRdqn* t = tanksOf(m_app);
        return t ? t->OilType() : QString();
    });
}

QString WindowHost::tankShell() const
{
    return attempt([&] {
        gaugetab::_velktankRdqn* t = tanksOf(m_app);
        return t ? t->TankShell() : QString();
    });
}

void WindowHost::selectTank(const QString& name)
{
    attempt([&] {
        if (gaugetab::_velktankRdqn* t = tanksOf(m_app))
            t->setTankName(name);
    });
}

void WindowHost::showFilingTip()
{
    attempt([&] { m_bar.showFilingTip(); });
}

void WindowHost::floatingRoofTip(const QString& vesselName, const QString& level)
{
    attempt([&] { m_bar.floatingRoofTip(vesselName, level); });
}

void WindowHost::textAutoInput(int item)
{
    // Item 0 or less stands for the edit box; showBalloon() reads its anchor in the same way.
    if (item > 0) {
        m_bar.textAutoInput(cell(item));
    } else if (MDIForm1* f = form()) {
        m_bar.textAutoInput(f->Text2);
    }
}

void WindowHost::showBalloon(int index, const QString& title, const QString& text, const QColor& colour, int icon,
                             int anchor)
{
    MDIForm1* f = form();
    if (!f || index < 0 || index >= int(f->balloonTips.size()) || !f->balloonTips[std::size_t(index)])
        return;
    QWidget* control = anchor > 0 ? static_cast<QWidget*>(cell(anchor)) : static_cast<QWidget*>(f->Text2);
    if (!control)
        return;
    winui::BalloonTip* tip = f->balloonTips[std::size_t(index)];
    // Text, colour and icon are set before Create(), which puts the tip up at the control.
    tip->Title = title;
    tip->TipText = text;
    tip->ForeColor = colour;
    tip->Icon = icon;
    tip->Create(control);
}

void WindowHost::destroyBalloon(int index)
{
    MDIForm1* f = form();
    if (f && index >= 0 && index < int(f->balloonTips.size()) && f->balloonTips[std::size_t(index)])
        f->balloonTips[std::size_t(index)]->Destroy();
}

// ---- the grid -----------------------------------------------------------------------------------------

void WindowHost::setGridEnabled(bool enabled)
{
    if (slot() > 0)
        m_app.services.grid->setGridEnabled(slot(), enabled);
}

int WindowHost::gridBookmark() const
{
    tablewindow::Form12* w = window();
    // Bookmarks count from 1, so 0 can stand for "no window" or "no row".
    return w ? int(w->DataGrid1->bookmark()) : 0;
}

void WindowHost::windowCommand(const QString& command)
{
    if (slot() > 0)
        m_app.services.grid->windowCommand(slot(), command);
}

void WindowHost::pointGrid(bool scrollTrack)
{
    tablewindow::Form12* w = window();
    if (!w)
        return;
    // The grid follows the focused item without its own row and column
    // handling: that would write the record's pending edit, which the
    // cell's leave has just kept pending (a text too long for its field).
    const bool paused = w->rowColPaused();
    if (!paused)
        w->command(QStringLiteral("exitRowColChange"));
    tablewindow::RecordGrid* g = w->DataGrid1;
    const int column = m_app.focus.currentColumn;
    const bool shown = column >= 0 && column < g->columnCount();
    if (shown)
        g->setCol(column);
    if (scrollTrack) {
        if (shown)
            g->setLeftCol(g->currentSplit(), column);
        const qint64 bm = g->bookmark();
        // The last visible row is firstRow + visibleRows - 1. With bookmark 40, first row 10 and
        // 20 visible rows, 40 lies beyond 29, so the grid scrolls by 30 and the record becomes the
        // top row.
        if (bm > 0 && (bm < g->firstRow() || bm >= g->firstRow() + g->visibleRows()))
            g->scrollRows(int(bm - g->firstRow()));
    }
    if (!paused)
        w->command(QString());
    // What the grid's column change does besides: the memory list of the
    // field, while the edit bar is shown.
    MDIForm1* f = form();
    const QAction* editBar = f ? f->action(QStringLiteral("View_编辑栏")) : nullptr;
    // The memory list is filled only while no function is being edited, since funcEditItem is then
    // 0.
    if (shown && editBar && editBar->isChecked() && m_app.focus.funcEditItem == 0)
        combo1AddMemItem(fieldName(column), column);
}

void WindowHost::toggleHeaderItalic()
{
    if (tablewindow::Form12* w = window()) {
        QFont f = w->DataGrid1->headFont();
        f.setItalic(!f.italic());
        w->DataGrid1->setHeadFont(f);
    }
}

bool WindowHost::userFilterSet() const
{
    const documents::DocSlot* d = docSlot();
    return d && !d->userFilter.isEmpty();
}

bool WindowHost::currentRecordVisible() const
{
    tablewindow::Form12* w = window();
    if (!w)
        return false;
    const tablewindow::RecordGrid* g = w->DataGrid1;
    const qint64 bm = g->bookmark();
    // At least one row counts as visible, so the first row passes even when the grid is too low
    // for a whole one. With first row 10 and 5 visible rows, bookmarks 10 to 14 pass.
    return bm > 0 && bm >= g->firstRow() && bm < g->firstRow() + std::max(1, g->visibleRows());
}

// ---- neighbouring commands --------------------------------------------------------------------------------

QString WindowHost::detailTime(const QString& timeText, bool checkUnique, const QString& key)
{
    // When the service returns no time, the typed text goes back unchanged.
    return m_app.services.editing->detailTime(timeText, checkUnique, key).value_or(timeText);
}

void WindowHost::carryForward(int item, bool currentBatchOnly)
{
    if (m_app.services.editing->has(SeamCommand::CarryForward))
        m_app.services.editing->carryForward(item, currentBatchOnly);
}

void WindowHost::combo1Save()
{
    const documents::DocSlot* d = docSlot();
    // A value is remembered only while the status text is exactly "..." and no function is being
    // edited. With 【Null】 added to the status text, nothing is saved.
    if (!d || !form() || d->statusText != QStringLiteral("...") || m_app.focus.funcEditItem > 0)
        return;
    const int column = m_app.focus.currentColumn;
    QString value;
    if (m_app.focus.editOrigin < 0) {
        value = editBoxText();
    } else if (db::Recordset* rs = recordSet()) {
        value = rs->text(column);
    }
    // A failure while saving is swallowed: the memory list is an aid and must not stop the editing
    // that led here.
    attempt([&] { lists().save(fieldName(column), value, kind(), std::abs(column), d->memoryGroup,
                               groupCaption(d->memoryGroup)); });
}

void WindowHost::combo1AddMemItem(const QString& captionArg, int columnArg)
{
    MDIForm1* f = form();
    const documents::DocSlot* d = docSlot();
    if (!f || !d)
        return;
    const QString caption = captionArg.isEmpty() ? fieldName(columnArg) : captionArg;
    // The caller may give the caption, the column or both: an empty caption is read from the
    // column, and column -1 is searched by caption. If the search finds nothing, the list stays as
    // it was.
    const int column = columnArg == -1 ? columnOf(caption) : columnArg;
    if (caption.isEmpty() || column == -1)
        return;
    MemoryLists::Request r;
    r.caption = caption;
    r.column = std::abs(column);
    r.tableKind = kind();
    r.group = d->memoryGroup;
    r.groupCaption = groupCaption(d->memoryGroup);
    r.sort = optionFlag(0);
    if (caption == QStringLiteral("表号／舱号")) {
        // For this field the request also carries the fourth field of the current record. With no
        // record, fewer than four fields or a Null there, the vehicle stays unset. rs is used only
        // when v is not Null, which implies that it exists.
        db::Recordset* rs = recordSet();
        const QVariant v = rs && rs->fieldCount() > 3 ? rs->value(3) : QVariant();
        r.vehicle = v.isNull() ? std::nullopt : std::optional<QString>(rs->text(3));
    }
    // Handed over as a function, so that the capacity tables are asked only if the list needs the
    // tank names. Its own attempt() turns a failing table into an empty text and lets the rest of
    // the filling go on.
    r.allTanks = [this](const QString& group) {
        return attempt([&] {
            gaugetab::_velktankRdqn* t = tanksOf(m_app);
            return t ? t->getAllTanksName(group) : QString();
        });
    };
    // If filling fails, a default MemoryFill comes back and is used like any other result.
    const MemoryFill fill = attempt([&] { return lists().fill(r); });
    m_app.focus.tabIndex = fill.tabIndex;
    m_app.focus.listInTab = fill.listInTab;
    fillMemoryList(f->Combo1, fill.entries, f->Text2->width());
}

void WindowHost::commitEditText(const QString& caption, const QString& text, int keepFocus)
{
    // keepFocus is a number used as a truth value in which only -1 counts as true; 1 would be
    // taken as false.
    attempt([&] { m_bar.commitEditText(caption, text, keepFocus == -1); });
    showRecordInGrid();
    // Judged after the commit, so the judgement meets a record and a vessel that already reflect
    // the new text. It runs even if the commit failed.
    if (entrybar::isVesselCaption(caption))
        attempt([&] { judgeProduct(*this, text); });
}

bool WindowHost::changeEditter() { return m_bar.changeEditter(); }

void WindowHost::tableSwitch(int keyCode)
{
    if (auto* grids = dynamic_cast<tablewindow::GridWindows*>(m_app.services.grid.get()))
        grids->表切换(keyCode);
}

bool WindowHost::moveRecord(int by)
{
    tablewindow::Form12* w = window();
    if (!w)
        return false;
    const qint64 to = w->DataGrid1->bookmark() + by;
    // The target is checked before moving. From record 1 of 10, a step of -1 gives 0 and returns
    // false without touching the grid.
    return to >= 1 && to <= w->DataGrid1->recordCount() && w->DataGrid1->setBookmark(to);
}

void WindowHost::moveToEnd(bool last)
{
    if (tablewindow::Form12* w = window(); w && w->DataGrid1->recordCount() > 0)
        w->DataGrid1->setBookmark(last ? w->DataGrid1->recordCount() : 1);
}

int WindowHost::recordBookmark() const { return gridBookmark(); }

int WindowHost::recordCount() const
{
    tablewindow::Form12* w = window();
    return w ? int(w->DataGrid1->recordCount()) : 0;
}

double WindowHost::firstSelectedBookmark() const
{
    const QList<double>& b = m_app.focus.selectedBookmarks;
    return b.isEmpty() ? 0 : b.first();
}

int WindowHost::selectedGroup() const
{
    MDIForm1* f = form();
    if (!f)
        return -1;
    // Returns the first checked button, or -1 when none is checked or there is no main window.
    for (int g = 0; g < kGroups; ++g)
        if (f->Option1[std::size_t(g)] && f->Option1[std::size_t(g)]->isChecked())
            return g;
    return -1;
}

void WindowHost::selectGroup(int group)
{
    MDIForm1* f = form();
    if (f && group >= 0 && group < kGroups && f->Option1[std::size_t(group)])
        f->Option1[std::size_t(group)]->click();   // the group click runs as the user's
}

int WindowHost::memoryGroupOf(const QString& product) const
{
    // The match is made against the names in the tooltips, not the short captions on the buttons.
    return entrycells::memoryGroupOf(groupNames(), product);
}

bool WindowHost::autoGroup() const
{
    MDIForm1* f = form();
    return f && f->Check1 && f->Check1->isChecked();
}

void WindowHost::focusMemoryList()
{
    if (MDIForm1* f = form())
        f->Combo1->setFocus();
}

void WindowHost::refreshListing()
{
    if (const documents::DocSlot* d = docSlot())
        m_bar.refreshListing(d->tableName, d->currentTable);
}

void WindowHost::myFunEdit(int item, int keyCode)
{
    if (computation::CustomFunctions* fn = functionsOf(m_app))
        fn->myFunEdit(item, keyCode);
}

QString WindowHost::myFunEval(const QString& formula, const QString& name)
{
    computation::CustomFunctions* fn = functionsOf(m_app);
    // Without the custom functions the formula itself comes back, so the caller shows it
    // unevaluated.
    return fn ? fn->myFunEval(formula, name, false) : formula;
}

void WindowHost::myFunSet(int item, const QString& name, const QString& formula)
{
    QLabel* l = label(item);
    QLineEdit* t = cell(item);
    if (!l || !t)
        return;
    // Formula and name go onto the widgets first: the tooltip holds the formula, as in
    // moveFunctionItem(), and the caption the name.
    t->setToolTip(formula);
    l->setText(name);
    for (int i = 0; i <= m_bar.items().loadedCount(); ++i)
        if (QLabel* c = m_bar.items().label(i))
            c->setCursor(Qt::SizeAllCursor);
    if (computation::CustomFunctions* fn = functionsOf(m_app))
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

void WindowHost::myFunResetRefresh()
{
    if (computation::CustomFunctions* fn = functionsOf(m_app)) {
        // Reset first, then refresh, so that the refresh starts from the cleared state.
        fn->myFunReset();
        fn->myFunRefresh(QString(), false);
    }
}

void WindowHost::endFunctionEdit()
{
    // Cleared before anything else, because pointGrid() and combo1Save() hold back while it is
    // above 0.
    m_app.focus.funcEditItem = 0;
    if (computation::CustomFunctions* fn = functionsOf(m_app)) {
        const computation::FuncEditState& e = fn->editState();
        // The edit state remembers the document the editing began in. If its slot is still a valid
        // number, that document becomes the current one again, with the table and batch it had
        // then.
        if (e.slot > 0 && e.slot <= m_app.docTable.slotCount()) {
            m_app.docTable.setCurrentSlot(e.slot);
            documents::DocSlot& d = m_app.docTable.slot(e.slot);
            d.currentTable = e.table.toInt();
            d.tableName = e.tableName;
            d.mainBatch = e.batch;
        }
    }
    // Covers every loaded item, not just the edited one, and also runs when there are no custom
    // functions, so no cell stays disabled.
    for (int i = 1; i <= itemCount(); ++i)
        if (QLineEdit* t = cell(i))
            t->setEnabled(true);
}

} // namespace velk6::entrycells
