#pragma once
// The report run's host in velk6: the boxes of common/msgbox.h (owned by the
// print dialog or the main window), the Esc latch of winui::keys, and the
// status and progress bars and page output that the shell and the print
// dialog hand in. Page output and the test output stand behind functions the
// print dialog sets; while it has not, a run that reaches them logs it.
#include "velk6/reports/reporthost.h"

#include <QPointer>
#include <QWidget>
#include <functional>


namespace reports {

class MsgBoxHost : public ReportHost {
public:
    QPointer<QWidget> printDialog;
    QPointer<QWidget> mainWindow;
    std::function<void(int panel, const QString&)> statusPanel;
    std::function<void(int value)> progress;
    std::function<void()> showWorkbookWindow;
    std::function<void(const PageOutput&)> pageOutput;
    std::function<void(const PageOutput&, const QString&)> testOutput;

    QString messageBox(Owner owner, const QString& text, const QString& title, int style,
                       const QStringList& captions) override;
    QString inputBox(const QString& prompt, const QString& title, const QString& defaultText) override;
    void armEscape() override;
    bool escapePressed() override;
    void setStatusPanel(int panel, const QString& text) override;
    void setProgress(int value) override;
    void showWorkbook() override;
    void outputPage(const PageOutput& page) override;
    void endTest(const PageOutput& page, const QString& testNotes) override;
};

} // namespace reports
