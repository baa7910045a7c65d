/*
 * Builds the companion programs' arguments; only the sort key is checked.
 */
#include "velk6/program/companionlines.h"

namespace velk6 {

QString queryArgs()
{
    return QStringLiteral("usercdf.tmp");
}

QString docListArgs(const QString& sortKey)
{
    QString bare = sortKey;
    bare.remove(QStringLiteral(" DESC"));
    // The surrounding blanks force a whole-name match: "文件" alone gives ":", "路径 DESC" passes
    // unchanged.
    if (!sortKey.isEmpty()
        && QStringLiteral(" 常用 路径 文件名 打印任务 修改时间 文件字节 ").contains(QLatin1Char(' ') + bare + QLatin1Char(' ')))
        return sortKey;
    return QStringLiteral(":");
}

QString adminArgs(const QString& mode, const QString& letter, const QString& table)
{
    return mode + letter + table;
}

} // namespace velk6
