#pragma once

// Exact arithmetic on the values of doubles, and the one rounding back to a double or to a decimal place at
// the end. The combiner and the two-variable statistics build their results from sums of products of
// entered doubles; done here without any intermediate rounding, and rounded once, every digit the program
// shows of a result is the digit of the exact value, however the terms cancel and whatever their magnitudes.
//
// How exact values are held: a double as its sign, 53-bit integer significand and exponent (SplitDouble);
// products of those in 64-bit limbs (Limbs); running sums of such terms in fixed point (FixedSum), whose
// value comes out in four machine words where it fits (Words) and otherwise as a dyadic rational m 2^e
// with a fixed 512-bit or a general integer m (BasicDyadic, BigInt); and the limits of an interval as a
// root and a sum of such values (RootSum).

#include <boost/multiprecision/cpp_int.hpp>

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>

namespace core {

// 128-bit integers, as GCC and Clang have them on 64-bit targets.
__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 I128;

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

// A magnitude as 64-bit limbs, least significant first: wide enough for the product of a squared 53-bit
// significand and a squared 64-bit sample size. Limbs above the magnitude are 0.
struct Limbs
{
    std::array<std::uint64_t, 4> limb{};
};

inline Limbs FromWide(U128 v)
{
    return {{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64)}};
}

// a * b for b below 2^128.
inline Limbs Times(std::uint64_t a, U128 b)
{
    const U128 low = U128{a} * static_cast<std::uint64_t>(b);
    const U128 high = U128{a} * static_cast<std::uint64_t>(b >> 64) + (low >> 64);
    return {{static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high),
             static_cast<std::uint64_t>(high >> 64)}};
}

// a * b for a and b below 2^128.
inline Limbs Times(U128 a, U128 b)
{
    const Limbs low = Times(static_cast<std::uint64_t>(b), a);
    const Limbs high = Times(static_cast<std::uint64_t>(b >> 64), a);
    Limbs out{{low.limb[0]}};
    U128 carry = 0;
    for (std::size_t j = 1; j < 4; ++j) {
        carry += U128{low.limb[j]} + high.limb[j - 1];
        out.limb[j] = static_cast<std::uint64_t>(carry);
        carry >>= 64;
    }
    return out;
}

// A finite double as sign, integer significand below 2^53 and exponent from -1074 to 971, read from its
// bits.
struct DoubleParts
{
    bool negative;
    std::uint64_t significand;
    std::int64_t e;
};

inline DoubleParts SplitDouble(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0)
        return {(bits >> 63) != 0, fraction, -1074}; // zero or subnormal
    return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), biased - 1075};
}

// Unsigned integers of 256 bits, least significant word first: the combination of nearly every data set in
// a few machine words, without the general integers' memory and copies.
struct Words
{
    std::array<std::uint64_t, 4> w{};

    int bits() const
    {
        for (int k = 3; k >= 0; --k) {
            if (w[static_cast<std::size_t>(k)] != 0)
                return 64 * k + static_cast<int>(std::bit_width(w[static_cast<std::size_t>(k)]));
        }
        return 0;
    }
    bool negative() const { return (w[3] >> 63) != 0; }
    // For values that fit: shifts by 0 to 255 bits, multiplications whose products stay within 256 bits.
    Words shiftedLeft(int k) const
    {
        Words out;
        const int words = k / 64;
        const int rest = k % 64;
        for (int i = 3; i >= words; --i) {
            const std::uint64_t low = w[static_cast<std::size_t>(i - words)];
            const std::uint64_t lower = i - words - 1 >= 0 ? w[static_cast<std::size_t>(i - words - 1)] : 0;
            out.w[static_cast<std::size_t>(i)] = rest == 0 ? low : (low << rest) | (lower >> (64 - rest));
        }
        return out;
    }
    Words shiftedRight(int k) const
    {
        Words out;
        const int words = k / 64;
        const int rest = k % 64;
        for (int i = 0; i + words <= 3; ++i) {
            const std::uint64_t high = w[static_cast<std::size_t>(i + words)];
            const std::uint64_t higher = i + words + 1 <= 3 ? w[static_cast<std::size_t>(i + words + 1)] : 0;
            out.w[static_cast<std::size_t>(i)] = rest == 0 ? high : (high >> rest) | (higher << (64 - rest));
        }
        return out;
    }
    // Whether any of the lowest k bits is set.
    bool lowBits(int k) const { return shiftedRight(k).shiftedLeft(k).w != w; }
    Words plus(const Words &b) const
    {
        Words out;
        U128 carry = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            carry += U128{w[i]} + b.w[i];
            out.w[i] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
        return out;
    }
    Words negated() const
    {
        Words out;
        for (std::size_t i = 0; i < 4; ++i)
            out.w[i] = ~w[i];
        return out.plus(Words{{1}});
    }
    Words times(std::uint64_t b) const
    {
        Words out;
        U128 carry = 0;
        for (std::size_t i = 0; i < 4; ++i) {
            carry += U128{w[i]} * b;
            out.w[i] = static_cast<std::uint64_t>(carry);
            carry >>= 64;
        }
        return out;
    }
    // The quotient by b, and the remainder in `rest`.
    Words over(std::uint64_t b, std::uint64_t &rest) const
    {
        Words out;
        U128 remainder = 0;
        for (int i = 3; i >= 0; --i) {
            const U128 part = (remainder << 64) | w[static_cast<std::size_t>(i)];
            out.w[static_cast<std::size_t>(i)] = static_cast<std::uint64_t>(part / b);
            remainder = part % b;
        }
        rest = static_cast<std::uint64_t>(remainder);
        return out;
    }
};

