#pragma once
// The record tables' structure for the designer's field lists: a read-only
// connection on a working copy of the template rcdf.modl's database.
#include "platform/db/connection.h"

namespace rptcraft {

// The connection on the template copy, made on first use; a closed
// connection when the template cannot be unwrapped.
db::Connection templateCopyConnection();

} // namespace rptcraft
