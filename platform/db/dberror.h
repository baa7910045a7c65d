#pragma once
// Errors of the record-set layer. Every operation returns a Status or a
// Result<T> carrying the number and the description the ADO/Jet runtime gives
// (the windows show "Err" + number + ":" + description), never an exception.
#include "platform/text/result.h"

#include <QString>
#include <optional>
#include <ostream>
#include <utility>

namespace db {

// Error numbers the callers test or show.
namespace err {
inline constexpr int InvalidUseOfNull = 94;          // 无效使用 Null
inline constexpr int NoCurrentRecord = 3021;         // BOF or EOF, or the row was deleted
inline constexpr int NotAllowedInContext = 3219;     // operation not allowed in this context
inline constexpr int ArgumentWrongType = 3001;       // wrong or out-of-range argument
inline constexpr int NotSupported = 3251;            // the provider cannot do it (read-only set ...)
inline constexpr int ItemNotFound = 3265;            // no field of that name or ordinal
inline constexpr int UnrecognizedFormat = 3343;      // the file is not a database
inline constexpr int ObjectClosed = 3704;            // operation on a closed object
inline constexpr int ObjectOpen = 3705;              // operation on an open object
inline constexpr int RowNotFound = -2147217864;      // the row to update or delete is gone
inline constexpr int SyntaxError = -2147217900;      // Jet syntax errors (0x80040E14)
inline constexpr int MissingParameter = -2147217904; // unknown name: "至少一个参数没有被指定值。"
inline constexpr int TableNotFound = -2147217865;    // no such table
inline constexpr int TypeMismatchCriteria = -2147217913; // value not of the column's type in SQL
inline constexpr int TypeMismatch = -2147352571;     // field assignment of a wrong type
inline constexpr int UnspecifiedError = -2147467259; // 0x80004005: locked, I/O, constraint ...
inline constexpr int Unsupported = -2147217887;      // construct with no meaning here (names it)
inline constexpr int ContainerNotRecord = 1001;      // container: not a record document
inline constexpr int ContainerIo = 1002;             // container: file cannot be read or written
inline constexpr int HotJournal = 1003;              // a killed writer's journal that cannot be rolled back
} // namespace err

// The Chinese description of an error number of this layer (falls back to
// text::errorDescription for VB runtime numbers).
QString errorDescription(int number);

class Status;

struct Error {
    using Status = db::Status;   // text::Result<T, Error> converts from a failed Status

    int number = 0;
    QString description;   // as the runtime shows it
    QString detail;        // for logs and the probe: SQLite's message, the SQL, a position

    static Error make(int number, QString detail = {});                 // standard description
    static Error make(int number, QString description, QString detail);
    QString message() const;     // description, then the detail in parentheses when set
};

// Success, or an Error.
class [[nodiscard]] Status {
public:
    Status() = default;
    Status(Error e) : m_error(std::move(e)) {}     // NOLINT: implicit from an error
    static Status failure(int number, QString detail = {}) { return Error::make(number, std::move(detail)); }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }
    const Error& error() const { static const Error none; return m_error ? *m_error : none; }
    int number() const { return m_error ? m_error->number : 0; }
    QString message() const { return m_error ? m_error->message() : QString(); }

private:
    std::optional<Error> m_error;
};

// A value or an Error.
template <class T>
using Result = text::Result<T, Error>;

// "Err<number>: <message>", or "OK": test failures show the error this way
// (PrintTo is Google Test's printer; << serves failure messages).
std::ostream& operator<<(std::ostream& os, const Error& e);
std::ostream& operator<<(std::ostream& os, const Status& s);
void PrintTo(const Error& e, std::ostream* os);
void PrintTo(const Status& s, std::ostream* os);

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

} // namespace db
