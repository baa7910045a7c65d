/*
 * Turns compound readings typed for a level, a water height or an oil temperature into one field
 * value plus a note, and builds the balloon text that explains them during typing. compoundInput
 * calculates in double and yields what gets stored, while previewOf calculates in float and yields
 * only display text. Both take their numbers through numbersOf, and an empty result means the text
 * has no compound reading to convert or explain.
 */
#include "velk6/entrycells/compoundinput.h"

#include "velk6/entrycells/filingchecks.h"

#include "platform/text/vbconv.h"
#include "platform/text/vbformat.h"

#include <QStringList>

#include <cmath>
#include <limits>
#include <vector>

namespace velk6::entrycells {

namespace {

const QString kLf = QStringLiteral("\n");

QString threeDecimals(const QString& s) { return text::formatText(s, u"0.000"); }
QString threeDecimals(double v) { return text::formatNumber(v, u"0.000"); }

// "-" (or "/") at a position after the trimmed text's first character.
bool joinedBy(const QString& text, QChar c) { return text.trimmed().indexOf(c, 1) >= 1; }

// The numbers of the parts of a compound text; nothing when one is beyond the
// range of a number (a few hundred digits, "1E999"): such a text is then no
// compound input and goes in as typed. `single`: each must also fit a Single.
std::optional<std::vector<double>> numbersOf(const QStringList& parts, bool single = false)
{
    std::vector<double> out;
    for (const QString& p : parts) {
        const std::optional<double> v = text::valInRange(p);
        // The negated comparison also turns away a NaN. With single set, 1E39 is refused: it fits
        // a double but exceeds the float maximum of about 3.4E38, and the later cast to float
        // would be undefined.
        if (!v || (single && !(std::fabs(*v) <= double(std::numeric_limits<float>::max()))))
            return std::nullopt;
        out.push_back(*v);
    }
    return out;
}

} // namespace

std::optional<CompoundValue> compoundInput(const QString& caption, const QString& text, int currentTable,
                                           std::optional<int> referenceHeightMm)
{
    const int kind = std::abs(currentTable);
    if (caption == QStringLiteral("液位_m")) {
        if (!joinedBy(text, u'-') || (kind != 1 && kind != 4) || !referenceHeightMm)
            return std::nullopt;
        const QStringList parts = text.split(u'-');
        const QString d = parts.value(0), i = parts.value(1);
        const auto n = numbersOf({d, i});
        if (!n)
            return std::nullopt;
        // Only the reference is in millimetres; the typed parts are metres. With a reference of
        // 12000, "10-0.128" gives 12 - 10 + 0.128 = 2.128.
        const double level = *referenceHeightMm / 1000.0 - (*n)[0] + (*n)[1];
        return CompoundValue{text::numberText(level), QStringLiteral("(☆下尺") + threeDecimals(d)
                                                          + QStringLiteral("m ☆浸尺") + threeDecimals(i)
                                                          + QStringLiteral("m)")};
    }
    if (caption == QStringLiteral("明水高_m")) {
        if (!joinedBy(text, u'-'))
            return std::nullopt;
        // The layers are not parsed here: the field gets the fixed text M, and the typed layers
        // survive in the note.
        return CompoundValue{QStringLiteral("M"), QStringLiteral("(☆各层水杂m：") + text + QStringLiteral(")")};
    }
    if (caption == QStringLiteral("油温_℃")) {
        if (!joinedBy(text, u'/'))
            return std::nullopt;
        const QStringList points = text.split(u'/');
        const auto n = numbersOf(points);
        if (!n)
            return std::nullopt;
        double sum = 0;
        for (double v : *n)
            sum += v;
        // joinedBy has found a separator, so there are at least two points and the divisor is not
        // zero. "1/0/-0.4" gives 0.6 / 3 = 0.2.
        return CompoundValue{text::numberText(sum / points.size()),
                             QStringLiteral("(☆各点油温℃：") + text + QStringLiteral(")")};
    }
    return std::nullopt;
}

QString remarksWithNote(const QString& remarks, const QString& note)
{
    QString r = remarks;
    // Removing first keeps a reading confirmed twice from leaving its note twice; an empty note
    // leaves the remarks unchanged.
    if (!note.isEmpty())
        r.remove(note);
    return r + note;
}

std::optional<Preview> previewOf(const QString& caption, const QString& typed, const QString& tankName,
                                 int referenceHeightMm, int maxLevelMm)
{
    const QString t = typed.trimmed();
    // A minus in first place is a sign, not a separator: "-0.4" stops here, "10-0.128" goes on.
    if (!t.contains(u'/') && t.indexOf(u'-', 1) < 1)
        return std::nullopt;
    Preview p;
    if (caption == QStringLiteral("液位_m")) {
        const qsizetype at = t.indexOf(u'-');
        float d = 0, i = 0;
        // A text still being typed, such as "10-", has nothing after the minus; it is then read
        // whole into i, and d stays 0.
        const bool split = at > 0 && at < t.size() - 1;
        const auto n = split ? numbersOf({t.left(at), t.mid(at + 1)}, true) : numbersOf({t}, true);
        if (!n)
            return std::nullopt;   // no reading to explain
        if (split) {
            d = float((*n)[0]);
            i = float((*n)[1]);
        } else {
            i = float((*n)[0]);
        }
        const float ref = float(referenceHeightMm) / 1000.0f;
        p.tip = 0;
        // This catches readings typed in millimetres: with a reference of 12 m, "10000-128" has d
        // = 10000 and is implausible.
        p.plausible = ref >= d && float(maxLevelMm) / 1000.0f >= i;
        const QString w = p.plausible ? QString() : kLf + QStringLiteral("液位的单位应为“米”");
        // The breakdown needs d within the reference. "10-128" against a maximum level of 11 m
        // still gets it, with the unit warning appended; "10000-128" gets the warning alone.
        if (d > 0 && d <= ref) {
            p.title = tankName + (w.isEmpty() ? QStringLiteral("空距测量说明：") : QStringLiteral("空距错误："));
            p.text = QStringLiteral("参照高度：") + threeDecimals(double(ref)) + QStringLiteral("米") + kLf
                     + QStringLiteral("下尺高度：") + threeDecimals(double(d)) + QStringLiteral("米") + kLf
                     + QStringLiteral("浸没高度：") + threeDecimals(double(i)) + QStringLiteral("米") + kLf + kLf
                     + QStringLiteral("换算实高 = ") + threeDecimals(double(ref - d + i)) + QStringLiteral(" 米")
                     + kLf + w;
        } else {
            p.title = tankName + QStringLiteral("液位错误：");
            p.text = w;
        }
        return p;
    }
    if (caption == QStringLiteral("明水高_m")) {
        p.tip = 1;
        p.title = tankName + QStringLiteral("水杂说明：");
        p.text = waterLayersText(t);
        return p;
    }
    if (caption == QStringLiteral("油温_℃") && t.contains(u'/')) {
        const QStringList points = t.split(u'/');
        const auto n = numbersOf(points, true);
        if (!n)
            return std::nullopt;
        p.tip = 2;
        p.title = tankName + QStringLiteral("各点温度说明：");
        p.text = QStringLiteral("共测量 %1 点温度。").arg(points.size()) + kLf
                 + QStringLiteral("按从上到下的顺序，各点温度分别为：") + kLf;
        // The mean is taken from the unrounded numbers, although the points are listed with one
        // decimal.
        float sum = 0;
        for (int k = 0; k < points.size(); ++k) {
            sum += float((*n)[size_t(k)]);
            p.text += QStringLiteral("第%1点 ").arg(k + 1) + text::formatText(points[k], u"0.0")
                      + QStringLiteral(" ℃") + kLf;
        }
        p.text += kLf + QStringLiteral("平均油温：") + text::singleText(sum / float(points.size()))
                  + QStringLiteral(" ℃");
        return p;
    }
    return std::nullopt;
}

} // namespace velk6::entrycells
