#include "platform/workbook/value.h"

#include "platform/text/vbconv.h"
#include "platform/text/vbdate.h"

namespace workbook {

namespace {
struct ErrorName {
    ErrorValue value;
    const char* text;
    int code;
};
constexpr ErrorName kErrors[] = {
    {ErrorValue::Null, "#NULL!", 2000}, {ErrorValue::Div0, "#DIV/0!", 2007},
    {ErrorValue::Value, "#VALUE!", 2015}, {ErrorValue::Ref, "#REF!", 2023},
    {ErrorValue::Name, "#NAME?", 2029}, {ErrorValue::Num, "#NUM!", 2036},
    {ErrorValue::NA, "#N/A", 2042},
};
} // namespace

QString errorText(ErrorValue e)
{
    for (const auto& x : kErrors)
        if (x.value == e)
            return QString::fromLatin1(x.text);
    return QStringLiteral("#VALUE!");
}

int errorCode(ErrorValue e)
{
    for (const auto& x : kErrors)
        if (x.value == e)
            return x.code;
    return 2015;
}

std::optional<ErrorValue> parseErrorText(QStringView s)
{
    for (const auto& x : kErrors)
        if (s.compare(QLatin1String(x.text), Qt::CaseInsensitive) == 0)
            return x.value;
    return std::nullopt;
}

QString valueText(const Value& v, bool asDate)
{
    if (const double* d = std::get_if<double>(&v))
        return asDate ? text::generalDateText(*d) : text::numberText(*d);
    if (const QString* s = std::get_if<QString>(&v))
        return *s;
    if (const bool* b = std::get_if<bool>(&v))
        return *b ? QStringLiteral("True") : QStringLiteral("False");
    if (const ErrorValue* e = std::get_if<ErrorValue>(&v))
        return QStringLiteral("Error %1").arg(errorCode(*e));
    return {};
}

} // namespace workbook
