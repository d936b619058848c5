#pragma once

// The SEM of a mean from what tables give instead of it: the SD of the observations, or the limits of a
// confidence interval of the mean computed as mean ± t·SEM.

#include <optional>

namespace core {

// SD / √n.
double SemFromSd(double sd, double n);

// (upper − lower) / (2·t), t the two-sided factor at `level` (0 < level < 1) on n − 1 degrees of freedom;
// nullopt when the SEM is beyond the largest double (a low level's t below 1, limits near the range's end).
std::optional<double> SemFromLimits(double lower, double upper, double n, double level);

// Whether upper − mean and mean − lower agree within `slack` (the uncertainty of their written digits):
// otherwise the interval is not mean ± t·SEM (a log-scale one, say) and has no SEM to give. Limits whose
// width overflows are not judged.
bool LimitsAroundMean(double mean, double lower, double upper, double slack);

} // namespace core
