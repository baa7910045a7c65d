#pragma once
// The outcome of an operation that can fail: empty message = success.
#include <QString>

namespace workbook {

struct Result {
    QString error;                       // what went wrong, in words the user can read
    bool ok() const { return error.isEmpty(); }
    explicit operator bool() const { return ok(); }
    static Result success() { return {}; }
    static Result failure(QString message) { return {std::move(message)}; }
};

} // namespace workbook
