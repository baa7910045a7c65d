/*
 * Prepares what the welcome window needs, in three steps that feed each other: buildOptionsFile
 * writes the option file and returns a failure text, installProblemText shapes that for display,
 * and welcomeLines sets it into the fixed text. An empty failure passes through as an empty text,
 * so the caller needs no special case.
 */
#include "welcome/firstrun.h"

#include "common/optionsfile.h"
#include "platform/text/gbk.h"
#include "platform/text/seqfile.h"

#include <QFile>
#include <QtGlobal>

#include <cerrno>

namespace welcome {

QString buildOptionsFile(const QString& folder, const QDateTime& now)
{
    const QString shipped = folder + QStringLiteral("/Options0.dat");
    const QString options = folder + QStringLiteral("/Options.dat");
    // Holds only the latest failure. A failed step does not stop the next ones: Options.dat is
    // still written, from empty bytes if the defaults could not be read.
    QString failure;

    // An existing Options0.dat is not changed; a missing one is made empty.
    QFile defaults(shipped);
    if (!defaults.exists()) {
        if (!defaults.open(QIODevice::WriteOnly))
            failure = text::fileErrorText(errno != 0 ? errno : EACCES, shipped);
        defaults.close();
    }
    QByteArray bytes;
    // If creating the file failed and it still does not exist, neither branch runs and the earlier
    // failure text survives.
    if (defaults.open(QIODevice::ReadOnly))
        bytes = defaults.readAll();
    else if (defaults.exists())
        failure = text::fileErrorText(errno != 0 ? errno : EACCES, shipped, true);

    // Decoded only to count and report bad sequences; the items below are made from the raw bytes.
    const text::GbkDecoded decoded = text::decodeGbk(bytes);
    if (decoded.badSequences > 0)
        qWarning("%s: %d byte sequence(s) not in code page 936, the first at byte %lld, read as U+FFFD",
                 qPrintable(shipped), decoded.badSequences, static_cast<long long>(decoded.firstBadOffset));

    QString error;
    if (!common::writeOptionsFile(options, common::firstRunOptionItems(bytes, now), &error))
        failure = error;
    return failure;
}

QString installProblemText(const QString& failure)
{
    if (failure.isEmpty())
        return {};
    QString text = QStringLiteral("安装有问题：") + failure;
    // The heading takes 6 of the 25 characters, so 19 of the description stay on the first line. A
    // text of exactly 25 is not broken.
    if (text.size() >= 26)
        text.insert(25, QChar(10));
    return text;
}

QStringList welcomeLines(const QString& installProblem)
{
    // Entries not set below stay empty and serve as blank lines. Form1 pages by these indexes,
    // with 36 as its last, so the count must match there.
    QStringList lines(37);
    lines[1] = QStringLiteral("　　　首次运行《澈岚报表》，请阅读以下内容：");
    lines[8] = QStringLiteral("　　　软件运行环境：最低操作系统　　Windows XP SP2");
    lines[9] = QStringLiteral("　　　　　　　　　　基本软件支持　　Microsoft Excel 2003");
    lines[10] = QStringLiteral("　　　　　　　　　　最低屏幕分辨率　1024 × 768 ");
    lines[13] = QStringLiteral("　　　本软件在设计上力求方便用户尽量遵循Excel风格。");
    lines[14] = QStringLiteral("　　　本软件生成的记录文档扩展名为“.rcdf”，支持多文档操");
    lines[15] = QStringLiteral("　作，每个文档可拆分多个窗口。");
    lines[16] = QStringLiteral("　　　建立新记录文档有两种方法：");
    lines[17] = QStringLiteral("　　　１　打开软件后点击主菜单中的【新建】；");
    lines[18] = QStringLiteral("　　　２　右击一个文件夹(或桌面)空白处，在弹出的快捷菜单");
    lines[19] = QStringLiteral("　中点击【新建】再点击【velk记录文档】。");
    lines[20] = QStringLiteral("　　　打开已有记录文档也有两种方法：");
    lines[21] = QStringLiteral("　　　１　打开软件后点击主菜单中的【打开】；或点击【文件】");
    lines[22] = QStringLiteral("　菜单中的常用文档名；");
    lines[23] = QStringLiteral("　　　２　双击一个记录文档(*.rcdf)或用右键打开。");
    lines[24] = QStringLiteral("　　　记录文档也可以另存为.xls类型，用强大的Excel来分析你");
    lines[25] = QStringLiteral("　的记录数据。　");
    lines[27] = QStringLiteral("　　　卸载时,用户生成的数据不会自动删除,需通过手工删除。");
    lines[29] = QStringLiteral("　　　详细用法请查看【帮助】。");
    lines[31] = QStringLiteral("　") + installProblem;
    return lines;
}

} // namespace welcome
