#pragma once
// What the entry bar needs of the rest of velk6: the main window's controls
// its bars are made of, its menu items and the binding of their commands,
// the message list, and the program-wide state it works on (its own state,
// the options, the editing focus, the document slots and the services of the
// grid windows, the documents, record editing and the computation). The
// shell supplies one host; tests can supply their own.
#include "velk6/program/programstate.h"

#include <QString>
#include <array>
#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QPlainTextEdit;
class QRadioButton;
class QWidget;

namespace computation {
class ComputationHost;
}

namespace documents {
class DocTable;
}

namespace winui {
class BalloonTip;
}

namespace velk6 {
struct EditFocus;
class OptionStore;
struct Services;
struct ShellState;
}

namespace velk6::entrybar {

struct EntryBarState;

// The main window's controls of the edit bar and the entry bar, by the
// names the system gives them.
struct BarControls {
    std::array<QWidget*, 3> Picture3 {};          // 0 grip of the toolbar, 1 edit bar, 2 entry bar
    QPlainTextEdit* Text2 = nullptr;               // the edit box
    QComboBox* Combo1 = nullptr;                   // memory list
    std::array<QRadioButton*, 5> Option1 {};       // memory-list groups
    QCheckBox* Check1 = nullptr;                   // 自动选组(&A)
    std::array<QLabel*, 4> Label4 {};              // × √ ＝ ↓
    QLabel* Label5 = nullptr;                      // △
    std::array<QLabel*, 4> Label2 {};              // 0 frame of the edit box, 3 height handle
    std::array<QLabel*, 6> Label3 {};              // handles of the bars
    QLabel* LabelLock = nullptr;                   // the lock mark
    std::array<winui::BalloonTip*, 7> balloonTips {};
};

class EntryBarHost : public ProgramState {
public:
    virtual ~EntryBarHost() = default;

    // ---- the main window --------------------------------------------------------
    // The main window (owner of the boxes, its frame's width); null while it
    // does not stand yet.
    virtual QWidget* mainWindow() const = 0;
    // Its controls; only while mainWindow() is not null.
    virtual const BarControls& controls() const = 0;
    virtual double editBoxExtraHeight() const = 0;   // twips
    // Menu items and menus by control name ("View_锁定清单", "View_添加项目").
    virtual QAction* action(const QString& objectName) const = 0;
    virtual QMenu* menu(const QString& objectName) const = 0;
    // Binds a menu item or pop-up item to its handler, as the main window
    // binds every command.
    virtual void setCommand(const QString& objectName, std::function<void()> handler) = 0;
    virtual void setCommand(QAction* action, std::function<void()> handler) = 0;
    virtual void refreshCommands() = 0;
    // A line of the message list (text, no value).
    virtual void addMessage(const QString& text) = 0;

    // ---- the computation ----------------------------------------------------------
    // The record computation the bar's custom functions, scheme checks and
    // tank look-ups go to; null while it is not installed (the start check
    // names it then).
    virtual computation::ComputationHost* computation() const = 0;

    // The program-wide state (its own model, the options, the editing focus,
    // the slots, the services) comes from ProgramState.
};

} // namespace velk6::entrybar
