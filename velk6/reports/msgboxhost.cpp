/*
 * Forwards each request of a report run to the message box library, the Esc latch or a function
 * object set from outside. An unset status, progress or workbook function drops its call silently,
 * while the two page outputs log a warning. Neither case reports anything back to the run.
 */
#include "velk6/reports/msgboxhost.h"

#include "common/msgbox.h"
#include "platform/winui/keystate.h"

#include <QLoggingCategory>

namespace reports {

namespace {
Q_LOGGING_CATEGORY(lcReports, "velk.reports")
}

QString MsgBoxHost::messageBox(Owner owner, const QString& text, const QString& title, int style,
                               const QStringList& captions)
{
    // A QPointer turns null once its widget is destroyed, so the owner passed on can be null.
    QWidget* w = owner == Owner::PrintDialog ? printDialog.data() : mainWindow.data();
    // value(i) gives an empty string past the end, so two captions leave the other five arguments
    // empty.
    auto c = [&](int i) { return captions.value(i); };
    return common::myMsgBox(w, text, title, style, c(0), c(1), c(2), c(3), c(4), c(5), c(6));
}

QString MsgBoxHost::inputBox(const QString& prompt, const QString& title, const QString& defaultText)
{
    return common::msgDialogLog(printDialog.data(), prompt, title, defaultText, true);
}

void MsgBoxHost::armEscape()
{
    winui::keys::armEscape();
}

bool MsgBoxHost::escapePressed()
{
    return winui::keys::escapePressed();
}

void MsgBoxHost::setStatusPanel(int panel, const QString& text)
{
    if (statusPanel)
        statusPanel(panel, text);
}

void MsgBoxHost::setProgress(int value)
{
    if (progress)
        progress(value);
}

void MsgBoxHost::showWorkbook()
{
    if (showWorkbookWindow)
        showWorkbookWindow();
}

void MsgBoxHost::outputPage(const PageOutput& page)
{
    if (pageOutput)
        pageOutput(page);
    else
        qCWarning(lcReports) << "page output is not there yet: page" << page.page;
}

void MsgBoxHost::endTest(const PageOutput& page, const QString& testNotes)
{
    if (testOutput)
        testOutput(page, testNotes);
    else
        qCWarning(lcReports) << "the single-page test output is not there yet: page" << page.page;
}

} // namespace reports
