// loadRecordValues: the working values of the current detail record.
#include "velk6/computation/recordcompute.h"

#include "velk6/computation/pipelinelist.h"
#include "velk6/computation/roundtext.h"
#include "platform/db/recordset.h"
#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

#include <QFile>

namespace computation {
namespace {

using W = WorkIndex;

struct Loader {
    RecordHost& host;
    db::Recordset& rs;
    RecordKind kind;
    const QString& decimals;   // of the scheme asked for
    WorkValues& v;
    std::array<bool, inputFlagCount>& inputs;
    QList<W> emptyInputs = {};   // entered values the record leaves empty

    // A column's text; a Null column takes the text of the entry cell of its
    // category, or stays empty when the category has no item on the bar. A
    // column the table does not have reads empty.
    QString column(const QString& name, int category)
    {
        const db::Field f = rs.field(name);
        if (!f.isValid())
            return {};
        const QVariant value = f.value();
        if (!value.isNull())
            return f.text();
        const int position = category >= 0 ? host.fieldSlot(category) : 0;
        return position > 0 ? host.entryCellText(position) : QString();
    }

    QString rounded(const QString& text, int position)
    {
        return roundText(text::numberText(text::val(text)), decimalsDigit(decimals, position));
    }

    // Index i from its column when its input row is set (or always), rounded
    // at its position of the decimals string (0: not rounded).
    void load(W i, bool always = false)
    {
        const WorkValueInfo& info = workValueInfo(i);
        const int k = int(kind) - 1;
        if (!always && !inputs[std::size_t(i)])
            return;
        const QString text = column(workColumn(i, kind), info.entryCategory[std::size_t(k)]);
        const int position = info.decimalsPosition[std::size_t(k)];
        v[i] = position > 0 ? rounded(text, position) : text;
        if (!always && text.trimmed().isEmpty()) {
            v.setUnentered(i, !v[i].isEmpty());
            if (neededInput(i))
                emptyInputs << i;
        }
    }

    // An entered value that stands for a measurement: left empty it reads as
    // 0 and the record is computed with that 0. Free water and water content
    // are left empty when there is none, so they are not needed.
    static bool neededInput(W i)
    {
        return int(i) < inputFlagCount && i != W::waterLevel && i != W::waterPercent && i != W::waterVolume;
    }

