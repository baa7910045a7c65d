#pragma once
// FormPrint (打印报表): the print dialog of velk6. It lists the print tasks,
// reads the chosen one into the working task, builds its print range with a
// dry run of the report interpreter, and outputs the ticked pages to the
// printer, to a preview workbook or as a single-page test. With printMode 0
// it prints printTaskChoice at once without showing itself.
//
// While it is loaded, tool.tmp in the program folder holds "打印" and the
// print entry of stateFlags is set (through the environment), so that velk6
// refuses documents handed over from outside.
#include "velk6/program/services.h"
#include "velk6/reports/interpreter.h"
#include "velk6/reports/msgboxhost.h"

#include <QDialog>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QPushButton;
class QScrollArea;
class QSpinBox;
class QTimer;

namespace workbook {
class Workbook;
}
namespace winui {
class BalloonTip;
}

namespace printing {

// What the dialog reads from and does in velk6 around it.
struct PrintEnvironment {
    QString programFolder;
    QString workbookPassword;
    // The current document (currentSlot).
    QString workPath;
    QString fullPath;
    QString mainBatch;
    QString defaultTask;            // DocSlot::printTask
    int currentTable = 0;
    int formatVersion = 0;
    // The grid: the key at the current row and at the selected rows.
    std::optional<QString> currentKey;
    QStringList selectedKeys;

    QWidget* mainWindow = nullptr;
    std::function<void(bool)> setPrintFlag;              // stateFlags 5
    std::function<void(int panel, const QString&)> statusPanel;
    std::function<void(int value)> progress;             // -1 hides the bar
    // For the print-task editor: the document's default task set ("" clears
    // it) in its slot and in flist.dat, the designer started with its
    // arguments (its task id, 0 on failure), the designer's recent reports.
    std::function<void(const QString&)> setDefaultTask;
    std::function<qint64(const QString&)> startDesigner;
    QStringList recentReports;
    winui::BalloonTip* balloonTip = nullptr;             // the editor's tip (the main window's tip 3)
    // The printer 打印 prints on (velk6's); without one, or while the
    // printer has none installed, 打印 writes a PDF file.
    velk6::PrinterServices* printer = nullptr;
    // Without a printer 打印 writes a PDF file: the save-file dialog that names
    // it (owner the dialog), "" when cancelled.
    std::function<QString(QWidget* owner)> pickPdfFile;
};

// The run's shared objects, owned by velk6.
struct PrintObjects {
    reports::PrintTask& task;
    reports::ParsedScript& script;
    reports::PrintRunState& state;
    int& printMode;
    QString printTaskChoice;
};

// selectedKeyList: each key between apostrophes (an apostrophe inside doubled),
// joined by ","; without selected rows the key at the current row.
QString selectedKeyList(const std::optional<QString>& currentKey, const QStringList& selectedKeys);
// The number at the start of the copies box's text, rounded; 0 without one.
int copiesValue(const QString& text);

class FormPrint : public QDialog {
    Q_OBJECT
public:
    FormPrint(PrintEnvironment env, PrintObjects objects, QWidget* parent = nullptr);
    ~FormPrint() override;

    // The loaded dialog of this process, or null.
    static FormPrint* loaded();

    // Load: the marker, the connection, the keys, the task list; with
    // printMode 0 the print of printTaskChoice and the unload.
    void load();
    // Unload: everything load took is given back. Runs once.
    void unload();
    bool isLoadedDialog() const { return m_loaded; }

    // The commands of the buttons.
    void selectTask(const QString& name);
    void refreshPrintRange(bool resetMacros);
    void singlePageTest();
    void openEditor();
    void printPages(bool preview);
    void label2Msg(const QString& message = {});
    void setListColor();

    QComboBox* Combo1 = nullptr;
    QLineEdit* Text1 = nullptr;
    QSpinBox* UpDown1 = nullptr;
    QListWidget* List1 = nullptr;
    QCheckBox* Check1 = nullptr;
    QPushButton* Command1[5] = {};
    QLabel* Label2 = nullptr;
    QLabel* Image1 = nullptr;
    QTimer* Timer1 = nullptr;
    QScrollArea* hintScroll = nullptr;      // the hint panel scrolls to its last note
    QLabel* printerLabel = nullptr;         // shown when 打印 goes to a PDF file

    // 打印 writes a PDF file: no printer is installed.
    bool printsToPdf() const { return m_toPdf; }

    bool running() const { return m_running; }
    int blinkTicks() const { return m_blinkTicks; }

protected:
    void done(int result) override;
    void reject() override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    void onEditorClosed(const QString& before);
    int run(int mode, int page);
    void setRunning(bool on);
    void onItemChanged(QListWidgetItem* item);
    void onCheck1Clicked();
    void onEntryClicked();
    void onBlinkTick();
    void setTestCaption(int position);
    void hideProgress();
    void finishPreview(const QString& title, const QString& boxTitle);
    QString pageSetTitle() const;
    QString tabTitle(const QString& shown) const;
    // The PDF file 打印 writes without a printer: asked for, and the
    // question when it exists answered; "" when the user gave none.
    QString askPdfFile();
    void writePdf(const QString& path);
    void showFilledWorkbook();

    PrintEnvironment m_env;
    PrintObjects m_obj;
    reports::RunDocument m_doc;
    reports::MsgBoxHost m_host;
    bool m_loaded = false;
    bool m_running = false;
    bool m_bulkTicking = false;    // "全部范围" ticks the whole range
    bool m_checkBoxSwitch = false; // a tick changes "全部范围"
    bool m_selfSelect = false;
    int m_blinkTicks = 0;
    QString m_pageFailure;
    int m_pagesOut = 0;            // pages the preview or test command put into its workbook
    QStringList m_notes;           // the notes of the runs of the last command, each once
    bool m_toPdf = false;
    std::unique_ptr<workbook::Workbook> m_pdfBook;   // the pages 打印 collects for the PDF file
};

} // namespace printing
