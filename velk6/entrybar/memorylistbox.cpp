/*
 * Puts off measuring the drop-down until the list opens, then applies the width before the popup
 * shows.
 */
#include "velk6/entrybar/memorylistbox.h"

#include <QAbstractItemView>
#include <utility>

namespace velk6::entrybar {

void MemoryListBox::setDropDownWidth(std::function<int()> width)
{
    m_width = std::move(width);
    if (view() && view()->isVisible())
        applyDropDownWidth();
}

void MemoryListBox::applyDropDownWidth()
{
    if (!m_width || !view())
        return;
    // Emptied before the call, so a function measures once; later openings keep this minimum.
    const int w = std::exchange(m_width, {})();
    view()->setMinimumWidth(w);
}

void MemoryListBox::showPopup()
{
    applyDropDownWidth();
    QComboBox::showPopup();
}

} // namespace velk6::entrybar
