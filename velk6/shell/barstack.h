#pragma once
// The bars round the main window's document area and how they stack.
//
// Each edge keeps its bars in order from the edge inwards. Docking a bar at an
// edge puts it inside the bars already docked there; docking it at the edge it
// is already docked at changes nothing. A hidden bar keeps its place.
#include <QList>
#include <QString>
#include <QWidget>
#include <array>

class QVBoxLayout;

namespace velk6 {

struct BarPlacement;

enum Bar : int { barProgress = 0, barToolbar = 1, barEditBar = 2, barEntryBar = 3, barStatusBar = 4 };
enum class Edge { Top = 1, Bottom = 2 };

class BarStack {
public:
    BarStack();   // as designed: toolbar, edit bar, entry bar at the top; progress bar, status bar at the bottom

    void dock(int bar, Edge edge);
    Edge edgeOf(int bar) const;
    const QList<int>& top() const { return m_top; }        // edge inwards
    const QList<int>& bottom() const { return m_bottom; }  // edge inwards

    // Stacks the four bars as their placements (toolbar, edit bar, entry bar,
    // status bar) say: bars with alignment 1 at the top in ascending order of
    // their tops, bars with alignment 2 at the bottom in descending order of
    // their tops inside the progress bar, and bars of any other alignment at
    // the bottom inside those, in bar order. Equal tops keep bar order.
    void stack(const std::array<BarPlacement, 4>& placements);

private:
    QList<int> m_top;
    QList<int> m_bottom;
};

// The main window's central area: the bars of a BarStack above and below the
// document area, laid out in the stack's order.
class BarFrame : public QWidget {
    Q_OBJECT
public:
    explicit BarFrame(QWidget* documentArea, QWidget* parent = nullptr);
    void setBar(int bar, QWidget* widget);
    QWidget* bar(int bar) const { return m_bars[bar]; }
    BarStack& stack() { return m_stack; }
    // Lays the bars out again after the stack changed.
    void relayout();
    // A bar's top within this area in twips: where it stands, or for a hidden
    // bar where it would stand.
    int barTopTwips(int bar) const;

private:
    int heightOf(int bar) const;
    std::array<QWidget*, 5> m_bars {};
    QWidget* m_documentArea;
    QVBoxLayout* m_layout;
    BarStack m_stack;
};

} // namespace velk6
