/*
 * Totals the detail records of one main batch into its row of 汇总 and reports a fault as number and
 * description. sumBatch runs a BatchSummary, which opens the row, sums each kind, forms the
 * totals, adds the note and writes, in that order. The steps share m_pending, a map from field
 * position to new text. Reads look there before the stored values, so the totals see the fresh
 * sums and the note follows the vessel list. Nothing is assigned to the row before write().
 */
#include "velk6/computation/summarycalc.h"

#include "velk6/computation/flow.h"
#include "velk6/computation/roundtext.h"
#include "velk6/computation/workvalues.h"

#include "platform/db/connection.h"
#include "platform/db/recordset.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <cmath>
#include <map>
#include <optional>
#include <vector>

namespace computation {

namespace {

const QChar LF(10);
const QString kStockHint = QStringLiteral("算法提示：因为动向=存，所以汇总时将对各设备的“盘点”量求和。");
// The null test keeps rows without a mark: "not ★ like" on a Null gives Null, and where drops such
// a row. The brackets hold the "or" together, and the leading "and" means this text must follow
// another condition.
const QString kNotVoid = QStringLiteral("and ( ★ is null  or not ★ like '%作废%' )");
// listVessels reads and writes this position without a look-up by name, so a column inserted
// before it in 汇总 would send the vessel list to another field.
constexpr int kVesselListField = 11;   // 备注 in the summary table

struct Fault {
    int number = 0;
    QString description;
};

Fault faultOf(const db::Error& e) { return {e.number, e.description}; }
Fault faultOf(int number) { return {number, db::errorDescription(number)}; }

// k is the array index without a check and must lie in 0 to 4. The result is also part of table
// and column names: 1 gives 罐明细, 罐个数 and 罐号, so a changed name here changes the SQL.
QString kindName(int k)
{
    static const char16_t* names[] = {u"", u"罐", u"管线", u"流量计", u"车船"};
    return QString::fromUtf16(names[k]);
}

QString detailTable(int k) { return kindName(k) + QStringLiteral("明细"); }
// Kind 4 departs from the pattern: its count goes to 舱个数 and its vessels are read from 表号／舱号.
QString countColumn(int k) { return k == 4 ? QStringLiteral("舱个数") : kindName(k) + QStringLiteral("个数"); }
QString vesselColumn(int k) { return k == 4 ? QStringLiteral("表号／舱号") : kindName(k) + QStringLiteral("号"); }

// A sum or count as text; Null stays Null.
QVariant sumText(const QVariant& v)
{
    if (v.isNull())
        return {};
    bool isNumber = false;
    const double d = v.toDouble(&isNumber);
    // A value that does not convert to a number passes through as it came.
    return isNumber ? QVariant(text::numberText(d)) : v;
}


// Each step answers goOn, or stop with the fault kept in m_fault; the first
// stop ends the calculation.
class BatchSummary {
public:
    // Only a reference is kept, so the request must outlive this object; sumBatch meets this by
    // building and running it in one expression.
    explicit BatchSummary(const SummaryRequest& r) : r(r) {}

    SummaryOutcome run()
    {
        SummaryOutcome out;
        // A run-time fault of a conversion (a stored text beyond the range
        // of a number, read by Val) ends the calculation as any other fault:
        // reported, with the summary row unwritten.
        try {
            out.written = steps() == Flow::goOn;
        } catch (const text::VbError& e) {
            keep({e.number(), e.description()});
            out.written = false;
        }
        if (!out.written) {
            out.faultNumber = m_fault.number;
            out.faultDescription = m_fault.description;
        }
        // The hint is handed over even after a fault, because sumKind sets it before its query
        // runs.
        out.stockHint = m_stockHint;
        return out;
    }

private:
    // The order matters: totals() reads sums that sumKind has left in m_pending, and note()
    // appends to a remark that listVessels may have changed. A negative totalMode skips the totals
    // and with them the change to ★.
    Flow steps()
    {
        if (open() == Flow::stop)
            return Flow::stop;
        for (int k : kinds())
            if (sumKind(k) == Flow::stop)
                return Flow::stop;
        if (r.totalMode >= 0 && totals() == Flow::stop)
            return Flow::stop;
        if (note() == Flow::stop)
            return Flow::stop;
        return write();
    }

