/*
 * Turns a choice of desktop program into a running process. The command line comes from the
 * settings store, with the built-in one as the default; it is split, its program resolved to a
 * path, and the request handed to the application's process tracker, whose result is returned.
 */
#include "velk6/shell/desktopprograms.h"

#include "platform/ipc/processtracker.h"
#include "velk6/shell/velk6app.h"
#include "platform/winui/settings.h"

#include <QProcess>
#include <QStandardPaths>

namespace velk6 {

namespace {

struct Configured {
    const char* key;
    const char* command;
};

Configured configured(DesktopProgram program)
{
    switch (program) {
    case DesktopProgram::Calculator: return {"Calculator", "gnome-calculator"};
    case DesktopProgram::Keyboard: return {"Keyboard", "onboard"};
    case DesktopProgram::TextViewer: return {"TextViewer", "xdg-open"};
    case DesktopProgram::HelpViewer: return {"HelpViewer", "xdg-open"};
    case DesktopProgram::Spreadsheet: return {"Spreadsheet", "libreoffice --calc"};
    }
    return {"", ""};
}

} // namespace

QString desktopCommand(DesktopProgram program)
{
    const Configured c = configured(program);
    return winui::settings::getSetting(QStringLiteral("velkX"), QStringLiteral("programs"), QString::fromLatin1(c.key),
                                       QString::fromUtf8(c.command));
}

qint64 startDesktopProgram(DesktopProgram program, const QString& file, QString* error)
{
    // The line is split before the file is added, so a path with spaces stays one argument.
    // "libreoffice --calc" gives the program libreoffice and the argument --calc.
    QStringList parts = QProcess::splitCommand(desktopCommand(program));
    if (parts.isEmpty()) {
        if (error)
            *error = QStringLiteral("没有设置启动命令");
        return 0;
    }
    ipc::StartRequest request;
    request.program = parts.takeFirst();
    // Only a bare name is looked up in the search path; one with a slash is passed on as
    // configured.
    if (!request.program.contains(QLatin1Char('/'))) {
        const QString found = QStandardPaths::findExecutable(request.program);
        if (found.isEmpty()) {
            if (error)
                *error = QStringLiteral("系统找不到指定的文件：") + request.program;
            return 0;
        }
        request.program = found;
    }
    request.arguments = parts;
    if (!file.isEmpty())
        request.arguments << file;
    return app().tracker().start(request, error);
}

} // namespace velk6
