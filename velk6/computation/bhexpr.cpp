#include "velk6/computation/bhexpr.h"

namespace computation {

// Stand-in until the expression rules are written: documents of format
// version 2 and below get the empty text, others their expression unchanged.
QString evalBH(const QString& expression, int currentTable, int formatVersion, script::Evaluator& evaluator)
{
    Q_UNUSED(currentTable);
    Q_UNUSED(evaluator);
    if (formatVersion <= 2)
        return {};
    return expression;
}

} // namespace computation
