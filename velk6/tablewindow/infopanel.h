#pragma once
// The record information panel of a grid window (Frame2): a floating frame
// over the grid with a title bar, the message list List1, five buttons and a
// size handle. The computation writes its ★ lines into the list; the buttons
// copy and clear selected lines and add the scheme and vessel information.
#include <QObject>

#include <array>

class QLabel;
class QListWidget;
class QPushButton;
class QWidget;

namespace tablewindow {

class Form12;
class TableWindowHost;

class InfoPanel : public QObject {
public:
    // Builds the panel, hidden, over the window's grid.
    InfoPanel(Form12& window, TableWindowHost& host);

    QWidget* frame() const { return m_frame; }
    QListWidget* list() const { return m_list; }
    std::array<QLabel*, 6> Label9 {};           // 4 title bar, 5 size handle
    std::array<QPushButton*, 5> Command1 {};    // × 复制 清除 算法提示 设备信息

    // Shows or hides the panel with the check marks of its menu items.
    void showInfoPanel(bool on);
    // To the top of the window, right of the grid's record selectors.
    void moveToTop();
    void Command1_Click(int index);
    // The title bar (4) and the size handle (5) are dragged; twips of the label.
    void Label9_MouseDown(int index, double x, double y);
    void Label9_MouseMove(int index, int button, double x, double y);
    void Label9_MouseUp(int index);

private:
    void build();
    int selectorsRight() const;

    Form12& m_window;
    TableWindowHost& m_host;
    QWidget* m_frame = nullptr;
    QListWidget* m_list = nullptr;
    double m_dragStartX = 0, m_dragStartY = 0;
};

} // namespace tablewindow
