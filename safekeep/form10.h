#pragma once
// Form10, safekeep's window (数据备份): the other folder, the 20 data types,
// the list of files to copy, the other folder's plain file list, and the
// copy itself. Closing it sends velk6 one notice, TransferClosed.
#include "safekeep/transfer.h"

#include <QCheckBox>
#include <QWidget>
#include <array>

class QGridLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QTabWidget;

namespace safekeep {

// A check box the user turns between ticked and clear only; the program
// may still gray it.
class TypeCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;

protected:
    void nextCheckState() override;
};

class Form10 : public QWidget {
    Q_OBJECT
public:
    Form10(Mode mode, const QString& programFolder, QWidget* parent = nullptr);
    ~Form10() override;

    Mode mode() const { return m_mode; }
    // The first activation: the warning box, all types and files ticked. It
    // comes once the window has first been painted, so that the window is up
    // and the program answers a close before the box is made.
    void Form_Activate();

    void Check1_Click(int index);
    void Check2_Click();
    void Check3_Click();
    void Check4_Click();
    void Command1_Click();   // 确定
    void Command3_Click();   // 浏览
    void Command5_Click();   // 刷新
    void List1_Click();
    void Text1_LostFocus();
    void listDataFiles(int index, const QString& folder);


    QStringList listedEntries() const;
    QStringList tickedEntries() const;
    int reloadFlags() const { return m_reloadFlags; }
    QString countText() const;

    // The tab control and the widgets on its pages are made when the window
    // first needs them (its first activation, a folder set, a handler of
    // theirs): null until then.
    QLabel* Label1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QPushButton* Command3 = nullptr;
    QTabWidget* SSTab1 = nullptr;
    std::array<TypeCheckBox*, kTypeCount> Check1 {};
    TypeCheckBox* Check2 = nullptr;
    TypeCheckBox* Check3 = nullptr;
    QCheckBox* Check4 = nullptr;
    QListWidget* List1 = nullptr;
    QLabel* LabelCount = nullptr;
    QListWidget* File1 = nullptr;
    QLabel* FrameInfo = nullptr;
    QPushButton* Command5 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Picture1 = nullptr;
    QLabel* LabelFile = nullptr;
    QPushButton* Command1 = nullptr;
    QPushButton* Command2 = nullptr;

signals:
    // The window closed and its reply went out: the program ends, also
    // from inside a box that was up when velk6 closed it.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildWindow();
    void buildTabs();
    QString listingFolder() const;
    QString otherFolder() const;
    void setEntryTicked(QListWidgetItem* item, bool ticked);
    void refreshCounts();
    void showFolder(const QString& folder);
    void hideFolder(const QString& message);
    bool pointAt(const QString& path);
    void refreshFileList();
    void hoverList(const QPoint& pos);
    void hoverFiles(const QPoint& pos);
    void File1_Click();

    Mode m_mode;
    QString m_program;
    QString m_other;          // the folder tab 1 shows
    QGridLayout* m_stack = nullptr;   // Label7's place, which the tab control shares
    int m_reloadFlags = 0;
    bool m_activated = false;
    bool m_activationQueued = false;
    bool m_closed = false;
    bool m_updating = false;
};

} // namespace safekeep
