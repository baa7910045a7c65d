#pragma once
// The designer's windows by number (1 main window, 2 instruction editor,
// 3 filter builder, 4 preview grid, 5 about window): which of them are open
// and which stay above the other windows of the screen. Staying on top is
// the window system's to honour (a window hint under Qt).
#include <QPointer>
#include <QWidget>
#include <functional>

class QAction;

namespace rptcraft {

class DesignerWindows {
public:
    enum Window { Main = 1, Editor = 2, Builder = 3, Preview = 4, About = 5 };

    // Window `no` opened (w) or closed (nullptr); the 窗口 menu item of the
    // editor, the builder and the preview is enabled exactly while it is open.
    void setOpen(int no, QWidget* w);
    bool windowOpenFlags(int no) const;
    QWidget* window(int no) const;
    // 0 main window, 1 editor, 2 builder, 3 preview.
    bool keepVisibleFlags(int i) const { return i >= 0 && i < 4 && m_keep[i]; }

    // The 窗口 menu item of window no (2 to 4), and the main window's own
    // keep-visible box.
    void setMenuItem(int no, QAction* item);
    void setMainKeepVisible(std::function<bool()> checked) { m_mainChecked = std::move(checked); }

    // formNo 0 = all, 1 to 4 one window; value = keep on top. onlyReset takes
    // every open window out of the on-top state and changes no flag.
    void applyTopmost(int formNo, bool value, bool onlyReset);

    // Sets or clears the on-top hint, keeping the window shown when it was.
    static void setOnTop(QWidget* w, bool on);
    static bool onTop(const QWidget* w);

private:
    QPointer<QWidget> m_windows[6];
    QPointer<QAction> m_items[6];
    bool m_keep[4] = {};
    std::function<bool()> m_mainChecked;
};

} // namespace rptcraft
