#include "rptcraft/scripteditor/filtertosql.h"

#include <QStringList>

#include <utility>

namespace reportscript {

namespace {

// Each pass shortens the text or replaces a macro, so a text settles after a
// few passes; a batch text that itself holds a macro name would grow it for
// ever, which this bound stops.
constexpr int kMaxPasses = 64;

} // namespace

QString filterToSql(const QString& filter, const QString& mainBatch, const QString& selectedKeyList)
{
    QString batch = mainBatch;
    batch.replace(QLatin1Char('\''), QStringLiteral("''"));
    const QString pattern = QLatin1Char('\'') + batch + QStringLiteral("%'");
    const std::pair<QString, QString> steps[] = {
        {QStringLiteral("$当前汇总号$"), pattern},
        {QStringLiteral("$输出批次$"), pattern},
        {QStringLiteral("$主线批号$"), pattern},
        {QStringLiteral("$主线批次$"), pattern},
        {QStringLiteral("$选定记录号$"), QLatin1Char('(') + selectedKeyList + QLatin1Char(')')},
        {QStringLiteral("  "), QStringLiteral(" ")},
        {QStringLiteral("≠"), QStringLiteral("<>")},
        {QStringLiteral("≤"), QStringLiteral("<=")},
        {QStringLiteral("≥"), QStringLiteral(">=")},
        {QStringLiteral("≈"), QStringLiteral("like")},
        {QStringLiteral(" 非 "), QStringLiteral(" not ")},
        {QStringLiteral(" 并且 "), QStringLiteral(" and ")},
        {QStringLiteral(" 或者 "), QStringLiteral(" or ")},
        {QStringLiteral(" 排序："), QStringLiteral(" order by ")},
        {QStringLiteral("，"), QStringLiteral(",")},
        {QStringLiteral(" 降序"), QStringLiteral(" DESC")},
    };
    QString text = filter;
    for (int pass = 0; pass < kMaxPasses; ++pass) {
        const QString before = text;
        for (const auto& [from, to] : steps)
            text.replace(from, to);
        if (text == before)
            break;
    }
    return text;
}

} // namespace reportscript
