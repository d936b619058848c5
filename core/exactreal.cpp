#include "core/exactreal.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>
#include <utility>

namespace core {

namespace {

namespace mp = boost::multiprecision;

// Bits of |x|, read from the magnitude's limbs: no copy of a negative number to take its magnitude.
template <typename Int> std::int64_t BitLength(const Int &x)
{
    const auto &backend = x.backend();
    using Limb = std::remove_cvref_t<decltype(*backend.limbs())>;
    std::size_t size = backend.size();
    while (size > 0 && backend.limbs()[size - 1] == 0)
        --size;
    if (size == 0)
        return 0;
    return static_cast<std::int64_t>((size - 1) * std::numeric_limits<Limb>::digits +
                                     std::bit_width(backend.limbs()[size - 1]));
}

// m * 2^k for k >= 0, on the magnitude, so that no shift of a negative number is asked of the library.
template <typename Int> Int ShiftedLeft(const Int &m, std::int64_t k)
{
    Int magnitude = mp::abs(m) << static_cast<unsigned>(k);
    return m < 0 ? Int(-magnitude) : magnitude;
}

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
    const DoubleParts parts = SplitDouble(v);
    const BigInt significand(parts.significand);
    return {parts.negative ? BigInt(-significand) : significand, parts.e};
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

namespace {

std::uint64_t FloorSqrtOf128(U128 t)
{
    return FloorSqrt(static_cast<std::uint64_t>(t >> 64), static_cast<std::uint64_t>(t));
}

BigInt PowerOfTen(std::int64_t k)
{
    return mp::pow(BigInt(10), static_cast<unsigned>(k));
}

// The relative error of each step of RootSum::estimate(): of a long double operation, and of a term read from
// its leading 128 bits.
constexpr long double kStepError = std::max(0x1p-62L, std::numeric_limits<long double>::epsilon());

// m * 2^e in long double, within kStepError of it relatively; nothing where its size leaves a quarter of
// long double's exponent range, so that the few products and quotients of such terms stay normal numbers.
std::optional<long double> Approximately(const BigInt &m, std::int64_t e)
{
    if (m == 0)
        return 0.0L;
    constexpr std::int64_t kLeast = std::numeric_limits<long double>::min_exponent / 4;
    constexpr std::int64_t kMost = std::numeric_limits<long double>::max_exponent / 4;
    const std::int64_t size = BitLength(m) + e;
    if (size < kLeast || size > kMost)
        return std::nullopt;
    // The leading limbs, 128 bits or fewer, hold at least 64 of the value's bits: what is dropped below them
    // is less than 2^-64 of it.
    const auto &backend = m.backend();
    using Limb = std::remove_cvref_t<decltype(*backend.limbs())>;
    constexpr unsigned kLimbBits = std::numeric_limits<Limb>::digits;
    constexpr std::size_t kTaken = 128 / kLimbBits;
    const std::size_t limbs = backend.size();
    const std::size_t taken = std::min(limbs, kTaken);
    U128 top = 0;
    for (std::size_t k = 0; k < taken; ++k)
        top = (top << kLimbBits) | backend.limbs()[limbs - 1 - k];
    const std::int64_t shift = static_cast<std::int64_t>(kLimbBits * (limbs - taken)) + e;
    // Sample sizes, the most common terms, need no scaling.
    const long double magnitude = shift == 0
                                      ? static_cast<long double>(top)
                                      : std::ldexp(static_cast<long double>(top), static_cast<int>(shift));
    return m < 0 ? -magnitude : magnitude;
}

std::int64_t BitWidth(U128 x)
{
    const auto high = static_cast<std::uint64_t>(x >> 64);
    return high != 0 ? 64 + std::bit_width(high) : std::bit_width(static_cast<std::uint64_t>(x));
}

// m 2^e / 10^place rounded to an integer, halves away from zero, in 128-bit words: exact, for the places a
// double's decimals and significant digits mostly ask for; nothing where the words would not hold it.
std::optional<U128> RoundedInWords(std::uint64_t m, std::int64_t e, std::int64_t place)
{
    constexpr std::int64_t kMostPlaces = 19; // 10^19 < 2^64
    if (place < -kMostPlaces || place > kMostPlaces)
        return std::nullopt;
    if (m == 0)
        return U128{0};
    std::uint64_t power = 1;
    for (std::int64_t k = 0; k < std::abs(place); ++k)
        power *= 10;
    // The quotient and remainder of num / den, for num = m 2^e 10^-place and den = 1 or 2^-e 10^place.
    U128 num = m;
    U128 den = 1;
    if (place <= 0)
        num *= power; // below 2^128
    else
        den = power;
    if (e >= 0) {
        if (BitWidth(num) + e > 127)
            return std::nullopt;
        num <<= e;
    } else if (BitWidth(den) - e > 127) {
        // Below 1/2 when den 2^-e has two bits more than num.
        if (BitWidth(num) + 1 < BitWidth(den) - e)
            return U128{0};
        return std::nullopt;
    } else {
        den <<= -e;
    }
    const U128 quotient = num / den;
    const U128 remainder = num % den;
    return remainder >= den - remainder ? quotient + 1 : quotient;
}

// Decimal digits of a positive integer.
std::int64_t DigitCount(const BigInt &x)
{
    return static_cast<std::int64_t>(x.str().size());
}

} // namespace

std::optional<double> NearestDouble(long double estimate, long double error)
{
    // Rounding is monotonic: when both ends of the interval give one double, so does every value between.
    // The ends are put twice the error away, so that their own rounding cannot bring them inside it.
    const auto low = static_cast<double>(estimate - 2.0L * error);
    const auto high = static_cast<double>(estimate + 2.0L * error);
    if (std::bit_cast<std::uint64_t>(low) != std::bit_cast<std::uint64_t>(high))
        return std::nullopt;
    return low;
}

std::string DecimalDigits(const BigInt &x)
{
    if (BitLength(x) <= 64) {
        std::array<char, 24> buffer{};
        const auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(),
                                           mp::abs(x).convert_to<std::uint64_t>());
        return std::string(buffer.data(), printed.ptr);
    }
    return BigInt(mp::abs(x)).str();
}

BigInt RoundedAtPowerOfTen(const BigInt &num, const BigInt &den, std::int64_t place)
{
    BigInt n = mp::abs(num);
    BigInt m = den;
    if (place <= 0)
        n *= PowerOfTen(-place);
    else
        m *= PowerOfTen(place);
    BigInt q;
    BigInt r;
    mp::divide_qr(n, m, q, r);
    const BigInt twice = r << 1;
    if (twice >= m)
        ++q;
    return num < 0 ? BigInt(-q) : q;
}

BigInt FloorSqrt(const BigInt &n)
{
    if (n <= 0)
        return 0;
    const std::int64_t bits = BitLength(n);
    const auto toWide = [](const BigInt &x) {
        return (U128{(x >> 64).convert_to<std::uint64_t>()} << 64) |
               (x & std::numeric_limits<std::uint64_t>::max()).convert_to<std::uint64_t>();
    };
    if (bits <= 116)
        return BigInt(FloorSqrtOf128(toWide(n)));
    // The root of the top 112 to 113 bits, scaled, lies above the root by less than one part in 2^55;
    // Newton's steps from above then fall to the floor of the root in a few quotients, and stop there.
    std::int64_t shift = bits - 112;
    shift += shift % 2;
    const std::uint64_t top = FloorSqrtOf128(toWide(n >> static_cast<unsigned>(shift)));
    BigInt x = BigInt(top + 1) << static_cast<unsigned>(shift / 2);
    for (;;) {
        BigInt y = (x + n / x) >> 1;
        if (y >= x)
            return x;
        x = std::move(y);
    }
}

RootSum::RootSum(Dyadic a, int sign, Dyadic b, BigInt c, BigInt d)
    : m_a(std::move(a)), m_sign(sign < 0 ? -1 : 1), m_b(std::move(b)), m_c(std::move(c)), m_d(std::move(d))
{
}

RootSum::RootSum(double value)
{
    if (std::isfinite(value)) {
        m_a = ExactValue(value);
    } else {
        m_finite = false;
        m_nonFinite = value;
    }
}

int RootSum::sign() const
{
    if (!m_finite)
        return m_nonFinite > 0 ? 1 : (m_nonFinite < 0 ? -1 : 0);
    if (const std::optional<Estimate> e = estimate(0); e && std::fabs(e->value) > e->error)
        return e->value > 0 ? 1 : -1;
    const int a = Sign(m_a);
    if (Sign(m_b) == 0)
        return a;
    if (a == 0 || a == m_sign)
        return m_sign;
    // Opposite signs: the larger of a^2 and b / c decides.
    const int larger = Sign(m_a * m_a * Dyadic{m_c, 0} - m_b);
    return larger > 0 ? a : (larger < 0 ? m_sign : 0);
}

std::int64_t RootSum::sizeEstimate() const
{
    constexpr std::int64_t kNone = std::numeric_limits<std::int32_t>::min();
    const std::int64_t a = m_a.m == 0 ? kNone : BitLength(m_a.m) + m_a.e;
    const std::int64_t b = m_b.m == 0 ? kNone : (BitLength(m_b.m) + m_b.e - BitLength(m_c) + 1) / 2;
    const std::int64_t larger = std::max(a, b);
    return larger == kNone ? 0 : larger - BitLength(m_d) + 1;
}

RootSum::Bounds RootSum::bounds(std::int64_t k) const
{
    BigInt a = m_a.m == 0 ? BigInt(0) : ShiftedLeft(m_a.m, m_a.e + k);
    BigInt root = 0;
    bool exact = true;
    if (m_b.m != 0) {
        // floor(sqrt(b 4^k / c)) = floor(sqrt(floor(b 4^k / c))).
        const std::int64_t shift = m_b.e + 2 * k;
        BigInt quotient;
        BigInt remainder;
        if (shift >= 0)
            mp::divide_qr(BigInt(m_b.m << static_cast<unsigned>(shift)), m_c, quotient, remainder);
        else
            mp::divide_qr(m_b.m, BigInt(m_c << static_cast<unsigned>(-shift)), quotient, remainder);
        root = FloorSqrt(quotient);
        exact = remainder == 0 && root * root == quotient;
    }
    Bounds out;
    out.scale = m_d << static_cast<unsigned>(k);
    if (m_sign > 0) {
        out.low = a + root;
        out.high = exact ? out.low : BigInt(out.low + 1);
    } else {
        out.high = a - root;
        out.low = exact ? out.high : BigInt(out.high - 1);
    }
    return out;
}

std::optional<RootSum::Estimate> RootSum::estimate(std::int64_t place) const
{
    // 10^|place| within a quarter of long double's range, as the terms are: their products stay normal.
    constexpr std::int64_t kFurthestPlace = std::numeric_limits<long double>::max_exponent10 / 4;
    if (!m_finite || place < -kFurthestPlace || place > kFurthestPlace)
        return std::nullopt;
    const std::optional<long double> a = Approximately(m_a.m, m_a.e);
    const std::optional<long double> d = Approximately(m_d, 0);
    if (!a || !d)
        return std::nullopt;
    long double root = 0.0L;
    if (m_b.m != 0) {
        const std::optional<long double> b = Approximately(m_b.m, m_b.e);
        const std::optional<long double> c = Approximately(m_c, 0);
        if (!b || !c)
            return std::nullopt;
        root = std::sqrt(*b / *c);
    }
    const std::int64_t places = std::abs(place);
    long double power = 1.0L;
    long double factor = 10.0L;
    for (std::int64_t k = places; k != 0; k >>= 1) {
        if ((k & 1) != 0)
            power *= factor;
        if (k > 1)
            factor *= factor;
    }
    // The error bound of every fast path below, with e = kStepError: a, b, c and d are each within e of
    // their values, b / c within 3e, its root within 2.5e, and the sum adds e of |a| + root; 10^|place|, a
    // product of |place| tens, is within |place| e (exact up to 10^18), and the scale 10^-place / d and the
    // product with it add 4e more. So the estimate lies within (8.5 + |place|) e (|a| + root) 10^-place / d
    // of the exact value, to first order; 16 + |place| leaves room for the rest and for the rounding of the
    // bound itself, and the smallest normal long double for any underflow.
    const long double scale = place <= 0 ? power / *d : 1.0L / (*d * power);
    const long double value = (*a + static_cast<long double>(m_sign) * root) * scale;
    const long double error =
        (16.0L + static_cast<long double>(places)) * kStepError * (std::fabs(*a) + root) * scale +
        std::numeric_limits<long double>::min();
    if (!std::isfinite(value) || !std::isfinite(error))
        return std::nullopt;
    return Estimate{value, error};
}

template <typename Round> auto RootSum::decide(std::int64_t k, Round round) const
{
    // Every refinement adds bits; an irrational value is never on a rounding boundary, so its bounds come to
    // one side of it, and a rational one is met exactly. Eight rounds reach 16000 more bits.
    constexpr int kMostRounds = 8;
    const std::int64_t least = m_a.m == 0 ? 0 : std::max<std::int64_t>(0, -m_a.e);
    k = std::max(k, least);
    for (int round_ = 0;; ++round_) {
        const Bounds b = bounds(k);
        auto low = round(b.low, b.scale);
        if (b.low == b.high || round_ == kMostRounds || low == round(b.high, b.scale))
            return low;
        k += std::int64_t{64} << round_;
    }
}

double RootSum::nearest() const
{
    if (!m_finite)
        return m_nonFinite;
    if (const std::optional<Estimate> e = estimate(0)) {
        if (const std::optional<double> nearest = NearestDouble(e->value, e->error))
            return *nearest;
    }
    // Bounds 2^-64 of the last place apart, not finer than the last place of a subnormal needs.
    const std::int64_t finest = std::min<std::int64_t>(53 + 64 - sizeEstimate(), 1074 + 64);
    return decide(finest - BitLength(m_d) + 1,
                  [](const BigInt &n, const BigInt &scale) { return RoundedQuotient(n, scale, 0); });
}

BigInt RootSum::roundedAt(std::int64_t place) const
{
    // The value of a double: exactly, in words.
    if (m_finite && m_b.m == 0 && m_d == 1 && BitLength(m_a.m) <= 64) {
        const auto magnitude = mp::abs(m_a.m).convert_to<std::uint64_t>();
        if (const std::optional<U128> rounded = RoundedInWords(magnitude, m_a.e, place)) {
            BigInt out = static_cast<std::uint64_t>(*rounded >> 64);
            if (out != 0)
                out <<= 64;
            out |= static_cast<std::uint64_t>(*rounded);
            return m_a.m < 0 ? BigInt(-out) : out;
        }
    }
    // Nearly every value lies far from a halfway point of the place: then the estimate decides, and the
    // exact bounds are needed only near one.
    if (const std::optional<Estimate> e = estimate(place)) {
        const long double magnitude = std::fabs(e->value);
        if (magnitude < 0x1p62L && e->error < 0.25L) {
            const long double whole = std::floor(magnitude);
            const long double fraction = magnitude - whole; // exact
            if (std::fabs(fraction - 0.5L) > e->error) {
                const auto rounded = static_cast<std::int64_t>(whole) + (fraction > 0.5L ? 1 : 0);
                return BigInt(e->value < 0 ? -rounded : rounded);
            }
        }
    }
    // 10^place / 2^64 apart: log2(10) < 3322 / 1000.
    const std::int64_t finest = 64 + (-place * 3322) / 1000 + 1;
    return decide(finest - BitLength(m_d) + 1, [place](const BigInt &n, const BigInt &scale) {
        return RoundedAtPowerOfTen(n, scale, place);
    });
}

std::pair<BigInt, std::int64_t> RootSum::roundedSignificant(int digits) const
{
    if (sign() == 0)
        return {0, 0};
    const double estimate = nearest();
    // The power of ten of the leading digit: from the double where it has one, and put right below.
    std::int64_t power = estimate != 0.0 && std::isfinite(estimate)
                             ? static_cast<std::int64_t>(std::floor(std::log10(std::fabs(estimate))))
                             : (sizeEstimate() * 30103) / 100000;
    const BigInt most = PowerOfTen(digits);
    const BigInt least = PowerOfTen(digits - 1);
    for (;;) {
        const std::int64_t place = power - digits + 1;
        BigInt rounded = roundedAt(place);
        const BigInt magnitude = mp::abs(rounded);
        if (magnitude == most) // a carry into a new leading digit: one digit fewer, one place up
            return {BigInt(rounded / 10), place + 1};
        if (magnitude > most)
            power += DigitCount(magnitude) - digits;
        else if (magnitude == 0)
            power -= 16;
        else if (magnitude < least)
            power -= digits - DigitCount(magnitude);
        else
            return {std::move(rounded), place};
    }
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
