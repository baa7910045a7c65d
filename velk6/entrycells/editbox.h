#pragma once
// The edit box Text2 of the edit bar: it edits the value of the focused grid
// cell (editOrigin -1) or entry-bar item (-2) in several lines, previews
// compound input in a balloon tip, and confirms (Enter) or cancels (Esc).
#include "velk6/entrycells/entrycellhost.h"

#include <optional>

namespace velk6::entrycells {

class EntryCells;

class EditBox {
public:
    EditBox(EntryCellHost& host, EntryCells& cells) : m_host(host), m_cells(cells) {}

    void Text2_GotFocus();
    void Text2_LostFocus();
    void Text2_Change();
    // Shift is the sum of 1 Shift, 2 Ctrl, 4 Alt.
    void Text2_KeyDown(int keyCode, int shift);

    // The reference height an ullage of the current record is measured from:
    // the tank's for 罐明细; for 车船明细 the largest level of the loaded
    // compartment table, never a tank's left over from an earlier look-up;
    // nullopt when there is none.
    std::optional<int> ullageReference() const;

    // The edit bar's buttons × √ ＝ ↓ (Label4), the height toggle △ (Label5)
    // and the resize handle Label2(3). Y in twips relative to the handle.
    void Label4_Click(int index);
    void Label5_Click();
    void Label2_MouseDown(int index, double y);
    void Label2_MouseMove(int index, int button, double y);
    void Label2_MouseUp(int index);
    // Ctrl+Up / Ctrl+Down in the box: 100 twips under the drag's limits.
    bool stepEditBar(double delta);

private:
    void confirm();
    void cancel();
    QString editedCaption() const;

    EntryCellHost& m_host;
    EntryCells& m_cells;
    std::optional<QString> m_seenText;   // the box's text at the last change
};

} // namespace velk6::entrycells
