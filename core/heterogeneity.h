#pragma once

// How far the entries of a data set differ from one another against their SEMs: Cochran's Q of the entries'
// means with inverse-variance weights 1 / SEM^2, its p value on the chi-square distribution with k - 1
// degrees of freedom, and I^2 = max(0, (Q - df) / Q). The pooled SEM treats all observations as one sample;
// when the entries' means differ far more than their SEMs allow (a large I^2), that SEM describes the pooled
// observations, not the uncertainty of a mean common to the entries, which a random-effects meta-analysis
// would put wider. Entries are taken one at a time, so an endless data set takes no more memory.

#include <cstdint>

namespace core {

struct Heterogeneity
{
    std::int64_t entries = 0; // entries in Q: those with an SEM other than 0
    std::int64_t leftOut = 0; // entries with SEM 0, whose weight would be infinite
    double q = 0.0;
    double degreesOfFreedom = 0.0; // entries - 1
    double p = 0.0;                // of a chi-square value at least q
    double i2 = 0.0;               // a fraction from 0 to 1

    // Q needs two entries to compare.
    bool defined() const { return entries >= 2; }
};

class RunningHeterogeneity
{
public:
    // A finite mean and SEM.
    void add(double mean, double sem);
    // Back to no entries.
    void clear();
    Heterogeneity result() const;

private:
    // The weighted mean and Q updated entry by entry (West's weighted form of Welford's), so that Q is a sum
    // of terms that are never negative and nothing cancels. long double: the weights of subnormal SEMs,
    // up to 1e647, stay in its range where it is the x87 format.
    long double m_weights = 0.0L;
    long double m_mean = 0.0L;
    long double m_q = 0.0L;
    std::int64_t m_entries = 0;
    std::int64_t m_leftOut = 0;
};

} // namespace core
