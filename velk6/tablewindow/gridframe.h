#pragma once
// The selection frame: four thin bars laid over the grid around the part of
// the cell range that is in view. Geometry is in twips of the grid's own
// coordinates; the bars are children of the grid, take neither focus nor
// clicks, and are placed again whenever the grid scrolls or a row or column
// changes size.
#include <QRectF>

#include <array>

class QWidget;

namespace tablewindow {

class Form12;

class SelectionFrame {
public:
    explicit SelectionFrame(Form12& window);

    // The four bars: 0 top, 1 left, 2 bottom, 3 right.
    std::array<QWidget*, 4> Text11 {};
    // The visible part of the framed range, twips in the grid's coordinates.
    QRectF rangeFrameRect() const { return {m_left, m_top, m_width, m_height}; }
    void reDrawRange();
    void hideFrameBars();
    // A row changed height: the frame takes it and the current row's top.
    void followRow(double top, double height);

private:
    Form12& m_window;
    double m_top = 0, m_left = 0, m_height = 0, m_width = 0;
};

} // namespace tablewindow
