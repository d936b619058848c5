#include "core/exactreal.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace core {

namespace {

namespace mp = boost::multiprecision;

template <typename Int> std::int64_t BitLength(const Int &x)
{
    return x == 0 ? 0 : static_cast<std::int64_t>(mp::msb(x)) + 1;
}

// m * 2^k for k >= 0, on the magnitude, so that no shift of a negative number is asked of the library.
template <typename Int> Int ShiftedLeft(const Int &m, std::int64_t k)
{
    Int magnitude = mp::abs(m) << static_cast<unsigned>(k);
    return m < 0 ? Int(-magnitude) : magnitude;
}

__extension__ typedef unsigned __int128 U128;

// floor(a * 2^s / b) for a, b > 0, and whether the division left a remainder.
template <typename Int> Int ScaledQuotient(const Int &a, const Int &b, std::int64_t s, bool &inexact)
{
    Int q;
    Int r;
    if (s >= 0)
        mp::divide_qr(Int(a << static_cast<unsigned>(s)), b, q, r);
    else
        mp::divide_qr(a, Int(b << static_cast<unsigned>(-s)), q, r);
    inexact = r != 0;
    return q;
}

} // namespace

// A long double estimate, then made exact in integers.
std::uint64_t FloorSqrt(std::uint64_t high, std::uint64_t low)
{
    const U128 t = (U128{high} << 64) | low;
    auto root = static_cast<std::uint64_t>(std::sqrt(static_cast<long double>(t)));
    while (U128{root} * root > t)
        --root;
    while (U128{root + 1} * (root + 1) <= t)
        ++root;
    return root;
}

// r holds at least 56 bits: the 53 kept, a rounding bit, and more below it, so that the one rounding is
// decided here.
double RoundedToDouble(std::uint64_t r, bool inexact, std::int64_t e)
{
    const auto bits = static_cast<std::int64_t>(std::bit_width(r));
    // The exponent of the last kept bit: 53 bits, or fewer where the result is subnormal.
    const std::int64_t last = std::max<std::int64_t>(e + bits - 53, -1074);
    const std::int64_t drop = last - e;
    if (drop >= 60)
        return 0.0; // below half the smallest subnormal: x < 2^58 <= 2^(drop - 1)
    const std::uint64_t half = std::uint64_t{1} << (drop - 1);
    std::uint64_t kept = r >> drop;
    const std::uint64_t rest = r & ((half << 1) - 1);
    if (rest > half || (rest == half && (inexact || (kept & 1) != 0)))
        ++kept; // 2^53 at most: still exact as a double
    // Beyond 2^1100 every kept value overflows to an infinity, so the exponent may be held to ldexp's range.
    return std::ldexp(static_cast<double>(kept),
                      static_cast<int>(std::clamp<std::int64_t>(last, -1100, 1100)));
}

Dyadic ExactValue(double v)
{
    if (v == 0.0)
        return {};
    int k = 0;
    std::frexp(v, &k);
    // v = significand * 2^e with an integer significand below 2^53; subnormals keep the exponent -1074.
    const std::int64_t e = std::max(k - 53, -1074);
    const auto significand = static_cast<std::int64_t>(std::ldexp(v, static_cast<int>(-e)));
    return {BigInt(significand), e};
}

template <typename Int> BasicDyadic<Int> operator*(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b)
{
    return {a.m * b.m, a.e + b.e};
}

template <typename Int> BasicDyadic<Int> operator+(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b)
{
    if (a.m == 0)
        return b;
    if (b.m == 0)
        return a;
    if (a.e <= b.e)
        return {a.m + ShiftedLeft(b.m, b.e - a.e), a.e};
    return {ShiftedLeft(a.m, a.e - b.e) + b.m, b.e};
}

template <typename Int> BasicDyadic<Int> operator-(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b)
{
    return a + BasicDyadic<Int>{-b.m, b.e};
}

template <typename Int> int Sign(const BasicDyadic<Int> &a)
{
    return a.m.sign();
}

