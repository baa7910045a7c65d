/*
 * Fills, saves and shows the memory lists offered in Combo1 and manages their groups. Saving and
 * filling take the column from the focus state or the caller and the group from the active
 * document's slot, then go through one MemoryLists object made on first use. Each group's name is
 * kept as the tip of its radio button and its caption as the button's text. Choosing a button and
 * setting the slot's group are separate calls.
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

// The object is made from the program folder when first needed and kept for later calls.
MemoryLists& WindowMemory::lists()
{
    if (!m_lists)
        m_lists.emplace(winui::programFolder());
    return *m_lists;
}

QString WindowMemory::groupCaption(int group) const
{
    MDIForm1* f = m_ctx.form();
    return f && group >= 0 && group < kGroups && f->Option1[std::size_t(group)] ? f->Option1[std::size_t(group)]->text()
                                                                                 : QString();
}

// The position in the array is the group number. A missing button leaves an empty name in its
// place, so the groups after it do not move up.
std::array<QString, kGroups> WindowMemory::groupNames() const
{
    std::array<QString, kGroups> names;
    if (MDIForm1* f = m_ctx.form())
        for (int g = 0; g < kGroups; ++g)
            if (f->Option1[std::size_t(g)])
                names[std::size_t(g)] = f->Option1[std::size_t(g)]->toolTip();
    return names;
}

// For an entry cell the list replaces the cell's content; for the edit box it inserts. The help
// label Label2[2] is cleared and hidden for a cell only, and in the other case it is left as it
// is.
void WindowMemory::setMemoryListCaption(bool entryCell)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    if (QLabel* l = f->Label2[1]) {
        l->setText(entryCell ? QStringLiteral("录入内容替换：") : QStringLiteral("编辑框插入："));
        l->setToolTip(entryCell ? QStringLiteral("可用记忆列表内容覆盖录入栏当前项")
                                : QStringLiteral("可在编辑框内插入记忆列表内容"));
    }
    if (entryCell)
        if (QLabel* l = f->Label2[2]) {
            l->hide();
            l->clear();
        }
}

void WindowMemory::clearMemoryList()
{
    if (MDIForm1* f = m_ctx.form())
        f->Combo1->clear();
}

QString WindowMemory::memoryListText() const
{
    MDIForm1* f = m_ctx.form();
    return f ? f->Combo1->currentText() : QString();
}

// An editable list takes any text. A fixed one can only select an entry it has: if the text is not
// found, the index is -1 and nothing stays selected.
void WindowMemory::setMemoryListText(const QString& text)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    if (f->Combo1->isEditable())
        f->Combo1->setEditText(text);
    else
        f->Combo1->setCurrentIndex(f->Combo1->findText(text));
}

void WindowMemory::showMemoryListDropDown(bool open)
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return;
    // An empty list is not opened, while closing needs no such test.
    if (open && f->Combo1->count() > 0)
        f->Combo1->showPopup();
    else if (!open)
        f->Combo1->hidePopup();
}

// Saves only while the document's status text is exactly "..." and no function item is being
// edited. Without a document or a form nothing is saved either.
void WindowMemory::combo1Save()
{
    const documents::DocSlot* d = m_ctx.docSlot();
    if (!d || !m_ctx.form() || d->statusText != QStringLiteral("...") || m_ctx.app.focus.funcEditItem > 0)
        return;
    const int column = m_ctx.app.focus.currentColumn;
    QString value;
    // A negative editOrigin means that the value is taken from the edit box; otherwise it comes
    // from the record set. If there is no record set, the value stays empty.
    if (m_ctx.app.focus.editOrigin < 0) {
        value = m_ctx.host.editBoxText();
    } else if (db::Recordset* rs = m_ctx.recordSet()) {
        value = rs->text(column);
    }
    attempt([&] { lists().save(m_ctx.host.fieldName(column), value, m_ctx.kind(), std::abs(column), d->memoryGroup,
                               groupCaption(d->memoryGroup)); });
}

// Caption and column may each be left out and are then derived from the other: an empty caption
// with column 5 takes the name of field 5, and a caption with column -1 looks up its column. If
// either is still unknown, the method returns and the list keeps its entries.
void WindowMemory::combo1AddMemItem(const QString& captionArg, int columnArg)
{
    MDIForm1* f = m_ctx.form();
    const documents::DocSlot* d = m_ctx.docSlot();
    if (!f || !d)
        return;
    const QString caption = captionArg.isEmpty() ? m_ctx.host.fieldName(columnArg) : captionArg;
    const int column = columnArg == -1 ? m_ctx.host.columnOf(caption) : columnArg;
    if (caption.isEmpty() || column == -1)
        return;
    MemoryLists::Request r;
    r.caption = caption;
    // The sign of the column is dropped, as combo1Save does, so -4 and 4 lead to the same list.
    r.column = std::abs(column);
    r.tableKind = m_ctx.kind();
    r.group = d->memoryGroup;
    r.groupCaption = groupCaption(d->memoryGroup);
    r.sort = m_ctx.host.optionFlag(0);
    // This caption alone also needs the value of field 3, so the record set must have at least
    // four fields. A Null, a missing record set and too few fields all give no value, which stays
    // distinct from an empty text.
    if (caption == QStringLiteral("表号／舱号")) {
        db::Recordset* rs = m_ctx.recordSet();
        const QVariant v = rs && rs->fieldCount() > 3 ? rs->value(3) : QVariant();
        r.vehicle = v.isNull() ? std::nullopt : std::optional<QString>(rs->text(3));
    }
    // Passed as a function, so building the request looks up no tank names. It uses this object
    // and must not be kept beyond its life. Without a tank object the answer is an empty text.
    r.allTanks = [this](const QString& group) {
        return attempt([&] {
            gaugetab::_velktankRdqn* t = m_ctx.tanks();
            return t ? t->getAllTanksName(group) : QString();
        });
    };
    const MemoryFill fill = attempt([&] { return lists().fill(r); });
    // Both numbers belong to the entries of this fill, so they are replaced together with the
    // list.
    m_ctx.app.focus.tabIndex = fill.tabIndex;
    m_ctx.app.focus.listInTab = fill.listInTab;
    fillMemoryList(f->Combo1, fill.entries, f->Text2->width());
}

// Gives the first checked button's number, or -1 if none is checked or there is no form, so test
// the result before using it as an index.
int WindowMemory::selectedGroup() const
{
    MDIForm1* f = m_ctx.form();
    if (!f)
        return -1;
    for (int g = 0; g < kGroups; ++g)
        if (f->Option1[std::size_t(g)] && f->Option1[std::size_t(g)]->isChecked())
            return g;
    return -1;
}

void WindowMemory::selectGroup(int group)
{
    MDIForm1* f = m_ctx.form();
    // A disabled button ignores click, so the group can stay unchanged after this call.
    if (f && group >= 0 && group < kGroups && f->Option1[std::size_t(group)])
        f->Option1[std::size_t(group)]->click();   // the group click runs as the user's
}

int WindowMemory::memoryGroupOf(const QString& product) const
{
    // The namespace must be written out: the member of the same name would otherwise hide the free
    // function.
    return entrycells::memoryGroupOf(groupNames(), product);
}

bool WindowMemory::autoGroup() const
{
    MDIForm1* f = m_ctx.form();
    return f && f->Check1 && f->Check1->isChecked();
}

void WindowMemory::focusMemoryList()
{
    if (MDIForm1* f = m_ctx.form())
        f->Combo1->setFocus();
}

QString WindowMemory::recordProduct() const
{
    const documents::DocSlot* d = m_ctx.docSlot();
    return d ? d->recordProduct : QString();
}

// Changes only the document's slot, and a number outside the groups is ignored. The buttons and
// the list shown stay as they are; the next save or fill uses the new group.
void WindowMemory::setMemoryGroup(int group)
{
    if (documents::DocSlot* d = m_ctx.docSlot(); d && group >= 0 && group < kGroups)
        d->memoryGroup = group;
}

QString WindowMemory::groupName(int group) const
{
    return group >= 0 && group < kGroups ? groupNames()[std::size_t(group)] : QString();
}

void WindowMemory::setGroupName(int group, const QString& name, const QString& caption)
{
    MDIForm1* f = m_ctx.form();
    if (!f || group < 0 || group >= kGroups || !f->Option1[std::size_t(group)])
        return;
    // The name goes into the tip, where groupNames finds it, and the caption into the text, where
    // groupCaption finds it. Swapping them would break the search by product.
    f->Option1[std::size_t(group)]->setToolTip(name);
    f->Option1[std::size_t(group)]->setText(caption);
}

void WindowMemory::setAutoGroup(bool on)
{
    // setChecked does not send the clicked signal, unlike the click in selectGroup; only toggled
    // is sent, and only if the state changes.
    if (MDIForm1* f = m_ctx.form(); f && f->Check1)
        f->Check1->setChecked(on);
}

} // namespace velk6::entrycells
