#include "workbook/formula.h"
#include "workbook/workbook.h"

namespace workbook::formula {

Value evaluate(const Workbook&, int, CellAddress, const QString&, bool* unsupported)
{
    if (unsupported)
        *unsupported = true;
    return ErrorValue::Name;
}

int recalculate(Workbook&) { return 0; }

const QStringList& supportedFunctions()
{
    static const QStringList none;
    return none;
}

} // namespace workbook::formula