template <typename Int> double RoundedQuotient(const Int &num, const Int &den, std::int64_t e)
{
    const bool negative = (num < 0) != (den < 0);
    if (num == 0)
        return negative ? -0.0 : 0.0;
    const Int a = mp::abs(num);
    const Int b = mp::abs(den);
    // a / b lies in [2^(la - lb - 1), 2^(la - lb + 1)), so the scaled quotient has 56 or 57 bits.
    const std::int64_t s = 56 - BitLength(a) + BitLength(b);
    bool inexact = false;
    const Int q = ScaledQuotient(a, b, s, inexact);
    const double magnitude = RoundedToDouble(q.template convert_to<std::uint64_t>(), inexact, e - s);
    return negative ? -magnitude : magnitude;
}

template <typename Int> double RoundedSqrtOfQuotient(const Int &num, const Int &den, std::int64_t e)
{
    if (num == 0)
        return 0.0;
    // A scaled quotient t of 113 to 116 bits, with e - s even so that the root's exponent is whole; then
    // floor(sqrt(t)) = floor(sqrt(exact quotient)) has 57 or 58 bits, and is exact only when both the
    // division and the root are.
    std::int64_t s = 113 - BitLength(num) + BitLength(den);
    if ((e - s) % 2 != 0)
        ++s;
    bool inexact = false;
    const Int t = ScaledQuotient(num, den, s, inexact);
    const auto high = Int(t >> 64).template convert_to<std::uint64_t>();
    const auto low = Int(t & std::numeric_limits<std::uint64_t>::max()).template convert_to<std::uint64_t>();
    const U128 square = (U128{high} << 64) | low;
    const std::uint64_t root = FloorSqrt(high, low);
    return RoundedToDouble(root, inexact || U128{root} * root != square, (e - s) / 2);
}

template <typename Int> double RoundedSqrtOfQuotient(const BasicDyadic<Int> &a, const BasicDyadic<Int> &b)
{
    const int sa = Sign(a);
    const int sb = Sign(b);
    if (sb == 0)
        return sa > 0 ? std::numeric_limits<double>::infinity() : std::numeric_limits<double>::quiet_NaN();
    if (sa == 0)
        return 0.0;
    if (sa != sb)
        return std::numeric_limits<double>::quiet_NaN();
    return RoundedSqrtOfQuotient<Int>(Int(mp::abs(a.m)), Int(mp::abs(b.m)), a.e - b.e);
}

template BasicDyadic<BigInt> operator*(const BasicDyadic<BigInt> &, const BasicDyadic<BigInt> &);
template BasicDyadic<BigInt> operator+(const BasicDyadic<BigInt> &, const BasicDyadic<BigInt> &);
template BasicDyadic<BigInt> operator-(const BasicDyadic<BigInt> &, const BasicDyadic<BigInt> &);
template int Sign(const BasicDyadic<BigInt> &);
template double RoundedQuotient(const BigInt &, const BigInt &, std::int64_t);
template double RoundedSqrtOfQuotient(const BigInt &, const BigInt &, std::int64_t);
template double RoundedSqrtOfQuotient(const BasicDyadic<BigInt> &, const BasicDyadic<BigInt> &);
template BasicDyadic<FixedInt> operator*(const BasicDyadic<FixedInt> &, const BasicDyadic<FixedInt> &);
template BasicDyadic<FixedInt> operator+(const BasicDyadic<FixedInt> &, const BasicDyadic<FixedInt> &);
template BasicDyadic<FixedInt> operator-(const BasicDyadic<FixedInt> &, const BasicDyadic<FixedInt> &);
template int Sign(const BasicDyadic<FixedInt> &);
template double RoundedQuotient(const FixedInt &, const FixedInt &, std::int64_t);
template double RoundedSqrtOfQuotient(const FixedInt &, const FixedInt &, std::int64_t);
template double RoundedSqrtOfQuotient(const BasicDyadic<FixedInt> &, const BasicDyadic<FixedInt> &);

} // namespace core
