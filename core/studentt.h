#pragma once

// Quantiles of Student's t distribution, for confidence intervals of a mean from its SEM.

namespace core {

// The p-quantile of Student's t with the given degrees of freedom (so the two-sided 95 % factor is
// StudentTQuantile(0.975, n - 1)). Not-a-number unless 0 < p < 1 and degreesOfFreedom > 0.
double StudentTQuantile(double p, double degreesOfFreedom);

// The factor t(1 - (1 - level) / 2, df) for a two-sided interval at level (0 < level < 1).
double TwoSidedTFactor(double level, double degreesOfFreedom);

} // namespace core
