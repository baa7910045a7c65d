#pragma once
// recordScheme: the copy of the calculation scheme every detail record keeps
// in its columns opt and IO, written after each computation and read back
// into scheme 0 when the record is shown.
//
// opt, current format (positions from 1):
//   1..22    method rows 1..22, "1" set, "0" clear (21 is the record lock)
//   23..27   the scheme-0 digits of schemeDigits blocks 1..5 (合计量, 立即汇总,
//            油罐 钢膨, 管线 钢膨, 车船 钢膨), as the characters stand there
//   28..50   23 blanks
//   51..     the scheme-0 part of schemeFunctions, in its stored form (commas
//            as Chr(7), apostrophes as Chr(5), each text followed by Chr(4))
// opt, format version 2: 18 method characters (rows 1..6, 9..19 and 21; rows
//   7, 8, 20 and 22 are not kept), the five digits at 19..23, 23 blanks at
//   24..46 and the function texts from 47. Both layouts read back as written.
// IO: 14 input flags (rows 0..13) then the scheme's decimals string (53 digits).
#include <QString>
#include <QStringView>
#include <array>

namespace computation {

struct RecordScheme {
    std::array<bool, 23> methods{};   // rows 1..22 (row 0 is not kept)
    QString digits;                   // 5 characters
    QString functions;                // stored form, up to the first Chr(3)
    std::array<bool, 14> inputs{};
    QString decimals;
};

QString encodeOpt(const RecordScheme& scheme, int formatVersion);
QString encodeIo(const RecordScheme& scheme);

// Reads opt into scheme: the method rows its layout holds, the digits and the
// functions; rows the layout does not hold keep their value. false (scheme
// unchanged) when opt is shorter than its digits.
bool decodeOpt(QStringView opt, int formatVersion, RecordScheme& scheme);
// Reads IO: the input flags and the decimals. false when shorter than 14.
bool decodeIo(QStringView io, RecordScheme& scheme);

// The five scheme-0 digits of schemeDigits (optionTexts 32, positions 1, 5,
// 9, 13 and 17; a blank where the text is short) and putting them back.
QString schemeZeroDigits(QStringView schemeDigits);
void setSchemeZeroDigits(QString& schemeDigits, QStringView digits);

} // namespace computation
