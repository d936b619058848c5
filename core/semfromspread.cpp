#include "core/semfromspread.h"

#include "core/studentt.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace core {

double SemFromSd(double sd, double n)
{
    return sd / std::sqrt(n);
}

std::optional<double> SemFromLimits(double lower, double upper, double n, double level)
{
    const double t = TwoSidedTFactor(level, n - 1);
    const double width = upper - lower;
    // Halved first when the width itself would overflow.
    const double sem = std::isfinite(width) ? width / (2 * t) : (upper / 2 - lower / 2) / t;
    if (!std::isfinite(sem))
        return std::nullopt;
    return sem;
}

bool LimitsAroundMean(double mean, double lower, double upper, double slack)
{
    if (!std::isfinite(upper - lower))
        return true;
    // The three subtractions round; a few units in the last place of the largest number are no asymmetry.
    const double rounding = 8 * std::numeric_limits<double>::epsilon() *
                            std::max({std::abs(upper), std::abs(lower), std::abs(mean)});
    return std::abs((upper - mean) - (mean - lower)) <= slack + rounding;
}

} // namespace core
