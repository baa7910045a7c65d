#pragma once
// 字段说明: the column descriptions of one record table of the open
// document, kept in optionTexts 9 as 250 slots (table × 50 + column), each
// followed by Chr(4); a line break is stored as Chr(7) and a comma as "，".
#include <QDialog>
#include <QStringList>
#include <optional>

class QComboBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;

namespace planbay {

inline constexpr int kDescriptionSlots = 250;

// The 251 working entries of a setting (missing pieces empty).
QStringList descriptionEntries(const QString& setting);
// Entries 0 to 249, each followed by Chr(4).
QString descriptionSetting(const QStringList& entries);
// The record table of a number 0 to 4 (汇总 ... 车船明细).
QString recordTableName(int table);
// The columns of a table of the working copy, opened read-only beside the
// velk6 that holds it: all of 汇总, all but the last two of a detail table.
// nullopt when the copy or the table cannot be read.
std::optional<QStringList> listedColumns(const QString& workPath, int table);

class Form5 : public QDialog {
    Q_OBJECT
public:
    // fieldNotes: optionTexts 9, rewritten whenever the window closes.
    Form5(QString& fieldNotes, int table, QWidget* parent = nullptr);
    ~Form5() override;
    // Finds the document through fopen.use and lists its columns; false
    // (after the message) when there is none to list.
    bool listColumns(const QString& programFolder, const QString& documentPath);

    QLabel* Label1 = nullptr;
    QComboBox* Combo1 = nullptr;
    QPlainTextEdit* Text1 = nullptr;
    QPushButton* Command11 = nullptr;

protected:
    void done(int r) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void showSelected();
    void storeText();

    QString& m_fieldNotes;
    int m_table = 0;
    QStringList m_entries;
    bool m_filling = false;
};

} // namespace planbay
