#include "velk6/computation/recordscheme.h"

namespace computation {
namespace {

constexpr int digitPositions[5] = {1, 5, 9, 13, 17};

// The method rows of each layout, in position order.
constexpr std::array<int, 22> currentRows{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
constexpr std::array<int, 18> version2Rows{1, 2, 3, 4, 5, 6, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 21};

template <std::size_t N>
QString methodChars(const RecordScheme& s, const std::array<int, N>& rows)
{
    QString out;
    for (int row : rows)
        out += s.methods[std::size_t(row)] ? QLatin1Char('1') : QLatin1Char('0');
    return out;
}

template <std::size_t N>
bool readOpt(QStringView opt, const std::array<int, N>& rows, RecordScheme& s)
{
    const qsizetype digitsAt = qsizetype(N);
    if (opt.size() < digitsAt + 5)
        return false;
    for (std::size_t i = 0; i < N; ++i)
        s.methods[std::size_t(rows[i])] = opt[qsizetype(i)] == u'1';
    s.digits = opt.mid(digitsAt, 5).toString();
    s.functions = opt.mid(digitsAt + 5 + 23).toString();
    return true;
}

} // namespace

QString encodeOpt(const RecordScheme& s, int formatVersion)
{
    QString out = formatVersion == 2 ? methodChars(s, version2Rows) : methodChars(s, currentRows);
    out += s.digits.leftJustified(5, QLatin1Char(' '), true);
    out += QString(23, QLatin1Char(' '));
    out += s.functions;
    return out;
}

QString encodeIo(const RecordScheme& s)
{
    QString out;
    for (bool b : s.inputs)
        out += b ? QLatin1Char('1') : QLatin1Char('0');
    return out + s.decimals;
}

bool decodeOpt(QStringView opt, int formatVersion, RecordScheme& s)
{
    RecordScheme copy = s;
    const bool ok = formatVersion == 2 ? readOpt(opt, version2Rows, copy) : readOpt(opt, currentRows, copy);
    if (ok)
        s = std::move(copy);
    return ok;
}

bool decodeIo(QStringView io, RecordScheme& s)
{
    if (io.size() < 14)
        return false;
    for (int r = 0; r < 14; ++r)
        s.inputs[std::size_t(r)] = io[r] == u'1';
    s.decimals = io.mid(14).toString();
    return true;
}

QString schemeZeroDigits(QStringView digits)
{
    QString out;
    for (int p : digitPositions)
        out += p <= digits.size() ? digits[p - 1] : QLatin1Char(' ');
    return out;
}

void setSchemeZeroDigits(QString& digits, QStringView five)
{
    if (digits.size() < 20)
        digits = digits.leftJustified(20, QLatin1Char('0'));
    for (int i = 0; i < 5 && i < five.size(); ++i)
        digits[digitPositions[i] - 1] = five[i];
}

} // namespace computation
