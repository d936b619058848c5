#include "core/combiner.h"

#include "core/exactreal.h"
#include "core/store.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

namespace core {

namespace {

__extension__ typedef unsigned __int128 U128;
__extension__ typedef __int128 I128;

// A magnitude as 64-bit limbs, least significant first: wide enough for the product of a squared 53-bit
// significand and a squared 64-bit sample size. Limbs above the magnitude are 0.
struct Limbs
{
    std::array<std::uint64_t, 4> limb{};
};

Limbs FromWide(U128 v)
{
    return {{static_cast<std::uint64_t>(v), static_cast<std::uint64_t>(v >> 64)}};
}

// a * b for b below 2^128.
Limbs Times(std::uint64_t a, U128 b)
{
    const U128 low = U128{a} * static_cast<std::uint64_t>(b);
    const U128 high = U128{a} * static_cast<std::uint64_t>(b >> 64) + (low >> 64);
    return {{static_cast<std::uint64_t>(low), static_cast<std::uint64_t>(high),
             static_cast<std::uint64_t>(high >> 64)}};
}

// a * b for a and b below 2^128.
Limbs Times(U128 a, U128 b)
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
struct Parts
{
    bool negative;
    std::uint64_t significand;
    std::int64_t e;
};

Parts Split(double v)
{
    const auto bits = std::bit_cast<std::uint64_t>(v);
    const auto biased = static_cast<std::int64_t>((bits >> 52) & 0x7ff);
    const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
    if (biased == 0)
        return {(bits >> 63) != 0, fraction, -1074}; // zero or subnormal
    return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), biased - 1075};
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

// Sum of n * mean: terms below 2^116 * 2^971 (two limbs), from 2^-1074 up.
using WeightedSum = FixedSum<-1088, 72, 2, 0>;
// Sum of n(n - 1) SEM^2 + n mean^2: terms below 2^234 * 2^1942 (four limbs), from 2^-2148 up.
using SquareSum = FixedSum<-2176, 144, 4, 1>; // exponents of squares are even

// The formulas in plain double arithmetic. Used where an entry is not finite, so that infinities and
// not-a-number values come out as IEEE arithmetic makes them.
Combination CombinePlain(std::span<const double> means, std::span<const double> sems,
                         std::span<const std::int64_t> ns, std::int64_t N)
{
    const auto pooled = static_cast<double>(N);
    const double pairs = pooled * static_cast<double>(N - 1);
    double weighted = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k)
        weighted = static_cast<double>(ns[k]) * means[k] + weighted;
    const double mean = weighted / pooled;
    double squares = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        const auto n = static_cast<double>(ns[k]);
        const double dev = means[k] - mean;
        squares += n * static_cast<double>(ns[k] - 1) * (sems[k] * sems[k]) + n * (dev * dev);
    }
    return {mean, std::sqrt(squares / pairs), N, std::sqrt(squares / static_cast<double>(N - 1))};
}

// Adds a finite entry's terms to the pooled observations' sum, Sigma n mean, and sum of squares,
// Sigma n(n - 1) SEM^2 + n mean^2, both exact: the products of integer significands and sample sizes are
// formed in full and added in fixed point.
void AddTerms(WeightedSum &weighted, SquareSum &squares, double meanValue, double semValue, std::int64_t n)
{
    if (n == 0)
        return;
    const bool negativeN = n < 0;
    const std::uint64_t absN = negativeN ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    // |n - 1|, which for n <= 0 is |n| + 1.
    const std::uint64_t absNLess1 = negativeN ? absN + 1 : absN - 1;

    const Parts mean = Split(meanValue);
    weighted.add(FromWide(U128{absN} * mean.significand), negativeN != mean.negative, mean.e);
    squares.add<3>(Times(absN, U128{mean.significand} * mean.significand), negativeN, 2 * mean.e);

    // n(n - 1) >= 0 for every integer n; below 2^64 for any n a data set can pool.
    const Parts sem = Split(semValue);
    const U128 pairs = U128{absN} * absNLess1;
    const U128 semSquared = U128{sem.significand} * sem.significand;
    if ((pairs >> 64) == 0)
        squares.add<3>(Times(static_cast<std::uint64_t>(pairs), semSquared), false, 2 * sem.e);
    else
        squares.add(Times(pairs, semSquared), false, 2 * sem.e);
}

