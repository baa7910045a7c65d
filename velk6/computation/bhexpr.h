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
// document of the given format version whose window shows currentTable.
// Conditions and values are evaluated on the caller's evaluator. Never raises.
QString evalBH(const QString& expression, int currentTable, int formatVersion, script::Evaluator& evaluator);

} // namespace computation
