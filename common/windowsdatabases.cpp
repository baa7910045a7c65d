#include "common/windowsdatabases.h"

#include "common/cancellable.h"
#include "common/msgbox.h"
#include "platform/db/jetdocument.h"
#include "platform/db/jetreader.h"
#include "platform/winui/programfolder.h"

namespace common {

QStringList convertWindowsDatabases(QWidget* owner, const QString& title, const QStringList& names,
                                    const QString& withoutList)
{
    QStringList converted, convertedText, refusedText;
    bool listRefused = false, tanksRefused = false;
    for (const QString& name : names) {
        const QString path = winui::programFile(name);
        if (!db::jetImageAt(path))
            continue;
        // The reading runs off the window's thread; 取消 leaves the file as it is.
        const db::JetConversion c = waitCancellable<db::JetConversion>(
            owner, title, QStringLiteral("正在转换旧版系统的数据库：\n") + path,
            [&](std::stop_token stop) { return db::convertJetFileInPlace(path, std::move(stop)); });
        if (c.outcome == db::JetConversion::Converted) {
            converted << path;
            convertedText << path + QStringLiteral("\n    原文件保留为：") + c.keptAs;
        } else if (c.outcome == db::JetConversion::Refused) {
            QString why = c.error.number == db::err::JetReadCancelled ? QStringLiteral("转换已取消。") : c.error.description;
            if (!c.error.detail.isEmpty())
                why += QStringLiteral("（") + c.error.detail + QStringLiteral("）");
            refusedText << path + QStringLiteral("\n    ") + why;
            listRefused = listRefused || name.compare(QStringLiteral("flist.dat"), Qt::CaseInsensitive) == 0;
            tanksRefused = tanksRefused || name.compare(QStringLiteral("tkdt6.tkb"), Qt::CaseInsensitive) == 0;
        }
    }
    // One box for both: what was converted, and what could not be.
    QString told;
    if (!convertedText.isEmpty())
        told = QStringLiteral("下面的文件是旧版系统的数据库，已转换为本系统的格式：\n") + convertedText.join(QStringLiteral("\n"));
    if (!refusedText.isEmpty()) {
        // What this run does without them, and what the user can do.
        QString after;
        if (listRefused)
            after += QStringLiteral("\n\n")
                     + (withoutList.isEmpty()
                            ? QStringLiteral("本次运行不使用文档列表：记录文档照常打开，但不列入常用文档，也不记入历史。"
                                             "把 flist.dat 移出程序文件夹（或用数据备份恢复本系统的文档列表）后，"
                                             "下次启动将建立新的文档列表。")
                            : withoutList);
        if (tanksRefused)
            after += QStringLiteral("\n\n油罐数据库不能使用，直到 tkdt6.tkb 换为可以读取的文件"
                                    "（例如用数据备份恢复本系统的油罐数据库）。");
        if (!told.isEmpty())
            told += QStringLiteral("\n\n");
        told += QStringLiteral("下面的文件是旧版系统的数据库，但无法转换，文件没有任何改动：\n") + refusedText.join(QStringLiteral("\n"))
                + after;
    }
    if (!told.isEmpty())
        myMsgBox(owner, told, title, refusedText.isEmpty() ? Information : Critical,
                 refusedText.isEmpty() ? QString() : QStringLiteral("知道了"));
    return converted;
}

} // namespace common
