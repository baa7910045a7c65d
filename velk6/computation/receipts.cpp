// computeReceipts: a closing measurement against the batch's latest earlier
// first measurement of the same vessel.
#include "velk6/computation/recordcompute.h"

#include "velk6/computation/roundtext.h"
#include "platform/db/recordset.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

namespace computation {
namespace {

using W = WorkIndex;

constexpr W receipts[4] = {W::receiptGross, W::receiptNet, W::receiptGrossBarrels, W::receiptNetBarrels};
constexpr int receiptDecimals[4] = {22, 23, 24, 25};
const char16_t* const firstColumns[4] = {u"毛油量_t", u"净油量_t", u"毛桶", u"净桶"};

QString receipt(double value, const QString& decimals, int i)
{
    QString difference = text::numberText(value).trimmed().left(14);
    return roundText(text::numberText(text::val(difference)), decimalsDigit(decimals, receiptDecimals[i]));
}

// Why no first measurement was found, when the batch has one of the vessel
// that is not earlier than this record (a copied record keeps the time of
// its original): the time to correct. Empty otherwise.
QString whyNoFirst(db::Recordset& record, QString sql, db::Params params, const QString& firstMark)
{
    sql.replace(QStringLiteral(" and 时间 < ?"), QString());
    params.removeLast();
    db::Recordset later(record.connection());
    if (!later.open(sql, params + db::Params{firstMark}, db::CursorType::Static, db::LockType::ReadOnly)
        || later.recordCount() == 0)
        return {};
    // The static set has rows, so its first one can be reached.
    (void)later.moveFirst();
    return QStringLiteral("\n\n本批次") + record.text(3) + QStringLiteral("的") + firstMark + QStringLiteral("计量时间（")
        + later.text(QStringLiteral("时间")) + QStringLiteral("）不早于本记录的时间（") + record.text(QStringLiteral("时间"))
        + QStringLiteral("），") + firstMark + QStringLiteral("计量须在前。请改正本记录的时间（复制的记录带有原记录的时间）后再计算。");
}

} // namespace

bool computeReceipts(RecordHost& host, const QString& gross, const QString& net, const QString& grossBarrels,
                     const QString& netBarrels)
{
    WorkValues& v = host.workValues();
    const SlotState& slot = host.slot();
    const QString& decimals = host.options().scheme.decimals;
    const QString args[4] = {gross, net, grossBarrels, netBarrels};
    const RecordKind kind = recordKind(slot.currentTable);

    if (kind == RecordKind::flowMeter) {
        for (int i = 0; i < 4; ++i)
            v[receipts[i]] = receipt(text::val(args[i]), decimals, i);
        return true;
    }
    auto empty = [&] {
        for (W r : receipts)
            v[r].clear();
    };
    db::Recordset* rs = host.recordSet();
    if (!rs) {
        empty();
        return false;
    }
    const QString mark = rs->text(QStringLiteral("首／末"));
    if (!mark.contains(QStringLiteral("末次"))) {
        empty();
        return false;
    }
    QString firstMark = mark;
    firstMark.replace(QStringLiteral("末次"), QStringLiteral("首次"));
    const auto time = text::parseDate(rs->text(QStringLiteral("时间")));
    const QString vessel = rs->text(3);
    const bool vehicle = kind == RecordKind::vehicle;
    QString vesselColumn = slot.tableName;
    vesselColumn.replace(QStringLiteral("明细"), QStringLiteral("号"));

    // Every value goes in as a parameter, so a quote in a vessel name is a
    // character like any other.
    QString sql = QStringLiteral("select * from ") + slot.tableName + QStringLiteral(" where 明细号 like ? and ")
        + vesselColumn + QStringLiteral(" = ?");
    db::Params params{slot.mainBatch + QLatin1Char('%'), vessel};
    if (vehicle) {
        sql += QStringLiteral(" and 表号／舱号 = ?");
        params << rs->text(QStringLiteral("表号／舱号"));
    }
    sql += QStringLiteral(" and not(★ like '%作废%') and 时间 < ? and 首／末 = ? order by 时间");
    params << (time ? QVariant(*time) : QVariant());

    db::Recordset first(rs->connection());
    db::Status st = first.open(sql, params + db::Params{firstMark}, db::CursorType::Static, db::LockType::ReadOnly);
    if (st && first.recordCount() == 0 && mark.size() > 2) {
        first.close();
        st = first.open(sql, params + db::Params{QStringLiteral("首次")}, db::CursorType::Static, db::LockType::ReadOnly);
    }
    if (!st) {
        empty();
        // Another program holds the file: the busy notice says it (the
        // computation's write then fails the same way).
        if (!host.tellBusy(QStringLiteral("收付计算"), st.number(), st.error().description))
            host.msgBox(BoxOwner::slotWindow, QStringLiteral("查询首次数据失败，收付量为空！\n") + st.message(),
                        QStringLiteral("收付计算"), 48);
        return true;
    }
    if (first.recordCount() == 0) {
        empty();
        host.msgBox(BoxOwner::slotWindow, QStringLiteral("没有首次数据，收付量为空！") + whyNoFirst(*rs, sql, params, firstMark),
                    QStringLiteral("收付计算"), 48);
        return true;
    }
    // The static set has rows, so its last one can be reached.
    (void)first.moveLast();
    for (int i = 0; i < 4; ++i) {
        const double difference = text::val(args[i]) - text::val(first.text(QString::fromUtf16(firstColumns[i])));
        v[receipts[i]] = receipt(difference, decimals, i);
    }
    return true;
}

} // namespace computation
