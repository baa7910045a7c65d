/*
 * Receives the events of the entry cells, captions, edit bar and bar grips and passes them on. Key
 * and drag events go to the helpers m_cells, m_box and m_drag, while group, sorting and docking
 * commands act on the host directly. The host is the shared state: options, menus and the entry
 * state are read and written through it. Handlers that change a stored option also report the
 * options as changed.
 */
#include "velk6/entrycells/cellevents.h"

#include "velk6/entrycells/memorylists.h"

#include "velk6/entrybar/editbar.h"

#include "common/msgbox.h"

#include <QDrag>
#include <cstdlib>
#include <QLabel>
#include <QMimeData>

namespace velk6::entrycells {

CellEvents::CellEvents(EntryCellHost& host) : m_host(host), m_cells(host), m_box(host, m_cells), m_drag(host)
{
    // The drag leaves and enters cells through the same focus handlers as the keyboard does. The
    // hooks hold `this`, so a copied object would still call the cells of the first one.
    m_drag.leave = [this](int i) { m_cells.Text1_LostFocus(i); };
    m_drag.focus = [this](int i) { m_cells.Text1_GotFocus(i); };
}

void CellEvents::Text1_KeyDown(int index, int& keyCode, int shift)
{
    // The key is never swallowed: the cell still gets it.
    m_cells.Text1_KeyDown(index, keyCode, shift);
}

void CellEvents::Text2_KeyDown(int& keyCode, int shift)
{
    // The box sees the key before it is zeroed below; the other way round it would never learn of
    // Enter.
    m_box.Text2_KeyDown(keyCode, shift);
    // Enter alone confirms; the multi-line box must not add a line break then.
    if (keyCode == 13 && shift == 0)
        keyCode = 0;
}

void CellEvents::Label1_MouseDown(int index, int button, int, double, double)
{
    // The other buttons go to the drag helper even without an active slot; only the left button's
    // own drag asks for one.
    if (button != entrybar::kLeftButton) {
        m_drag.Label1_MouseDown(index, button);
        return;
    }
    if (!m_host.slotActive())
        return;
    auto* label = qobject_cast<QLabel*>(m_host.captionWidget(index));
    if (!label)
        return;
    // Captions drag by themselves: a press of the left button starts the drag.
    auto* drag = new QDrag(label);
    // The drag takes over the mime data and Qt disposes of the drag object itself, so neither is
    // deleted here.
    auto* mime = new QMimeData;
    mime->setText(label->text());
    drag->setMimeData(mime);
    drag->setPixmap(label->grab());
    drag->exec(Qt::MoveAction);
}

void CellEvents::Label1_DragOver(int index, QObject*, double, double, int state)
{
    if (state != entrybar::kDragLeave)
        m_drag.Label1_DragOver(index);
}

void CellEvents::Label1_DragDrop(int index, QObject* source, double, double)
{
    // The text comes from the source label, not from the mime data; a source that is no label
    // hands on an empty text.
    const auto* label = qobject_cast<const QLabel*>(source);
    m_drag.Label1_DragDrop(index, label ? label->text() : QString());
}

// ---- the edit bar's buttons -------------------------------------------------

void CellEvents::Label4_Click(int index)
{
    if (m_host.slotActive())
        m_box.Label4_Click(index);
}

void CellEvents::Label4_MouseMove(int index, int, int, double, double)
{
    m_host.setEditButtonBorder(index);
}

void CellEvents::Label2_MouseMove(int index, int button, int, double, double y)
{
    // -1 matches no button, so moving over this label takes back the border that Label4_MouseMove
    // set.
    m_host.setEditButtonBorder(-1);
    m_box.Label2_MouseMove(index, button, y);
}

// ---- memory-list groups --------------------------------------------------------

void CellEvents::Option1_Click(int index)
{
    EntryCellHost& h = m_host;
    // Without an active slot the group stays as it was, but the memory list is still asked to fill
    // for the current column.
    if (h.slotActive())
        h.setMemoryGroup(index);
    h.combo1AddMemItem(h.gridColumnCaption(), h.currentColumn());
    if (h.optionFlag(28))
        h.playSound(5);
}

void CellEvents::Option1_MouseUp(int index, int button, int, double, double)
{
    if (button != entrybar::kRightButton)
        return;
    // The group is noted in the entry state before the menu opens, since the menu call itself does
    // not carry it.
    m_host.entry().popupGroup = index;
    m_host.popupMenu(QStringLiteral("RK_分组右键"), QString());
}

void CellEvents::renameGroup(int group)
{
    EntryCellHost& h = m_host;
    if (group < 0 || group >= kGroups)
        return;
    const QString present = h.groupName(group);
    const QString answer = common::myMsgBox(h.owner(), renamePrompt(present), QStringLiteral("列表分组命名"), -1, {}, {},
                                            {}, {}, {}, {}, {}, present);
    // No usable name means nothing is stored and the options do not count as changed.
    const std::optional<QString> name = renamedGroupName(answer);
    if (!name)
        return;
    h.setGroupName(group, *name, entrybar::groupButtonCaption(*name));
    h.setOptionsChanged();
    std::array<QString, kGroups> names;
    // Option 37 holds the names of the groups together, so they are collected again after the new
    // one was set.
    for (int g = 0; g < kGroups; ++g)
        names[std::size_t(g)] = h.groupName(g);
    h.setOptionText(37, memoryGroupNamesText(names));
}

void CellEvents::View_下拉列表设置_Click()
{
    for (int g = 0; g < kGroups; ++g)
        m_host.setMenuCaption(QStringLiteral("View_列表分组(%1)").arg(g),
                              entrybar::groupButtonCaption(m_host.groupName(g))
                                  + QStringLiteral("记忆列表分组重命名(&%1)").arg(g));
}

void CellEvents::View_自动分组_Click() { m_host.setAutoGroup(!m_host.autoGroup()); }

void CellEvents::Check1_Click()
{
    EntryCellHost& h = m_host;
    // The menu's check mark follows the switch before the early return, so it is also right when
    // grouping was just turned off.
    h.setMenuChecked(QStringLiteral("View_自动分组"), h.autoGroup());
    if (!h.autoGroup() || !h.slotActive())
        return;
    // The record's own product decides; the main product stands in when the record has none.
    const QString product = h.recordProduct().isEmpty() ? h.mainProduct() : h.recordProduct();
    h.selectGroup(h.memoryGroupOf(product));
}

void CellEvents::View_列表排序_Click()
{
    EntryCellHost& h = m_host;
    const bool sorted = !h.optionFlag(0);
    h.setOptionFlag(0, sorted);
    h.setMenuChecked(QStringLiteral("View_列表排序"), sorted);
    // Cleared before refilling so that the entries come in again under the new order.
    h.clearMemoryList();
    // The sign of the origin does not matter here: 1 refills from the current column, 2 from the
    // current item's field, and with other values the list stays empty.
    const int origin = std::abs(h.focus().editOrigin);
    if (origin == 1)
        h.combo1AddMemItem(QString(), h.currentColumn());
    else if (origin == 2)
        h.combo1AddMemItem(h.itemField(h.focus().currentItem), -1);
    h.setOptionsChanged();
}

// ---- the bars' grips -------------------------------------------------------------

namespace {

// The bar of grip Label3(index): 0 the toolbar, 1 the edit bar, 2 the entry bar.
int gripBar(int index) { return index / 2; }

} // namespace

void CellEvents::Label3_MouseMove(int index, int button, int, double, double y)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (button == 0 || index < 0 || index > 5)
        return;
    // Two moves make one decision: the first only notes y, the second compares. From 40 to 55
    // gives alignment 2, from 55 to 40 gives 1. A noted 0 counts as nothing noted, which is why
    // the reset below starts a new pair.
    if (st.gripLastY == 0) {
        st.gripLastY = y;
        return;
    }
    const int alignment = y > st.gripLastY ? 2 : 1;
    st.gripLastY = 0;
    // Two grips belong to a bar: grips 2 and 3 give bar 1, whose placement is option 18.
    const int bar = gripBar(index);
    h.dockBar(bar, alignment);
    const int placement = 17 + bar;
    // Only the first two characters are rewritten; with alignment 2 a stored "11" plus a rest
    // becomes "12" plus the same rest.
    h.setOptionText(placement, QStringLiteral("1") + QString::number(alignment) + h.optionText(placement).mid(2));
    h.setOptionsChanged();
}

void CellEvents::Label3_MouseDown(int index, int button, int, double, double)
{
    if (button != entrybar::kRightButton || index < 0 || index > 5)
        return;
    // The 视图 menu shows the four bars only, the grip's own as the default.
    static const char* const others[] = {"View_分隔1", "View_下拉列表设置", "View_清单项目设置", "View_清单字号",
                                         "View_分隔2", "View_最大列宽", "View_自动列宽", "View_改变记录表光标",
                                         "View_记录表行首显示", "View_拆分窗口", "View_记录信息"};
    static const char* const bars[] = {"View_工具栏", "View_编辑栏", "View_记录清单"};
    // The 视图 menu is shared, so the entries hidden for this popup are shown again once the call
    // returns.
    for (const char* name : others)
        m_host.setMenuVisible(QString::fromUtf8(name), false);
    m_host.popupMenu(QStringLiteral("View_视图"), QString::fromUtf8(bars[gripBar(index)]));
    for (const char* name : others)
        m_host.setMenuVisible(QString::fromUtf8(name), true);
}

} // namespace velk6::entrycells
