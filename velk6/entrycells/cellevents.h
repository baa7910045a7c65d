#pragma once
// The handlers of the entry cells and the edit bar, installed into the
// entry bar's event router: each event goes to the part that handles it
// (cells, edit box, item drag); the edit bar's buttons, the memory-list
// groups and the bars' grips are handled here. A caption pressed with the
// left button starts a drag of its item.
#include "velk6/entrycells/editbox.h"
#include "velk6/entrycells/entrycells.h"
#include "velk6/entrycells/itemdrag.h"

#include "velk6/program/entrycellevents.h"

namespace velk6::entrycells {

class CellEvents : public entrybar::EntryCellEvents {
public:
    explicit CellEvents(EntryCellHost& host);

    EntryCells& cells() { return m_cells; }
    EditBox& editBox() { return m_box; }
    ItemDrag& drag() { return m_drag; }

    void Text1_Change(int index) override { m_cells.Text1_Change(index); }
    void Text1_GotFocus(int index) override { m_cells.Text1_GotFocus(index); }
    void Text1_InputCut(int index) override { m_cells.Text1_InputCut(index); }
    void Text1_LostFocus(int index) override { m_cells.Text1_LostFocus(index); }
    void Text1_KeyDown(int index, int& keyCode, int shift) override;
    void Text1_MouseDown(int index, int, int, double, double) override { m_cells.Text1_MouseDown(index); }
    void Label1_MouseDown(int index, int button, int shift, double x, double y) override;
    void Label1_DragOver(int index, QObject* source, double x, double y, int state) override;
    void Label1_DragDrop(int index, QObject* source, double x, double y) override;
    void Text2_Change() override { m_box.Text2_Change(); }
    void Text2_GotFocus() override { m_box.Text2_GotFocus(); }
    void Text2_LostFocus() override { m_box.Text2_LostFocus(); }
    void Text2_KeyDown(int& keyCode, int shift) override;
    void Combo1_KeyDown(int& keyCode, int shift) override { m_cells.Combo1_KeyDown(keyCode, shift); }
    void Combo1_GotFocus() override { m_cells.Combo1_GotFocus(); }
    void Combo1_Click() override { m_cells.Combo1_Click(); }
    void Label5_Click() override { m_box.Label5_Click(); }
    void Label2_MouseDown(int index, int, int, double, double y) override { m_box.Label2_MouseDown(index, y); }
    void Label2_MouseMove(int index, int button, int, double, double y) override;
    void Label2_MouseUp(int index, int, int, double, double) override { m_box.Label2_MouseUp(index); }
    void Label4_Click(int index) override;
    void Label4_MouseMove(int index, int, int, double, double) override;

    // The memory-list groups: choosing, renaming, the automatic choice by
    // product and the sorting switch of the lists.
    void Option1_Click(int index) override;
    void Option1_MouseUp(int index, int button, int, double, double) override;
    void Check1_Click() override;
    void View_下拉列表设置_Click() override;
    void View_自动分组_Click() override;
    void View_列表分组_Click(int index) override { renameGroup(index); }
    void View_列表排序_Click() override;
    void RK_分组右键_命名_Click() override { renameGroup(m_host.entry().popupGroup); }

    // The grips of the bars: dragging docks a bar, a right click offers the bars.
    void Label3_MouseDown(int index, int button, int, double, double) override;
    void Label3_MouseMove(int index, int button, int, double, double y) override;

private:
    void renameGroup(int group);

    EntryCellHost& m_host;
    EntryCells m_cells;
    EditBox m_box;
    ItemDrag m_drag;
};

} // namespace velk6::entrycells
