#pragma once
// Number conversions as VB6/VBScript do them. One implementation for every layer.
#include <QString>
#include <QStringView>
#include <optional>
#include <cstdint>

namespace text {

// Val: the leading number of a text ("1.25-0.40" -> 1.25, " 12 3" -> 123,
// "&H10" -> 16, "abc" -> 0). Blanks, tabs and line feeds inside are skipped.
// VbError(6) when the number is out of the range of a Double ("1E999").
double val(QStringView s);
// Val where a number out of the range of a Double is no error to raise:
// nothing then (a handler that reads a clerk's text tells of it its own way).
std::optional<double> valInRange(QStringView s);

// The whole text read as a number (leading/trailing blanks allowed, sign,
// decimals, exponent E or D, thousands separators, "(2)" for -2, &H/&O);
// nullopt when it is not one, or when it is out of the range of a Double.
std::optional<double> parseNumber(QStringView s);
bool isNumeric(QStringView s);                  // IsNumeric on a text
// A plain decimal: an optional sign, digits, an optional point and decimals,
// nothing else ("12", "-0.125", ".5", "3."), at most 64 characters; the
// number it reads as (a minus sign kept on zero). Nothing for any other text.
std::optional<double> plainDecimal(QStringView t);
double cdbl(QStringView s);                     // raises VbError(13) when not a number
// A plain decimal text ("-123.45678") as Currency in ten-thousandths, digit
// for digit (ties to even; VbError(6) out of range); nullopt for any other text.
std::optional<int64_t> currencyFromDecimal(QStringView s);

// The text of a number as CStr gives it: 15 significant digits for a Double,
// no trailing zeros, exponent form ("1E+15", "1.5E-05") only below 0.0001 or
// from 1E15 in magnitude; "-0" never appears.
QString numberText(double v);
// The same for a Single: 7 significant digits, exponent form from 1E7.
QString singleText(float v);
// Str: as numberText with a leading blank for numbers that are not negative,
// and without the zero in front of the point (" .5", "-.5").
QString strText(double v);

// Rounding to a whole number with ties to even (banker's), as CInt/CLng/Round.
double roundEven(double v);
// Round(v, digits) with ties to even on the decimal value.
double roundEven(double v, int digits);

int16_t cint(double v);                         // ties to even; VbError(6) on overflow
int32_t clng(double v);                         // ties to even; VbError(6) on overflow
double vbInt(double v);                         // Int: floor
double vbFix(double v);                         // Fix: toward zero

// UCase and LCase: each character mapped on its own, so a text keeps its
// length ("straße" stays "STRAßE", no "SS").
QString upperCase(QStringView s);
QString lowerCase(QStringView s);

} // namespace text
