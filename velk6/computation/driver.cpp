// computeRecord: the driver of the record computation.
#include "velk6/computation/recordcompute.h"

#include "velk6/computation/densityrules.h"
#include "velk6/computation/roundtext.h"
#include "velk6/computation/rulegroups.h"
#include "platform/db/recordset.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QRegularExpression>
#include <QFileInfo>
#include <optional>

namespace computation {
namespace {

using W = WorkIndex;

// Position in the scheme's decimals string that sets how many places density15 keeps when
// computeRecord stores it.
constexpr int density15Decimals = 8;

// The stored text holds one block per scheme, separated by character 3, and within a block the
// function texts, separated by character 4. A scheme index beyond the blocks, or a block with
// fewer than six pieces, leaves the remaining texts empty.
std::array<QString, 6> functionTexts(const QString& stored, int schemeIndex)
{
    std::array<QString, 6> out;
    const QStringList pieces = stored.split(QChar(3)).value(schemeIndex).split(QChar(4));
    for (int i = 0; i < 6 && i < pieces.size(); ++i) {
        QString t = pieces[i];
        // Commas and apostrophes are stored as characters 7 and 5 and must be put back before a
        // formula is used; character 23 is dropped.
        t.replace(QChar(7), QLatin1Char(',')).replace(QChar(5), QLatin1Char('\'')).remove(QChar(23));
        out[std::size_t(i)] = t;
    }
    return out;
}

// Every "方案" in the name is removed before one is appended, so a name that already ends in it is
// not doubled: "甲方案" gives "甲方案", and "方案一" gives "一方案".
QString messageTitle(const QString& tableName, QString schemeName)
{
    return tableName + QStringLiteral("计算——") + schemeName.remove(QStringLiteral("方案")) + QStringLiteral("方案");
}

// One forward run of the rule groups. The order matters: densityRules can supply the rho20 that
// vcfRules needs. Only the level, water, standard volume and mass groups can stop the computation.
Flow firstPass(EngineContext& c)
{
    densityRules(c);
    floatingRoofRule(c);
    if (levelVolumeRule(c) == Flow::stop || waterRule(c) == Flow::stop)
        return Flow::stop;
    vcfRules(c);
    hydrostaticRule(c);
    if (standardVolumeRules(c) == Flow::stop || massRules(c) == Flow::stop)
        return Flow::stop;
    netMassRules(c);
    return Flow::goOn;
}

// Runs the groups from the masses back to the level, so that quantities can be derived from later
// ones, then forward again with what was found. The density and VCF rules skip a value that is
// already known, so repeating them fills gaps; the exceptions are a set densityGoal and the f
// coefficient, which is computed anew each time.
Flow backwardAndSecondPass(EngineContext& c)
{
    if (massRules(c) == Flow::stop || standardVolumeRules(c) == Flow::stop)
        return Flow::stop;
    hydrostaticRule(c);
    vcfRules(c);
    densityRules(c);
    if (waterRule(c) == Flow::stop || levelVolumeRule(c) == Flow::stop)
        return Flow::stop;

    // The water rule ran just before the level rule; it runs again here because the forward half
    // starts from the level that rule may have found.
    if (waterRule(c) == Flow::stop)
        return Flow::stop;
    densityRules(c);
    vcfRules(c);
    hydrostaticRule(c);
    if (standardVolumeRules(c) == Flow::stop || massRules(c) == Flow::stop)
        return Flow::stop;
    netMassRules(c);
    return Flow::goOn;
}

// The ★ lines that tell the user what the computation could not do: in the
// message list, and gathered for the status panel and the closing box.
struct Gaps {
    QStringList lines;
    // Writes the line through the context and also keeps it, tag and text joined, for the closing
    // box and the final status.
    void note(EngineContext& c, const QString& tag, const QString& text)
    {
        c.note(tag, text);
        lines << tag + text;
    }
};

// Used both to write the default notes and to recognise them in a stored mark (markWithDefaults).
// If this text changes, notes already stored in records are no longer found and removed.
const QString defaultNoteTail = QStringLiteral("未输入，已按0计算，请补足已知条件。");

// The ★ lines of what the loading found: the entered measurements left
// empty (computed as 0) and a vessel without a filed table.
void reportLoadGaps(EngineContext& c, Gaps& gaps, const QStringList& emptyInputs)
{
    // The tag already ends in "未输入", so mid(3) drops those three characters from the tail and the
    // line does not say it twice.
    for (const QString& column : emptyInputs)
        gaps.note(c, QStringLiteral("★") + column + QStringLiteral("未输入"), defaultNoteTail.mid(3));
    if ((c.kind != RecordKind::tank && c.kind != RecordKind::vehicle) || !c.vessel().noUsableTable())
        return;
    const VesselState& vessel = c.vessel();
    const QString what = c.tank() ? QStringLiteral("罐号“") + vessel.vesselName + QStringLiteral("”")
                                  : QStringLiteral("表号“") + vessel.vesselTableName + QStringLiteral("”");
    // Only the first line of the filing text goes into the message.
    gaps.note(c, QStringLiteral("★") + what + QStringLiteral("没有备案的容积表"),
              QStringLiteral("（") + vessel.tankFilingText.section(QLatin1Char('\n'), 0, 0).trimmed()
                  + QStringLiteral("），无法计算容积。请使用菜单“工具.数据维护.编辑”建立该容积表。"));
}

// The ★ lines of the quantities the scheme computes that stayed empty, with
// the reason; returns their columns.
QStringList reportUncomputed(EngineContext& c, Gaps& gaps)
{
    const CurrentScheme& s = c.scheme;
    QStringList missing;
    // Walks the working values by number, so it relies on the order of WorkIndex: whatever lies
    // between tableVolume and netMass is checked.
    for (int row = int(W::tableVolume); row <= int(W::netMass); ++row) {
        const W i = W(row);
        if (c.inputFlag(i) || c.values.known(i))
            continue;
        if (i == W::vcf && !s.method(5))
            continue;   // the f method has no VCF
        QString why = QStringLiteral("所需数据不全，请补足已知条件或改变算法。");
        // With none of the methods 1, 2 and 18 chosen, the pressure volume can only come from the
        // user's function, so the advice names that function instead of missing data. The standard
        // volume is treated alike for methods 5 and 6.
        if (i == W::pressureVolume && !s.method(1) && !s.method(2) && !s.method(18))
            why = QStringLiteral("方案的静压力修正采用静压力函数，但没有得到函数值，请定义该函数或改变算法。");
        else if (i == W::volume20 && !s.method(5) && !s.method(6))
            why = QStringLiteral("方案的标准体积采用标准体积函数，但没有得到函数值，请定义该函数或改变算法。");
        const QString column = workColumn(i, c.kind);
        gaps.note(c, QStringLiteral("★未算出") + column, QStringLiteral("：") + why);
        missing << column;
    }
    return missing;
}

// The record's ★ mark with the lines of the measurements computed as 0 in
// place of those of an earlier computation, so that the grid, the ticket and
// an export show that its quantities rest on a default. The user's marks
// (serial number, 作废, 书签 ...) stay in front. Nothing is added when the
// mark would not fit its field.
QString markWithDefaults(QString mark, const QStringList& emptyInputs, int size)
{
    // Matches a ★, a run without spaces or another ★, and the full tail, with any blanks in front.
    // "作废 ★甲未输入，已按0计算，请补足已知条件。" becomes "作废", while a ★ text with another ending stays.
    static const QRegularExpression earlier(QStringLiteral("\\s*★[^★\\s]*") + QRegularExpression::escape(defaultNoteTail));
    mark.remove(earlier);
    mark = mark.trimmed();
    QStringList notes;
    for (const QString& column : emptyInputs)
        notes << QStringLiteral("★") + column + defaultNoteTail;
    // The earlier notes are already gone here, so computing again with complete input clears them
    // from the mark.
    if (notes.isEmpty())
        return mark;
    const QString marked = (mark.isEmpty() ? QString() : mark + QLatin1Char(' ')) + notes.join(QLatin1Char(' '));
    // The notes go in whole or not at all: a cut note would lose its tail and a later computation
    // could not remove it. A size of 0 or less sets no limit.
    return size > 0 && marked.size() > size ? mark : marked;
}

bool closesMeasurement(const QString& mark, const QString& batchSummary)
{
    // A stock batch is closed by a stocktaking record ("盘点"), any other batch by its last
    // measurement ("末次").
    const bool stock = batchSummary.contains(QStringLiteral("动向:存"));
    return (mark.contains(QStringLiteral("末次")) && !stock) || (mark.contains(QStringLiteral("盘点")) && stock);
}

} // namespace

// Steps 8 to 13: the passes and the floating roof's state at a computed level.
Flow computePasses(RecordHost& host, EngineContext& c)
{
    WorkValues& v = c.values;
    const CurrentScheme& s = c.scheme;
    // Allows a single restart, so the loop runs the passes at most twice.
    bool restarted = false;
    for (;;) {
        if (firstPass(c) == Flow::stop)
            return Flow::stop;
        // With all six of these given as input, the backward and second passes are skipped, and so
        // is the roof check below.
        if (s.input(0) && s.input(1) && s.input(2) && s.input(3) && s.input(4) && s.input(5))
            return Flow::goOn;
        if (backwardAndSecondPass(c) == Flow::stop)
            return Flow::stop;
        // The roof check concerns a computed level only; an entered one is left alone.
        if (s.input(0))
            return Flow::goOn;
        const VesselState& vessel = c.vessel();
        if (!c.tank() || vessel.tankUncertainTop <= 0)
            return Flow::goOn;   // the roof's state concerns floating-roof tanks only
        // The roof limits are in thousandths of the level's unit: a level of 1.7 is compared as
        // 1700.
        const double level = v.number(W::level) * 1000;
        const int bottom = vessel.tankUncertainBottom;
        const int top = vessel.tankUncertainTop;
        const double roof = v.number(W::roofVolume);
        // The level lies below the zone although a roof volume was used. Everything not entered is
        // cleared, since it was computed with that volume. The level and roof volume were copied
        // above, so the checks below still have the level.
        if (level < bottom && roof > 0) {
            for (int i = 0; i < inputFlagCount; ++i)
                if (!s.input(i))
                    v.at(i).clear();
            // Runs the passes again with no roof volume and no deductions. Without this field
            // slot, or after one restart, the cleared values stay empty and reportUncomputed names
            // those in its range.
            if (host.fieldSlot(14) > 0 && !restarted) {
                v[W::roofVolume] = QStringLiteral("0");
                c.roofVolumeDeduction = 0;
                c.roofWeightDeduction = 0;
                restarted = true;
                continue;
            }
        }
        // Compares the text, so only exactly "0" counts; an empty value does not.
        const bool roofZero = v[W::roofVolume] == QStringLiteral("0");
        // True in two cases: the level lies strictly between bottom and top, or it is above top
        // while the roof volume is "0". With limits 1600 and 1800, level 1700 enters, while 1600
        // and 1800 themselves do not.
        if (!((level <= top || !roofZero) && (level >= top || level <= bottom))) {
            c.note(QStringLiteral("★浮顶未完全浮起，不具备交接计量条件！"), QString());
            // Takes a share of the roof weight by the position in the zone. With limits 1600 and
            // 1800, level 1700 and weight 20000 this is 100 / 200.1 * 20, about 9.995. The added
            // 0.1 keeps the divisor above zero when both limits are equal.
            v[W::roofVolume] = text::numberText((level - bottom) / (double(top - bottom) + 0.1) * vessel.tankRoofWeight / 1000);
            if (level > top) {
                // No exact level can be given, so the middle of the zone is stored: limits 1600
                // and 1800 give 1.7.
                v[W::level] = text::numberText((double(top - bottom) / 2 + bottom) / 1000);
                host.msgBox(BoxOwner::slotWindow, QStringLiteral("根据已知条件推算浮顶未完全浮起，无法得到准确的总液高。"),
                            c.messageTitle, 16, QStringLiteral("知道了"));
            }
        }
        return Flow::goOn;
    }
}

// Checks the selection and program files, loads the record, runs the passes, writes the results
// back and offers the batch summary. A fault up to the end of the passes ends the run with nothing
// written back; later ones are remembered and reported at the end, except a failed write, which
// also ends it.
void computeRecord(RecordHost& host, const QString& schemeName, int schemeIndex)
{
    SchemeOptions& options = host.options();
    SlotState& slot = host.slot();
    const std::array<QString, 6> functions = functionTexts(options.functions, schemeIndex);
    const QString title = messageTitle(slot.tableName, schemeName);

    if (host.selectedUpper() > 0) {
        host.msgBox(BoxOwner::mainWindow, QStringLiteral("每次只能计算一条记录！"), title, 16, QStringLiteral("知道了"));
        return;
    }
    // Any active range ends the computation, but the message appears only when it spans more than
    // one row.
    if (slot.rangeLastRow > 0) {
        if (slot.rangeFirstRow != slot.rangeLastRow)
            host.msgBox(BoxOwner::mainWindow, QStringLiteral("每次只能计算一条记录！"), title, 16, QStringLiteral("知道了"));
        return;
    }
    for (int n = 0; n <= 6; ++n) {
        const QString name = QStringLiteral("d%1.dll").arg(n);
        if (!QFileInfo::exists(host.programFolder() + QLatin1Char('/') + name)) {
            host.msgBox(BoxOwner::mainWindow, QStringLiteral("缺文件") + name, title, 16, QStringLiteral("知道了"));
            return;
        }
    }
    host.setStatus(1, QString());
    db::Recordset* rs = host.recordSet();
    host.clearSchemeChanged();
    host.messageListAdd(QStringLiteral("-"), QString());
    host.messageListAdd(schemeName + QStringLiteral(" 开始计算："), QString());
    host.setProgress(10);

    WorkValues& v = host.workValues();
    const QString key = rs ? rs->text(0) : QString();
    std::optional<QString> fault;   // the description of a run-time fault
    // Reads *fault, so a fault must be set before this is called.
    auto failureReport = [&] {
        const QString answer = host.msgBox(
            BoxOwner::slotWindow,
            QStringLiteral("\n") + slot.tableName + key + QStringLiteral("数据不全，无法完成计算。\n")
                + QStringLiteral("或许因为当前计算公式所需数据不全，改变算法试一下......\n错误类型：") + *fault
                + QStringLiteral("\n\n需要打开记录信息吗？"),
            title, 17, QStringLiteral("打开"));
        if (answer == QStringLiteral("1"))
            host.showRecordInfoPanel();
    };
    // A fault after the passes is remembered and the remaining steps run.
    auto remember = [&](auto step) {
        // Catches only VbError, and the first fault is kept, because later ones may merely follow
        // from it.
        try {
            step();
        } catch (const text::VbError& e) {
            if (!fault)
                fault = e.description();
        }
    };

    if (!rs) {
        host.hideProgress();
        return;
    }
    // Declared outside the try block because the later steps still need it; it is built inside,
    // after loading, since it takes values that loading fills in.
    std::unique_ptr<EngineContext> ctx;
    QStringList uncomputed;
    QStringList emptyInputs;
    Gaps gaps;
    try {
        emptyInputs = loadRecordValues(host, schemeIndex);
        host.unitWarnings().clear();
        ctx = std::make_unique<EngineContext>(host, v, options.scheme, host.unitWarnings(), slot.recordProduct,
                                              recordKind(slot.currentTable), host.gbTables());
        ctx->functionTexts = functions;
        ctx->messageTitle = title;
        ctx->insulated = slot.insulated;
        ctx->schemeDigits = options.digits;
        ctx->vesselFactor = v.number(W::correctionFactor);
        reportLoadGaps(*ctx, gaps, emptyInputs);
        if (const std::optional<QString> unreadable = ctx->loadTables()) {
            fault = *unreadable;
            failureReport();
            host.hideProgress();
            return;
        }
        // A stop is not a fault: the run ends without a failure report, and the record is not
        // written.
        if (computePasses(host, *ctx) == Flow::stop) {
            host.hideProgress();
            return;
        }
        barrelStep(*ctx);
        uncomputed = reportUncomputed(*ctx, gaps);
    } catch (const text::VbError& e) {
        fault = e.description();
        failureReport();
        host.hideProgress();
        return;
    }

    EngineContext& c = *ctx;
    remember([&] {
        // The barrel density is held times 10000: 8505 is stored as 0.8505, before rounding.
        v[W::density15] = roundText(text::numberText(c.barrelDensity / 10000), options.scheme.decimalsAt(density15Decimals));
        v[W::barrelsPerTonne] = text::numberText(c.barrelsFactor);
        v[W::steelFactor] = text::numberText(c.steelExpansionFactor);
        v[W::buoyancyFactor] = text::numberText(c.airBuoyancyFactor);
        v[W::tempCoefficient] = text::numberText(c.fCoefficient);
    });
    slot.mainBatch = key.left(15);
    remember([&] {
        // Cuts the texts to 14 characters without rounding: "12345678.123456" becomes
        // "12345678.12345".
        computeReceipts(host, v[W::grossMass].left(14), v[W::netMass].left(14), v[W::grossBarrels].left(14),
                        v[W::netBarrels].left(14));
    });
    // The warnings do not hold back the results, which are still written below.
    QString& warnings = host.unitWarnings();
    if (!warnings.isEmpty()) {
        warnings.prepend(QStringLiteral("发现以下数据的单位可能有误：\n"));
        host.msgBox(BoxOwner::slotWindow, warnings, title, 16, QStringLiteral("知道了"));
        host.messageListAdd(QStringLiteral("★") + warnings, QString());
    }

    remember([&] {
        const QString star = QStringLiteral("★");
        const QString mark = markWithDefaults(rs->text(star), emptyInputs, rs->field(star).definedSize());
        // A Null mark without notes stays Null; a mark the record cannot
        // take is reported with the run's other faults.
        if (mark != rs->text(star))
            if (const db::Status st = rs->setValue(star, mark); !st && !fault)
                fault = st.message();
    });
    // Comes after the mark is set, so that the mark is already in the record set when the results
    // are written.
    const db::Status written = writeBackRecord(host, true, false);
    if (!written && host.tellBusy(title, written.number(), written.error().description)) {
        // Another program holds the file: the busy notice tells it, and the
        // status says what was not written; nothing is reported computed.
        const QString notWritten = slot.tableName + key + QStringLiteral("记录的计算结果没有写入文档（文档正被其他程序占用），请稍后再算。");
        host.setStatus(4, notWritten);
        host.messageListAdd(notWritten, QString());
        host.hideProgress();
        return;
    }
    if (!written) {
        // Not committed: the changes stay pending and the record is not
        // reported computed.
        fault = QStringLiteral("记录集更新失败，计算结果尚未写入文档（") + written.message() + QStringLiteral("）");
        failureReport();
        host.hideProgress();
        return;
    }
    remember([&] {
        host.setEntryWriteSuspended(true);
        if (!host.entryBarLocked()) {
            host.refreshListing(slot.tableName, std::abs(slot.currentTable));
            host.setEditBoxText(host.entryCellText(host.currentItem()));
        }
        host.setEntryWriteSuspended(false);
    });

    QString suffix;
    // Adds the batch to the space-separated list of those waiting for a summary and returns the
    // words for the closing line.
    auto notSummarised = [&] {
        slot.unsummarisedBatches += slot.mainBatch + QLatin1Char(' ');
        return QStringLiteral("，汇总未更新");
    };
    const QString& digits = options.digits;
    // The fifth character of the digits switches the immediate summary on; a shorter text counts
    // as off.
    if (digits.mid(4, 1) != QStringLiteral("1")) {
        suffix = notSummarised();
    } else if (closesMeasurement(rs->text(QStringLiteral("首／末")), slot.batchSummaryText)) {
        const QString answer = host.msgBox(
            BoxOwner::slotWindow,
            QStringLiteral("执行了") + schemeName.trimmed() + QStringLiteral("，\n") + slot.tableName + key
                + QStringLiteral("记录计算完毕。\n\n") + (gaps.lines.isEmpty() ? QString() : gaps.lines.join(u'\n') + QStringLiteral("\n\n"))
                + QStringLiteral("汇总吗？"),
            title, 65, QStringLiteral("汇总"), QStringLiteral("不汇总"));
        if (answer == QStringLiteral("1")) {
            // The summary runs only once the pending update has succeeded.
            const db::Status st = waitingForRsUpdate(host, *rs, QStringLiteral("记录集更新..."));
            if (!st && !fault)
                fault = st.message();
            // The first digit counts from 1 and the summary's argument from 0, so "3" passes 2.
            if (st && host.runSummary(std::abs(slot.currentTable), int(text::val(digits.left(1))) - 1) == Flow::goOn) {
                host.setStatus(4, QStringLiteral("汇总更新完毕"));
                suffix = QStringLiteral("，汇总更新完毕");
                host.showBatchSummary();
            } else {
                // Not summed: the batch waits with the others, as with the
                // immediate summary off.
                suffix = notSummarised();
            }
        }
    }

    host.setProgress(99);
    host.hideProgress();
    host.setStatus(4, schemeName);
    const QString lockNote = options.scheme.method(21) ? QStringLiteral("，并且记录算法也被锁定 ") : QString();
    const QString left = uncomputed.isEmpty() ? QString() : QStringLiteral("，未算出") + uncomputed.join(u'、');
    const QString end = QStringLiteral("执行了") + schemeName.trimmed() + QStringLiteral("，") + slot.tableName + key
        + QStringLiteral("记录计算完毕") + lockNote + left + suffix + QStringLiteral("。");
    // What is missing comes first, where the panel shows it.
    host.setStatus(4, gaps.lines.isEmpty() ? end : gaps.lines.join(u' ') + QStringLiteral(" —— ") + end);
    host.messageListAdd(end, QString());
    host.messageListAdd(QStringLiteral("-"), QString());
    // The results are already written at this point, so a remembered fault is reported in addition
    // to the closing line.
    if (fault)
        failureReport();
    host.hideProgress();
}

} // namespace computation
