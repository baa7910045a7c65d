#pragma once
// Cell values: empty, number, text, boolean or one of the spreadsheet errors.
// Dates are numbers (day serials, 1900 date system) shown through a date format.
#include <QString>
#include <QStringView>
#include <optional>
#include <variant>
#include <cstdint>

namespace workbook {

enum class ErrorValue : uint8_t { Null, Div0, Value, Ref, Name, Num, NA };

QString errorText(ErrorValue e);                         // "#DIV/0!" ...
std::optional<ErrorValue> parseErrorText(QStringView s); // exact error texts, case-insensitive

using Value = std::variant<std::monostate, double, QString, bool, ErrorValue>;

inline bool isEmpty(const Value& v) { return std::holds_alternative<std::monostate>(v); }
inline bool isNumber(const Value& v) { return std::holds_alternative<double>(v); }
inline bool isString(const Value& v) { return std::holds_alternative<QString>(v); }
inline bool isBool(const Value& v) { return std::holds_alternative<bool>(v); }
inline bool isError(const Value& v) { return std::holds_alternative<ErrorValue>(v); }

// The value as VB's CStr gives it: numbers with 15 significant digits, a date
// (number under a date format: pass asDate) as the general date text, booleans
// "True"/"False", an error "Error 2007" ... (the error code Excel reports), empty "".
QString valueText(const Value& v, bool asDate = false);

// Excel's error codes as CVErr numbers (2000 #NULL! ... 2042 #N/A).
int errorCode(ErrorValue e);

} // namespace workbook
