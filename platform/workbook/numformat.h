#pragma once
// Excel number formats: up to four sections (positive; negative; zero; text)
// or conditional sections ([>100]), colours ([Red], the Chinese [红色] ...,
// [Color10]), General (G/通用格式), digit placeholders 0 # ?, thousands and
// scaling commas, decimals, percent, scientific E+/E-, text @, literals ("..."
// \x _x *x), dates and times (y m d h s, AM/PM, 上午/下午, aaa/aaaa, elapsed [h]).
// This is the spreadsheet's grammar, not VB's Format.
#include "platform/workbook/value.h"

#include <QColor>
#include <QString>
#include <QStringView>
#include <memory>
#include <optional>

namespace workbook {

class NumberFormat {
public:
    // Parses a code in the file form or in Excel's local (Chinese) form.
    // An invalid code gives nullopt and, when asked, the reason.
    static std::optional<NumberFormat> parse(QStringView code, QString* why = nullptr);
    static const NumberFormat& general();

    const QString& code() const;   // the file form: "General", "[Red]" ...
    bool isGeneral() const;
    bool isDate() const;           // its number section shows dates or times
    bool isText() const;           // "@"

    struct Shown {
        QString text;
        std::optional<QColor> color;   // a colour the format sets
    };
    // Numbers under a date format are day serials of the 1900 date system, or
    // of the 1904 system when the workbook uses it.
    Shown format(const Value& v, bool date1904 = false) const;
    Shown formatNumber(double v, bool date1904 = false) const;

    struct Data;
private:
    std::shared_ptr<const Data> d;
};

// The compiled format of a code, from a cache; an invalid code formats as General.
const NumberFormat& numberFormatFor(const QString& code);

// General format of a number as a cell shows it: up to `width` characters
// (11 in a cell wide enough), fewer decimals or the exponent form when narrower.
QString generalNumberText(double v, int width = 11);

} // namespace workbook