    void keep(Fault f) { m_fault = std::move(f); }
    Flow fail(Fault f)
    {
        keep(std::move(f));
        return Flow::stop;
    }
    Flow fail(const db::Status& st) { return fail(faultOf(st.error())); }

    // The text of a value that must not be Null (fault 94, as a text
    // parameter gives); nullopt after the fault is kept.
    std::optional<QString> required(const QVariant& v)
    {
        if (v.isNull()) {
            keep(faultOf(db::err::InvalidUseOfNull));
            return std::nullopt;
        }
        return v.toString();
    }

    // Positions count from 1. The totals use 32 to 35 and kind k uses 4k+32 to 4k+35, so 罐 has 36
    // to 39 and 车船 has 48 to 51.
    int d(int position) const { return decimalsDigit(r.decimals, position); }
    // A main batch B7 becomes B7%, which matches a 明细号 that begins with B7.
    db::Params batch() const { return {r.mainBatch + QLatin1Char('%')}; }

    std::vector<int> kinds() const
    {
        // A nonzero currentTable wins over classIndex, and its sign is dropped: -2 selects kind 2.
        if (r.currentTable != 0)
            return {std::abs(r.currentTable)};
        if (r.classIndex == 0)
            return {1, 2, 3, 4};
        if (r.classIndex >= 1 && r.classIndex <= 4)
            return {r.classIndex};
        // With no kind the sum and note loops do not run, but totals() can still work from the
        // stored columns.
        return {};
    }

    Flow open()
    {
        // Without a connection from the caller, conn() hands out m_own, which must be open before
        // the record set uses it.
        if (!r.connection)
            if (db::Status st = m_own.open(r.workPath); !st)
                return fail(st);
        db::Recordset& rs = m_summary;
        rs.setConnection(conn());
        // This record set stays open until write() updates it, hence the keyset cursor and
        // optimistic lock; the detail queries are static and read-only.
        if (db::Status st = rs.open(QStringLiteral("select * from 汇总 where 汇总号 = ?"), {r.mainBatch},
                                    db::CursorType::Keyset, db::LockType::Optimistic);
            !st)
            return fail(st);
        // A batch without a summary row is a fault; no row is added for it.
        if (rs.eof())
            return fail(faultOf(db::err::NoCurrentRecord));
        // Name and stored value share one position, which is also the key of m_pending and the
        // index given to setValue.
        for (int i = 0; i < rs.fieldCount(); ++i) {
            m_names << rs.field(i).name();
            m_stored.push_back(rs.value(i));
        }
        return Flow::goOn;
    }

    // The position of a column of the summary row; nullopt after fault 3265.
    std::optional<int> fieldIndex(const QString& name)
    {
        const qsizetype i = m_names.indexOf(name);
        if (i < 0) {
            keep(faultOf(db::err::ItemNotFound));
            return std::nullopt;
        }
        return int(i);
    }
    // The field as it now stands: written in this run, else stored.
    QVariant value(int i) const
    {
        const auto it = m_pending.find(i);
        return it != m_pending.end() ? QVariant(it->second) : m_stored[std::size_t(i)];
    }
    // nullopt means that the column does not exist. A Null field comes back as a Null QVariant
    // inside the optional, and requiredValue is what turns that into a fault.
    std::optional<QVariant> value(const QString& name)
    {
        const std::optional<int> i = fieldIndex(name);
        return i ? std::optional(value(*i)) : std::nullopt;
    }
    // The field's text, which must not be Null.
    std::optional<QString> requiredValue(const QString& name)
    {
        const std::optional<QVariant> v = value(name);
        return v ? required(*v) : std::nullopt;
    }
    Flow set(const QString& name, const QString& text)
    {
        const std::optional<int> i = fieldIndex(name);
        if (!i)
            return Flow::stop;
        // A second text for the same field replaces the first, and the record set is not touched
        // yet.
        m_pending[*i] = text;
        return Flow::goOn;
    }

