#pragma once
// Combo1, the memory list of the edit bar. Its drop-down is as wide as its
// longest entry in the items' face; that width is measured as the list opens
// (or at once while it is open), so that filling the list at the start loads
// no face the first screen does not show.
#include <QComboBox>
#include <functional>

namespace velk6::entrybar {

class MemoryListBox : public QComboBox {
public:
    using QComboBox::QComboBox;

    // The drop-down's minimum width is `width()` from the next opening on.
    void setDropDownWidth(std::function<int()> width);
    void showPopup() override;

private:
    void applyDropDownWidth();

    std::function<int()> m_width;   // not yet applied
};

} // namespace velk6::entrybar
