#pragma once
// Text forms of a tank's capacity and hydrostatic tables in table tk of
// tkdt6.tkb, shared by the equipment editor and the capacity-table library.
//
// Packed form (Vb1 when Vb1Mod = 1): n volume values vol(1) .. vol(n),
// 1 <= n <= 32766, in units of Vb1Step litres; vol(i) is the volume at height
// (i - 1) * Hb1Step mm. The text is exactly 3n characters, every code 0..127:
//
//   chars      holds
//   1..3       vol(1) written as six decimal digits; each digit pair 12, 34,
//              56 becomes one character whose code is that number (0..99)
//   3i-2..3i   d = vol(i) - vol(i-1), 0 <= d <= 2000000, in base 128, most
//              significant first: d \ 16384, (d \ 128) mod 128, d mod 128
//
//   1234, 1300, 20000  ->  0 12 34 | 0 0 66 | 1 18 12
//
// The text holds control characters, NUL, CR and LF included; the field must
// keep every character unchanged.
//
// Summary form (Vb1 when Vb1Mod = 0) and hydrostatic table (Vb2): the lines
// "height,volume" of the editor's text joined by Chr(4) in place of CR LF,
// in units of the record's height and volume steps.
#include <QString>
#include <QStringView>
#include <cstdint>
#include <vector>

namespace gaugetab {

inline constexpr int kMaxPackedValues = 32766;
inline constexpr int64_t kMaxFirstValue = 999999;
inline constexpr int64_t kMaxValueStep = 2000000;

// Why packTankTable refused a text.
enum class PackRefusal {
    None,
    Count,          // no item, or more than 32766
    EmptyItem,      // an item is the empty text
    EndMark,        // an item is the number -1
    BadNumber,      // not a whole number that fits a 32-bit integer
    StepTooLarge,   // more than 2000000 above the previous value
    Decreasing,     // smaller than the previous value
    FirstTooLarge,  // the first value does not fit six digits
    ReadError,      // a run-time error while reading the items
    PackError,      // a run-time error while building the text
};

// A refusal with the box that reports it.
struct PackMessage {
    QString text;
    QString title;
    int style = 16;
    bool plainBox = false;   // the plain, unlogged system box; otherwise myMsgBox
};

struct PackResult {
    QString packed;                         // empty on refusal
    PackRefusal refusal = PackRefusal::None;
    int item = 0;                           // 1-based item of a per-item refusal
    PackMessage message;                    // set on refusal
    bool ok() const { return refusal == PackRefusal::None; }
};

// Packs the editor's complete-form text (one volume a line, CR LF between
// lines) with every check. Shows nothing; see tankpackbox.h for the boxes.
PackResult packTankText(const QString& editorText);

// The packed text of values that already satisfy the format's rules
// (ascending, first value up to 999999, steps up to 2000000); used by the
// generators of tank databases. Returns the empty text otherwise.
QString encodePackedTable(const std::vector<int64_t>& values);

// The first value of a packed text of at least one group.
int64_t packedFirstValue(QStringView packed);

// Calls take(i, value) for each whole three-character group of a packed text,
// in order; a trailing incomplete group is dropped. Gives the number of groups.
template <typename Take>
qsizetype forEachPackedValue(QStringView packed, Take&& take)
{
    const qsizetype n = packed.size() / 3;
    if (n == 0)
        return 0;
    int64_t v = packedFirstValue(packed);
    take(qsizetype(0), v);
    const char16_t* p = reinterpret_cast<const char16_t*>(packed.utf16()) + 3;
    for (qsizetype i = 1; i < n; ++i, p += 3) {
        v += int64_t(p[0]) * 16384 + int64_t(p[1]) * 128 + int64_t(p[2]);
        take(i, v);
    }
    return n;
}

// Decodes the whole three-character groups of a packed text; a trailing
// incomplete group is dropped.
std::vector<int64_t> decodePackedTable(QStringView packed);

// The editor's text of a stored Vb1: with isComplete the decoded values joined
// by CR LF (no line break after the last); otherwise Vb1 with every Chr(4)
// replaced by CR LF.
QString unpackTankTable(const QString& vb1, bool isComplete);

} // namespace gaugetab
