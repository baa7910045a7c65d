// writeBackRecord and waitingForRsUpdate: the computed values and the
// record's scheme copy into the record, committed at once.
#include "velk6/computation/recordcompute.h"

#include "velk6/computation/pipelinelist.h"
#include "velk6/computation/recordscheme.h"
#include "platform/db/recordset.h"
#include "platform/text/seqfile.h"

#include <QFile>

namespace computation {
namespace {

using W = WorkIndex;

struct ColumnWrite {
    const char16_t* column;
    W index;
    int length;   // 0: whole
};

constexpr ColumnWrite everyKind[] = {
    {u"液位_m", W::level, 8}, {u"油温_℃", W::oilTemp, 8}, {u"视温度_℃", W::testTemp, 10},
    {u"视密度_g／cm3", W::testDensity, 10}, {u"含水率％", W::waterPercent, 6}, {u"明水体积_m3", W::waterVolume, 10},
    {u"标准密度_g／cm3", W::density20, 10}, {u"静压力修正值_m3", W::pressureVolume, 10}, {u"VCF", W::vcf, 10},
    {u"标准体积_m3", W::volume20, 14}, {u"毛油量_t", W::grossMass, 14}, {u"净油量_t", W::netMass, 14},
    {u"毛桶", W::grossBarrels, 14}, {u"净桶", W::netBarrels, 14}, {u"环境温度_℃", W::ambientTemp, 10},
    {u"浮顶", W::roofVolume, 10}, {u"15℃密度_g／cm3", W::density15, 10}, {u"桶／吨系数", W::barrelsPerTonne, 10},
    {u"钢膨系数", W::steelFactor, 10}, {u"F值", W::buoyancyFactor, 10}, {u"f值", W::tempCoefficient, 10},
    {u"收付毛量_t", W::receiptGross, 0}, {u"收付净量_t", W::receiptNet, 0}, {u"收付毛桶", W::receiptGrossBarrels, 0},
    {u"收付净桶", W::receiptNetBarrels, 0},
};

constexpr ColumnWrite tankOrVehicle[] = {{u"表载体积_m3", W::tableVolume, 16}};
constexpr ColumnWrite pipeline[] = {
    {u"管线长度_m", W::level, 10}, {u"管线容积_m3", W::tableVolume, 16}, {u"管线内径_m", W::correctionFactor, 6}};
constexpr ColumnWrite flowMeter[] = {
    {u"末次读数_m3", W::level, 0}, {u"首次读数_m3", W::waterLevel, 0}, {u"体积压力系数", W::pressureFactor, 10},
    {u"修正系数", W::correctionFactor, 0}, {u"压力_kPa", W::pressure, 0}};

// The first value of a write-back that its column would not take.
void keepFirstFailure(db::Status& failed, db::Status st)
{
    if (failed && !st)
        failed = std::move(st);
}

// A column the table does not have is passed over.
void assign(db::Recordset& rs, const QString& column, const QString& value, db::Status& failed)
{
    if (rs.field(column).isValid())
        keepFirstFailure(failed, rs.setValue(column, value));
}

// A value column gets the first n characters of its value; a Null column
// stays Null; a column the table does not have is passed over.
void writeColumn(db::Recordset& rs, const QString& column, const QString& value, db::Status& failed)
{
    const db::Field f = rs.field(column);
    if (!f.isValid() || f.isNull())
        return;
    keepFirstFailure(failed, rs.setValue(column, value));
}

// A value the loading stood in for an empty column leaves the column empty.
template <std::size_t N>
void writeColumns(db::Recordset& rs, const WorkValues& v, const ColumnWrite (&columns)[N], db::Status& failed)
{
    for (const ColumnWrite& c : columns)
        if (!v.unentered(c.index))
            writeColumn(rs, QString::fromUtf16(c.column), c.length > 0 ? v[c.index].left(c.length) : v[c.index],
                        failed);
}

RecordScheme currentRecordScheme(const SchemeOptions& o)
{
    RecordScheme s;
    for (int row = 1; row <= 22; ++row)
        s.methods[std::size_t(row)] = o.scheme.method(row);
    s.digits = schemeZeroDigits(o.digits);
    s.functions = o.functions.section(QChar(3), 0, 0);
    s.inputs = o.scheme.inputs;
    s.decimals = o.scheme.decimals;
    return s;
}

void filePipeline(RecordHost& host, db::Recordset& rs)
{
    const WorkValues& v = host.workValues();
    if (!v.known(W::correctionFactor) || !v.known(W::level))
        return;
    const QString name = rs.text(QStringLiteral("管线号"));
    if (name.isEmpty())
        return;
    const QString path = host.programFolder() + QStringLiteral("/gxdat.dat");
    QFile file(path);
    if (!file.exists() && file.open(QIODevice::WriteOnly))
        file.close();
    if (!file.open(QIODevice::ReadOnly))
        return;
    if (findPipeline(file.readAll(), name))
        return;
    file.close();
    if (!fileablePipelineName(name)) {
        host.messageListAdd(QStringLiteral("★管线号含逗号、引号、Chr(1)或换行，未加入管线表："), name);
        return;
    }
    const PipelineEntry entry{name, v[W::level], v[W::correctionFactor], host.slot().recordProduct,
                              rs.text(QStringLiteral("保温")) == QStringLiteral("有") ? QStringLiteral("有保温")
                                                                                     : QStringLiteral("无保温")};
    if (text::appendToFile(path, pipelineLine(entry)))
        host.vesselCellChanged();
}

} // namespace

db::Status writeBackRecord(RecordHost& host, bool waitForUpdate, bool schemeOnly)
{
    db::Recordset* rs = host.recordSet();
    if (!rs)
        return db::Status::failure(db::err::ObjectClosed);
    SlotState& slot = host.slot();
    const SchemeOptions& options = host.options();
    const RecordKind kind = recordKind(slot.currentTable);
    const WorkValues& v = host.workValues();
    const RecordScheme scheme = currentRecordScheme(options);

    db::Status failed;
    if (!schemeOnly) {
        switch (kind) {
        case RecordKind::tank:
        case RecordKind::vehicle:
            if (v[W::waterLevel].contains(u'-'))
                assign(*rs, QStringLiteral("明水高_m"), QStringLiteral("M"), failed);
            else if (!v.unentered(W::waterLevel))
                writeColumn(*rs, QStringLiteral("明水高_m"), v[W::waterLevel].left(8), failed);
            writeColumns(*rs, v, tankOrVehicle, failed);
            break;
        case RecordKind::pipeline:
            writeColumns(*rs, v, pipeline, failed);
            break;
        case RecordKind::flowMeter:
            writeColumns(*rs, v, flowMeter, failed);
            break;
        }
        writeColumns(*rs, v, everyKind, failed);

        QString remark = rs->text(QStringLiteral("备注"));
        remark.remove(u'\r').remove(u'\n').remove(u'\t');
        assign(*rs, QStringLiteral("备注"), remark.trimmed(), failed);
        writeColumn(*rs, QStringLiteral("保温"), slot.insulated ? QStringLiteral("有") : QStringLiteral("无"), failed);
        assign(*rs, QStringLiteral("品名"), slot.recordProduct, failed);
        assign(*rs, QStringLiteral("IO"), encodeIo(scheme), failed);
        // The new-record mark goes with the same commit.
        writeColumn(*rs, QStringLiteral("★"), rs->text(QStringLiteral("★")).remove(QStringLiteral("新")).trimmed(), failed);
    }
    assign(*rs, QStringLiteral("opt"), encodeOpt(scheme, slot.formatVersion), failed);
    // A value its column would not take leaves the record uncommitted, as a
    // failed commit does, and the caller reports it.
    if (!failed)
        return failed;

    if (waitForUpdate) {
        const db::Status st = waitingForRsUpdate(host, *rs, QStringLiteral("明细计算完毕，记录集更新..."));
        if (!st)
            return st;
    }
    if (!schemeOnly && kind == RecordKind::pipeline)
        filePipeline(host, *rs);
    slot.modified = true;
    return {};
}

db::Status waitingForRsUpdate(RecordHost& host, db::Recordset& rs, const QString& status)
{
    host.setStatus(1, QString());
    host.setStatus(4, status);
    host.setProgress(1);
    const db::Status st = rs.lockType() == db::LockType::BatchOptimistic ? rs.updateBatch() : rs.update();
    host.setProgress(100);
    host.hideProgress();
    if (!st) {
        host.setStatus(4, QStringLiteral("记录集更新失败：") + st.error().description);
        return st;
    }
    host.setStatus(4, QStringLiteral("记录集更新完毕。"));
    return {};
}

} // namespace computation
