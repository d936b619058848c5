#pragma once

// Exact arithmetic on the values of doubles, and the one rounding back to a double at the end. The combiner
// and the two-variable statistics build their results from sums of products of entered doubles; done here
// without any intermediate rounding, and rounded once to the nearest double, every digit the program shows
// of a result is the digit of the exact value, however the terms cancel and whatever their magnitudes.

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>
#include <optional>
#include <utility>

namespace core {

using BigInt = boost::multiprecision::cpp_int;
// 512 bits in place, without allocating: for values whose sizes are known to leave room to spare.
using FixedInt = boost::multiprecision::int512_t;

// A dyadic rational m * 2^e: every finite double is one, and so is every sum, difference and product of them.
template <typename Int> struct BasicDyadic
{
    Int m;
    std::int64_t e = 0;
};
using Dyadic = BasicDyadic<BigInt>;

// The exact value of a finite double.
Dyadic ExactValue(double v);

// The functions below are there for BigInt and FixedInt. With FixedInt, the caller makes sure that no
// value, nor any intermediate one, needs more than 500 bits.
template <typename Int> BasicDyadic<Int> operator*(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b);
template <typename Int> BasicDyadic<Int> operator+(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b);
template <typename Int> BasicDyadic<Int> operator-(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b);

// -1, 0 or 1.
template <typename Int> int Sign(const BasicDyadic<Int> &a);

// The double nearest to num / den * 2^e, ties to even; overflows to an infinity and underflows to a
// subnormal or a zero as a correctly rounded operation does. den must not be 0.
template <typename Int> double RoundedQuotient(const Int &num, const Int &den, std::int64_t e);

// The double nearest to sqrt(num / den * 2^e). num >= 0 and den > 0.
template <typename Int> double RoundedSqrtOfQuotient(const Int &num, const Int &den, std::int64_t e);

// sqrt(a / b) rounded once, with what IEEE arithmetic makes of the same quotient and root: a negative
// quotient gives not-a-number, 0 / 0 not-a-number, and a / 0 for a > 0 an infinity.
template <typename Int> double RoundedSqrtOfQuotient(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b);

// The two steps the rounded functions above end with, for callers that do the integer part in words of
// their own. floor(sqrt(t)) for t = high * 2^64 + low below 2^118.
std::uint64_t FloorSqrt(std::uint64_t high, std::uint64_t low);
// The double nearest to x * 2^e, where r <= x < r + 1 with x > r exactly when `inexact`, and r holds at
// least 56 bits.
double RoundedToDouble(std::uint64_t r, bool inexact, std::int64_t e);

// The integer nearest to num / (den * 10^place), halves away from zero. den > 0.
BigInt RoundedAtPowerOfTen(const BigInt &num, const BigInt &den, std::int64_t place);

// floor(sqrt(n)) for n >= 0.
BigInt FloorSqrt(const BigInt &n);

// The real number (a + sign * sqrt(b / c)) / d, for dyadic a, b >= 0 and integers c, d > 0: a pooled mean
// plus or minus a multiple of its SEM, both taken from exact sums, so that a confidence limit is known
// without the rounding of the mean, the SEM or their product. It is rounded on demand, each time from
// bounds narrow enough to decide that rounding (made narrower until they do), so every result is that of
// the exact value, whatever the magnitudes: nothing overflows or underflows on the way.
class RootSum
{
public:
    RootSum(Dyadic a, int sign, Dyadic b, BigInt c, BigInt d);
    // Exactly the value of a double; an infinity or not-a-number stands for itself.
    explicit RootSum(double value);

    bool finite() const { return m_finite; }
    // -1, 0 or 1, exactly; of a not-a-number 0.
    int sign() const;
    // The double nearest, ties to even; beyond the range an infinity.
    double nearest() const;
    // The multiple of 10^place nearest, halves away from zero, in units of 10^place. Finite values only.
    BigInt roundedAt(std::int64_t place) const;
    // Rounded to `digits` significant digits, halves away from zero: the digits as an integer of exactly
    // `digits` digits and the place of the last, so 0.996 to 2 digits is {10, -1}. Zero is {0, 0}.
    std::pair<BigInt, std::int64_t> roundedSignificant(int digits) const;

private:
    struct Bounds
    {
        BigInt low;  // the value lies in [low, high] / (d 2^k)
        BigInt high; // equal to low when the value is exactly low / (d 2^k)
        BigInt scale;
    };
    Bounds bounds(std::int64_t k) const;
    // value * 10^-place in long double with a bound on its error, from the leading bits of the exact terms;
    // nothing where the terms or the result leave the range where that bound holds.
    struct Estimate
    {
        long double value;
        long double error;
    };
    std::optional<Estimate> estimate(std::int64_t place) const;
    // log2 of the larger of |a| and sqrt(b / c), less log2 d: the size of the value unless the two cancel.
    std::int64_t sizeEstimate() const;
    // Calls round(bounds) at k fraction bits and more until the two ends give one result.
    template <typename Round> auto decide(std::int64_t k, Round round) const;

    Dyadic m_a;
    int m_sign = 1;
    Dyadic m_b;
    BigInt m_c = 1;
    BigInt m_d = 1;
    bool m_finite = true;
    double m_nonFinite = 0.0;
};

} // namespace core