// The combined values from the exact sums of finite entries and their pooled N.
template <typename Int>
Combination Combined(const BasicDyadic<Int> &sum, const BasicDyadic<Int> &sumOfSquares, std::int64_t N)
{
    Combination c;
    c.n = N;
    const Int pooled = N;
    if (N == 0)
        c.mean = sum.m > 0   ? std::numeric_limits<double>::infinity()
                 : sum.m < 0 ? -std::numeric_limits<double>::infinity()
                             : std::numeric_limits<double>::quiet_NaN();
    else
        c.mean = RoundedQuotient(sum.m, pooled, sum.e);

    // SEM^2 = Sigma (x - mean)^2 / (N (N - 1)) / N = (N * squares - sum^2) / (N^2 (N - 1)): one subtraction
    // of exact values, so nothing cancels, and one rounding of the root. SD^2 = N SEM^2, rounded on its own.
    if (N == 0 || N == 1) {
        c.sem = std::numeric_limits<double>::quiet_NaN(); // no pairs of observations to take a spread from
        c.sd = c.sem;
        return c;
    }
    const BasicDyadic<Int> numerator = BasicDyadic<Int>{pooled, 0} * sumOfSquares - sum * sum;
    c.sem = RoundedSqrtOfQuotient(numerator, BasicDyadic<Int>{pooled * pooled * (pooled - 1), 0});
    c.sd = RoundedSqrtOfQuotient(numerator, BasicDyadic<Int>{pooled * (pooled - 1), 0});
    return c;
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

Words Square(U128 a)
{
    const Limbs product = Times(a, a);
    return Words{{product.limb[0], product.limb[1], product.limb[2], product.limb[3]}};
}

// A sum's digits as a two's complement number of 256 bits, when there are at most six of them: below 2^224
// in size, far from the sign bit.
template <typename Merged> std::optional<Words> AsWords(const Merged &sum)
{
    if (sum.top - sum.bottom > 6)
        return std::nullopt;
    Words value;
    for (std::size_t i = sum.top; i > sum.bottom; --i) {
        const std::int64_t digit = sum.digits[i - 1];
        Words addend{{static_cast<std::uint64_t>(digit)}};
        if (digit < 0)
            addend.w[1] = addend.w[2] = addend.w[3] = ~std::uint64_t{0};
        value = value.shiftedLeft(32).plus(addend);
    }
    return value;
}

// The combination, as Combined() works it out, in Words: for N from 2 to 2^21, so that N^2 (N - 1) is one
// word, and sums whose values on the way stay within 250 bits. Nothing when they do not; the general
// integers then do the same sums. Same quotients, roots and one rounding: RoundedQuotient() and
// RoundedSqrtOfQuotient() do the same with their integers.
std::optional<Combination> CombinedInWords(const WeightedSum::Merged &sum, const SquareSum::Merged &squares,
                                           std::int64_t N)
{
    if (N < 2 || N >= (std::int64_t{1} << 21))
        return std::nullopt;
    const std::optional<Words> S = AsWords(sum);
    const std::optional<Words> Q = AsWords(squares);
    if (!S || !Q || Q->negative())
        return std::nullopt;
    const bool negativeMean = S->negative();
    const Words magnitude = negativeMean ? S->negated() : *S;
    const int sumBits = magnitude.bits();
    if (sumBits > 127)
        return std::nullopt;
    const auto n = static_cast<std::uint64_t>(N);
    const int nBits = static_cast<int>(std::bit_width(n));

    Combination c;
    c.n = N;
    if (sumBits == 0) {
        c.mean = 0.0;
    } else {
        // A quotient of 56 or 57 bits: |S| * 2^s / N, or with s < 0, |S| / 2^-s / N.
        const int s = 56 - sumBits + nBits;
        const Words scaled = s >= 0 ? magnitude.shiftedLeft(s) : magnitude.shiftedRight(-s);
        std::uint64_t rest = 0;
        const Words q = scaled.over(n, rest);
        const bool inexact = rest != 0 || (s < 0 && magnitude.lowBits(-s));
        const double mean = RoundedToDouble(q.w[0], inexact, sum.exponent() - s);
        c.mean = negativeMean ? -mean : mean;
    }

    // N * squares - sum^2, both aligned to the lower exponent.
    const std::int64_t sumExponent = 2 * sum.exponent();
    const std::int64_t lowest = std::min(squares.exponent(), sumExponent);
    const std::int64_t squaresShift = squares.exponent() - lowest;
    const std::int64_t sumShift = sumExponent - lowest;
    if (nBits + Q->bits() + squaresShift > 250 || 2 * sumBits + sumShift > 250)
        return std::nullopt;
    const Words pooledSquares = Q->times(n).shiftedLeft(static_cast<int>(squaresShift));
    const Words sumSquared =
        Square((U128{magnitude.w[1]} << 64) | magnitude.w[0]).shiftedLeft(static_cast<int>(sumShift));
    const Words numerator = pooledSquares.plus(sumSquared.negated());
    if (numerator.negative())
        return std::nullopt;
    const int numeratorBits = numerator.bits();
    if (numeratorBits == 0) {
        c.sem = 0.0;
        c.sd = 0.0;
        return c;
    }
    // sqrt(numerator 2^lowest / den), rounded once.
    const auto root = [&](std::uint64_t den) {
        // A quotient t of 113 to 116 bits with the root's exponent whole; floor(sqrt(t)) has 57 or 58 bits.
        std::int64_t s = 113 - numeratorBits + static_cast<int>(std::bit_width(den));
        if ((lowest - s) % 2 != 0)
            ++s;
        const Words scaled = s >= 0 ? numerator.shiftedLeft(static_cast<int>(s))
                                    : numerator.shiftedRight(static_cast<int>(-s));
        std::uint64_t rest = 0;
        const Words t = scaled.over(den, rest);
        const bool inexact = rest != 0 || (s < 0 && numerator.lowBits(static_cast<int>(-s)));
        const std::uint64_t floor = FloorSqrt(t.w[1], t.w[0]);
        const U128 square = (U128{t.w[1]} << 64) | t.w[0];
        return RoundedToDouble(floor, inexact || U128{floor} * floor != square, (lowest - s) / 2);
    };
    // SEM^2 = numerator / (N^2 (N - 1)); SD^2 = N SEM^2 = numerator / (N (N - 1)), rounded on its own.
    c.sem = root(n * n * (n - 1));
    c.sd = root(n * (n - 1));
    return c;
}

Combination FromSums(const WeightedSum::Merged &sum, const SquareSum::Merged &sumOfSquares, std::int64_t N)
{
    if (const std::optional<Combination> c = CombinedInWords(sum, sumOfSquares, N))
        return *c;
    // Nearly every data set's sums are small enough for fixed 512-bit integers, which need no memory of
    // their own: the largest value on the way, N * squares - sum^2 with both terms aligned to the lower
    // exponent, must stay within 440 bits (the quotients ask for at most 114 bits more than N^2 (N - 1),
    // which has at most 190).
    const std::int64_t lowest = std::min(sumOfSquares.exponent(), 2 * sum.exponent());
    const std::int64_t numeratorBits = std::max(64 + sumOfSquares.bits() + (sumOfSquares.exponent() - lowest),
                                                2 * sum.bits() + (2 * sum.exponent() - lowest)) +
                                       1;
    if (numeratorBits <= 440)
        return Combined(sum.value<FixedInt>(), sumOfSquares.value<FixedInt>(), N);
    return Combined(sum.value<BigInt>(), sumOfSquares.value<BigInt>(), N);
}

} // namespace

