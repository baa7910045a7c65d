#include "velk6/program/recordkeys.h"

#include "platform/db/recordset.h"
#include "platform/text/vbformat.h"

#include <QSet>

namespace velk6 {

namespace {

constexpr int summaryKeyLength = 15;
constexpr int detailKeyLength = 20;
// A moment whose thousand counters are all taken moves on by a second; a
// table cannot fill this many seconds in a row.
constexpr int maxSecondsTried = 86400;

// The keys of `table` that begin with `prefix` and are `length` long, folded
// to lower case (the tables compare keys without regard to case), in one
// query. DISTINCT makes the record set read its rows in one pass.
db::Result<QSet<QString>> takenKeys(db::Connection& conn, const QString& table, const QString& keyColumn,
                                    const QString& prefix, int length)
{
    db::Recordset rs;
    // The prefix is bound; LIKE may give more rows than the prefix names
    // (a "%" or "_" in it), never fewer, and the test below keeps the right ones.
    const db::Status st = rs.open(conn,
                                  QStringLiteral("select distinct ") + keyColumn + QStringLiteral(" from ") + table
                                      + QStringLiteral(" where ") + keyColumn + QStringLiteral(" like ?"),
                                  {prefix + u'%'}, db::CursorType::ForwardOnly, db::LockType::ReadOnly);
    if (!st)
        return st.error();
    QSet<QString> keys;
    const QString lowerPrefix = prefix.toLower();
    // Moving on in a read-only set fails only past the end, where eof() ends the loop.
    for (; !rs.eof(); (void)rs.moveNext()) {
        const QString key = rs.text(0).toLower();
        if (key.size() == length && key.startsWith(lowerPrefix))
            keys.insert(key.mid(prefix.size()));
    }
    return keys;
}

} // namespace

QString detailSuffix(QChar adminLetter, int n)
{
    if (adminLetter == u' ')
        return QStringLiteral("%1").arg(n, 4, 10, QLatin1Char('0'));
    QString s(adminLetter);
    s += QChar(u'a' + n / 676);
    s += QChar(u'a' + n / 26 % 26);
    s += QChar(u'a' + n % 26);
    return s;
}

int detailSuffixCount(QChar adminLetter) { return adminLetter == u' ' ? 10000 : 26 * 26 * 26; }

db::Result<QString> newSummaryKey(db::Connection& conn, const QDateTime& now)
{
    const int first = now.time().msec();
    for (int second = 0; second < maxSecondsTried; ++second) {
        const QString stamp = text::formatDate(now.addSecs(second), u"yymmddhhnnss");
        const auto taken = takenKeys(conn, QStringLiteral("汇总"), QStringLiteral("汇总号"), stamp, summaryKeyLength);
        if (!taken)
            return taken.error();
        for (int i = 0; i < 1000; ++i) {
            const QString counter = QStringLiteral("%1").arg((first + i) % 1000, 3, 10, QLatin1Char('0'));
            if (!taken->contains(counter))
                return stamp + counter;
        }
    }
    return db::Error::make(db::err::UnspecifiedError, QStringLiteral("no free batch key"));
}

db::Result<std::optional<QString>> newDetailKey(db::Connection& conn, const QString& table, const QString& batch,
                                                QChar adminLetter)
{
    const QString prefix = batch.leftJustified(summaryKeyLength, u' ', true) + u'-';
    const auto taken = takenKeys(conn, table, QStringLiteral("明细号"), prefix, detailKeyLength);
    if (!taken)
        return taken.error();
    const int count = detailSuffixCount(adminLetter);
    for (int n = 0; n < count; ++n) {
        const QString suffix = detailSuffix(adminLetter, n);
        if (!taken->contains(suffix.toLower()))
            return std::optional<QString>(prefix + suffix);
    }
    return std::optional<QString>();
}

} // namespace velk6
