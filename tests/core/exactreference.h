#pragma once

// Exact references for the core tests: the value of a double as a rational, and whether a double is the
// nearest one to an exact rational, or to the square root of one. The checks compare against the midpoints
// between neighbouring doubles, with no rounding anywhere, so they decide correct rounding on their own,
// whatever method the code under test uses.

#include <boost/multiprecision/cpp_bin_float.hpp>
#include <boost/multiprecision/cpp_int.hpp>

#include <QString>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>

namespace exactref {

using Rational = boost::multiprecision::cpp_rational;
using Integer = boost::multiprecision::cpp_int;

inline Rational PowerOfTwo(int e)
{
    const Integer one = 1;
    return e >= 0 ? Rational(Integer(one << e)) : Rational(one, Integer(one << -e));
}

// The exact value of a finite double: its 53-bit integer significand times a power of two.
inline Rational Exact(double v)
{
    if (v == 0.0)
        return 0;
    int k = 0;
    const double fraction = std::frexp(v, &k);
    const auto significand = static_cast<std::int64_t>(std::ldexp(fraction, 53)); // exact
    return Rational(significand) * PowerOfTwo(k - 53);
}

inline bool EvenSignificand(double d)
{
    return (std::bit_cast<std::uint64_t>(d) & 1) == 0;
}

// Whether x lies within the rounding interval of d: between the midpoints to d's neighbours, a midpoint
// itself only when d is the even one. `square` compares the squares instead, for a root of x.
inline bool WithinRoundingInterval(double d, const Rational &x, bool square)
{
    constexpr double kMax = std::numeric_limits<double>::max();
    auto scaled = [square](const Rational &m) { return square ? m * m : m; };
    if (std::isinf(d)) {
        // Beyond the largest double by half of its last place, or more, a value rounds to an infinity.
        const Rational edge = Exact(kMax) + PowerOfTwo(970);
        return d > 0 ? x >= scaled(edge) : (!square && x <= -edge);
    }
    const Rational value = Exact(d);
    const double below = std::nextafter(d, -std::numeric_limits<double>::infinity());
    const Rational lower = square && d == 0.0 ? Rational(0)
                           : d == -kMax       ? value - PowerOfTwo(970)
                                              : (value + Exact(below)) / 2;
    const Rational upper =
        d == kMax ? value + PowerOfTwo(970)
                  : (value + Exact(std::nextafter(d, std::numeric_limits<double>::infinity()))) / 2;
    if (square && lower < 0)
        return false;
    const Rational low = scaled(lower);
    const Rational high = scaled(upper);
    if (x < low || x > high)
        return false;
    if ((x == low && !(square && d == 0.0)) || x == high)
        return EvenSignificand(d);
    return true;
}

// d is the double nearest to x (ties to even).
inline bool IsNearest(double d, const Rational &x)
{
    return !std::isnan(d) && WithinRoundingInterval(d, x, false);
}

// d is the double nearest to sqrt(x), x >= 0.
inline bool IsNearestRoot(double d, const Rational &x)
{
    return !std::isnan(d) && !std::signbit(d) && x >= 0 && WithinRoundingInterval(d, x, true);
}

// For messages: a double with all its digits and its hexadecimal form.
inline QString Text(double d)
{
    std::array<char, 64> hex{};
    std::snprintf(hex.data(), hex.size(), "%a", d);
    return QStringLiteral("%1 (%2)").arg(d, 0, 'g', 17).arg(QString::fromLatin1(hex.data()));
}

// For messages: an exact value, or the root of one, to 20 digits, beyond the double range where need be.
inline QString Text(const Rational &x, bool root = false)
{
    using Wide = boost::multiprecision::cpp_bin_float_50;
    Wide value = Wide(boost::multiprecision::numerator(x)) / Wide(boost::multiprecision::denominator(x));
    if (root)
        value = boost::multiprecision::sqrt(value);
    return QString::fromStdString(value.str(20, std::ios_base::scientific));
}

} // namespace exactref
