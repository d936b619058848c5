#include "core/studentt.h"

#include "core/quietpolicy.h"

#include <boost/math/distributions/students_t.hpp>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

namespace core {

namespace {
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
} // namespace

double StudentTQuantile(double p, double degreesOfFreedom)
{
    if (!(p > 0.0 && p < 1.0) || !(degreesOfFreedom > 0.0) || std::isnan(degreesOfFreedom))
        return kNaN;
    const boost::math::students_t_distribution<double, QuietPolicy> t(degreesOfFreedom);
    return boost::math::quantile(t, p);
}

double TwoSidedTFactor(double level, double degreesOfFreedom)
{
    if (!(level > 0.0 && level < 1.0) || !(degreesOfFreedom > 0.0) || std::isnan(degreesOfFreedom))
        return kNaN;
    // A quantile takes microseconds, and a table of ten thousand data sets asks for a few hundred
    // different ones: each is worked out once. The cache is the thread's own and stays small.
    struct Key
    {
        double level;
        double degreesOfFreedom;
        bool operator==(const Key &) const = default;
    };
    struct KeyHash
    {
        std::size_t operator()(const Key &key) const
        {
            return std::hash<double>()(key.level) * 31 + std::hash<double>()(key.degreesOfFreedom);
        }
    };
    thread_local std::unordered_map<Key, double, KeyHash> known;
    const Key key{level, degreesOfFreedom};
    if (const auto found = known.find(key); found != known.end())
        return found->second;
    const boost::math::students_t_distribution<double, QuietPolicy> t(degreesOfFreedom);
    // Asked as the upper tail: 1 - (1 - level) / 2 would lose digits for levels near 1.
    const double factor = boost::math::quantile(boost::math::complement(t, (1.0 - level) / 2.0));
    if (known.size() >= 4096)
        known.clear();
    known.emplace(key, factor);
    return factor;
}

} // namespace core
