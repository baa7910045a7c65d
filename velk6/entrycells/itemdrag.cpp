#include "velk6/entrycells/itemdrag.h"

#include <algorithm>

namespace velk6::entrycells {

int dropSpan(int target, int cols, int span, const std::function<bool(int)>& captionEmpty)
{
    if (cols < 1)
        return 0;
    int c = target % cols;
    if (c == 0)
        c = cols;
    int free = 0;
    for (int k = 1; k <= cols - c && captionEmpty(target + k); ++k)
        ++free;
    return std::min(free, std::max(0, span));
}

QString dropRefusal(const QString& targetCaption)
{
    return QStringLiteral("拖放失败！\n原因是目标位置已经有《") + targetCaption + QStringLiteral("》");
}

} // namespace velk6::entrycells

#include "velk6/entrycells/entrycellhost.h"

#include "velk6/entrybar/listinggeometry.h"

#include "common/msgbox.h"

namespace velk6::entrycells {

void ItemDrag::Label1_DragOver(int index)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (!h.slotActive() || h.funcEditItem() > 0 || st.draggedItem > 0 || h.focus().currentItem < 0)
        return;
    if (h.caption(index).isEmpty() && !h.fullGrid())
        return;
    h.setCaptionItalic(index, true);
    st.draggedItem = index;
    h.focusCell(index);
    h.selectCellText(index);
    h.focus().currentItem = -index;
}

void ItemDrag::Label1_DragDrop(int index, const QString& sourceCaption)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (!h.slotActive())
        return;
    if (h.funcEditItem() > 0 && h.funcEditItem() != index) {
        h.sendTextToFun(QStringLiteral("'") + h.caption(index) + QStringLiteral("'"));
        return;
    }
    if (h.autoHeight()) {
        h.setCaptionItalic(index, false);
        return;
    }
    const int s = st.draggedItem > 0 ? st.draggedItem : (h.focus().currentItem < 0 ? -h.focus().currentItem : 0);
    if (s <= 0)
        return;
    st.draggedItem = 0;
    h.focus().currentItem = s;
    const QString moving = h.caption(s);
    const bool allowed = sourceCaption == moving && s != index && !moving.isEmpty()
                         && (!h.adminLetter().trimmed().isEmpty() || !h.optionFlag(23));
    if (allowed) {
        h.setCaptionUnderline(index, true);
        const QString target = h.caption(index);
        if (!target.isEmpty()) {
            common::myMsgBox(h.owner(), dropRefusal(target), QStringLiteral("录入栏项目拖放"), common::Critical,
                             QStringLiteral("知道了"));
        } else {
            const int span = dropSpan(index, h.listingColumns(), h.itemSpan(s),
                                      [&](int i) { return i <= h.itemCount() && h.caption(i).isEmpty(); });
            if (moving.contains(u'[')) {
                h.moveFunctionItem(s, index);
                h.setItemSpan(index, span);
                h.setItemSpan(s, 0);
            } else {
                const QString field = h.itemField(s);
                h.cancelListingItem(s, true);
                h.addListingItem(h.columnOf(field), index, span);
            }
            h.refreshBar();
            h.focusCell(index);
        }
    }
    h.setCaptionItalic(s, false);
    h.setCaptionItalic(index, false);
    h.setCaptionUnderline(index, false);
    h.focus().currentItem = index;
    const QString field = h.itemField(index);
    h.setCellMaxLength(index, entrybar::itemMaxLength(field));
}

void ItemDrag::Label1_MouseDown(int index, int button)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (!h.slotActive() || button != 2 || h.funcEditItem() > 0)
        return;
    if (h.focus().currentItem < 0)
        h.setCaptionItalic(-h.focus().currentItem, false);
    if (st.draggedItem > 0)
        h.setCaptionItalic(st.draggedItem, false);
    st.draggedItem = 0;
    h.setCaptionItalic(index, false);
    if (h.statusText() == QStringLiteral("...")) {
        if (leave)
            leave(index);
        if (focus)
            focus(index);
    }
    h.focusCell(index);
    h.focus().currentItem = index;
    h.refreshCommands();
    if (!h.focus().editBoxBusy)
        h.popupEntryMenu();
}

} // namespace velk6::entrycells
