#include "common/windowsdatabases.h"

#include "common/msgbox.h"
#include "platform/db/jetdocument.h"
#include "platform/winui/programfolder.h"

namespace common {

QStringList convertWindowsDatabases(QWidget* owner, const QString& title, const QStringList& names)
{
    QStringList converted, convertedText, refusedText;
    for (const QString& name : names) {
        const QString path = winui::programFile(name);
        const db::JetConversion c = db::convertJetFileInPlace(path);
        if (c.outcome == db::JetConversion::Converted) {
            converted << path;
            convertedText << path + QStringLiteral("\n    原文件保留为：") + c.keptAs;
        } else if (c.outcome == db::JetConversion::Refused) {
            QString why = c.error.description;
            if (!c.error.detail.isEmpty())
                why += QStringLiteral("（") + c.error.detail + QStringLiteral("）");
            refusedText << path + QStringLiteral("\n    ") + why;
        }
    }
    if (!convertedText.isEmpty())
        myMsgBox(owner,
                 QStringLiteral("下面的文件是旧版系统的数据库，已转换为本系统的格式：\n")
                     + convertedText.join(QStringLiteral("\n")),
                 title, Information);
    if (!refusedText.isEmpty())
        myMsgBox(owner,
                 QStringLiteral("下面的文件是旧版系统的数据库，但无法转换，文件没有任何改动：\n")
                     + refusedText.join(QStringLiteral("\n")),
                 title, Critical, QStringLiteral("知道了"));
    return converted;
}

} // namespace common
