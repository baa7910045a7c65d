#pragma once
// The engine's side of an error. A box shows Error::message(), the
// description in the runtime's words; the engine's own detail (SQLite's
// English message, the translated SQL) never reaches a user and goes to the
// logs.
#include "platform/db/dberror.h"

#include <QString>
#include <optional>

namespace db {

// The description, then the detail in parentheses when there is one.
QString logText(const Error& e);

// The description and detail of the last error made on this thread that
// carried a detail, taken once: the dialog log records the detail beside the
// box that shows the description.
struct ErrorDetail {
    QString description;
    QString detail;
};
std::optional<ErrorDetail> takeLastErrorDetail();
// Work done on another thread hands its last detail (taken there) to this one.
void noteErrorDetail(std::optional<ErrorDetail> detail);

} // namespace db
