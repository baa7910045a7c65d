#pragma once
// Form3, the query window of sqlbench: the saved queries with their editing
// commands, the run and the export of a query, and the input assistant.
//
// At its start it takes a private copy of the working copy named in
// usercdf.tmp (so every query sees the document as it stood then, unsaved
// edits in velk6 included, and nothing a query does reaches the document)
// and its own copy of the template rcdf.modl for the column lists. Both are
// deleted when the window closes, which also sends QueryClosed to velk6.
//
// The private copy is taken at the start (its read transaction begins in the
// load, so the copy is the working copy as it stood then) but its pages go on
// a thread while the rest of the load runs and the window comes up. Until
// they are there, the first input to the window, and every command that
// reads the copy, waits for them and finishes the copy's part of the load
// first, with its error box in the place the load gives it; a close that is
// not the user's (velk6's SIGTERM) drops the copy instead of waiting.
#include "platform/db/connection.h"
#include "rptcraft/picker/contentpicker.h"
#include "rptcraft/picker/previewgrid.h"

#include <QStringList>
#include <QWidget>
#include <memory>
#include <thread>

class QCheckBox;
class QComboBox;
class QFrame;
class QLabel;
class QListWidget;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;

namespace winui { class BalloonTip; }
namespace workbook_ui { class PreviewWindow; }

namespace sqlbench {

class SnapshotCopy;

class Form3 : public QWidget, public reportpick::PickerHost, public reportpick::PreviewHost {
    Q_OBJECT
public:
    explicit Form3(const QString& programFolder, QWidget* parent = nullptr);
    ~Form3() override;

    // Layouts in twips: window height, Frame1(0) height, Frame2 top.
    struct Layout { int windowHeight, frameHeight, buttonsTop; };
    static constexpr Layout kCollapsed {2295, 1275, 1200};
    static constexpr Layout kExpanded {6615, 5595, 5520};
    static constexpr int kWindowWidth = 8400;

    // ---- events -----------------------------------------------------------
    void Form_Load();
    void Combo2_Click(int index);
    void Command3_Click(int index);   // 0 新建, 1 改名, 2 修改, 3 删除
    void Command2_Click(int index);   // 0 查询, 1 粘贴, 2 关闭, 3 保存
    void Option2_Click(int index);    // category
    void Option3_Click(int index);    // table
    // 6 written, 2 cancelled (or the file could not be written), 0 declined.
    int saveQueries(const QString& title);

    // ---- state ------------------------------------------------------------
    const QStringList& queryTexts() const { return m_queryTexts; }
    int currentQuery() const { return m_currentQuery; }
    bool queriesChanged() const { return m_queriesChanged; }
    bool editExpanded() const { return m_editExpanded; }
    QString privateCopyPath() const { return m_privateCopyPath; }
    QString templateCopyPath() const { return m_templateCopyPath; }
    QString documentFullPath() const { return m_documentFullPath; }
    // Waits for the private copy when it is still being made.
    db::Connection queryConnection();
    // The private copy's pages are still being copied.
    bool copyRunning() const { return m_copyRunning; }
    reportpick::PreviewGrid* resultWindow() const { return m_form4; }
    workbook_ui::PreviewWindow* workbookWindow() const { return m_books; }
    reportpick::ContentPicker* picker() const { return m_picker; }
    winui::BalloonTip* tipObject() const { return m_tip.get(); }
    bool exporting() const { return m_exporting; }

    // ---- controls (objectName in the comment) ------------------------------
    QFrame* Frame1;                  // Frame1(0)
    QFrame* Frame2;
    QFrame* Frame3;
    QComboBox* Combo2;
    QPushButton* Command3[4];        // Command3(0..3)
    QPlainTextEdit* Text1;
    QPushButton* Command2[4];        // Command2(0..3)
    QCheckBox* Check1;
    QRadioButton* Option2[4];        // Option2(0..3)
    QRadioButton* Option3[5];        // Option3(0..4)
    QListWidget* List2[2];           // List2(0), List2(1)
    QLabel* Label4[5];               // Label4(0..4)

    // PickerHost
    QListWidget* itemList() override { return List2[0]; }
    QListWidget* contentList() override { return List2[1]; }
    QPlainTextEdit* conditionBox() override { return Text1; }
    db::Connection templateConnection() override { return m_templateConnection; }
    db::Connection recordConnection() override;
    bool ownContent(reportpick::PickerMode mode, const QString& item, const QString& q, QStringList& entries) override;
    bool showOwnTip(QListWidget* list, const QString& entry) override;
    // PreviewHost
    bool restoresPlacement() const override { return false; }
    bool readOnlyQueries() const override { return false; }
    QString messageTitle() const override { return QStringLiteral("查看"); }
    QString windowTitleFor(const QString& documentPath) const override { return documentPath; }

signals:
    void closed();

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void applyLayout();
    void Text1_Change();
    bool startUpError(const QString& description);   // false: the window closes
    void runQuery();
    void exportResult(const QString& text);
    void exportCellByCell(const QString& text);
    void releaseDatabases();
    void startCopy();
    bool settleCopy();
    void dropCopy();
    void unloadAfterCopyFailure();

    QString m_folder;
    QStringList m_queryTexts;
    int m_currentQuery = -1;
    bool m_queriesChanged = false;
    bool m_editFocused = false;
    bool m_editExpanded = false;
    bool m_programEdit = false;      // the program, not the user, is changing Text1
    QString m_workPath;
    QString m_documentFullPath;
    QString m_privateCopyPath;
    QString m_templateCopyPath;
    db::Connection m_queryConnection;
    db::Connection m_templateConnection;
    bool m_tableSetReady = false;
    std::unique_ptr<winui::BalloonTip> m_tip;
    reportpick::ContentPicker* m_picker = nullptr;
    reportpick::PreviewGrid* m_form4 = nullptr;
    workbook_ui::PreviewWindow* m_books = nullptr;
    bool m_exporting = false;
    bool m_closeAfterExport = false;
    bool m_closing = false;
    // The private copy on its way: the source's snapshot, the thread that
    // copies it and what it ended with (read once the thread is joined).
    std::unique_ptr<SnapshotCopy> m_snapshot;
    std::thread m_copyThread;
    db::Status m_copyStatus;
    bool m_copyRunning = false;
};

} // namespace sqlbench
