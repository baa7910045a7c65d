/*
 * Runs the multi-line edit box on behalf of a grid cell or an entry-bar item, from gaining focus
 * through live preview to confirming or cancelling, and resizes the bar around it. The shared
 * focus state steers this: Text2_GotFocus makes editOrigin negative, which marks the box as the
 * place of typing, and the later handlers branch on -1 for the grid and -2 for an item.
 * Text2_Change then previews the text, and Text2_KeyDown leads to confirm or cancel. Both of these
 * raise editBoxClosing while they hand over, so that changes they cause in the box are not taken
 * for typing.
 */
#include "velk6/entrycells/editbox.h"

#include "velk6/entrycells/compoundinput.h"
#include "velk6/entrycells/entrycells.h"

#include "velk6/computation/vesselstate.h"

#include "common/msgbox.h"
#include "platform/text/gbk.h"
#include "platform/text/vbdate.h"

#include <cmath>

namespace velk6::entrycells {

namespace {
const QString kLf = QStringLiteral("\n");
}

std::optional<int> EditBox::ullageReference() const
{
    const computation::VesselState& v = m_host.vessel();
    switch (std::abs(m_host.currentTable())) {
    case 1:
        return v.tankReferenceHeight;
    case 4:
        if (v.kind == computation::VesselState::Kind::cabin && v.vesselMaxLevel > 0)
            return v.vesselMaxLevel;
        return std::nullopt;
    default:
        return std::nullopt;
    }
}

QString EditBox::editedCaption() const
{
    // Without a current item the caption is empty, which matches no case in compoundInput or
    // previewOf, so the text stays ordinary input.
    const int item = m_host.focus().currentItem;
    return item > 0 ? m_host.caption(item) : QString();
}

void EditBox::Text2_GotFocus()
{
    EntryCellHost& h = m_host;
    if (!h.slotActive())
        return;
    h.setGridEnabled(false);
    // Taking the absolute value first makes a repeated focus harmless to the origin: 2 becomes -2,
    // and -2 stays -2.
    h.focus().editOrigin = -std::abs(h.focus().editOrigin);
    h.setEditButtonsEnabled(true);
    h.setInsertFunctionEnabled(false);
    h.setMemoryListCaption(false);
    QString name;
    if (h.focus().editOrigin == -2) {
        name = editedCaption();
        h.setEditBoxMaxLength(h.cellMaxLength(h.focus().currentItem));
    } else if (h.focus().editOrigin == -1) {
        name = h.fieldName(h.currentColumn());
        if (name == QStringLiteral("时间") || name == QStringLiteral("开始时间") || name == QStringLiteral("结束时间"))
            h.setEditBoxMaxLength(19);
        else if (name == QStringLiteral("备注"))
            h.setEditBoxMaxLength(65533);
        else
            h.setEditBoxMaxLength(h.definedSize(name));
    }
    h.focus().keyItem = h.focus().editOrigin;
    // This comes after the branches above so that its limit replaces the one chosen from the
    // field.
    if (h.funcEditItem() > 0)
        h.setEditBoxMaxLength(0);
    h.setEditHelpCaption(QStringLiteral("(") + name + QStringLiteral(")") + kLf + kLf + QStringLiteral("回车键确认；") + kLf
                         + QStringLiteral("Esc键取消；") + kLf + QStringLiteral("Shift回车或") + kLf
                         + QStringLiteral("Ctrl回车换行。"));
    h.refreshCommands();
}

void EditBox::Text2_LostFocus()
{
    // Undoes the limit set on focus and the red that an implausible reading may have left.
    m_host.setEditBoxMaxLength(0);
    m_host.setEditBoxColour(CellColour::windowBackground);
}

void EditBox::Text2_Change()
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    // A change is a different text: the box reports setting the same text again.
    const QString seen = h.editBoxText();
    // Before the first change m_seenText is empty and equals no text, so that change gets through
    // even if the box is blank.
    if (m_seenText == seen)
        return;
    m_seenText = seen;
    // Text that arrives while the box is not the place of typing, during confirm or cancel, or
    // while a function is edited is not previewed. Clearing editChangeSeen makes the next typed
    // change refresh the commands again.
    if (h.focus().editOrigin >= 0 || st.editBoxClosing || h.funcEditItem() != 0) {
        st.editChangeSeen = false;
        if (h.autoHeight() && h.focus().editOrigin > 0)
            h.autoSize();
        return;
    }
    h.setDocumentsEnabled(false);
    h.focus().editBoxBusy = true;
    // The commands are refreshed at the first change of a run of typing, not at each keystroke.
    if (!st.editChangeSeen) {
        h.refreshCommands();
        st.editChangeSeen = true;
    }
    const QString text = h.editBoxText();
    // The slot is stored as tip + 1, so 0 means no balloon. The old balloon goes before the early
    // returns below, or it would go on explaining a text that has since changed.
    if (st.previewTipSlot > 0)
        h.destroyBalloon(st.previewTipSlot - 1);
    const QString t = text.trimmed();
    if (!t.contains(u'/') && t.indexOf(u'-', 1) < 1)
        return;
    // Compound text may be longer than the field allows, so the limit is lifted here; confirm
    // measures the converted value against the field instead.
    h.setEditBoxMaxLength(65535);
    const QString caption = editedCaption();
    // The warning is taken out before the new text is judged and comes back below only if the
    // reading is still implausible.
    if (caption == QStringLiteral("液位_m"))
        removeUnitWarning(st.unitWarnings, QStringLiteral("液位的单位应为“米”"));
    // With no reference height the preview gets 0, so a positive first part of a split reading
    // counts as implausible.
    const auto p = previewOf(caption, text, h.tankName(), ullageReference().value_or(0),
                             h.vessel().vesselMaxLevel);
    if (!p)
        return;
    QColor colour(0, 0, 255);
    int icon = 1;
    if (p->tip == 0) {
        if (p->plausible) {
            h.setEditBoxColour(CellColour::windowBackground);
        } else {
            st.unitWarnings += kLf + QStringLiteral("液位的单位应为“米”");
            h.setEditBoxColour(CellColour::red);
            colour = QColor(255, 0, 0);
            icon = 3;
        }
    }
    h.showBalloon(p->tip, p->title, p->text, colour, icon, 0);
    st.previewTipSlot = p->tip + 1;
}