    std::optional<db::Recordset> query(const QString& sql)
    {
        db::Recordset rs(conn());
        if (db::Status st = rs.open(sql, batch(), db::CursorType::Static, db::LockType::ReadOnly); !st) {
            keep(faultOf(st.error()));
            return std::nullopt;
        }
        return rs;
    }

    Flow sumKind(int k)
    {
        // The flow meter query ignores stockBatch, so kind 3 gives no hint.
        if (k != 3 && r.stockBatch)
            m_stockHint = kStockHint;
        const QString sql = summarySumQuery(k, r.stockBatch);
        QString values[5] = {QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"), QStringLiteral("0"),
                             QStringLiteral("0")};
        std::optional<db::Recordset> rs = query(sql);
        if (!rs)
            return Flow::stop;
        if (!rs->eof()) {
            // The order is that of the query's columns: count, gross mass, net mass, gross
            // barrels, net barrels. The count takes 0 decimals; kind 2 reads positions 40 to 43
            // for the rest.
            const int decimals[5] = {0, d(4 * k + 32), d(4 * k + 33), d(4 * k + 34), d(4 * k + 35)};
            for (int c = 0; c < 5; ++c) {
                // A sum over no records is Null: the read fails and "0" stays.
                const QVariant v = sumText(rs->value(c));
                if (!v.isNull())
                    values[c] = roundText(v.toString(), decimals[c]);
            }
        }
        const QString kind = kindName(k);
        if (set(kind + QStringLiteral("毛量_t"), values[1]) == Flow::stop
            || set(kind + QStringLiteral("净量_t"), values[2]) == Flow::stop
            || set(kind + QStringLiteral("毛桶"), values[3]) == Flow::stop
            || set(kind + QStringLiteral("净桶"), values[4]) == Flow::stop || set(countColumn(k), values[0]) == Flow::stop)
            return Flow::stop;
        return r.listVessels ? listVessels(k) : Flow::goOn;
    }

    // Each vessel once, in record order; a value contained in the list text
    // already is left out (so T1 after T11 is).
    Flow listVessels(int k)
    {
        std::optional<db::Recordset> rs = query(summaryVesselQuery(k));
        if (!rs)
            return Flow::stop;
        QString list;
        // A static read-only set: moving on within it cannot fail.
        for (; !rs->eof(); (void)rs->moveNext()) {
            const std::optional<QString> v = required(rs->value(0));
            if (!v)
                return Flow::stop;
            if (!list.contains(*v))
                list += *v + QLatin1Char(' ');
        }
        // Without a vessel the remark stays as it is. Otherwise T1 and T2 give 【罐：T1 T2 】, with
        // the blank after the last name kept.
        if (list.trimmed().isEmpty())
            return Flow::goOn;
        const QString segment = QStringLiteral("【") + kindName(k) + QStringLiteral("：") + list + QStringLiteral("】");
        QString old = value(kVesselListField).toString();
        // Taking out an identical segment first keeps a repeated run over the same vessels from
        // stacking it. The new one goes to the front, so after kinds 1 and 2 the segment of 管线
        // stands before that of 罐.
        old.remove(segment);
        m_pending[kVesselListField] = segment + old;
        return Flow::goOn;
    }