inline Words Square(U128 a)
{
    const Limbs product = Times(a, a);
    return Words{{product.limb[0], product.limb[1], product.limb[2], product.limb[3]}};
}

// An exact sum of signed terms magnitude * 2^e with e >= kLow, held in fixed point as signed 64-bit digits
// of 32 bits each (value = sum of digit[i] * 2^(kLow + 32 i)); a magnitude has at most kLimbs limbs.
//
// Shifting each term to its place would cost more than the rest of the sum, and the terms of one data set
// mostly share a few exponents (means of one size, SEMs of another). So a term is added unshifted, limb by
// limb, into a bucket kept for its exponent (the positive and the negative terms apart, so that each limb
// is one add with carry); the exponent's low bits, above the kSkippedBits that every exponent shares,
// choose the bucket, one of kBuckets. A bucket goes into the digits, shifted once, when another exponent
// needs its place and when the digits' carries are brought back. A bucket's limb sums stay below 2^90 (2^64 a
// term), and a bucket adds less than 2^35 to any digit, so with carries every 2^26 terms no digit comes
// near 2^63; the top digit keeps the sign and the headroom for any number of rows.
template <std::int64_t kLow, std::size_t kDigits, std::size_t kLimbs, unsigned kSkippedBits> class FixedSum
{
public:
    // Adds magnitude * 2^e, negated when `negative`; the magnitude has kUsed limbs at most.
    template <std::size_t kUsed = kLimbs> void add(const Limbs &magnitude, bool negative, std::int64_t e)
    {
        static_assert(kUsed <= kLimbs);
        Bucket &bucket = bucketFor(e);
        std::array<U128, kLimbs> &sums = negative ? bucket.minus : bucket.plus;
        for (std::size_t j = 0; j < kUsed; ++j)
            sums[j] += magnitude.limb[j];
        if (++m_terms == kTermsBetweenCarries)
            bringBackCarries();
    }

    // Back to 0.
    void clear()
    {
        // Most data sets never empty a bucket into the digits: only what was used is cleared.
        if (m_digitsUsed)
            m_digits.fill(0);
        m_digitsUsed = false;
        for (Bucket &bucket : m_buckets) {
            if (bucket.e != kNoExponent)
                bucket = Bucket{};
        }
        m_terms = 0;
    }

    // The digits with the buckets added in, and where the nonzero ones are.
    struct Merged
    {
        std::array<std::int64_t, kDigits> digits{};
        std::size_t bottom = 0; // the nonzero digits are those from bottom up to below top
        std::size_t top = 0;

        std::int64_t exponent() const { return kLow + 32 * static_cast<std::int64_t>(bottom); }
        // The value's size in bits at most: each digit is below 2^63, and they are 32 bits apart.
        std::int64_t bits() const
        {
            return top == bottom ? 0 : 32 * static_cast<std::int64_t>(top - bottom - 1) + 64;
        }

        // The digits as a two's complement number of 256 bits, when there are at most six of them: below
        // 2^224 in size, far from the sign bit.
        std::optional<Words> words() const
        {
            if (top - bottom > 6)
                return std::nullopt;
            Words value;
            for (std::size_t i = top; i > bottom; --i) {
                const std::int64_t digit = digits[i - 1];
                Words addend{{static_cast<std::uint64_t>(digit)}};
                if (digit < 0)
                    addend.w[1] = addend.w[2] = addend.w[3] = ~std::uint64_t{0};
                value = value.shiftedLeft(32).plus(addend);
            }
            return value;
        }

        template <typename Int> BasicDyadic<Int> value() const
        {
            Int sum = 0;
            for (std::size_t i = top; i > bottom; --i)
                sum = sum * kRadix + digits[i - 1];
            return {sum, exponent()};
        }
    };

    Merged merged() const
    {
        Merged merged{m_digits};
        for (const Bucket &bucket : m_buckets)
            AddBucket(merged.digits, bucket);
        merged.top = kDigits;
        while (merged.top > 0 && merged.digits[merged.top - 1] == 0)
            --merged.top;
        while (merged.bottom < merged.top && merged.digits[merged.bottom] == 0)
            ++merged.bottom;
        return merged;
    }

private:
    static constexpr int kTermsBetweenCarries = 1 << 26;
    static constexpr std::uint64_t kRadix = std::uint64_t{1} << 32;
    static constexpr std::size_t kBuckets = 8;
    static constexpr std::int64_t kNoExponent = std::numeric_limits<std::int64_t>::min();

    struct Bucket
    {
        std::int64_t e = kNoExponent;
        // Limb j of the positive and of the negative terms, each weighing 2^(e + 64 j).
        std::array<U128, kLimbs> plus{};
        std::array<U128, kLimbs> minus{};
    };

    // The bucket of terms with exponent e, emptied into the digits first when it held another exponent.
    Bucket &bucketFor(std::int64_t e)
    {
        Bucket &bucket = m_buckets[(static_cast<std::uint64_t>(e) >> kSkippedBits) % kBuckets];
        if (bucket.e != e)
            reuse(bucket, e);
        return bucket;
    }

    // Out of line, as the rare paths are: inlined into add(), they cost its common path registers.
    [[gnu::noinline]] void reuse(Bucket &bucket, std::int64_t e)
    {
        m_digitsUsed = m_digitsUsed || bucket.e != kNoExponent;
        AddBucket(m_digits, bucket);
        bucket.e = e;
        bucket.plus = {};
        bucket.minus = {};
    }

    [[gnu::noinline]] void bringBackCarries()
    {
        m_digitsUsed = true;
        for (Bucket &each : m_buckets) {
            AddBucket(m_digits, each);
            each.plus = {};
            each.minus = {};
        }
        propagateCarries();
        m_terms = 0;
    }

    // value * 2^(32 at + shift) for |value| below 2^64, shift below 32: three digits, 32 bits, 32 bits and
    // the signed rest, below 2^31 in size.
    static void AddShifted(std::array<std::int64_t, kDigits> &digits, std::size_t at, I128 value,
                           unsigned shift)
    {
        const I128 shifted = value << shift;
        digits[at] += static_cast<std::uint32_t>(shifted);
        digits[at + 1] += static_cast<std::uint32_t>(shifted >> 32);
        digits[at + 2] += static_cast<std::int64_t>(shifted >> 64);
    }

    static void AddBucket(std::array<std::int64_t, kDigits> &digits, const Bucket &bucket)
    {
        if (bucket.e == kNoExponent)
            return;
        const auto offset = static_cast<std::uint64_t>(bucket.e - kLow);
        const std::size_t first = offset / 32;
        const unsigned shift = offset % 32;
        for (std::size_t j = 0; j < kLimbs; ++j) {
            // The limb's sum, below 2^90 in size, as its low 64 bits and the signed rest.
            const I128 limb = static_cast<I128>(bucket.plus[j]) - static_cast<I128>(bucket.minus[j]);
            AddShifted(digits, first + 2 * j, static_cast<std::uint64_t>(limb), shift);
            AddShifted(digits, first + 2 * j + 2, static_cast<std::int64_t>(limb >> 64), shift);
        }
    }

    void propagateCarries()
    {
        for (std::size_t i = 0; i + 1 < kDigits; ++i) {
            const std::int64_t carry = m_digits[i] >> 32; // floor division, also for a negative digit
            m_digits[i] -= carry * static_cast<std::int64_t>(kRadix);
            m_digits[i + 1] += carry;
        }
    }

    std::array<std::int64_t, kDigits> m_digits{};
    std::array<Bucket, kBuckets> m_buckets{};
    bool m_digitsUsed = false; // a bucket went into m_digits since they were last cleared
    int m_terms = 0;
};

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

// The double nearest every real within `error` of `estimate`, when they all have the same one, ties to even:
// the fast path of a correctly rounded result, for an estimate whose error bound is known (and at least
// the estimate's own last place); nothing where the interval holds a rounding boundary.
std::optional<double> NearestDouble(long double estimate, long double error);

// The decimal digits of |x|: "0" for zero.
std::string DecimalDigits(const BigInt &x);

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
    // The multiple of 10^place nearest, halves away from zero, in units of 10^place. Finite values only. The
    // program's one decimal rounding: fixed decimals and significant digits (of a double through
    // RootSum(double)) all come from here, so that they agree on every value.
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