Combination CombineEntries(std::span<const double> means, std::span<const double> sems,
                           std::span<const std::int64_t> ns)
{
    std::int64_t N = 0;
    for (const std::int64_t n : ns)
        N += n;
    for (std::size_t k = 0; k < means.size(); ++k) {
        if (!std::isfinite(means[k]) || !std::isfinite(sems[k]))
            return CombinePlain(means, sems, ns, N);
    }
    WeightedSum weighted;
    SquareSum squares;
    for (std::size_t k = 0; k < means.size(); ++k)
        AddTerms(weighted, squares, means[k], sems[k], ns[k]);
    return FromSums(weighted.merged(), squares.merged(), N);
}

struct RunningCombination::Sums
{
    WeightedSum weighted;
    SquareSum squares;
    // The merged digits, kept between the combination and its limits; none after a change.
    std::optional<std::pair<WeightedSum::Merged, SquareSum::Merged>> merged;

    const std::pair<WeightedSum::Merged, SquareSum::Merged> &merge()
    {
        if (!merged)
            merged.emplace(weighted.merged(), squares.merged());
        return *merged;
    }
};

RunningCombination::RunningCombination() : m_sums(std::make_unique<Sums>()) {}
RunningCombination::~RunningCombination() = default;

void RunningCombination::add(double mean, double sem, std::int64_t n)
{
    ++m_entries;
    m_pooled += n;
    if (!std::isfinite(mean) || !std::isfinite(sem))
        m_finite = false;
    if (m_finite)
        AddTerms(m_sums->weighted, m_sums->squares, mean, sem, n);
    m_sums->merged.reset();
}

void RunningCombination::clear()
{
    // In place: a new Sums, a few kilobytes, built and copied for every data set cost more than its rows'
    // terms in a short one.
    m_sums->weighted.clear();
    m_sums->squares.clear();
    m_sums->merged.reset();
    m_entries = 0;
    m_pooled = 0;
    m_finite = true;
}