    // Fills the four 合计 columns from the columns of the kinds: sums of this run where the kind was
    // summed, stored ones otherwise. A Null in a column the mode needs stops the calculation.
    Flow totals()
    {
        static const char16_t* suffixes[] = {u"毛量_t", u"净量_t", u"毛桶", u"净桶"};
        static const char16_t* totalColumns[] = {u"合计毛量_t", u"合计净量_t", u"合计毛桶", u"合计净桶"};
        for (int c = 0; c < 4; ++c) {
            const QString suffix = QString::fromUtf16(suffixes[c]);
            auto column = [&](int k) { return requiredValue(kindName(k) + suffix); };
            // Two columns added or subtracted as numbers.
            auto combine = [&](int a, int b, double sign) -> std::optional<QString> {
                const std::optional<QString> x = column(a);
                if (!x)
                    return std::nullopt;
                const std::optional<QString> y = column(b);
                if (!y)
                    return std::nullopt;
                // For a kind summed in this run these are the texts already rounded by sumKind, so
                // the total agrees with the columns shown: 10.12 and 5.13 make 15.25 in mode 4.
                const double sum = text::val(*x) + sign * text::val(*y);
                // Beyond the range of a number as VB's sum overflows.
                if (!std::isfinite(sum))
                    throw text::VbError(6);
                return text::numberText(sum);
            };
            std::optional<QString> total;
            // Modes 0 to 3 take over one kind, shifted by one: mode 0 reads kind 1. Mode 5
            // subtracts 车船 from 管线 and can go below zero. A mode not listed leaves in the first
            // round, before a total or ★ is set.
            switch (r.totalMode) {
            case 0: case 1: case 2: case 3: total = column(r.totalMode + 1); break;
            case 4: total = combine(2, 1, 1); break;
            case 5: total = combine(2, 4, -1); break;
            case 6: total = combine(2, 3, 1); break;
            default: return Flow::goOn;
            }
            if (!total || set(QString::fromUtf16(totalColumns[c]), roundText(*total, d(32 + c))) == Flow::stop)
                return Flow::stop;
        }
        // Reached only after all four totals are set. A Null mark is a fault, while an empty one
        // passes; a mark of 新 alone becomes empty.
        std::optional<QString> mark = requiredValue(QStringLiteral("★"));
        if (!mark)
            return Flow::stop;
        return set(QStringLiteral("★"), mark->remove(QStringLiteral("新")).trimmed());
    }

    Flow note()
    {
        QString text;
        for (int k : kinds()) {
            // The note groups by 首／末, a column that the sum of the flow meter table does not use
            // either.
            if (k == 3)
                continue;
            const QString label = r.stockBatch ? QStringLiteral("存量：") : QStringLiteral("收付量：");
            std::optional<db::Recordset> rs = query(summaryNoteQuery(k, r.stockBatch));
            if (!rs)
                return Flow::stop;
            // A static read-only set: moving on within it cannot fail.
            for (; !rs->eof(); (void)rs->moveNext())
                text += kindName(k) + QStringLiteral("“") + rs->text(0) + QStringLiteral("”") + label
                      + QStringLiteral("净重") + sumText(rs->value(1)).toString() + QStringLiteral("吨，")
                      + QStringLiteral("净桶") + sumText(rs->value(2)).toString() + QStringLiteral("桶；");
        }
        if (text.isEmpty())
            return Flow::goOn;
        // Drops the ； that ends the last group; the test above ensures that there is one.
        text.chop(1);
        // value() prefers pending text, so a vessel list set earlier in this run is kept. A Null
        // remark counts as empty text.
        const std::optional<QVariant> remark = value(QStringLiteral("备注"));
        if (!remark)
            return Flow::stop;
        return set(QStringLiteral("备注"), remark->toString() + QStringLiteral("【") + text + QStringLiteral("】"));
    }

    // The one write of the row: the fields change only now, and the record
    // set writes them in one statement; a failed assignment drops the edit.
    Flow write()
    {
        for (const auto& [i, text] : m_pending)
            if (db::Status st = m_summary.setValue(i, text); !st) {
                // The fault being reported is the assignment's; dropping the
                // unwritten edit leaves the stored row as it was either way.
                (void)m_summary.cancelUpdate();
                return fail(st);
            }
        if (db::Status st = m_summary.update(); !st) {
            // As above: the update's fault is the one reported.
            (void)m_summary.cancelUpdate();
            return fail(st);
        }
        return Flow::goOn;
    }

    const SummaryRequest& r;
    db::Connection& conn() { return r.connection ? *r.connection : m_own; }

