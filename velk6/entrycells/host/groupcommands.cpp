// The host's side of the memory-list groups, the edit bar's buttons and the
// bars' grips: the group buttons and 自动选组 of the edit bar, the 视图 menu's
// items, the options they change and the bars they dock.
#include "velk6/entrycells/host/windowhost.h"
#include "velk6/documents/docslot.h"
#include "velk6/shell/mdiform1.h"
#include "velk6/shell/optionstore.h"
#include "velk6/shell/velk6app.h"
#include "velk6/shell/windowservices.h"

#include <QAction>
#include <QCheckBox>
#include <QCursor>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QRadioButton>

namespace velk6::entrycells {

QString WindowHost::recordProduct() const
{
    const documents::DocSlot* d = docSlot();
    return d ? d->recordProduct : QString();
}

void WindowHost::setMemoryGroup(int group)
{
    // Groups run from 0 to kGroups - 1. A number outside that range, or no active slot, changes
    // nothing.
    if (documents::DocSlot* d = docSlot(); d && group >= 0 && group < kGroups)
        d->memoryGroup = group;
}

QString WindowHost::groupName(int group) const
{
    return group >= 0 && group < kGroups ? groupNames()[std::size_t(group)] : QString();
}

void WindowHost::setGroupName(int group, const QString& name, const QString& caption)
{
    MDIForm1* f = form();
    if (!f || group < 0 || group >= kGroups || !f->Option1[std::size_t(group)])
        return;
    // The button itself is the store: groupNames() reads the name back from the tooltip and
    // groupCaption() the caption from the text. Swapping the two would upset the choice of a group
    // by product, which works on the names.
    f->Option1[std::size_t(group)]->setToolTip(name);
    f->Option1[std::size_t(group)]->setText(caption);
}

void WindowHost::setAutoGroup(bool on)
{
    if (MDIForm1* f = form(); f && f->Check1)
        f->Check1->setChecked(on);
}

QString WindowHost::optionText(int index) const
{
    const auto& texts = m_app.options.optionTexts;
    return index >= 0 && index < int(texts.size()) ? texts[std::size_t(index)] : QString();
}

void WindowHost::setOptionText(int index, const QString& text)
{
    auto& texts = m_app.options.optionTexts;
    // An index outside the store is ignored and does not enlarge it. Writing a text does not mark
    // the options as changed; setOptionsChanged() is a call of its own.
    if (index >= 0 && index < int(texts.size()))
        texts[std::size_t(index)] = text;
}

void WindowHost::setOptionFlag(int index, bool on)
{
    auto& flags = m_app.options.optionFlags;
    if (index >= 0 && index < int(flags.size()))
        flags[std::size_t(index)] = on;
}

void WindowHost::setOptionsChanged() { m_app.options.optionsChanged = true; }

namespace {

QAction* menuItem(MDIForm1* f, const QString& name) { return f ? f->action(name) : nullptr; }

} // namespace

void WindowHost::setMenuChecked(const QString& name, bool on)
{
    if (QAction* a = menuItem(form(), name)) {
        // Qt ignores setChecked() on an action that is not checkable, so this has to come first.
        a->setCheckable(true);
        a->setChecked(on);
    }
}

void WindowHost::setMenuCaption(const QString& name, const QString& caption)
{
    if (QAction* a = menuItem(form(), name))
        a->setText(caption);
}

void WindowHost::setMenuVisible(const QString& name, bool on)
{
    if (QAction* a = menuItem(form(), name))
        a->setVisible(on);
}

void WindowHost::popupMenu(const QString& name, const QString& defaultItem)
{
    MDIForm1* f = form();
    QMenu* menu = f ? f->menu(name) : nullptr;
    if (!menu)
        return;
    // exec() returns only when the menu has closed, so the default item holds for this one showing
    // and the menu gets its former one back. An empty defaultItem shows the menu without a
    // default.
    QAction* before = menu->defaultAction();
    menu->setDefaultAction(defaultItem.isEmpty() ? nullptr : menuItem(f, defaultItem));
    menu->exec(QCursor::pos());
    menu->setDefaultAction(before);
}

void WindowHost::playSound(int kind) { (void)velk6::playSound(kind, m_app.options.flag(flagSounds) ? 1 : 0); }

void WindowHost::setEditButtonBorder(int index)
{
    MDIForm1* f = form();
    if (!f)
        return;
    // Just one button can carry the border: each pass sets the one at index and clears the others.
    // An index that matches no button, such as -1, clears them all.
    for (int i = 0; i < int(f->Label4.size()); ++i)
        if (QLabel* button = f->Label4[std::size_t(i)]) {
            // The border takes room of its own: the mark inside stays whole.
            button->setFrameStyle(i == index ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
            button->adjustSize();
        }
}

void WindowHost::dockBar(int bar, int alignment)
{
    MDIForm1* f = form();
    if (!f || bar < 0 || bar > 2 || (alignment != 1 && alignment != 2))
        return;
    // The reference points into the option store, so the assignment below changes the option
    // itself. Only the first two characters are replaced: "02" followed by more text becomes "11"
    // and the same text for alignment 1. The main window then lays out its bars from the stored
    // texts.
    QString& placement = m_app.options.text(placementText(bar));
    placement = QStringLiteral("1") + QString::number(alignment) + placement.mid(2);
    f->applyBarPlacements();
}

} // namespace velk6::entrycells
