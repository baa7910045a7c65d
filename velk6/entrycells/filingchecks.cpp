/*
 * Builds and edits the warning and message texts for typed values, and looks a pipeline up in
 * gxdat.dat. Unit warnings collect as lines behind a text, while filing warnings stand in front of
 * it with a blank line after them. Each remove function strips the message together with the
 * separator its partner added, so the two must change together. The look-up hands its figures on
 * in the tank fields of VesselState.
 */
#include "velk6/entrycells/filingchecks.h"

#include "velk6/entrycells/entrystate.h"

#include "velk6/computation/pipelinelist.h"
#include "velk6/computation/vesselstate.h"

#include "platform/text/vbconv.h"
#include "platform/text/vbformat.h"

#include <QDir>
#include <QFile>

namespace velk6::entrycells {

namespace {
const QString kLf = QStringLiteral("\n");
}

void addUnitWarning(QString& warnings, const QString& message)
{
    // Adding the same message twice leaves one line, so the check can run again at every change of
    // the cell.
    if (!warnings.contains(message))
        warnings += kLf + message;
}

void removeUnitWarning(QString& warnings, const QString& message)
{
    warnings.remove(kLf + message);
}

void putWarningInFront(QString& filingText, const QString& warning)
{
    filingText = warning + kLf + kLf + filingText;
}

void removeWarning(QString& filingText, const QString& warning)
{
    filingText.remove(warning + kLf + kLf);
}

namespace {

// A stored metre figure in whole millimetres, ties to even; 0 when it is no number.
int32_t millimetres(const QString& metres)
{
    const auto v = text::parseNumber(metres.trimmed());
    if (!v)
        return 0;
    const double mm = text::roundEven(*v * 1000.0);
    // The range test is negated so that NaN, which fails both comparisons, also ends in 0.
    // Converting a double outside the range of int32_t would be undefined.
    if (!(mm > -2147483648.0 && mm < 2147483647.0))
        return 0;
    return int32_t(mm);
}

} // namespace

QByteArray readOrCreate(const QString& path)
{
    QFile f(path);
    if (!f.exists()) {
        // Opening for writing is what creates the empty file; f closes it when it goes out of
        // scope.
        f.open(QIODevice::WriteOnly);
        return {};
    }
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

void lookupPipeline(computation::VesselState& vessel, const QString& folder, const QString& pipeline)
{
    // Cleared before the search, so that a failed look-up does not leave the figures of the
    // pipeline looked up before.
    vessel.tankReferenceHeight = 0;
    vessel.tankRoofWeight = 0;
    vessel.tankUncertainBottom = 0;
    const QByteArray bytes = readOrCreate(QDir(folder).filePath(QStringLiteral("gxdat.dat")));
    const auto entry = pipeline.isEmpty() ? std::nullopt : computation::findPipeline(bytes, pipeline);
    if (entry) {
        // A length of "1250.5" becomes 1250500 and a diameter of "0.325" becomes 325, while the
        // text below shows both in metres.
        vessel.tankReferenceHeight = millimetres(entry->length);
        vessel.tankRoofWeight = millimetres(entry->diameter);
        vessel.tankUncertainTop = entry->product.contains(QStringLiteral("原油")) ? 1 : 0;
        vessel.tankUncertainBottom = entry->insulated() ? 1 : 0;
        const QString pattern = QStringLiteral("0.000");
        vessel.tankFilingText = QStringLiteral("总长度：") + text::formatText(entry->length, pattern)
                                + QStringLiteral("米") + kLf + QStringLiteral("内径：")
                                + text::formatText(entry->diameter, pattern) + QStringLiteral("米") + kLf
                                + QStringLiteral("设计介质：☆") + entry->product + QStringLiteral("☆") + kLf
                                + QStringLiteral("保温层：☆") + entry->insulation + QStringLiteral("☆");
    } else if (!pipeline.isEmpty()) {
        vessel.tankFilingText = QStringLiteral("☆错误☆：管线号尚未备案！") + kLf
                                + QStringLiteral("如果您要将当前管线备案，请按以下步骤进行：") + kLf
                                + QStringLiteral("    1.填写内径、长度，检查介质种类、是否有保温层；") + kLf
                                + QStringLiteral("    2.计算一次。");
    } else {
        vessel.tankFilingText = QStringLiteral("☆错误☆：无管线号！");
    }
}

QString waterLayersText(const QString& layers)
{
    const QStringList parts = layers.split(u'/');
    // "3.2-2.1/2.1-0" has two parts; the first gives the line "第1层 3.2m 到 2.1m之间".
    QString t = QStringLiteral("未完全沉降，共有%1层：").arg(parts.size()) + kLf;
    for (int i = 0; i < parts.size(); ++i) {
        QString layer = parts[i];
        layer.replace(u'-', QStringLiteral("m 到 "));
        t += QStringLiteral("第%1层 ").arg(i + 1) + layer + QStringLiteral("m之间") + kLf;
    }
    return t;
}

QString waterLayersExplanation(const QString& remarks)
{
    const QString marker = QStringLiteral("☆各层水杂m：");
    const qsizetype at = remarks.lastIndexOf(marker);
    if (at < 0)
        return QStringLiteral("备注字段找不到各层水杂");
    QString layers = remarks.mid(at + marker.size());
    // The note ends at the first closing bracket after the marker; without one, the rest of the
    // remarks counts as layers.
    const qsizetype close = layers.indexOf(u')');
    if (close >= 0)
        layers.truncate(close);
    return waterLayersText(layers);
}

QString lengthMessage(const QString& column, int size, const QString& text, int bytes)
{
    // The caller counts the bytes, because text.size() takes a 汉字 as one where the message takes
    // it as two.
    return kLf + kLf + QStringLiteral("《") + column + QStringLiteral("》的内容不许超过 ") + QString::number(size)
           + QStringLiteral(" 个字符") + kLf + QStringLiteral("“") + text + QStringLiteral("”占用了")
           + QString::number(bytes) + QStringLiteral("个字符（1个汉字算2个字符）");
}

} // namespace velk6::entrycells
