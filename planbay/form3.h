#pragma once
// 自设函数: the input of one custom-function text of a scheme, either the
// name of an entry-bar function ("[name]") or an expression of its own
// ("{expression}"). It reads the hand-over text when it opens and replaces it
// only on 确定.
#include <QDialog>
#include <array>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QWidget;

namespace planbay {

// The text 确定 stores: name mode "[" + name without brackets + "]", expression
// mode "{" + text with brackets and braces made parentheses + "}"; an empty
// box gives the empty text.
QString functionTextOf(bool expressionMode, const QString& typed);

class Form3 : public QDialog {
    Q_OBJECT
public:
    // handOver: functionHandOver, read now and replaced on 确定.
    Form3(QString& handOver, QWidget* parent = nullptr);
    ~Form3() override;

    // Name box, expression box, the two modes and the buttons (1 确定, 0 取消).
    QLineEdit* nameBox = nullptr;          // Text1(0)
    QPlainTextEdit* expressionBox = nullptr; // Text1(1)
    std::array<QRadioButton*, 2> Option1 {};
    std::array<QPushButton*, 2> Command1 {};
    std::array<QWidget*, 2> Frame1 {};
    std::array<QLabel*, 6> Label1 {};

    // Enables the boxes and modes (the F2 route of a locked scheme disables them).
    void setEditable(bool editable);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void modeChanged();
    QString& m_handOver;
};

} // namespace planbay
