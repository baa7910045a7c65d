#include "velk6/computation/coefficients.h"

#include "platform/text/vberror.h"

#include <array>

namespace computation {
namespace {

// Lower limits of the bands of f, ascending; the widths are uneven on purpose.
constexpr std::array<double, 78> fLimits{
    0.6953, 0.6983, 0.7007, 0.7030, 0.7054, 0.7078, 0.7103, 0.7128, 0.7153, 0.7178,
    0.7203, 0.7229, 0.7255, 0.7281, 0.7308, 0.7334, 0.7361, 0.7389, 0.7416, 0.7444,
    0.7473, 0.7501, 0.7530, 0.7559, 0.7589, 0.7619, 0.7649, 0.7680, 0.7711, 0.7742,
    0.7774, 0.7806, 0.7838, 0.7871, 0.7905, 0.7939, 0.7973, 0.8008, 0.8043, 0.8079,
    0.8115, 0.8152, 0.8189, 0.8227, 0.8266, 0.8306, 0.8344, 0.8385, 0.8426, 0.8467,
    0.8510, 0.8553, 0.8597, 0.8641, 0.8687, 0.8733, 0.8780, 0.8828, 0.8877, 0.8927,
    0.8979, 0.9031, 0.9084, 0.9139, 0.9194, 0.9252, 0.9301, 0.9370, 0.9432, 0.9495,
    0.9560, 0.9627, 0.9696, 0.9767, 0.9841, 0.9917, 0.9995, 1.0077};

// Lower limits of the bands of F; the first band (below 0.5823) gives 0.9980 and
// each further band 0.0001 more.
constexpr std::array<double, 10> bigFLimits{
    0.5823, 0.6115, 0.6137, 0.6796, 0.7196, 0.7646, 0.8158, 0.8742, 0.9417, 1.0206};

constexpr double bigFEnd = 1.1001;

} // namespace

double tempCoefByDensity(double density)
{
    int band = 0;   // bands passed: density >= limit 1 .. band
    while (band < int(fLimits.size()) && !(density < fLimits[std::size_t(band)]))
        ++band;
    if (band == 0)
        return 0;
    return (128 - (band - 1)) / 100000.0;
}

double buoyancyFactorByDensity(double density, bool byFormula)
{
    if (byFormula) {
        if (density == 0)
            throw text::VbError(11);
        return (1 - 0.0012 / density) / (1 - 0.0012 / 8.143);
    }
    if (!(density < bigFEnd))
        return -99;
    int band = 0;
    while (band < int(bigFLimits.size()) && !(density < bigFLimits[std::size_t(band)]))
        ++band;
    return (9980 + band) / 10000.0;
}

} // namespace computation
