#pragma once
// The grid of a document window as the mouse wheel sees it (the wheel hook
// of the main window scrolls it).
#include <QRect>

namespace velk6 {

// The grid of a document window as the wheel sees it.
class WheelTarget {
public:
    virtual ~WheelTarget() = default;
    virtual QRect gridRect() const = 0;              // in the window's coordinates
    virtual int visibleRows() const = 0;
    virtual void scroll(int columns, int rows) = 0;  // negative: left or up
    virtual bool rangeFrame() const = 0;             // rangeFrameState of the current slot is not 0
    virtual void reDrawRange() = 0;
};

} // namespace velk6
