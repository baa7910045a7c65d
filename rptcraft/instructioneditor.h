#pragma once
// The instruction editor 内容编辑: one 报表指令 of the script edited field by
// field on three tabs (目标, 源, 传送), assembled back into its line by 确定.
// Not modal: the main window's list and menus stay disabled while it is open.
#include "platform/db/connection.h"
#include "rptcraft/instruction.h"

#include <QDialog>
#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QGroupBox;
class QWidget;
class QTimer;

namespace winui {
class BalloonTip;
}

namespace rptcraft {

class DesignerWindows;
class ScriptLines;
class WorkbookWindow;

class InstructionEditor : public QDialog {
    Q_OBJECT
public:
    struct Context {
        std::function<db::Connection()> templateConnection;   // the field lists
        std::function<void()> openFilterBuilder;              // 编辑(&E)
        std::function<void()> closed;                         // re-enable the main window
        // The open record document (for the filter builder's 查看): its
        // connection, closed when none is open, and its path.
        std::function<db::Connection()> recordConnection;
        std::function<QString()> recordDocumentPath;
        // The open report's workbook window; nullptr while no report is open.
        std::function<WorkbookWindow*()> reportWorkbook;
        DesignerWindows* windows = nullptr;
    };
    InstructionEditor(ScriptLines& lines, Context context, QWidget* owner = nullptr);
    // The boxes lose the focus while the dialog's widgets are torn down, and
    // their editingFinished must not reach the half-destroyed dialog.
    ~InstructionEditor() override;

    static QString caption();   // "内容编辑"

    // Fills the controls from the line list's hand-over.
    void load();
    // The controls' values as a form.
    InstructionForm form() const;
    // 确定: checks, assembles and stores; false when a check ended it.
    bool confirm();

    QString currentFilter() const;
    void setCurrentFilter(const QString& text);
    bool editorReady() const { return m_ready; }

    // Controls the filter builder and the tests reach.
    QComboBox* tableBox() const { return m_table; }
    QComboBox* fieldBox() const { return m_field; }
    QComboBox* formatBox() const { return m_format; }
    QLineEdit* filterBox() const { return m_filter; }
    QLineEdit* cellBox() const { return m_cell; }
    QLineEdit* sheetBox() const { return m_sheet; }
    QLineEdit* noteBox() const { return m_note; }
    QCheckBox* captureBox() const { return m_capture; }
    QCheckBox* keepVisibleBox() const { return m_keepVisible; }
    const Context& context() const { return m_ctx; }
    QLineEdit* rowNumbersBox() const { return m_rowNumbers; }
    QTabWidget* tabs() const { return m_tabs; }
    QRadioButton* rowNumbersOption() const { return m_rowsNumbers; }
    QLineEdit* columnOffsetBox() const { return m_colOff; }
    QLineEdit* rowOffsetBox() const { return m_rowOff; }
    QComboBox* operationBox() const { return m_operation; }
    QRadioButton* taskOption(int i) const { return m_task[i]; }
    QRadioButton* targetOption(int i) const { return m_target[i]; }
    QRadioButton* outputOption(int i) const { return m_output[i]; }
    QComboBox* outputBox(int i) const { return m_outBox[i]; }
    QLineEdit* formatCellBox() const { return m_formatCell; }
    QGroupBox* filterFrame() const { return m_filterFrame; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    QWidget* targetPage() const;
    QWidget* sourcePage() const;

    void setFilterBuilderOpener(std::function<void()> open) { m_ctx.openFilterBuilder = std::move(open); }

    // The balloon help: fourteen tips, each a title and a text, attached at
    // load to the row, no-source, offset and operation controls.
    struct TipText {
        QString title;
        QString text;
    };
    static constexpr int kBalloonTips = 14;
    static QList<TipText> balloonTipTexts();
    static QString rowRangeHelpText();
    winui::BalloonTip* balloonTip(int i) const { return m_tips[size_t(i)]; }
    // The pointer nudge: on while the pointer was last over an option button
    // or a target box, off over the window's background or a tab page.
    QTimer* pointerNudge() const { return m_nudge; }
    void Timer2_Timer();

    void chooseTable();   // Combo1_Click(1)
    void chooseField();   // Combo1_Click(2)
    void refreshFieldList(int mode);

protected:
    void closeEvent(QCloseEvent* event) override;
    // Esc is the 取消 button: the window closes the way its close box does.
    void reject() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* buildTarget();
    QWidget* buildSource();
    QWidget* buildTransfer();
    void taskChanged();
    void outputChanged();
    void proposeFormats();
    void showRowHelp();
    // Capture mode: the target boxes follow the workbook window's selection.
    void startCapture();
    void stopCapture();
    void captureTick();
    void attachBalloonTips();
    void setUpPointerNudge();

    ScriptLines& m_lines;
    Context m_ctx;
    bool m_ready = false;

    QTabWidget* m_tabs = nullptr;
    QLineEdit *m_sheet = nullptr, *m_cell = nullptr, *m_note = nullptr, *m_colOff = nullptr, *m_rowOff = nullptr;
    QCheckBox* m_capture = nullptr;
    QList<QMetaObject::Connection> m_captureLinks;
    QComboBox *m_table = nullptr, *m_field = nullptr, *m_format = nullptr;
    QLabel *m_fieldLabel = nullptr, *m_rowLabel = nullptr;
    QGroupBox* m_filterFrame = nullptr;
    QGroupBox* m_rowsFrame = nullptr;
    QLineEdit* m_filter = nullptr;
    QPushButton* m_editFilter = nullptr;
    QRadioButton *m_rowsNumbers = nullptr, *m_rowsAll = nullptr, *m_rowsFirst = nullptr;
    QLineEdit* m_rowNumbers = nullptr;
    QRadioButton* m_task[6] = {};
    QRadioButton* m_target[3] = {};
    QLabel *m_taskLabel = nullptr, *m_targetLabel = nullptr;
    QComboBox* m_operation = nullptr;
    QRadioButton* m_output[4] = {};
    QComboBox* m_outBox[5] = {};
    QLabel* m_outLabel[4] = {};
    QLineEdit* m_formatCell = nullptr;
    QLineEdit* m_comment = nullptr;
    QCheckBox* m_keepVisible = nullptr;
    QPushButton *m_ok = nullptr, *m_cancel = nullptr;
    std::array<winui::BalloonTip*, kBalloonTips> m_tips {};
    QTimer* m_nudge = nullptr;
    QList<QWidget*> m_nudgeControls;
};

} // namespace rptcraft

class QAction;
namespace rptcraft {
// Opens the editor beside the main window on the line list's hand-over,
// with the designer's databases, workbook and windows in host; the given
// widgets and menu items stay disabled until it closes, then afterClose runs.
InstructionEditor* openInstructionEditor(ScriptLines& lines, InstructionEditor::Context host, QWidget* owner,
                                         const QList<QWidget*>& disabled, const QList<QAction*>& disabledMenus,
                                         std::function<void()> afterClose);
} // namespace rptcraft
