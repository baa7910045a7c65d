/*
 * Runs the program from its command line to the end of its event loop: the list is prepared on
 * another thread while the window is built, then handed to the form before Form_Load runs.
 */
#include "docshelf/program.h"

#include "docshelf/form4.h"

#include "common/companionplace.h"
#include "common/ddeclient.h"
#include "common/msgbox.h"
#include "common/windowsdatabases.h"

#include <QCoreApplication>

namespace docshelf {

int run(const QString& commandLine)
{
    const std::optional<QString> key = initialSortKey(commandLine);
    if (!key)
        return 0;
    ShelfState state;
    state.docListSortKey = *key;
    common::MsgBoxProfile profile = common::companionProfile(QString());
    // The lambda reads state when it is called, so the text follows a later change of logDocPath.
    // It holds a reference, so state must outlive any use of the profile.
    profile.documentText = [&state]() -> std::optional<QString> {
        return QStringLiteral("《文档管理器》——") + state.logDocPath;
    };
    common::setProfile(profile);

    // flist.dat is opened, its facts refreshed and its rows read while the
    // window is built.
    std::future<PreparedList> list = prepareList(state.docListSortKey);
    Form4 form(state);
    form.setPreparedList(std::move(list));
    form.setEndHandler([] { QCoreApplication::quit(); });
    common::closeOnTerminate(&form);
    common::centreOnOwner(form);
    form.show();
    form.Form_Load();
    return QCoreApplication::exec();
}

void convertWindowsList()
{
    (void)common::convertWindowsDatabases(
        nullptr, QStringLiteral("记录文档管理器"), {QStringLiteral("flist.dat")},
        QStringLiteral("文档管理器不能使用这个文档列表，列表将是空的。把 flist.dat 移出程序文件夹"
                       "（或用数据备份恢复本系统的文档列表）后，主程序下次启动时将建立新的文档列表。"));
}

} // namespace docshelf