void EditBox::Text2_KeyDown(int keyCode, int shift)
{
    EntryCellHost& h = m_host;
    switch (keyCode) {
    case 13:
        // Enter with Shift or Ctrl is not a confirmation; the help text offers those for a line
        // break.
        if (shift == 0)
            confirm();
        break;
    case 27:
        cancel();
        break;
    case 37:
    case 39:
        // Alt+Right and Alt+Left cycle through groups 0 to 4: right from 4 goes to 0, left from 0
        // goes to 4. A selection outside that range also lands on 0 or 4.
        if (shift == 4) {
            const int g = h.selectedGroup();
            if (keyCode == 39)
                h.selectGroup(g >= 0 && g <= 3 ? g + 1 : 0);
            else
                h.selectGroup(g >= 1 && g <= 4 ? g - 1 : 4);
        }
        break;
    case 38:
        if (shift == 2)
            stepEditBar(-100);
        break;
    case 40:
        if (shift == 4)
            h.focusMemoryList();
        else if (shift == 2)
            stepEditBar(100);
        break;
    case 84:
        if (shift == 2 && editedCaption().contains(QStringLiteral("时间"))) {
            h.setEditBoxText(h.detailTime(h.editBoxText(), false, QString()));
            h.markEdited();
        }
        break;
    case 113:
        h.changeEditter();
        break;
    case 187:
        if (h.focus().editOrigin == -2) {
            const QString cap = editedCaption();
            // The equals key is passed on to the cell only for an item whose caption is empty or
            // starts with a bracket; for other captions nothing is done here.
            if (cap.isEmpty() || cap.startsWith(u'[')) {
                m_cells.Text1_KeyDown(h.focus().currentItem, 187, 0);
                h.focusEditBox();
            }
        }
        break;
    case 45:
        h.textAutoInput(0);
        break;
    default:
        break;
    }
}

