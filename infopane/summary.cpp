/*
 * summarize() asks the capacity-table object for its tank names and folds each tank's end date
 * into one ValiditySummary, which validityLine() turns into the line shown, with an unreadable
 * database taking the place of the dates.
 */
#include "infopane/summary.h"

#include "gaugetab/velktankrdqn.h"
#include "platform/text/vbdate.h"
#include "platform/text/vberror.h"

namespace infopane {

ValiditySummary summarize(gaugetab::_velktankRdqn* tables, const QDateTime& now)
{
    ValiditySummary s;
    s.earliestEnd = now;
    if (!tables)
        return s;
    QString names;
    try {
        // The work date has to stand before a tank is selected; midnight keeps the time of day out
        // of it.
        tables->setWorkDate(QDateTime(now.date(), QTime(0, 0)));
        names = tables->getAllTanksName();
    } catch (const text::VbError& e) {
        // The selection names the database and why it does not read.
        tables->setTankName(QString());
        QString why = tables->Abstract();
        const QString mark = QStringLiteral("☆错误☆ ");
        s.unreadable = why.startsWith(mark) ? why.mid(mark.size()) : QStringLiteral("无法读取罐容积表数据库：") + e.description();
        return s;
    }
    for (const QString& name : names.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        try {
            tables->setTankName(name);
            const std::optional<QDateTime> end = text::parseDate(tables->DateZ());
            if (!end)
                continue;
            if (!s.latestEnd || *end > *s.latestEnd)
                s.latestEnd = *end;
            // Having started at now, earliestEnd moves only for a tank already expired: with one
            // end last week and one next year it becomes last week and latestEnd next year. A tank
            // that throws is left out and the loop goes on.
            if (*end < s.earliestEnd)
                s.earliestEnd = *end;
        } catch (const text::VbError&) {
        }
    }
    return s;
}

QString validityLine(const ValiditySummary& s)
{
    if (!s.unreadable.isEmpty())
        return QStringLiteral("　　　储罐有效期限　　——　") + s.unreadable;
    return QStringLiteral("　　　储罐有效期限　　——　") + text::generalDateText(s.earliestEnd) + QStringLiteral("部分到期，")
        + (s.latestEnd ? text::generalDateText(*s.latestEnd) : QStringLiteral("1900-1-1")) + QStringLiteral("全部到期");
}

} // namespace infopane
