#include "core/heterogeneity.h"

#include "core/quietpolicy.h"

#include <boost/math/distributions/chi_squared.hpp>

#include <cmath>
#include <limits>

namespace core {

void RunningHeterogeneity::add(double mean, double sem)
{
    if (sem == 0.0) {
        ++m_leftOut;
        return;
    }
    const long double s = sem;
    const long double weight = 1.0L / (s * s);
    const long double total = m_weights + weight;
    const long double deviation = static_cast<long double>(mean) - m_mean;
    const long double step = deviation * (weight / total);
    m_mean += step;
    // W_old w / (W_old + w) * deviation^2, the entry's share of Q.
    m_q += m_weights * deviation * step;
    m_weights = total;
    ++m_entries;
}

void RunningHeterogeneity::clear()
{
    *this = RunningHeterogeneity{};
}

Heterogeneity RunningHeterogeneity::result() const
{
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
    if (std::isinf(h.q))
        h.i2 = 1.0;
    return h;
}

} // namespace core
