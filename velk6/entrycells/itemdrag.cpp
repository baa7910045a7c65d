/*
 * Carries an entry-bar item from one caption position to another and settles focus and label
 * styling afterwards. A drag is remembered twice: draggedItem holds the source index, and the
 * shared focus record holds it negated in currentItem. The drag-over handler sets both, the drop
 * handler reads and resets them, and a right click abandons them before opening the menu. A drop
 * first works out the width available at the target, then moves the item through the bar.
 */
#include "velk6/entrycells/itemdrag.h"

#include <algorithm>

namespace velk6::entrycells {

int dropSpan(int target, int cols, int span, const std::function<bool(int)>& captionEmpty)
{
    if (cols < 1)
        return 0;
    // Positions count from 1, so a remainder of 0 means the last column. With 5 columns, target 7
    // is column 2 and has up to 3 positions to its right; target 10 is column 5 and has none.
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
    EntryState& st = m_program.entry();
    // Only the first label of a drag is marked: once draggedItem is positive or currentItem
    // negative, later calls return here and the source stays fixed.
    if (!m_record.slotActive() || m_program.funcEditItem() > 0 || st.draggedItem > 0 || m_program.focus().currentItem < 0)
        return;
    if (m_bar.caption(index).isEmpty() && !m_bar.fullGrid())
        return;
    m_bar.setCaptionItalic(index, true);
    st.draggedItem = index;
    m_bar.focusCell(index);
    m_bar.selectCellText(index);
    m_program.focus().currentItem = -index;
}

void ItemDrag::Label1_DragDrop(int index, const QString& sourceCaption)
{
    EntryState& st = m_program.entry();
    if (!m_record.slotActive())
        return;
    // While another function item is being edited, a drop moves nothing and inserts the caption in
    // single quotes into the function text.
    if (m_program.funcEditItem() > 0 && m_program.funcEditItem() != index) {
        m_bar.sendTextToFun(QStringLiteral("'") + m_bar.caption(index) + QStringLiteral("'"));
        return;
    }
    if (m_editBar.autoHeight()) {
        m_bar.setCaptionItalic(index, false);
        return;
    }
    // The negated focus index stands in when draggedItem has been cleared; currentItem -4 gives
    // source 4.
    const int s = st.draggedItem > 0 ? st.draggedItem : (m_program.focus().currentItem < 0 ? -m_program.focus().currentItem : 0);
    if (s <= 0)
        return;
    st.draggedItem = 0;
    m_program.focus().currentItem = s;
    const QString moving = m_bar.caption(s);
    const bool allowed = sourceCaption == moving && s != index && !moving.isEmpty()
                         && (!m_record.adminLetter().trimmed().isEmpty() || !m_program.optionFlag(23));
    if (allowed) {
        m_bar.setCaptionUnderline(index, true);
        const QString target = m_bar.caption(index);
        if (!target.isEmpty()) {
            common::myMsgBox(m_program.owner(), dropRefusal(target), QStringLiteral("录入栏项目拖放"), common::Critical,
                             QStringLiteral("知道了"));
        } else {
            // Measured before the move, because the source's span is reset or its item cancelled
            // below. The source still has its caption here, so it counts as taken.
            const int span = dropSpan(index, m_bar.listingColumns(), m_bar.itemSpan(s),
                                      [&](int i) { return i <= m_bar.itemCount() && m_bar.caption(i).isEmpty(); });
            if (moving.contains(u'[')) {
                m_bar.moveFunctionItem(s, index);
                m_bar.setItemSpan(index, span);
                m_bar.setItemSpan(s, 0);
            } else {
                // The field must be read before the item is cancelled, since it identifies the
                // column to add again at the target.
                const QString field = m_bar.itemField(s);
                m_bar.cancelListingItem(s, true);
                m_bar.addListingItem(m_record.columnOf(field), index, span);
            }
            m_bar.refreshBar();
            m_bar.focusCell(index);
        }
    }
    // Reached by refused and disallowed drops too, so the styling is cleared and the focus lands
    // on the target in those cases as well.
    m_bar.setCaptionItalic(s, false);
    m_bar.setCaptionItalic(index, false);
    m_bar.setCaptionUnderline(index, false);
    m_program.focus().currentItem = index;
    const QString field = m_bar.itemField(index);
    m_bar.setCellMaxLength(index, entrybar::itemMaxLength(field, m_record.definedSize(field)));
}

void ItemDrag::Label1_MouseDown(int index, int button)
{
    EntryState& st = m_program.entry();
    if (!m_record.slotActive() || button != 2 || m_program.funcEditItem() > 0)
        return;
    // The negative index must be used before currentItem is overwritten below, otherwise the
    // marked source would stay italic.
    if (m_program.focus().currentItem < 0)
        m_bar.setCaptionItalic(-m_program.focus().currentItem, false);
    if (st.draggedItem > 0)
        m_bar.setCaptionItalic(st.draggedItem, false);
    st.draggedItem = 0;
    m_bar.setCaptionItalic(index, false);
    if (m_record.statusText() == QStringLiteral("...")) {
        if (leave)
            leave(index);
        if (focus)
            focus(index);
    }
    m_bar.focusCell(index);
    m_program.focus().currentItem = index;
    m_program.refreshCommands();
    if (!m_program.focus().editBoxBusy)
        m_bar.popupEntryMenu();
}

} // namespace velk6::entrycells
