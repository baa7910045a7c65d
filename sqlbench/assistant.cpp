/*
 * Supplies the entries the input assistant lists and the tip for an entry, putting the query
 * program's own words before the shared reportpick tables. Nothing is kept between calls except
 * constant tip tables.
 */
#include "sqlbench/assistant.h"

namespace sqlbench {

QStringList assistantSqlWords()
{
    // assistantTip finds its own texts by exact comparison, blanks included, so a changed blank
    // here loses the tip there.
    return {" select * from ", " from ", " where ", " group by ", " having in ", " order by ", " asc ",
            " desc ", " avg() ", " in() ", " max() ", " min() ", " sum() ", " count() ", " distinct ",
            " between ", " exists ", " and ", " or ", " not ", " like "};
}

QStringList assistantValues(const QString& item, const QString& q, const QDateTime& now,
                            const std::function<QStringList()>& tankNames)
{
    QStringList entries;
    if (item == QStringLiteral("明细号") || item == QStringLiteral("汇总号"))
        return entries;   // the designer's macros mean nothing here
    entries = reportpick::fixedConstants(item, now);
    // An empty tankNames is allowed and gives no tank entries. The names always get single quotes,
    // whatever q is.
    if (item == QStringLiteral("罐号") && tankNames)
        for (const QString& name : tankNames())
            entries << u'\'' + name + u'\'';
    for (const QString& file : reportpick::nameListFiles(item))
        reportpick::readNameList(file, q, entries);
    return entries;
}

reportpick::Tip assistantTip(QString s)
{
    // Rewritten before any lookup, so the tables below see " 宏 a 的展开 " and not " @a@ ".
    if (s.size() == 5 && s.at(1) == u'@' && s.at(3) == u'@')
        s = s.at(0) + QStringLiteral("宏 ") + s.at(2) + QStringLiteral(" 的展开") + s.at(0);
    // Where the query program says otherwise than the designer.
    static const QList<QPair<QString, QString>> own = {
        {" select * from ", "SQL查询语句，从数据库表中检索数据行和列。"},
        {" asc ", "求绝对值"},
    };
    // Searched first, so an entry here wins over the designer's text for the same word.
    for (const auto& [key, text] : own)
        if (key == s)
            return {s + QStringLiteral("的说明："), text};
    // The designer's table has no entry for these; they explain themselves.
    static const QStringList plain = {" distinct ", " and ", " or ", " not ", " like "};
    if (plain.contains(s))
        return {s + QStringLiteral("的说明："), s};
    reportpick::Tip tip = reportpick::contentTip(s, QStringLiteral("\x01"));
    return tip;
}

} // namespace sqlbench
