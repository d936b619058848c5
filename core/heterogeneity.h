#pragma once

// How far the entries of a data set differ from one another against their SEMs: Cochran's Q of the entries'
// means with inverse-variance weights 1 / SEM^2, its p value on the chi-square distribution with k - 1
// degrees of freedom, and I^2 = max(0, (Q - df) / Q). The pooled SEM treats all observations as one sample;
// when the entries' means differ far more than their SEMs allow (a large I^2), that SEM describes the pooled
// observations, not the uncertainty of a mean common to the entries, which a random-effects meta-analysis
// would put wider. Entries are taken one at a time, so an endless data set takes no more memory.

#include <array>
#include <cstddef>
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
    void add(double mean, double sem)
    {
        if (m_waiting == kBatch)
            takeWaiting();
        m_entriesWaiting[m_waiting++] = {mean, sem};
    }
    // Back to no entries.
    void clear();
    Heterogeneity result() const;

private:
    // Entries are taken a batch at a time, in the order given: the running values then stay in registers
    // from one entry to the next instead of going through memory, long doubles being slow to store and load
    // back. The same operations in the same order, so the same results.
    static constexpr std::size_t kBatch = 64;
    void takeWaiting() const;

    struct Entry
    {
        double mean;
        double sem;
    };
    mutable std::array<Entry, kBatch> m_entriesWaiting;
    mutable std::size_t m_waiting = 0;
    // The weighted mean and Q updated entry by entry (West's weighted form of Welford's), so that Q is a sum
    // of terms that are never negative and nothing cancels. long double: the weights of subnormal SEMs,
    // up to 1e647, stay in its range where it is the x87 format.
    mutable long double m_weights = 0.0L;
    mutable long double m_mean = 0.0L;
    mutable long double m_q = 0.0L;
    mutable std::int64_t m_entries = 0;
    mutable std::int64_t m_leftOut = 0;
};

} // namespace core
