#pragma once
// Errors of the evaluator: the VBScript error number and the description the
// Chinese runtime gives, with the ": 'name'" suffix where VBScript adds one
// ("类型不匹配: 'foo'"). Callers show "Err" + number + ":" + description.
#include "platform/text/result.h"

#include <QString>
#include <ostream>

namespace script {

// Error numbers the evaluator raises.
namespace err {
inline constexpr int InvalidCall = 5;            // 无效的过程调用或参数
inline constexpr int Overflow = 6;               // 溢出
inline constexpr int DivisionByZero = 11;        // 除数为零
inline constexpr int TypeMismatch = 13;          // 类型不匹配 (also an unknown name called)
inline constexpr int OutOfStringSpace = 14;      // a text beyond the evaluator's bound
inline constexpr int OutOfStack = 28;            // nesting beyond the evaluator's bound
inline constexpr int PermissionDenied = 70;      // Eval, Execute, MsgBox ... never run
inline constexpr int InvalidUseOfNull = 94;      // 无效使用 Null
inline constexpr int ObjectRequired = 424;       // member access: there are no objects
inline constexpr int CannotCreateObject = 429;   // CreateObject, GetObject never run
inline constexpr int WrongArgumentCount = 450;   // 错误的参数号或无效的属性赋值
inline constexpr int SyntaxError = 1002;         // 语法错误
inline constexpr int ExpectedOpenParen = 1005;   // 缺少 '('
inline constexpr int ExpectedCloseParen = 1006;  // 缺少 ')'
inline constexpr int ExpectedEndOfStatement = 1025;
inline constexpr int InvalidNumber = 1031;
inline constexpr int InvalidCharacter = 1032;    // 无效字符: a non-ASCII character outside a text
inline constexpr int UnterminatedString = 1033;
} // namespace err

struct Error {
    int number = 0;
    QString description;   // as the runtime shows it, suffix included

    // The standard description of `number`, with ": 'name'" when name is given.
    static Error make(int number, const QString& name = {});
    // "Err" + number + ":" + description, the form the system shows.
    QString errText() const;
    QString message() const { return errText(); }
};

// Err<number>:<description> for test failures (Google Test's printer and <<).
std::ostream& operator<<(std::ostream& os, const Error& e);
inline void PrintTo(const Error& e, std::ostream* os) { *os << e; }

template <class T>
std::ostream& operator<<(std::ostream& os, const text::Result<T, Error>& r)
{
    return r.ok() ? os << "OK" : os << r.error();
}

template <class T>
void PrintTo(const text::Result<T, Error>& r, std::ostream* os)
{
    *os << r;
}

// A value or an Error.
template <class T>
using Result = text::Result<T, Error>;

} // namespace script
