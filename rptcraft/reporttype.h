#pragma once
// The report type dialog 报表设置: 报告单, or 流水账 with its 行距 (the rows
// one 复页 occupies), written as the script's settings line.
#include <QDialog>
#include <functional>

class QLabel;
class QLineEdit;
class QRadioButton;
class QWidget;

namespace rptcraft {

// The 行距 box's reading of a text: the whole part of the absolute value of
// the number it begins with (0 when none), at most 32767.
int rowsFromText(const QString& text);

class ReportTypeDialog : public QDialog {
    Q_OBJECT
public:
    explicit ReportTypeDialog(QWidget* owner = nullptr);
    ~ReportTypeDialog() override;

    // The preset of an existing settings line.
    void preset(bool ledger, const QString& rows);
    bool ledger() const;
    QString rowsText() const;
    // The line 确定 writes.
    QString settingsLine() const;

    QRadioButton* reportButton() const { return m_report; }
    QRadioButton* ledgerButton() const { return m_ledger; }
    QLineEdit* rowsBox() const { return m_rows; }
    QWidget* ledgerGroup() const { return m_group; }

private:
    void normaliseRows();

    QRadioButton* m_report;
    QRadioButton* m_ledger;
    QWidget* m_group;
    QLineEdit* m_rows;
};

} // namespace rptcraft

namespace rptcraft {
class ScriptLines;
// Shows the dialog for the current line (preset from the line list's
// hand-over when it came from an existing settings line); 确定 writes the
// settings line there and clears scriptSaved. run shows it (exec by default).
bool editReportType(ScriptLines& lines, QWidget* owner,
                    const std::function<int(ReportTypeDialog&)>& run = {});
} // namespace rptcraft
