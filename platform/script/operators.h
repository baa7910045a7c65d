#pragma once
// VBScript's operators on Variants: the result types, the promotion of a
// result that overflows its type (Byte -> Integer -> Long -> Double), Null
// propagation and the comparison of texts with numbers.
#include "platform/script/value.h"

#include <cstdint>

namespace script::detail {

enum class BinaryOp : uint8_t {
    Power, Multiply, Divide, IntDivide, Mod, Add, Subtract, Concat,
    Equal, NotEqual, Less, Greater, LessEqual, GreaterEqual, Is,
    And, Or, Xor, Eqv, Imp,
};

enum class UnaryOp : uint8_t { Negate, Plus, Not };

// Raise on errors (convert.h).
Value binary(BinaryOp op, const Value& a, const Value& b);
Value unary(UnaryOp op, const Value& a);

} // namespace script::detail