void EditBox::confirm()
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    // A grid value is confirmed only while its record is in view; the test
    // comes first, so a refusal has written nothing (no note, no list value).
    const bool refused = h.focus().editOrigin == -1 && !h.currentRecordVisible();
    // These resets run even when the confirmation is refused; the record itself is still untouched
    // at that point.
    h.setEditButtonsEnabled(false);
    h.focus().editBoxBusy = false;
    h.setEditBoxMaxLength(65535);
    h.focus().keyItem = 0;
    h.setDocumentsEnabled(true);
    if (refused) {
        common::myMsgBox(h.owner(),
                         QStringLiteral("当前记录被挤出可见区域！此时不能确认编辑框内容！") + kLf
                             + QStringLiteral("需先使当前记录可见，然后点击编辑框，再按回车键。"),
                         QStringLiteral("编辑框录入"), common::Critical, QStringLiteral("知道了"));
        return;
    }
    const QString typed = h.editBoxText();
    QString value = typed;
    const QString caption = editedCaption();
    const auto c = compoundInput(caption, typed, h.currentTable(), ullageReference());
    const QString field = h.focus().editOrigin == -1 ? h.fieldName(h.currentColumn()) : caption;
    // A result longer than its field is refused before anything is written.
    if (c && h.funcEditItem() == 0) {
        // A size of 0 switches the length check off, as for an empty or bracketed field name,
        // which is not looked up.
        const int size = field.isEmpty() || field.startsWith(u'[') ? 0 : h.definedSize(field);
        if (size > 0 && text::gbkLength(c->value) > size) {
            common::myMsgBox(h.owner(),
                             tooLongMessage(field, size) + kLf + c->value,
                             QStringLiteral("编辑框录入"), common::Critical, QStringLiteral("知道了"));
            return;
        }
    }
    // Raised only after both refusals, so neither early return can leave it set and silence later
    // previews.
    st.editBoxClosing = true;
    if (h.funcEditItem() == 0) {
        h.markEdited();
        // A time that does not read stays out of the record, and so out of the memory list.
        if (!field.contains(QStringLiteral("时间")) || text::isDate(typed))
            h.combo1Save();
    }
    if (c) {
        // The cell will show the converted value, so its tip keeps the reading as typed.
        if (h.focus().currentItem > 0)
            h.setCellTip(h.focus().currentItem, typed);
        const QString remarks = remarksWithNote(h.field(QStringLiteral("备注")).value_or(QString()), c->note);
        const int remarksCell = h.fieldSlot(29);
        // The remarks cell is updated only if there is one; the record's field gets the note
        // either way.
        if (remarksCell > 0)
            h.setCellText(remarksCell, remarks);
        h.setField(QStringLiteral("备注"), remarks);
        value = c->value;
    }
    if (h.focus().editOrigin == -2) {
        // When the current item is the one whose function is being edited, its text is put into
        // the cell and the cell's own Enter handling finishes the job. Otherwise the value is
        // committed under the caption, and an empty caption commits nothing.
        if (h.funcEditItem() == h.focus().currentItem && h.focus().currentItem > 0) {
            h.setCellText(h.focus().currentItem, value);
            m_cells.Text1_KeyDown(h.focus().currentItem, 13, 0);
        } else if (!caption.isEmpty()) {
            h.commitEditText(caption, value, 0);
        }
    } else if (h.focus().editOrigin == -1) {
        h.commitEditText(h.fieldName(h.currentColumn()), value, 0);
        h.focus().editOrigin = 1;
    }
    // Needed here too, because the earlier call is skipped while a function is being edited.
    h.markEdited();
    st.editBoxClosing = false;
    // The typing left the edit box: the menus it held follow at once.
    h.refreshCommands();
}

