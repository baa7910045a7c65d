/*
 * Builds tank capacity and pressure tables from their stored texts and reads volumes, heights and
 * pressure increases from them by linear interpolation. The tables are parallel columns of heights
 * and volumes closed by a -1 in both, and position 0 has a special part that depends on the
 * builder. The look-ups round their input to a whole number, find the first point not below it and
 * interpolate from the point before. Arithmetic and index errors are thrown as text::VbError and
 * turned into a remark without a value inside the look-up.
 */
#include "gaugetab/captables.h"

#include "gaugetab/tankpack.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <algorithm>
#include <QList>
#include <cmath>
#include <limits>

namespace gaugetab {
namespace {

// VB run-time error numbers; the VbError made from one supplies the description shown in the
// remark.
constexpr int kOverflow = 6;
constexpr int kDivisionByZero = 11;
constexpr int kSubscript = 9;

int32_t clampInt32(double v)
{
    // Written as a negated >= so that NaN lands here too and becomes 0. Converting an out-of-range
    // double to int32_t would be undefined, hence the limits on both sides.
    if (!(v >= double(std::numeric_limits<int32_t>::min())))
        return std::isnan(v) ? 0 : std::numeric_limits<int32_t>::min();
    if (v > double(std::numeric_limits<int32_t>::max()))
        return std::numeric_limits<int32_t>::max();
    return int32_t(v);
}

// Ties go to the even number: 2.5 gives 2 and 3.5 gives 4. Values out of range are clamped here,
// whereas wholeNumber() throws.
int32_t roundedInt32(double v)
{
    return clampInt32(text::roundEven(v));
}

double checked(double v)
{
    // Turns an infinite or NaN result into an overflow error, so that it never reaches
    // numberText() as a number.
    if (!std::isfinite(v))
        throw text::VbError(kOverflow);
    return v;
}

// Division as VB does it: 0/0 overflows, x/0 is a division by zero.
double divide(double a, double b)
{
    if (b == 0.0)
        throw text::VbError(a == 0.0 ? kOverflow : kDivisionByZero);
    return checked(a / b);
}

// A difference of two whole numbers formed as a 32-bit integer.
int32_t difference(int64_t a, int64_t b)
{
    // Formed in 64 bits, so the range can be tested afterwards: 2147483647 - (-1) is 2147483648
    // here and throws.
    const int64_t d = a - b;
    if (d < std::numeric_limits<int32_t>::min() || d > std::numeric_limits<int32_t>::max())
        throw text::VbError(kOverflow);
    return int32_t(d);
}

// Makes an index outside the column a subscript error instead of undefined behaviour. The index is
// signed so that i - 1 at position 0 is caught as well.
template <class T>
T at(const std::vector<T>& v, int64_t i)
{
    if (i < 0 || i >= int64_t(v.size()))
        throw text::VbError(kSubscript);
    return v[size_t(i)];
}

// The whole number of a text as the look-ups read it: the leading number,
// rounded with ties to even; too large for a 32-bit integer overflows.
int32_t wholeNumber(const QString& t)
{
    return text::clng(text::val(t));
}

// The first position from 1 on whose value is >= wanted; nullopt when the end
// mark (a negative value) comes first.
template <class T, class W>
std::optional<int64_t> findPoint(const std::vector<T>& values, bool ordered, int endMark, W wanted)
{
    // The binary search must give the same answer as the scan below, so it is used only if the
    // points from 1 up to the mark ascend and are not negative.
    if (ordered) {
        const auto first = values.begin() + 1;
        const auto last = values.begin() + endMark;
        const auto it = std::lower_bound(first, last, wanted,
                                         [](T value, W w) { return value < w; });
        if (it != last)
            return int64_t(it - values.begin());
        // The scan compares with wanted before it looks for the mark, so the mark itself can
        // match. This matters for a table with no points between 1 and the mark: wanted -1 then
        // returns endMark.
        if (values[size_t(endMark)] >= wanted)
            return endMark;
        return std::nullopt;
    }
    for (int64_t i = 1;; ++i) {
        // Without a mark in the column the scan ends in the subscript error of at(). A summary
        // without items does this: its only entry is the mark at position 0.
        const T value = at(values, i);
        if (value >= wanted)
            return i;
        if (value < 0)
            return std::nullopt;
    }
}

struct Item {
    double first = 0;
    double second = 0;
};

// Items "a,b" joined by Chr(4); blank items hold no point.
std::vector<Item> splitItems(QStringView text)
{
    std::vector<Item> items;
    for (QStringView item : text.split(QChar(4))) {
        if (item.trimmed().isEmpty())
            continue;
        const qsizetype comma = item.indexOf(QLatin1Char(','));
        Item it;
        it.first = storedNumber(comma < 0 ? item : item.left(comma));
        // "5,120" gives 5 and 120; "5" without a comma gives 5 and 0.
        it.second = comma < 0 ? 0.0 : storedNumber(item.mid(comma + 1));
        items.push_back(it);
    }
    return items;
}

// Position 0 is left out because findPoint() starts at 1. Equal neighbours are allowed; a negative
// value is not, since the scan would take it for the end mark.
template <class T>
bool orderedFromOne(const std::vector<T>& values, int endMark)
{
    for (int i = 1; i < endMark; ++i) {
        if (values[size_t(i)] < 0 || (i > 1 && values[size_t(i)] < values[size_t(i - 1)]))
            return false;
    }
    return true;
}

const QString kErrorMark = QStringLiteral("★错误！");

} // namespace

// Text that cannot be read as a number counts as 0, so one bad item does not stop a whole table
// from loading.
double storedNumber(QStringView t)
{
    try {
        return text::val(t);
    } catch (const text::VbError&) {
        return 0.0;
    }
}

// Both columns must already be longer than end; what stood at that position is overwritten.
// finish() comes last because it checks the mark written here.
void CapacityTable::closeAt(int first, int end)
{
    heights[size_t(end)] = -1;
    volumes[size_t(end)] = -1;
    firstPoint = first;
    endMark = end;
    finish();
}

// Must run again after a change to the columns or the mark, because findPoint() relies on these
// flags. Columns of unequal length or without the mark get false, which selects the slower scan.
void CapacityTable::finish()
{
    const bool marked = !heights.empty() && endMark >= 1 && size_t(endMark) < heights.size()
        && heights.size() == volumes.size() && heights[size_t(endMark)] == -1
        && volumes[size_t(endMark)] == -1.0;
    heightsOrdered = marked && orderedFromOne(heights, endMark);
    volumesOrdered = marked && orderedFromOne(volumes, endMark);
}

// Three characters make one point, and the point's position gives its height. Two values 0 and 7
// with steps 10 and 5 give heights 0, 0, 10, -1 and volumes 0, 0, 35, -1; the leading 0 is
// position 0, the base for interpolating below the first point.
CapacityTable completeTable(QStringView packed, int heightStep, int volumeStep)
{
    // One pass: decode, fill, and see whether the points ascend (as finish() would).
    const size_t groups = size_t(packed.size() / 3);
    CapacityTable t;
    t.heights.resize(groups + 2);
    t.volumes.resize(groups + 2);
    int32_t* heights = t.heights.data() + 1;
    double* volumes = t.volumes.data() + 1;
    bool heightsOrdered = true;
    bool volumesOrdered = true;
    if (heightStep >= 0 && volumeStep >= 0
        && (groups == 0 || int64_t(groups - 1) * heightStep <= std::numeric_limits<int32_t>::max())) {
        // The usual table: every height an int32, and packed values never
        // fall, so both columns ascend and need no checks.
        forEachPackedValue(packed, [&](qsizetype i, int64_t value) {
            heights[i] = int32_t(i * heightStep);
            volumes[i] = double(value) * volumeStep;
        });
    } else {
        // Negative steps or heights beyond 32 bits come here. Heights are clamped, and the order
        // is checked on the clamped values, since those are what findPoint() searches.
        int32_t lastHeight = 0;
        double lastVolume = 0;
        forEachPackedValue(packed, [&](qsizetype i, int64_t value) {
            const int32_t h = clampInt32(double(int64_t(i) * heightStep));
            const double v = double(value) * volumeStep;
            heightsOrdered &= h >= 0 && (i == 0 || h >= lastHeight);
            volumesOrdered &= v >= 0 && (i == 0 || v >= lastVolume);
            heights[i] = lastHeight = h;
            volumes[i] = lastVolume = v;
        });
    }
    t.heights[groups + 1] = -1;
    t.volumes[groups + 1] = -1;
    t.firstPoint = 1;
    t.endMark = int(groups + 1);
    t.heightsOrdered = heightsOrdered;
    t.volumesOrdered = volumesOrdered;
    return t;
}

// Here the points start at position 0, not 1. Items "1,2" and "3,4" with steps 10 and 100 give
// heights 10, 30, -1 and volumes 200, 400, -1. Heights are rounded to whole numbers, volumes are
// not.
CapacityTable summaryTable(QStringView summary, int heightStep, int volumeStep)
{
    const std::vector<Item> items = splitItems(summary);
    const size_t k = items.size();
    CapacityTable t;
    t.heights.assign(k + 1, 0);
    t.volumes.assign(k + 1, 0.0);
    for (size_t j = 0; j < k; ++j) {
        t.heights[j] = roundedInt32(items[j].first * heightStep);
        t.volumes[j] = items[j].second * volumeStep;
    }
    t.closeAt(0, int(k));
    return t;
}

// A table with the single point (0, 0) at position 1. Height 0 gives volume 0, a greater height is
// out of the table, and a negative one ends in the 0/0 overflow error.
CapacityTable standbyTable()
{
    CapacityTable t;
    t.heights.assign(11, 0);
    t.volumes.assign(11, 0.0);
    t.closeAt(1, 2);
    return t;
}

PressureStore pressureTable(QStringView table, int heightStep, int volumeStep)
{
    const std::vector<Item> items = splitItems(table);
    const size_t m = items.size();
    PressureStore s;
    s.heights.assign(m + 2, 0);
    s.volumes.assign(m + 2, 0);
    for (size_t j = 0; j < m; ++j) {
        s.heights[j + 1] = roundedInt32(items[j].first * heightStep);
        s.volumes[j + 1] = roundedInt32(items[j].second * volumeStep);
    }
    s.heights[m + 1] = -1;
    s.volumes[m + 1] = -1;
    // The mode that lookupPressure() switches on: 1 means that the points of this store are used
    // as they stand.
    s.volumes[0] = 1;
    return s;
}

// A volumes column for mode 9 of lookupPressure(): the mode, then one height and the volume
// belonging to it.
std::vector<int32_t> pressurePoint(const QString& heightText, const QString& volumeText)
{
    return {9, roundedInt32(storedNumber(heightText)), roundedInt32(storedNumber(volumeText))};
}

// A volumes column for mode 0: one point of volume 0, then the end mark. Height 0 gives 0 and a
// greater height is out of the table.
std::vector<int32_t> standbyPressureVolumes()
{
    return {0, 0, -1, 0};
}

Lookup lookupVolume(const CapacityTable& t, const QString& hy)
{
    if (hy.isEmpty())
        return {QString(), QStringLiteral("0")};
    QString remark;
    try {
        const int32_t h = wholeNumber(hy);
        // A volume above 0 at height 0 is allowed, so this only adds a remark; the look-up goes on
        // and still returns the volume.
        if (h == 0 && at(t.volumes, t.firstPoint) > 0) {
            remark = QStringLiteral(" 0 毫米时表载容积为") + text::numberText(t.volumes[size_t(t.firstPoint)])
                + QStringLiteral(" 升。\n如果确认容积为 0，请不要在高度中填写任何数据。");
        }
        const std::optional<int64_t> found = findPoint(t.heights, t.heightsOrdered, t.endMark, h);
        if (!found)
            return {QStringLiteral("★错误！高度超出,无法计算容积。"), QString::fromUtf16(kOutOfTable)};
        const int64_t i = *found;
        const int32_t hi = at(t.heights, i);
        if (hi == h)
            return {remark, text::numberText(at(t.volumes, i))};
        // Between (100, 1000) and (200, 3000) the slope is 20, so height 150 gives 20 * 50 + 1000
        // = 2000. If both heights are equal, divide() throws and the result has no value.
        const int32_t h0 = at(t.heights, i - 1);
        const double v0 = at(t.volumes, i - 1);
        const double slope = divide(at(t.volumes, i) - v0, double(difference(hi, h0)));
        return {remark, text::numberText(checked(slope * double(difference(h, h0)) + v0))};
    } catch (const text::VbError& e) {
        return {remark + QLatin1Char('\n') + kErrorMark + e.description(), std::nullopt};
    }
}

Lookup lookupHeight(const CapacityTable& t, const QString& vy)
{
    try {
        const int32_t v = wholeNumber(vy);
        // Compares the text itself, so just "0" is refused; "0.0" or an empty text is searched as
        // volume 0.
        if (vy == QLatin1String("0") && at(t.volumes, t.firstPoint) > 0) {
            return {QStringLiteral("★错误！ 0 毫米处表载容积为 ") + text::numberText(t.volumes[size_t(t.firstPoint)])
                        + QStringLiteral(" 升，无法反推 0 升的高度。"),
                    QString::fromUtf16(kOutOfTable)};
        }
        const std::optional<int64_t> found = findPoint(t.volumes, t.volumesOrdered, t.endMark, double(v));
        if (!found)
            return {QStringLiteral("★错误！体积超出,无法反推高度。"), QString::fromUtf16(kOutOfTable)};
        // In an ascending column this is the first position with that volume, so where several
        // heights share it the lowest is returned.
        const int64_t i = *found;
        const double vi = at(t.volumes, i);
        if (vi == double(v))
            return {QString(), QString::number(at(t.heights, i))};
        const int32_t h0 = at(t.heights, i - 1);
        const double v0 = at(t.volumes, i - 1);
        // The inverse of lookupVolume(): 2000 between (100, 1000) and (200, 3000) gives 0.05 *
        // 1000 + 100 = 150.
        const double slope = divide(double(difference(at(t.heights, i), h0)), vi - v0);
        return {QString(), text::numberText(checked(slope * (double(v) - v0) + double(h0)))};
    } catch (const text::VbError& e) {
        return {QLatin1Char('\n') + kErrorMark + e.description(), std::nullopt};
    }
}

// The store is not const because mode 0 rewrites its heights. An unlisted mode returns an empty
// Lookup, and an empty volumes column ends in the subscript error.
Lookup lookupPressure(PressureStore& s, const QString& hy)
{
    if (hy.isEmpty())
        return {QString(), QStringLiteral("0")};
    const auto outOfTable = [] {
        return Lookup{QStringLiteral("★错误！高度超出,无法计算静压力容积增大值。"), QString::fromUtf16(kOutOfTable)};
    };
    try {
        const int32_t h = wholeNumber(hy);
        switch (at(s.volumes, 0)) {
        case 1: {
            // The column holds the mode, m points and the mark, so the count comes from its size
            // and the mark is never compared.
            const int64_t m = int64_t(s.volumes.size()) - 2;
            for (int64_t i = 1; i <= m; ++i) {
                const int32_t hi = at(s.heights, i);
                if (hi == h)
                    return {QString(), QString::number(at(s.volumes, i))};
                if (h < hi) {
                    // Position 0 holds the mode, not a point: the table
                    // starts from (0 mm, 0 L) below its first point.
                    const int32_t h0 = at(s.heights, i - 1);
                    const double v0 = i == 1 ? 0.0 : double(at(s.volumes, i - 1));
                    const double slope = divide(double(at(s.volumes, i)) - v0, double(difference(hi, h0)));
                    return {QString(), text::numberText(checked(slope * double(difference(h, h0)) + v0))};
                }
            }
            return outOfTable();
        }
        case 9: {
            const double hp = at(s.volumes, 1);
            const double vp = at(s.volumes, 2);
            // The result grows with the square of the height: hp 1000 and vp 8000 give k = 0.016,
            // so height 500 gives 250000 * 0.008 / 1000 = 2. An hp of 0 throws in divide().
            const double k = divide(vp, checked(hp * hp * 0.5));
            return {QString(), text::numberText(checked(double(h) * double(h) * (k * 0.5) / 1000.0))};
        }
        case 0: {
            // This mode has no heights of its own: positions 1 to 30 stand for 0 to 29000 in steps
            // of 1000. With volumes 4 at 1000 and 10 at 2000, height 1500 gives 0.006 * 500 + 4 =
            // 7.
            s.heights.assign(31, 0);
            for (int i = 1; i <= 30; ++i)
                s.heights[size_t(i)] = (i - 1) * 1000;
            for (int64_t j = 1;; ++j) {
                // The mark is tested before the height, so a height past the last point is out of
                // the table. This at() also covers the unchecked s.volumes[j] below.
                if (at(s.volumes, j) < 0)
                    return outOfTable();
                const int32_t hj = at(s.heights, j);
                if (hj >= h) {
                    if (hj == h)
                        return {QString(), QString::number(s.volumes[size_t(j)])};
                    const int32_t h0 = at(s.heights, j - 1);
                    const double v0 = at(s.volumes, j - 1);
                    const double slope = divide(double(s.volumes[size_t(j)]) - v0, double(difference(hj, h0)));
                    return {QString(), text::numberText(checked(slope * double(difference(h, h0)) + v0))};
                }
            }
        }
        default:
            return {};
        }
    } catch (const text::VbError& e) {
        return {kErrorMark + e.description(), std::nullopt};
    }
}

} // namespace gaugetab