    // Declared before m_summary and so destroyed after it: the connection outlives the record set
    // that uses it.
    db::Connection m_own;
    db::Recordset m_summary;   // the batch's summary row
    QStringList m_names;
    std::vector<QVariant> m_stored;
    std::map<int, QString> m_pending;
    QString m_stockHint;
    Fault m_fault;
};

} // namespace

// The five columns must keep the order in which sumKind reads them. A record counts only when all
// four amounts are present, so the count and the sums cover the same records. Except for flow
// meters, 首／末 must equal 末次 or 盘点 exactly; longer texts are left to the note.
QString summarySumQuery(int k, bool stockBatch)
{
    if (k == 3)
        return QStringLiteral("select  count(明细号) ,sum(val(收付毛量_t)) ,sum(val(收付净量_t)) , sum(val(收付毛桶)) ,"
                              "sum(val(收付净桶)) from 流量计明细 where 明细号 like ? and not 收付毛量_t is null "
                              "and not 收付净量_t is null and not 收付毛桶 is null and not 收付净桶 is null ")
             + kNotVoid;
    if (stockBatch)
        return QStringLiteral("select count(明细号) , sum(val(毛油量_t)) ,sum(val(净油量_t)) , sum(val(毛桶)) ,"
                              "sum(val(净桶)) from ")
             + detailTable(k)
             + QStringLiteral(" where 明细号 like ? and 首／末 ='盘点' and not 毛油量_t is null "
                              "and not 净油量_t is null and not 毛桶 is null and not 净桶 is null ")
             + kNotVoid;
    return QStringLiteral("select count(明细号), sum(val(收付毛量_t)) ,sum(val(收付净量_t)) , sum(val(收付毛桶)) ,"
                          "sum(val(收付净桶)) from ")
         + detailTable(k)
         + QStringLiteral(" where 明细号 like ? and 首／末 ='末次' and not 收付毛量_t is null "
                          "and not 收付净量_t is null and not 收付毛桶 is null and not 收付净桶 is null ")
         + kNotVoid;
}

// Repeated vessels are returned as they come; listVessels reads column 0 and drops the repeats.
QString summaryVesselQuery(int k)
{
    return QStringLiteral("select ") + vesselColumn(k) + QStringLiteral(" from ") + detailTable(k)
         + QStringLiteral(" where 明细号 like ?  and not ★ like '%作废%'");
}

// Takes what the sum leaves out: a 首／末 such as 末次A contains 末次 without being equal to it. Each
// such text gives one row of name, net mass and net barrels, the order in which note() reads them.
QString summaryNoteQuery(int k, bool stockBatch)
{
    if (stockBatch)
        return QStringLiteral("select 首／末 , sum(val(净油量_t)) , sum(val(净桶)) from ") + detailTable(k)
             + QStringLiteral(" where 明细号 like ? and 首／末 like '%盘点%' and 首／末 <>'盘点' "
                              "and not 净油量_t is null and not 净桶 is null ")
             + kNotVoid + QStringLiteral(" group by 首／末");
    return QStringLiteral("select 首／末 , sum(val(收付净量_t)) , sum(val(收付净桶)) from ") + detailTable(k)
         + QStringLiteral(" where 明细号 like ? and 首／末 like '%末次%' and 首／末 <>'末次' "
                          "and not 收付净量_t is null and not 收付净桶 is null ")
         + kNotVoid + QStringLiteral(" group by 首／末");
}

QString SummaryOutcome::faultReport(const QString& mainBatch) const
{
    // For these three faults the text names the batch and asks for a look through the detail
    // tables before it quotes the description.
    if (faultNumber == db::err::InvalidUseOfNull || faultNumber == db::err::NoCurrentRecord
        || faultNumber == db::err::NotAllowedInContext)
        return mainBatch + QStringLiteral("明细记录不全，请将各明细表查看一遍。") + LF + QStringLiteral("错误内容：“")
             + faultDescription + QStringLiteral("”");
    return faultDescription;
}

SummaryOutcome sumBatch(const SummaryRequest& request)
{
    return BatchSummary(request).run();
}

} // namespace computation
