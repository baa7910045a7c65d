#pragma once
// The names the evaluator knows: the pure VBScript functions formulas and
// report operations use, VBScript's named constants, and the names that would
// reach objects, files or processes (an error, never run).
#include "platform/script/value.h"

#include <string_view>

namespace script::detail {

using BuiltinFn = Value (*)(const Value* args, int count);

struct Builtin {
    const char* name;   // as VBScript spells it
    int minArgs;
    int maxArgs;
    BuiltinFn fn;
};

enum class NameKind : uint8_t {
    Unknown,     // evaluates to Empty; called with arguments it raises 13
    Function,    // a Builtin
    Constant,    // vbCrLf, vbSunday ...
    Blocked,     // raises `error` whenever it is named
    Literal,     // True, False, Empty, Null, Nothing
    Operator,    // And, Or, Not, Xor, Eqv, Imp, Mod, Is
    Statement,   // a statement keyword: a syntax error in an expression
};

struct NameInfo {
    NameKind kind = NameKind::Unknown;
    int index = 0;   // Function: index into builtins(); Constant/Literal: into constants(); Blocked: the error number
};

// Looks up an ASCII name case-insensitively.
NameInfo lookupName(std::string_view name);
const Builtin& builtin(int index);
const Value& namedConstant(int index);

} // namespace script::detail
