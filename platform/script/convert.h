#pragma once
// Conversions between Variant types as VBScript makes them, for the
// evaluator's own use. They throw Raise; the evaluator turns it into an Error
// at its edge. The number and date conversions themselves are platform/text's.
#include "platform/script/value.h"

#include <QString>
#include <QStringView>
#include <cstdint>

namespace script::detail {

// Currency arithmetic in ten-thousandths needs a product wider than 64 bits;
// the compiler's 128-bit integer is an extension of the language.
__extension__ typedef __int128 Wide;

// An error raised while evaluating: the number and the name VBScript puts
// after the description (the function, the unknown name, or "[string: "x"]").
struct Raise {
    int number;
    QString name;
};

[[noreturn]] void raise(int number, QString name = {});
// Type mismatch on a text an operator could not read as a number.
[[noreturn]] void raiseTextMismatch(const QString& s);
// The same for a conversion to a number: overflow (6) when the text is a
// number beyond the Double range, else type mismatch.
[[noreturn]] void raiseNotANumber(const QString& s);

// The bound on any text the evaluator builds (String, Space, &, Replace ...).
inline constexpr qsizetype kMaxTextLength = 1 << 20;
void checkTextLength(qsizetype length);   // raises 14 beyond the bound

// The days of the Date range: 100-1-1 to 9999-12-31.
inline constexpr double kMinDateSerial = -657434.0;
inline constexpr double kMaxDateSerial = 2958465.0;
bool inDateRange(double serial);

// Currency: a 64-bit count of ten-thousandths.
int64_t currencyFromDouble(double v);   // ties to even; raises 6 out of range
inline double currencyToDouble(int64_t c) { return double(c) / 10000.0; }
QString currencyText(int64_t c);

// CStr; Null raises 94.
QString cstr(const Value& v);
// The number of a value in an arithmetic context: Empty 0, True -1, a Date
// its serial, a text read whole as a number (13 otherwise). Null must be
// handled by the caller (raises 94 here).
double toDouble(const Value& v);
// A text as a number or nothing; Boolean texts ("True"/"False") count as -1/0.
bool textToBoolean(QStringView s, bool* out);
// CBool; Null raises 94.
bool toBool(const Value& v);
// CDate as a serial: a number is a serial, a text is read as a date (13 when
// it is none); out of range raises 6. Null raises 94.
double toDateSerial(const Value& v);
// CLng / CInt / CByte: ties to even, 6 out of range.
int32_t toLong(const Value& v);
int16_t toInteger(const Value& v);
uint8_t toByte(const Value& v);
float toSingle(const Value& v);   // 6 out of range

// A number value of the narrowest of Integer, Long, Double that holds v
// (v a whole number) - the type of a numeric literal.
Value wholeNumber(double v);

} // namespace script::detail
