#pragma once
// A VBScript Variant: Empty, Null, Boolean, Byte, Integer, Long, Single,
// Double, Currency, Date (an OLE date serial) or String.
#include "platform/script/scripterror.h"

#include <QString>
#include <cstdint>

namespace script {

// The numbers VarType gives.
enum class VarType : uint8_t {
    Empty = 0,
    Null = 1,
    Integer = 2,
    Long = 3,
    Single = 4,
    Double = 5,
    Currency = 6,
    Date = 7,
    String = 8,
    Boolean = 11,
    Byte = 17,
};

class Value {
public:
    Value() = default;   // Empty

    static Value null();
    static Value boolean(bool v);
    static Value byte(uint8_t v);
    static Value integer(int16_t v);
    static Value longValue(int32_t v);
    static Value single(float v);
    static Value number(double v);                  // Double
    static Value currencyScaled(int64_t tenThousandths);
    static Value date(double serial);
    static Value string(QString v);
    // An optional argument left out of a call ("FormatNumber(x,2,,-1)"): Empty
    // to everything but the builtins, which take their default for it.
    static Value missing();

    VarType type() const { return m_type; }
    bool isEmpty() const { return m_type == VarType::Empty; }
    bool isNull() const { return m_type == VarType::Null; }
    bool isString() const { return m_type == VarType::String; }
    bool isMissing() const { return m_missing; }
    // Boolean, Byte, Integer, Long, Single, Double, Currency or Date.
    bool isNumberLike() const;

    bool asBool() const { return m_u.b; }
    uint8_t asByte() const { return m_u.by; }
    int16_t asInteger() const { return m_u.i; }
    int32_t asLong() const { return m_u.l; }
    float asSingle() const { return m_u.f; }
    double asDouble() const { return m_u.d; }         // Double and Date
    int64_t asCurrencyScaled() const { return m_u.cy; }
    const QString& asString() const { return m_s; }

    // A literal of the expression text ("hard typed"): comparisons of a
    // number with a text convert the other side to a literal's type.
    bool isLiteral() const { return m_literal; }
    void setLiteral(bool literal) { m_literal = literal; }

    // Exact equality of type and content (for tests), not VBScript's "=".
    friend bool operator==(const Value& a, const Value& b);

private:
    explicit Value(VarType t) : m_type(t) {}

    VarType m_type = VarType::Empty;
    bool m_literal = false;
    bool m_missing = false;
    union {
        bool b;
        uint8_t by;
        int16_t i;
        int32_t l;
        float f;
        double d;
        int64_t cy;
    } m_u{};
    QString m_s;
};

// TypeName: "Empty", "Null", "Integer", ... "Byte".
QString typeName(VarType t);

// CStr: the value as text (15 significant digits for a Double, 7 for a Single,
// True/False, the general date text, Empty as ""); Null raises 94.
Result<QString> toText(const Value& v);
// CBool as a condition takes it: a non-zero number is true; Null and Empty are
// false; a text must read True, False or a number (13 otherwise).
Result<bool> toCondition(const Value& v);

} // namespace script