Combination RunningCombination::combination() const
{
    if (!m_finite)
        return {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::quiet_NaN(), m_pooled,
                std::numeric_limits<double>::quiet_NaN()};
    const auto &[sum, squares] = m_sums->merge();
    return FromSums(sum, squares, m_pooled);
}

std::pair<RootSum, RootSum> RunningCombination::limits(double factor) const
{
    if (!m_finite || m_pooled < 2 || !std::isfinite(factor)) {
        const Combination c = combination();
        return {RootSum(c.mean - factor * c.sem), RootSum(c.mean + factor * c.sem)};
    }
    // mean +- t SEM = (sum +- sqrt(t^2 (N squares - sum^2) / (N - 1))) / N.
    const auto &[merged, squares] = m_sums->merge();
    const Dyadic sum = merged.value<BigInt>();
    const BigInt pooled = m_pooled;
    const Dyadic numerator = Dyadic{pooled, 0} * squares.value<BigInt>() - sum * sum;
    const Dyadic t = ExactValue(std::fabs(factor));
    const Dyadic radicand = t * t * numerator;
    return {RootSum(sum, -1, radicand, pooled - 1, pooled), RootSum(sum, 1, radicand, pooled - 1, pooled)};
}

void ResetCombiner(DataStore &s)
{
    s.gcDataSetNumber = 1;
    s.gcDataCounter = 1;
    s.gSigmaMean = 0.0;
    s.gSigmaSem = 0.0;
    s.gSigmaN = 0;
}

EntryCheck CheckEntry(const DataStore &s, std::int64_t n)
{
    if (s.gcDataSetNumber < 1 || s.gcDataSetNumber > kMaxIndex)
        return EntryCheck::StoreFull;
    if (s.gcDataCounter < 1 || s.gcDataCounter > kMaxIndex)
        return EntryCheck::DatasetFull;
    // With |n| and |gSigmaN| both within kMaxPooledN, neither the sum nor any n(n - 1) can overflow.
    if (n > kMaxPooledN || n < -kMaxPooledN)
        return EntryCheck::NTooLarge;
    const std::int64_t pooled = s.gSigmaN + n;
    if (pooled > kMaxPooledN || pooled < -kMaxPooledN)
        return EntryCheck::NTooLarge;
    return EntryCheck::Accepted;
}

CombinedValues AddEntry(DataStore &s, double mean, double sem, std::int64_t n)
{
    if (CheckEntry(s, n) != EntryCheck::Accepted)
        return {};

    const std::int64_t i = s.gcDataSetNumber;
    const std::int64_t j = s.gcDataCounter;

    s.gcMeanData[i][j] = mean;
    s.gcSemData[i][j] = sem;
    s.gcNData[i][j] = n;

    // The running sums are kept for what they mean (see store.h) ...
    s.gSigmaN = s.gSigmaN + n;
    s.gSigmaMean = static_cast<double>(n) * mean + s.gSigmaMean;
    s.gSigmaSem =
        (sem * sem * static_cast<double>(n - 1) + mean * mean) * static_cast<double>(n) + s.gSigmaSem;

    // ... but the combined values are not taken from them: Sigma(n * mean) / N rounds away the last digits of
    // a mean that is large against its SEM, and gSigmaSem - gSigmaMean^2 / N cancels badly.
    const auto count = static_cast<std::size_t>(j);
    const Combination c =
        CombineEntries(std::span(&s.gcMeanData[i][1], count), std::span(&s.gcSemData[i][1], count),
                       std::span(&s.gcNData[i][1], count));
    const double combinedMean = c.mean;
    const double combinedSem = c.sem;
    const std::int64_t N = c.n;

    s.gcMeanValue[i] = combinedMean;
    s.gcSemValue[i] = combinedSem;
    s.gcNValue[i] = N;

    s.gcDataCounter = j + 1;
    s.gDataHasBeenEntered = true;
    return {j, combinedMean, combinedSem, N};
}

std::int64_t StoreDataset(DataStore &s)
{
    const std::int64_t i = s.gcDataSetNumber;
    if (i < 1 || i > kMaxIndex || s.gcDataCounter <= 1)
        return 0;

    s.gSigmaN = 0;
    s.gSigmaMean = 0.0;
    s.gSigmaSem = 0.0;
    s.gcNumberInSet[i] = s.gcDataCounter;
    s.gcDataCounter = 1;
    s.gcDataSetNumber = i + 1;
    return i;
}

std::int64_t TruncateToInteger(double value)
{
    using Limits = std::numeric_limits<std::int64_t>;
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    if (t >= 9223372036854775808.0)
        return Limits::max();
    if (t < -9223372036854775808.0)
        return Limits::min();
    return static_cast<std::int64_t>(t);
}

} // namespace core
