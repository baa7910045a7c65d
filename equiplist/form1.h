#pragma once
// Form1, equiplist's main window (数据维护): eight tabs of name lists, the
// pipeline table, the compartment tables and the tank commands, the help
// line, the exit button and the single reply to velk6 when it closes.
#include "equiplist/listcommands.h"
#include "equiplist/listfiles.h"

#include <QMainWindow>
#include <QPlainTextEdit>
#include <array>
#include <functional>
#include <memory>
#include <optional>

class QAction;
class QLabel;
class QListWidget;
class QMenu;
class QPushButton;
class QTabWidget;
class QTimer;

namespace winui {
class BalloonTip;
}

namespace equiplist {

class LazyPage;
class TankTab;

// A name-list box: free text, one name a line. A lone LF inside a name
// shows as "␤" so that it is kept as it stands; drops take plain text and
// file lists (each path followed by CR LF). Thousands of names a box made up
// most of the start, so a loaded text is filled in two steps: a box on a
// hidden tab takes it when it is first shown, and a shown box first holds
// only its first screen of names and takes the whole text right after it is
// painted, or at once when a key, the mouse, a drop or its scroll bars reach
// it. Until then listText() gives the loaded text. A text given by a source
// is made only when more than its first screen is needed.
class NameListBox : public QPlainTextEdit {
    Q_OBJECT
public:
    explicit NameListBox(QWidget* parent = nullptr);
    // The text with CR LF between lines, as the list file holds it.
    QString listText() const;
    void setListText(const QString& text);
    struct TextSource {
        std::function<QString()> whole;
        std::function<std::optional<QString>(int lines)> firstLines;   // as firstNames
    };
    void setListText(TextSource source);
    static QString dropText(const QMimeData* data);

signals:
    void focusGained();
    void focusLost();

protected:
    bool event(QEvent* e) override;
    bool viewportEvent(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void paintEvent(QPaintEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    bool canInsertFromMimeData(const QMimeData* source) const override;
    void insertFromMimeData(const QMimeData* source) override;
    void focusInEvent(QFocusEvent* e) override;
    void focusOutEvent(QFocusEvent* e) override;

private:
    static bool reachesText(QEvent::Type type);
    static QString boxText(const QString& text);
    void apply(const QString& text);
    void showFirstLines();
    int linesFitting(int height) const;
    void completeFill();
    const QString& pendingText() const;
    mutable QString m_pending;
    mutable TextSource m_source;   // makes m_pending when it is needed
    bool m_hasPending = false;
    bool m_firstLinesShown = false;   // the document holds the first lines of m_pending
    int m_firstLineCount = 0;
    bool m_completionQueued = false;
};

class Form1 : public QMainWindow {
    Q_OBJECT
public:
    Form1(const QString& folder, const MaintenanceArgs& args, QWidget* parent = nullptr);
    ~Form1() override;

    // The load sequence: the lists, then the window is shown.
    void Form_Load();

    ListCommands& lists() { return *m_lists; }
    TankTab& tankTab() { return *m_tank; }
    // The controls of a list; a tab that was not shown yet gets its controls
    // made first.
    NameListBox* nameBox(int i);
    QListWidget* listBox(int i);
    QLabel* label(int i);
    winui::BalloonTip* listTip(int i) const { return m_tips[size_t(i)]; }
    int startList() const { return m_startList; }

    // Event handlers the tests call as the window does.
    void SSTab1_Click(int previousTab);
    void Timer1_Timer();
    void Text1_LostFocus(int index);
    void List2_DblClick(int index);

protected:
    void closeEvent(QCloseEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    void paintEvent(QPaintEvent* e) override;

private:
    void buildWindow();
    void buildMenus();
    // Only the tab shown is built with the window; the others are made
    // when they are first shown or their controls are first reached.
    void buildNameTab(QWidget* page, int first, int count);
    void buildListTab(QWidget* page, const QList<int>& lists, QLabel* help);
    void ensureTabOf(int list);
    void fillNameBox(int i);   // the list's text as ListCommands holds it
    void refreshItems(int list);
    void refreshSelection(int list);
    void refreshMenus();
    void refreshCaption(int list);
    void paintList(int list, const QColor& colour);
    void Text1_GotFocus(int index);
    void List2_GotFocus(int index);
    void List2_LostFocus(int index);
    void Form_Activate();

    QString m_folder;
    MaintenanceArgs m_args;
    std::unique_ptr<ListCommands> m_lists;
    QTabWidget* SSTab1 = nullptr;
    std::array<LazyPage*, 7> m_pages{};
    std::array<QString, kNameListCount> m_labelTips;
    std::array<NameListBox*, kNameListCount> Text1{};
    std::array<QListWidget*, 10> List2{};
    std::array<QLabel*, kListCount> Label2{};
    std::array<winui::BalloonTip*, 25> m_tips{};
    QLabel* Label1 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QPushButton* Command2 = nullptr;
    QTimer* Timer1 = nullptr;
    TankTab* m_tank = nullptr;
    QMenu* m_editMenu = nullptr;
    QAction* m_restore = nullptr;
    QAction* m_save = nullptr;
    QAction* m_modify = nullptr;
    QAction* m_insert = nullptr;
    QAction* m_delete = nullptr;
    QAction* m_deleteMany = nullptr;
    int m_startList = 0;
    int m_blink = 0;
    int m_lastTab = 0;
    bool m_filling = false;
    bool m_closed = false;
    bool m_painted = false;
};

} // namespace equiplist