void EditBox::cancel()
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    // Nothing typed is written on this path; the flag covers changes to the box's text while the
    // cell or the grid takes over again.
    st.editBoxClosing = true;
    h.setDocumentsEnabled(true);
    if (h.focus().editOrigin == -2) {
        m_cells.Text1_KeyDown(h.focus().currentItem, 27, 0);
    } else if (h.focus().editOrigin == -1) {
        h.focusGrid();
        h.focus().editOrigin = 1;
    }
    st.editBoxClosing = false;
    h.setEditButtonsEnabled(false);
    h.focus().editBoxBusy = false;
    h.setEditBoxMaxLength(65535);
    h.focus().keyItem = 0;
    // The typing left the edit box: the menus it held follow at once.
    h.refreshCommands();
}

// ---- buttons, height toggle and handle of the edit bar ---------------------

void EditBox::Label4_Click(int index)
{
    EntryCellHost& h = m_host;
    switch (index) {
    case 0:
    case 1:
        // The buttons take the same route as Esc and Enter, so a click and a key press end the
        // edit alike.
        Text2_KeyDown(index == 0 ? 27 : 13, 0);
        h.setEditButtonsEnabled(false);
        break;
    case 2:
        m_cells.Text1_KeyDown(h.focus().currentItem, 187, 0);
        h.setEditButtonsEnabled(true);
        h.setInsertFunctionEnabled(false);
        h.focusEditBox();
        break;
    case 3:
        h.focusEditBox();
        h.insertLineBreak();
        break;
    default:
        break;
    }
}

void EditBox::Label5_Click()
{
    const bool automatic = !m_host.autoHeight();
    m_host.setAutoHeight(automatic);
    if (automatic)
        m_host.autoSize();
    else
        m_host.edittingFormat();
}

bool EditBox::stepEditBar(double delta)
{
    EntryCellHost& h = m_host;
    const EntryCellHost::EditBarSizes z = h.editBarSizes();
    // The limit is tested before the step, not after it. With a main height of 9000 a box of 6000
    // may still grow, and a box of 6100 may not.
    if (delta > 0 && !(z.boxHeight <= z.mainHeight / 1.5))
        return false;
    if (delta < 0 && !(z.boxTop + 500 * z.scaleY <= z.handleTop))
        return false;
    h.growEditBar(delta);
    // The sizes are read again because growEditBar has just changed them; z still holds the old
    // height.
    h.setEditBarExtraHeight(h.editBarSizes().barHeight - 850 * z.scaleY);
    return true;
}

void EditBox::Label2_MouseDown(int index, double y)
{
    if (index == 3)
        m_host.entry().resizeAnchorY = int(std::lround(y));
}

void EditBox::Label2_MouseMove(int index, int button, double y)
{
    EntryCellHost& h = m_host;
    EntryState& st = h.entry();
    if (index != 3 || button != 1)
        return;
    double delta = y - st.resizeAnchorY;
    // Moving from an anchor of 50 to 260 is a delta of 210, so the bar stays as it is and 260
    // becomes the new anchor.
    if (delta > 200 || delta < -200) {
        st.resizeAnchorY = int(std::lround(y));   // a jump re-anchors the drag
        return;
    }
    const EntryCellHost::EditBarSizes z = h.editBarSizes();
    // The limits match those of stepEditBar, but the extra height is not stored during the drag;
    // Label2_MouseUp does that once at the end.
    if (delta > 0 && !(z.boxHeight <= z.mainHeight / 1.5))
        return;
    if (delta < 0 && !(z.boxTop + 500 * z.scaleY <= z.handleTop))
        return;
    if (delta != 0)
        h.growEditBar(delta);
}

void EditBox::Label2_MouseUp(int index)
{
    EntryCellHost& h = m_host;
    h.entry().resizeAnchorY = 0;
    const EntryCellHost::EditBarSizes z = h.editBarSizes();
    // A minimised bar is left out, so its reduced height does not replace the stored extra height.
    if (index == 3 && !z.minimised)
        h.setEditBarExtraHeight(z.barHeight - 850 * z.scaleY);
}

} // namespace velk6::entrycells
