#pragma once
// 非自动计算方案: the manager of the scheme files. It lists them, makes a new
// one from the common scheme, opens the editor on the selected one and
// deletes it; the remark of the entry under the pointer shows in a balloon.
// The list always shows what is on disk.
#include "planbay/form1.h"

#include <QDialog>
#include <array>

class QListWidget;
class QPushButton;

namespace winui {
class BalloonTip;
}

namespace planbay {

class Form4 : public QDialog {
    Q_OBJECT
public:
    Form4(PlanbayState& state, QWidget* parent = nullptr);
    ~Form4() override;

    // Writes the scheme file of that name from the common scheme; false
    // (with *error) when it cannot be written.
    bool morePlanOutput(const QString& name, QString* error = nullptr);
    void Command1_Click(int index);   // 0 新建 1 修改 2 删除 3 关闭
    void List1_MouseMove(const QPoint& pos);
    void refreshButtons();

    QListWidget* List1 = nullptr;
    std::array<QPushButton*, 4> Command1 {};
    winui::BalloonTip* tip = nullptr;
    int hoverItem = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    PlanbayState& m_state;
};

} // namespace planbay
