#pragma once
// The events of the entry cells and the edit bar, as the entry bar delivers
// them to the handlers of typing. The entry bar wires its own controls
// (Text1(i), Label1(i), the grips Label3(4)/(5)), the edit bar's (Text2,
// Combo1, Label2(i), Label3(2)/(3), Label4(i), Label5, Option1(i), Check1),
// the toolbar's grips Label3(0)/(1) and the menu items of the memory-list
// groups to one installed EntryCellEvents; a handler never connects these
// controls itself.
//
// Arguments follow the old event signatures: an item index (1 .. rows x
// columns; 0 is the hidden template, whose events are never delivered), key
// codes as Windows virtual-key numbers (13 Enter, 46 Delete, 113 F2,
// 187 "="), mouse buttons 1 left / 2 right / 4 middle, the shift sum
// 1 Shift + 2 Ctrl + 4 Alt, and positions in twips inside the control.
// A key handler that sets keyCode to 0 swallows the key: the control does
// not see it.
#include <QKeyEvent>
#include <QObject>

namespace velk6::entrybar {

// Shift sum bits.
inline constexpr int kShiftMask = 1;
inline constexpr int kCtrlMask = 2;
inline constexpr int kAltMask = 4;

// Mouse buttons.
inline constexpr int kLeftButton = 1;
inline constexpr int kRightButton = 2;
inline constexpr int kMiddleButton = 4;

// Drag states of DragOver.
inline constexpr int kDragEnter = 0;
inline constexpr int kDragLeave = 1;
inline constexpr int kDragOver = 2;

class EntryCellEvents {
public:
    virtual ~EntryCellEvents() = default;

    // ---- value cells Text1(index) -----------------------------------------
    // Every change of the text, programmatic ones included, synchronously;
    // not while the entry bar's listingRebuilding is set.
    virtual void Text1_Change(int index) { Q_UNUSED(index); }
    // The clerk's key, paste or drop was not taken whole: the value box
    // holds no more than its field's size (after the change's own events).
    virtual void Text1_InputCut(int index) { Q_UNUSED(index); }
    virtual void Text1_GotFocus(int index) { Q_UNUSED(index); }
    virtual void Text1_LostFocus(int index) { Q_UNUSED(index); }
    virtual void Text1_KeyDown(int index, int& keyCode, int shift) { Q_UNUSED(index); Q_UNUSED(keyCode); Q_UNUSED(shift); }
    virtual void Text1_KeyUp(int index, int& keyCode, int shift) { Q_UNUSED(index); Q_UNUSED(keyCode); Q_UNUSED(shift); }
    // The character typed (its Unicode value); 0 swallows it.
    virtual void Text1_KeyPress(int index, int& keyAscii) { Q_UNUSED(index); Q_UNUSED(keyAscii); }
    virtual void Text1_DblClick(int index) { Q_UNUSED(index); }
    virtual void Text1_MouseDown(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }

    // ---- captions Label1(index) -------------------------------------------
    virtual void Label1_MouseDown(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    virtual void Label1_MouseMove(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    virtual void Label1_MouseUp(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    // A drag over / dropped on the caption of item index. source is the
    // control the drag started from (a Label1(i), a grid, ...), or null when
    // it comes from outside the program; state: kDragEnter, kDragLeave, kDragOver.
    virtual void Label1_DragOver(int index, QObject* source, double x, double y, int state)
    {
        Q_UNUSED(index); Q_UNUSED(source); Q_UNUSED(x); Q_UNUSED(y); Q_UNUSED(state);
    }
    virtual void Label1_DragDrop(int index, QObject* source, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(source); Q_UNUSED(x); Q_UNUSED(y);
    }

    // ---- edit bar ----------------------------------------------------------
    virtual void Text2_Change() {}
    virtual void Text2_GotFocus() {}
    virtual void Text2_LostFocus() {}
    virtual void Text2_KeyDown(int& keyCode, int shift) { Q_UNUSED(keyCode); Q_UNUSED(shift); }
    virtual void Text2_KeyPress(int& keyAscii) { Q_UNUSED(keyAscii); }
    virtual void Combo1_KeyDown(int& keyCode, int shift) { Q_UNUSED(keyCode); Q_UNUSED(shift); }
    virtual void Combo1_GotFocus() {}
    virtual void Combo1_Click() {}
    virtual void Label5_Click() {}
    // The frame and the height handle of the edit box, Label2(0..3).
    virtual void Label2_MouseDown(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    virtual void Label2_MouseMove(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    virtual void Label2_MouseUp(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    // The edit bar's buttons × √ ＝ ↓, Label4(0..3): a click (a left-button
    // release over the button), and the pointer moving over one.
    virtual void Label4_Click(int index) { Q_UNUSED(index); }
    virtual void Label4_MouseMove(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    // The memory-list group buttons Option1(0..4): a button became the
    // selected one (by a click or by code), and a mouse button released on one.
    virtual void Option1_Click(int index) { Q_UNUSED(index); }
    virtual void Option1_MouseUp(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    // 自动选组 Check1 changed, by the user or by code.
    virtual void Check1_Click() {}
    // 视图 > 编辑栏记忆列表设置: the submenu opens; its items 自动分组, the five
    // renames (index 0..4) and 列表排序; 重新命名 of the group buttons' pop-up.
    virtual void View_下拉列表设置_Click() {}
    virtual void View_自动分组_Click() {}
    virtual void View_列表分组_Click(int index) { Q_UNUSED(index); }
    virtual void View_列表排序_Click() {}
    virtual void RK_分组右键_命名_Click() {}

    // The grip lines of the bars, Label3(0..5): 0 and 1 the toolbar's, 2 and 3
    // the edit bar's, 4 and 5 the entry bar's.
    virtual void Label3_MouseDown(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    virtual void Label3_MouseMove(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
    virtual void Label3_MouseUp(int index, int button, int shift, double x, double y)
    {
        Q_UNUSED(index); Q_UNUSED(button); Q_UNUSED(shift); Q_UNUSED(x); Q_UNUSED(y);
    }
};

// The Windows virtual-key number of a key event (0 for a key it has none
// for), and the shift sum of modifiers.
int virtualKeyCode(const QKeyEvent& event);
int shiftSum(Qt::KeyboardModifiers modifiers);

} // namespace velk6::entrybar
