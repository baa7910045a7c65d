#pragma once
// The grid's keys, mouse and in-place editing. Coordinates are twips of the grid.
#include <QtGlobal>

class QVariant;

namespace tablewindow {

class Form12;
class TableWindowHost;
class GridWindows;

class GridInput {
public:
    GridInput(Form12& window, TableWindowHost& host, GridWindows& windows);

    void DataGrid1_KeyDown(int keyCode, int shift);
    void DataGrid1_KeyUp(int keyCode, int shift);
    void DataGrid1_Change();
    void DataGrid1_AfterUpdate();
    void DataGrid1_MouseDown(int button, int shift, double x, double y);
    void DataGrid1_MouseMove(int button, int shift, double x, double y);
    void DataGrid1_MouseUp(int button, int shift, double x, double y);
    // selectionHitTest: 0 nothing selected under the point, 1 a selected
    // whole row, 2 the cell range or a selected column.
    int selectionHitTest(double x, double y) const;
    // A text typed into a cell is refused when it is longer than its column.
    bool acceptCellEdit(int column, const QVariant& value);
    // The window changed size: the next press on the grid is not a click.
    void windowResized() { m_wasResized = true; }
    bool wasResized() const { return m_wasResized; }
    // A resize that came with the press (not before it): the press counts.
    void keepNextPress() { m_wasResized = false; }

private:
    void selectMemoryGroup(int step);
    void markEdited();

    Form12& m_window;
    TableWindowHost& m_host;
    GridWindows& m_windows;
    bool m_wasResized = false;
    // The navigation key down came with Ctrl alone: its release leaves the
    // rows selected (the release itself may come after Ctrl's).
    bool m_ctrlNavigation = false;
    // The cell a left press fell on (record position, column), the start of
    // a drag across cells; 0 when the press was elsewhere.
    qint64 m_pressRow = 0;
    int m_pressCol = -1;
};

} // namespace tablewindow
