#include "velk6/computation/enginecontext.h"

#include "platform/text/vbconv.h"
#include "platform/text/vberror.h"

#include <cfloat>
#include <cmath>

namespace computation {

std::optional<double> EngineContext::functionValue(const QString& functionText)
{
    const int k = host.myFunRefresh(functionText);
    if (k == 0)
        return std::nullopt;
    return text::val(host.entryCellText(k > 0 ? k : 0));
}

double divide(double a, double b)
{
    if (b == 0)
        throw text::VbError(11);
    const double r = a / b;
    if (!std::isfinite(r))
        throw text::VbError(6);
    return r;
}

float single(double v)
{
    if (!(std::fabs(v) <= FLT_MAX))
        throw text::VbError(6);
    return static_cast<float>(v);
}

} // namespace computation
