#pragma once

// Exact arithmetic on the values of doubles, and the one rounding back to a double at the end. The combiner
// and the two-variable statistics build their results from sums of products of entered doubles; done here
// without any intermediate rounding, and rounded once to the nearest double, every digit the program shows
// of a result is the digit of the exact value, however the terms cancel and whatever their magnitudes.

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>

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

} // namespace core