    // The water level of a tank or vehicle: "M" takes the layers recorded in
    // the remarks after the last "☆各层水杂m：".
    void loadWaterLevel()
    {
        if (!inputs[1])
            return;
        const QString text = column(workColumn(W::waterLevel, kind), 1).trimmed();
        if (text == QStringLiteral("M")) {
            const QString remark = rs.text(QStringLiteral("备注"));
            const QString marker = QStringLiteral("☆各层水杂m：");
            const qsizetype at = remark.lastIndexOf(marker);
            if (at < 0) {
                v[W::waterLevel].clear();
                return;
            }
            const QString rest = remark.mid(at + marker.size());
            const qsizetype close = rest.indexOf(u')');
            v[W::waterLevel] = close < 0 ? rest : rest.left(close);
        } else if (!text.isEmpty()) {
            v[W::waterLevel] = rounded(text, 2);
        }
    }
};

QDate recordDate(const db::Recordset& rs)
{
    const auto dt = text::parseDate(rs.text(QStringLiteral("时间")));
    return dt ? dt->date() : QDate();
}

} // namespace

RecordKind recordKind(int currentTable)
{
    const int k = std::abs(currentTable);
    return k >= 1 && k <= 4 ? RecordKind(k) : RecordKind::tank;
}

QString batchProduct(const QString& status)
{
    const qsizetype from = status.indexOf(QStringLiteral(" 品名:"));
    if (from < 0)
        return {};
    const qsizetype start = from + 4;
    qsizetype end = status.size();
    for (const QString& stop : {QStringLiteral(" 货主:"), QStringLiteral("\n"), QStringLiteral("\r")}) {
        const qsizetype at = status.indexOf(stop, start);
        if (at >= 0 && at < end)
            end = at;
    }
    return status.mid(start, end - start).trimmed();
}

QStringList loadRecordValues(RecordHost& host, int schemeIndex)
{
    WorkValues& v = host.workValues();
    v.clear();
    db::Recordset* rs = host.recordSet();
    if (!rs)
        return {};
    SlotState& slot = host.slot();
    SchemeOptions& options = host.options();
    const RecordKind kind = recordKind(slot.currentTable);
    Loader in{host, *rs, kind, options.decimals[std::size_t(std::clamp(schemeIndex, 0, 3))], v, options.scheme.inputs};

    host.leaveEntryCell();
    host.commitGridEdits();
    host.setStatus(1, QString());
    host.setStatus(4, QStringLiteral("获取原始数据..."));

    slot.recordProduct = rs->text(QStringLiteral("品名"));
    if (slot.recordProduct.isEmpty())
        slot.recordProduct = batchProduct(slot.batchSummaryText);
    if (kind != RecordKind::flowMeter)
        slot.insulated = rs->text(QStringLiteral("保温")).trimmed() == QStringLiteral("有");

    switch (kind) {
    case RecordKind::tank:
    {
        // An empty 罐号 takes the tank named in the vessel item's entry cell.
        QString tankName = in.column(QStringLiteral("罐号"), 15);
        if (tankName.trimmed().isEmpty() && host.fieldSlot(15) > 0)
            tankName = host.entryCellText(host.fieldSlot(15));
        lookupTank(host.vessel(), host.capacityTables(), tankName, recordDate(*rs));
    }
        in.load(W::level);
        in.loadWaterLevel();
        in.load(W::tableVolume);
        break;
    case RecordKind::pipeline:
        in.load(W::level);
        in.load(W::tableVolume);
        in.load(W::correctionFactor, true);
        applyKindInputFlags(kind, options.scheme.inputs);
        break;
    case RecordKind::flowMeter:
        in.load(W::level);
        in.load(W::waterLevel);
        in.load(W::correctionFactor, true);
        in.load(W::pressure, true);
        applyKindInputFlags(kind, options.scheme.inputs);
        break;
    case RecordKind::vehicle: {
        // A Null 表号／舱号 loads no table: the one of an earlier record is not used.
        const QVariant tableNo = rs->value(QStringLiteral("表号／舱号"));
        lookupCabin(host.vessel(), host.programFolder(), rs->text(3), tableNo.isNull() ? QString() : rs->text(QStringLiteral("表号／舱号")));
        in.load(W::level);
        in.loadWaterLevel();
        in.load(W::tableVolume);
        applyKindInputFlags(kind, options.scheme.inputs);
        in.load(W::trim, true);
        break;
    }
    }
    host.setProgress(20);

    for (W i : {W::oilTemp, W::testTemp, W::testDensity, W::waterPercent, W::waterVolume, W::density20,
                W::pressureVolume, W::vcf, W::volume20, W::grossMass, W::netMass})
        in.load(i);
    in.load(W::ambientTemp, true);
    host.setProgress(40);
    host.setProgress(50);
    if (v[W::ambientTemp].isEmpty()) {
        v[W::ambientTemp] = v.known(W::oilTemp) ? v[W::oilTemp] : QStringLiteral("20");
        v.setUnentered(W::ambientTemp, v.known(W::oilTemp) && v.unentered(W::oilTemp));
    }
    host.setProgress(60);
    if (!v.known(W::correctionFactor) && kind != RecordKind::pipeline)
        v[W::correctionFactor] = QStringLiteral("1");

    // A flow meter's first reading left empty in the record defaults to the
    // last reading of the meter's latest earlier record that is not void.
    if (kind == RecordKind::flowMeter && options.scheme.inputs[1]
        && rs->text(QStringLiteral("首次读数_m3")).trimmed().isEmpty()) {
        const QString meter = rs->text(3);
        const auto time = text::parseDate(rs->text(QStringLiteral("时间")));
        db::Recordset earlier(rs->connection());
        const db::Status st = earlier.open(
            QStringLiteral("select 末次读数_m3 from ") + slot.tableName
                + QStringLiteral(" where 流量计号 = ? and 时间 < ? and not(★ like '%作废%') order by 时间"),
            {meter, time ? QVariant(*time) : QVariant()}, db::CursorType::Static, db::LockType::ReadOnly);
        if (st && earlier.recordCount() > 0) {
            // The static set has rows, so its last one can be reached.
            (void)earlier.moveLast();
            v[W::waterLevel] = in.rounded(earlier.text(0), 2);
            v.setUnentered(W::waterLevel, false);
        } else {
            host.msgBox(BoxOwner::mainWindow, QStringLiteral("没找到流量计号是“") + meter + QStringLiteral("”的较早的记录"),
                        QStringLiteral("流量计首次读数默认值"), 16, QStringLiteral("知道了"));
        }
    }
    host.setProgress(70);

    if (kind == RecordKind::pipeline
        && (v.number(W::correctionFactor) == 0 || (options.scheme.inputs[0] && v.number(W::level) == 0))) {
        const QString path = host.programFolder() + QStringLiteral("/gxdat.dat");
        QFile file(path);
        if (!file.exists() && file.open(QIODevice::WriteOnly))
            file.close();
        if (file.open(QIODevice::ReadOnly)) {
            if (const auto entry = findPipeline(file.readAll(), rs->text(QStringLiteral("管线号")))) {
                if (v.number(W::level) == 0) {
                    v[W::level] = entry->length;
                    v.setUnentered(W::level, false);
                }
                if (v.number(W::correctionFactor) == 0)
                    v[W::correctionFactor] = entry->diameter;
            }
        }
    }
    host.setProgress(80);
    if (v[W::pressure].isEmpty())
        v[W::pressure] = QStringLiteral("0");
    host.setProgress(90);
    if (v[W::trim].isEmpty())
        v[W::trim] = QStringLiteral("0");
    host.setProgress(99);

    // A pipeline's length taken from the pipeline table was not missing.
    QStringList empty;
    for (W i : in.emptyInputs)
        if (v.number(i) == 0)
            empty << workColumn(i, kind);
    return empty;
}

} // namespace computation
