#pragma once
// The filter builder 筛选条件: the condition (or the free text of a pseudo
// field) of the instruction under edit, with operator labels, the content
// picker, three sort keys, a preview of the matching records and a help
// text. Opened beside the instruction editor; however it closes, the
// editor's condition box gets the condition back.
#include "platform/db/connection.h"
#include "rptcraft/picker/contentpicker.h"
#include "rptcraft/picker/previewgrid.h"
#include "rptcraft/scripteditor/filterlang.h"

#include <QWidget>
#include <functional>
#include <memory>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace rptcraft {

using reportscript::PreviewHooks;
using reportscript::SortKeys;

class DesignerWindows;
class InstructionEditor;

class FilterBuilder : public QWidget, public reportpick::PickerHost, public reportpick::PreviewHost {
    Q_OBJECT
public:
    struct Context {
        std::function<db::Connection()> templateConnection;
        std::function<db::Connection()> recordConnection;   // closed when no document is open
        std::function<QString()> recordDocumentPath;
        std::function<QStringList()> scriptLines;
        DesignerWindows* windows = nullptr;   // open flags and keep-on-top
    };
    FilterBuilder(InstructionEditor* editor, Context context, QWidget* parent = nullptr);
    ~FilterBuilder() override;

    static QString loadCaption();   // "筛选条件"
    // The load sequence: the picker, the stored condition split into the
    // edit box and the sort keys, the placement.
    void load();
    // The opener's captions for the field kind (frame caption T).
    void setKind(const QString& frameCaption, const QString& field);

    // 确定: true when the condition was stored and the window closed.
    bool confirm();
    // 查看: the matching records in the preview grid.
    void view();
    SortKeys sortKeys() const;

    QPlainTextEdit* editBox() const { return m_edit; }
    QComboBox* sortBox(int i) const { return m_keys[i]; }
    QRadioButton* descending(int i) const { return m_desc[i]; }
    QGroupBox* sortArea() const { return m_sortArea; }
    reportpick::ContentPicker* picker() const { return m_picker.get(); }
    reportpick::PreviewGrid* previewGrid() const { return m_grid.get(); }
    QString lastBatch() const { return m_lastBatch; }
    QCheckBox* keepVisibleBox() const { return m_keepVisible; }
    // The hooks of the preview's questions (tests replace the input box).
    PreviewHooks previewHooks;

    // PickerHost
    QListWidget* itemList() override { return m_items; }
    QListWidget* contentList() override { return m_content; }
    QPlainTextEdit* conditionBox() override { return m_edit; }
    QList<QComboBox*> sortKeyBoxes() override;
    db::Connection templateConnection() override;
    db::Connection recordConnection() override;
    QString sourceTable() override;
    QStringList scriptLines() override;
    // PreviewHost
    void previewLoaded(reportpick::PreviewGrid*) override;
    void previewClosed(reportpick::PreviewGrid*) override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void sortRules();
    void textChanged();
    void insertOperator(int index);

    InstructionEditor* m_editor;
    Context m_ctx;
    QString m_lastBatch;
    QGroupBox* m_conditionArea = nullptr;
    QLabel* m_editLabel = nullptr;
    QPlainTextEdit* m_edit = nullptr;
    QRadioButton* m_chinese = nullptr;
    QRadioButton* m_modes[4] = {};
    QRadioButton* m_tables[5] = {};
    QListWidget* m_items = nullptr;
    QListWidget* m_content = nullptr;
    QGroupBox* m_sortArea = nullptr;
    QLabel* m_sqlNote = nullptr;
    QLabel* m_keyLabels[3] = {};
    QComboBox* m_keys[3] = {};
    QRadioButton* m_asc[3] = {};
    QRadioButton* m_desc[3] = {};
    QCheckBox* m_keepVisible = nullptr;
    std::unique_ptr<reportpick::ContentPicker> m_picker;
    std::unique_ptr<reportpick::PreviewGrid> m_grid;
};

} // namespace rptcraft
