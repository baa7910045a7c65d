#include "planbay/program.h"

#include "planbay/permission.h"

#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "platform/winui/programfolder.h"

#include <QApplication>

namespace planbay {

std::unique_ptr<Form1> startOptions(PlanbayState& state, const QString& block,
                                    const std::function<void(Form1*)>& windowMade)
{
    state.programFolder = winui::programFolder();
    state.options = parseSettingsBlock(block);
    common::setProfile(common::companionProfile(QStringLiteral("《选项卡》——") + state.options.documentPath));
    auto form = std::make_unique<Form1>(state);
    if (windowMade)
        windowMade(form.get());
    const RecordRead record = readPermissionRecord(state.programFolder + QStringLiteral("/d0.dll"));
    state.userPasswordText = record.userPasswordText;
    state.recordReadable = record.readable;
    state.recordError = record.error;
    form->Form_Load();
    return form;
}

int run(const std::optional<QString>& commandLine)
{
    if (!commandLine) {
        common::plainMsgBox(nullptr, QStringLiteral("无法读取选项参数，选项卡不能打开。"), QStringLiteral("选项卡"), common::Critical);
        return 1;
    }
    if (commandLine->isEmpty())
        return 0;
    PlanbayState state;
    // SIGTERM closes the dialog from the moment it exists.
    std::unique_ptr<Form1> form = startOptions(state, *commandLine, [](Form1* f) { common::closeOnTerminate(f); });
    form->finished = [] { QCoreApplication::quit(); };
    form->show();
    return QApplication::exec();
}

} // namespace planbay
