/*
 * Folds (mean, SEM) entries into a running inverse-variance weighted mean and Cochran's Q, then
 * derives Q's p value and I^2 from them. add fills a fixed batch, and takeWaiting folds the batch
 * in order once it is full. takeWaiting copies the running sums into locals, loops over the
 * waiting entries, and writes the sums back. result calls takeWaiting first, so entries still
 * waiting are counted; this is why the running state is mutable and result can stay const.
 */
#include "core/heterogeneity.h"

#include "core/quietpolicy.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <cmath>
#include <limits>

namespace core {

void RunningHeterogeneity::takeWaiting() const
{
    long double weights = m_weights;
    long double mean = m_mean;
    long double q = m_q;
    std::int64_t entries = m_entries;
    for (std::size_t k = 0; k < m_waiting; ++k) {
        const Entry &entry = m_entriesWaiting[k];
        // An SEM of 0 would give an infinite weight, so the entry is counted in m_leftOut and adds
        // nothing to the mean, the weights or Q.
        if (entry.sem == 0.0) {
            ++m_leftOut;
            continue;
        }
        const long double s = entry.sem;
        const long double weight = 1.0L / (s * s);
        const long double total = weights + weight;
        const long double deviation = static_cast<long double>(entry.mean) - mean;
        // For the first entry weights is 0, so total equals weight and step is the whole
        // deviation: the mean becomes that entry's mean and Q gains 0.
        const long double step = deviation * (weight / total);
        mean += step;
        // W_old w / (W_old + w) * deviation^2, the entry's share of Q.
        q += weights * deviation * step;
        weights = total;
        ++entries;
    }
    m_weights = weights;
    m_mean = mean;
    m_q = q;
    m_entries = entries;
    m_waiting = 0;
}

void RunningHeterogeneity::clear()
{
    m_waiting = 0;
    m_weights = 0.0L;
    m_mean = 0.0L;
    m_q = 0.0L;
    m_entries = 0;
    m_leftOut = 0;
}

Heterogeneity RunningHeterogeneity::result() const
{
    takeWaiting();
    Heterogeneity h;
    h.entries = m_entries;
    h.leftOut = m_leftOut;
    if (!h.defined())
        return h;
    h.q = static_cast<double>(m_q);
    h.degreesOfFreedom = static_cast<double>(m_entries - 1);
    if (std::isinf(h.q)) {
        h.p = 0.0;
    } else {
        const boost::math::chi_squared_distribution<double, QuietPolicy> chiSquared(h.degreesOfFreedom);
        h.p = boost::math::cdf(boost::math::complement(chiSquared, h.q));
    }
    // Q = 0 (equal means) is no heterogeneity, not 0 / 0.
    h.i2 = h.q > h.degreesOfFreedom ? (h.q - h.degreesOfFreedom) / h.q : 0.0;
    // An infinite Q would make the I^2 ratio inf / inf, which is NaN, so it is set to 1 here.
    if (std::isinf(h.q))
        h.i2 = 1.0;
    return h;
}

} // namespace core
