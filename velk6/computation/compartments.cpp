#include "velk6/computation/compartments.h"

#include "platform/text/seqfile.h"
#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <QStringList>

#include <algorithm>
#include <cmath>
#include <limits>

namespace computation {
namespace {

const QString volumeTitle = QStringLiteral("舱容计算");

// Every item of the file, as Input # reads them one after another.
QStringList items(const QByteArray& bytes)
{
    text::SeqReader in(bytes);
    QStringList out;
    try {
        while (!in.atEnd())
            out << in.input();
    } catch (const text::VbError&) {
        // only blank lines were left
    }
    return out;
}

std::optional<double> numberItem(const QString& item)
{
    if (item.trimmed().isEmpty())
        return 0.0;
    return text::parseNumber(item);
}

// A count: a whole number 1 .. 32767 (a 16-bit integer that can size a table).
std::optional<int> countItem(const QString& item)
{
    const auto v = numberItem(item);
    if (!v || *v < 1 || *v > std::numeric_limits<int16_t>::max())
        return std::nullopt;
    return int(text::roundEven(*v));
}

// The first index 1..n whose header is not below x; 0 when none is.
template <class Header>
int bracket(int n, double x, Header header)
{
    for (int i = 1; i <= n; ++i)
        if (!(header(i) < x))
            return i;
    return 0;
}

double line(double vAnchor, double vLo, double vHi, double xLo, double xHi, double x, double xAnchor)
{
    if (vLo == vHi)
        return vAnchor;
    return vAnchor + (vHi - vLo) / (xHi - xLo) * (x - xAnchor);
}

// The volume inside the table (both brackets found and not below the first
// header); nullopt for a level or trim outside it. outsideLevel tells which.
std::optional<double> interpolate(const CabinTable& t, double level, double trim, bool* outsideLevel)
{
    *outsideLevel = true;
    if (t.isEmpty() || level < t.level(1))
        return std::nullopt;
    const int i = bracket(t.levelCount(), level, [&](int l) { return t.level(l); });
    if (i == 0)
        return std::nullopt;
    *outsideLevel = false;
    if (trim < t.trim(1))
        return std::nullopt;
    const int j = bracket(t.trimCount(), trim, [&](int c) { return t.trim(c); });
    if (j == 0)
        return std::nullopt;

    auto atLevel = [&](int c) {
        if (level == t.level(i))
            return t.cell(i, c);
        const int a = (t.level(i) - level) > (level - t.level(i - 1)) ? i - 1 : i;
        return line(t.cell(a, c), t.cell(i - 1, c), t.cell(i, c), t.level(i - 1), t.level(i), level, t.level(a));
    };
    // At the first row or column the lower neighbour is that row or column
    // itself: the value lies on a header there.
    const double vHi = atLevel(j);
    if (trim == t.trim(j))
        return vHi;
    const double vLo = atLevel(j - 1);
    const int b = (t.trim(j) - trim) > (trim - t.trim(j - 1)) ? j - 1 : j;
    return line(b == j ? vHi : vLo, vLo, vHi, t.trim(j - 1), t.trim(j), trim, t.trim(b));
}

// Levels a compartment can have: ascending, and none beyond kLevelLimit
// metres from the bottom (the search works in whole millimetres of them).
constexpr double kLevelLimit = 1000;

std::optional<QString> implausibleLevels(const CabinTable& t)
{
    for (int l = 1; l <= t.levelCount(); ++l) {
        const double level = t.level(l);
        if (!(std::fabs(level) <= kLevelLimit))
            return QStringLiteral("第%1液位%2米不合理，液位须在±%3米以内").arg(l).arg(text::numberText(level)).arg(kLevelLimit);
        if (l > 1 && level < t.level(l - 1))
            return QStringLiteral("第%1液位%2米低于上一液位，液位须由低到高").arg(l).arg(text::numberText(level));
    }
    return std::nullopt;
}

// Whether no column's volume falls from one level to the next: the volume at
// a trim then never falls as the level rises, and a search can halve.
bool volumesAscend(const CabinTable& t)
{
    for (int l = 2; l <= t.levelCount(); ++l)
        for (int c = 1; c <= t.trimCount(); ++c)
            if (!(t.cell(l, c) >= t.cell(l - 1, c)))
                return false;
    return true;
}

} // namespace

CabinTable CabinTable::sized(int trims, int levels)
{
    CabinTable t;
    t.m_trims = trims;
    t.m_levels = levels;
    t.m_cells.assign(std::size_t(trims + 1) * std::size_t(levels + 1), 0.0);
    return t;
}

std::optional<CabinTable> readCabinTable(const QByteArray& bytes, QString* error)
{
    const QStringList all = items(bytes);
    auto fail = [&](const QString& why) -> std::optional<CabinTable> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    std::optional<CabinTable> last;
    qsizetype pos = 0;
    while (pos < all.size()) {
        if (pos + 2 > all.size())
            return fail(QStringLiteral("吃水差数或液位数缺失"));
        const auto trims = countItem(all[pos]);
        const auto levels = countItem(all[pos + 1]);
        if (!trims || !levels)
            return fail(QStringLiteral("吃水差数或液位数无效"));
        pos += 2;
        const qint64 needed = qint64(*trims) * *levels + *trims + *levels;
        if (needed > all.size() - pos)
            return fail(QStringLiteral("数据项少于吃水差数和液位数所需"));
        CabinTable t = CabinTable::sized(*trims, *levels);
        auto take = [&](int l, int c) {
            const auto v = numberItem(all[pos++]);
            if (!v)
                return false;
            t.setCell(l, c, *v);
            return true;
        };
        for (int c = 1; c <= *trims; ++c)
            if (!take(0, c))
                return fail(QStringLiteral("吃水差第%1项不是数").arg(c));
        for (int l = 1; l <= *levels; ++l)
            if (!take(l, 0))
                return fail(QStringLiteral("液位第%1项不是数").arg(l));
        for (int l = 1; l <= *levels; ++l)
            for (int c = 1; c <= *trims; ++c)
                if (!take(l, c))
                    return fail(QStringLiteral("第%1液位第%2项容积不是数").arg(l).arg(c));
        if (auto implausible = implausibleLevels(t))
            return fail(*implausible);
        last = std::move(t);
    }
    if (!last)
        return fail(QStringLiteral("文件中没有容积表"));
    return last;
}

std::optional<double> cabinVolume(const CabinTable& table, double level, double trim, const CabinMessage& message)
{
    bool outsideLevel = true;
    const auto v = interpolate(table, level, trim, &outsideLevel);
    if (!v && message)
        message(outsideLevel ? QStringLiteral("液位溢出！") : QStringLiteral("吃水差溢出！"), volumeTitle);
    return v;
}

std::optional<double> cabinLevel(const CabinTable& table, double volume, double trim, const CabinMessage& message)
{
    if (table.isEmpty()) {
        if (message)
            message(QStringLiteral("液位溢出！"), volumeTitle);
        return std::nullopt;
    }
    if (trim < table.trim(1) || trim > table.trim(table.trimCount())) {
        if (message)
            message(QStringLiteral("吃水差溢出！"), volumeTitle);
        return std::nullopt;
    }
    // Levels are at most kLevelLimit m (the reader refuses others), so the
    // millimetres fit.
    const int top = int(text::roundEven(std::clamp(table.level(table.levelCount()), -kLevelLimit, kLevelLimit) * 1000));
    const int first = std::max(0, int(std::ceil(std::max(table.level(1), -kLevelLimit) * 1000 - 1e-9)));
    auto holds = [&](int h) {
        bool outsideLevel = false;
        const auto v = interpolate(table, h / 1000.0, trim, &outsideLevel);
        return v && *v >= volume;
    };
    if (first <= top && volumesAscend(table)) {
        // The volume never falls as the level rises: halve the millimetres.
        if (holds(top)) {
            int lo = first, hi = top;   // holds(hi); the answer lies in lo..hi
            while (lo < hi) {
                const int mid = lo + (hi - lo) / 2;
                if (holds(mid))
                    hi = mid;
                else
                    lo = mid + 1;
            }
            // Rounding where the interpolation changes its anchor row can
            // make a volume one unit lower a millimetre up: step back over it
            // as the millimetre-by-millimetre search would find it.
            while (hi > first && holds(hi - 1))
                --hi;
            return hi / 1000.0;
        }
    } else {
        for (int h = first; h <= top; ++h)
            if (holds(h))
                return h / 1000.0;
    }
    if (message)
        message(QStringLiteral("舱内介质容积溢出！"), QStringLiteral("由容积求高度"));
    return std::nullopt;
}

} // namespace computation
