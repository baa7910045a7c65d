#pragma once
// The table test and the choice block of custom functions and report
// operations: "BH(x)" asks whether the document window shows table x, and
// "CASE(cond|value|...)CEND" picks a value by conditions. The result is again
// an expression text; the caller evaluates it.
#include <QString>

namespace script {
class Evaluator;
}

namespace computation {

// The expression with every table test and choice block replaced, for a
// document of the given format version whose window shows currentTable; a
// document of format version 2 or below gets its expression back unchanged.
// Conditions and values are evaluated on the caller's evaluator (which creates
// no objects); a condition it cannot evaluate does not hold. A "BH(" without a
// ")" after it, or after a letter, leaves the rest of the table tests alone.
// Never raises.
QString evalBH(const QString& expression, int currentTable, int formatVersion, script::Evaluator& evaluator);

} // namespace computation
