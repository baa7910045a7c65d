#pragma once
// Form1, docwarden's one window (文档管理员身份验证): an administrator of the
// open document logs in or out, changes his own name and code, and
// administrator A creates and deletes the others. Whatever closes the window
// sends velk6 one reply, AdminReturn:
//
//   Chr(8) + check-box state ("0" clear, "1" ticked, "2" grayed)
//          + logged-in letter (" " = nobody) + the administrator table
#include "docwarden/admintable.h"

#include <QWidget>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace docwarden {

// What the command line asks for. nullopt: an empty line, which ends the
// program at once without a reply.
struct AdminStart {
    int mode = 0;                 // 0, 1 = the document's switch; 2 = password verification
    bool singleCharacter = false; // no letter and no table came with it
    QChar letter = QLatin1Char(' ');
    QString table;
};
std::optional<AdminStart> parseAdminArgs(const QString& line);
// Whether a start line is one velk6 can have built: text without control
// characters other than the field separator Chr(4) and without undecodable
// bytes, the mode 0, 1 or 2, a letter A to Z or a blank, and a table of at
// most 53 fields whose key and codes are digits (or empty). Anything else
// is refused: nothing of it may come back to velk6 as a table.
bool adminArgsReadable(const QString& line);
// The box of a refused line.
QString unreadableArgsText();

class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
    ~Form1() override;

    // The start sequence on a parsed command line. False when the window
    // closed during it (a single "2").
    bool Form_Load(const AdminStart& start);

    void Combo1_Click(int index);       // a selection in either list
    void Command1_Click(int index);     // 1 关闭, 2 登录/登出, 3 更改, 4 创建, 5 删除

    // The reply as closing would send it now.
    QString replyText() const;
    const AdminTable& table() const { return m_table; }
    QChar loggedIn() const { return m_loggedIn; }

    std::array<QComboBox*, 2> Combo1 {};
    QLineEdit* Text1 = nullptr;
    std::array<QPushButton*, 6> Command1 {};   // 1..5
    QCheckBox* Check1 = nullptr;
    QLabel* Label0 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* LabelHello = nullptr;
    QLabel* Image3 = nullptr;

signals:
    // The window closed and its reply went out: the program ends, also
    // from inside a box that was up when velk6 closed it.
    void closed();

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    void buildWindow();
    void fillLists();
    QChar selectedLetter() const;
    void enableCommands(bool on, QChar letter);
    void login();
    void change();
    void create();
    void remove();

    AdminTable m_table;
    QChar m_loggedIn = QLatin1Char(' ');
    bool m_closed = false;
    bool m_refused = false;   // a single "2": closed before any table was read
    bool m_selecting = false;
};

} // namespace docwarden
