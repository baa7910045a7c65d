#pragma once
// The SQLite statement that means what a parsed Jet SQL statement means.
#include "platform/db/jetparser.h"

namespace db::jet::syntax {

// Throws Failure.
Translation emitSql(const Statement& statement, int parameterCount, const Catalog& catalog);

} // namespace db::jet::syntax
