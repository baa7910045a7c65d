/*
 * Works out the text for a detail record's time field. The batch's start and end are cut out of
 * the summary text by label and parsed; switchedTime compares the given time with them, while
 * uniqueTime asks the database about one time after another. Unreadable input leaves as error 13
 * through mismatch().
 */
#include "velk6/editing/detailtime.h"

#include "platform/text/vbdate.h"

namespace editing {

namespace {

constexpr int typeMismatch = 13;

db::Error mismatch() { return db::Error::make(typeMismatch); }

// The text after `label` up to the next line feed.
QString lineAfter(const QString& text, const QString& label)
{
    const qsizetype at = text.indexOf(label);
    if (at < 0)
        return {};
    const qsizetype from = at + label.size();
    const qsizetype lf = text.indexOf(u'\n', from);
    // A length of -1 makes mid() run to the end, so a label on the last line needs no closing line
    // feed.
    return text.mid(from, lf < 0 ? -1 : lf - from);
}

// The time after " 开始:" (or " 结束:"); on a detail table the status line
// writes the label without its colon.
std::optional<QDateTime> labelledTime(const QString& text, const QString& label)
{
    const QString withColon = lineAfter(text, label + u':');
    return text::parseDate(withColon.isEmpty() ? lineAfter(text, label) : withColon);
}

} // namespace

db::Result<BatchTimes> batchTimes(const QString& batchSummaryText)
{
    const auto start = labelledTime(batchSummaryText, QStringLiteral(" 开始"));
    const auto end = labelledTime(batchSummaryText, QStringLiteral(" 结束"));
    if (!start || !end)
        return mismatch();
    return BatchTimes {*start, *end};
}

db::Result<QString> switchedTime(const QString& timeText, const QString& batchSummaryText, const QDateTime& now)
{
    std::optional<QDateTime> time;
    if (!timeText.trimmed().isEmpty()) {
        time = text::parseDate(timeText);
        if (!time)
            return mismatch();
    }
    const auto batch = batchTimes(batchSummaryText);
    if (!batch)
        return batch.error();
    // The end is tested before the start, so a batch whose two times are equal gives the present.
    // With a batch from 8:00 to 12:00, 8:00 gives 12:00, 12:00 gives now, and 9:15 or an empty
    // text gives 8:00.
    if (time && *time == batch->end)
        return text::plainDateTimeText(now);
    if (time && *time == batch->start)
        return text::plainDateTimeText(batch->end);
    return text::plainDateTimeText(batch->start);
}

db::Result<UniqueTime> uniqueTime(db::Connection& conn, const QString& table, const QString& timeText,
                                  const QString& key)
{
    auto time = text::parseDate(timeText);
    if (!time)
        return mismatch();
    const QString sql =
        QStringLiteral("select count(*) from ") + table + QStringLiteral(" where 时间 = ? and 明细号 <> ?");
    UniqueTime out {timeText, 0};
    // With 8:00:00 and 8:00:01 taken by other records, three queries run and the result is 8:00:02
    // with secondsAdded 2.
    for (;;) {
        const auto n = conn.scalar(sql, {*time, key});
        if (!n)
            return n.error();
        if (n->toLongLong() == 0)
            break;
        *time = time->addSecs(1);
        ++out.secondsAdded;
    }
    if (out.secondsAdded > 0)
        out.text = text::plainDateTimeText(*time);
    return out;
}

QString movedTimeMessage(int seconds)
{
    return QStringLiteral("因输入时间与其它记录重复，所以自动增加") + QString::number(seconds) + QStringLiteral("秒。");
}

} // namespace editing
