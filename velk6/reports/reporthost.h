#pragma once
// What a report run asks of the program around it: the message and input
// boxes, the Esc key, the status and progress bars, and the output of a page.
// velk6 gives the boxes of common/msgbox.h and the key latch of winui
// (msgboxhost.h); tests give scripted answers the same way.
#include <QString>
#include <QStringList>

namespace workbook {
class Workbook;
}

namespace reports {

// One page the run hands over for printing, preview or the test output.
struct PageOutput {
    int mode = 0;            // copies per print call, or -1 for 单页测试
    int page = 0;            // the print-range entry (1 = first line)
    int printMode = 1;       // 1 print, 4 preview
    workbook::Workbook* book = nullptr;   // the filled report workbook (null: none could be opened)
    QString bookError;       // without a book: why it could not be opened
    QString sheet;           // entrySheet(page)
    QString line;            // the page's print-range line
};

class ReportHost {
public:
    virtual ~ReportHost() = default;

    enum class Owner { PrintDialog, MainWindow };
    // myMsgBox with seven button captions (empty = the standard one);
    // returns the chosen button's identifier as text.
    virtual QString messageBox(Owner owner, const QString& text, const QString& title, int style,
                               const QStringList& captions) = 0;
    // msgDialogLog as an input box: the typed text, or Chr(0) on cancel.
    virtual QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) = 0;

    virtual void armEscape() = 0;
    // Lets pending events through, then tells whether Esc was pressed.
    virtual bool escapePressed() = 0;

    virtual void setStatusPanel(int panel, const QString& text) = 0;
    virtual void setProgress(int value) = 0;    // shows the bar
    virtual void showWorkbook() = 0;            // a pause lets the user see the workbook

    // The end of a pass that outputs a page (print or preview), and the end
    // of a 单页测试 (its notes and the test sheet).
    virtual void outputPage(const PageOutput& page) = 0;
    virtual void endTest(const PageOutput& page, const QString& testNotes) = 0;
};

} // namespace reports
