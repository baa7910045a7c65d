#pragma once
// FormGB, the tank record editor (罐表数据维护): one row of table tk with its
// capacity and hydrostatic tables, opened modally by the tank list on the
// current row of its record set.
//
// Nothing is assigned to the row before every check has passed: the dates,
// the steps, the mode of the table and the lines of the summary and
// hydrostatic tables. One Update writes the row; a failed one is cancelled and
// the window keeps its changes.
#include <QDialog>
#include <array>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QGroupBox;

namespace db {
class Recordset;
}

namespace equiplist {

// A tank name that the tank list cannot carry (getAllTanksName parts the
// names with ","): the refusal when it is typed, and the names already
// stored so, named when the tank database opens.
QString unlistableNameText(const QString& name);
QString unlistableStoredText(const QStringList& names);

class FormGB : public QDialog {
    Q_OBJECT
public:
    // rs stands on the row to edit; recordIsNew: the row was just made by 新建.
    FormGB(db::Recordset& rs, bool recordIsNew, QWidget* parent = nullptr);
    ~FormGB() override;

    bool changed() const;                 // 确定 is enabled
    bool tableChanged() const { return m_tableChanged; }
    bool hydroTableChanged() const { return m_hydroTableChanged; }
    QString lineInformation() const;      // the text of Label1

    // Event handlers, public so that tests reach them as the window does.
    void Command3_Click(int index);       // 0 确定, 1 取消
    void Command2_Click();                // 导出
    void Combo2_Change(int index);

protected:
    void closeEvent(QCloseEvent* e) override;
    void reject() override;

private:
    void buildWindow();
    void loadRow();
    void setChanged();
    void showFrame();
    void optionClicked();
    void updateLineInformation();
    bool save();
    bool checkBeforeSave();
    bool confirmClose();

    db::Recordset& m_rs;
    bool m_recordIsNew;
    bool m_loading = true;
    bool m_tableChanged = false;
    bool m_hydroTableChanged = false;
    bool m_closing = false;
    int m_storedVb1Mod = 1;

    QTabWidget* m_tabs = nullptr;
    std::array<QLineEdit*, 15> Text2{};
    QCheckBox* Check1 = nullptr;
    QCheckBox* Check2 = nullptr;
    QCheckBox* Check3 = nullptr;
    std::array<QRadioButton*, 2> Option2{};
    std::array<QComboBox*, 4> Combo2{};
    QPlainTextEdit* Text1 = nullptr;
    QPlainTextEdit* Text4 = nullptr;
    QLabel* Label1 = nullptr;
    QLabel* Label4 = nullptr;
    QGroupBox* m_tableFrame = nullptr;
    QGroupBox* m_pointFrame = nullptr;
    std::array<QPushButton*, 2> Command3{};
    QPushButton* Command2 = nullptr;
};

} // namespace equiplist
