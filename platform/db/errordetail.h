#pragma once
// The engine's side of an error. A box shows Error::message(), the
// description in the runtime's words; the engine's own detail (SQLite's
// English message, the translated SQL) never reaches a user and goes to the
// logs.
#include "platform/db/dberror.h"
#include "platform/text/syserror.h"

#include <QString>
#include <optional>

namespace db {

namespace err {
inline constexpr int ContainerDamagedHeader = 1004;  // container: "velk", but its header length is absurd
} // namespace err

// The description, then the detail in parentheses when there is one.
QString logText(const Error& e);

// The description and detail of the last error made on this thread that
// carried a detail, taken once: the dialog log records the detail beside the
// box that shows the description (kept with the runtime's file errors).
using ErrorDetail = text::ErrorDetail;
using text::takeLastErrorDetail;

// A failure of the engine on a database file as a whole (opening it,
// copying it): the runtime's words for the SQLite result code with the
// file's path; SQLite's own message is the detail.
Error fileEngineError(int sqliteCode, const QString& path, const QString& engineMessage);

// Work done on another thread hands its last detail (taken there) to this one.
using text::noteErrorDetail;

} // namespace db
