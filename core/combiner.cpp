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

    const DoubleParts mean = SplitDouble(meanValue);
    weighted.add(FromWide(U128{absN} * mean.significand), negativeN != mean.negative, mean.e);
    squares.add<3>(Times(absN, U128{mean.significand} * mean.significand), negativeN, 2 * mean.e);

    // n(n - 1) >= 0 for every integer n; below 2^64 for any n a data set can pool.
    const DoubleParts sem = SplitDouble(semValue);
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

// The combination, as Combined() works it out, in Words: for N from 2 to 2^21, so that N^2 (N - 1) is one
// word, and sums whose values on the way stay within 250 bits. Nothing when they do not; the general
// integers then do the same sums. Same quotients, roots and one rounding: RoundedQuotient() and
// RoundedSqrtOfQuotient() do the same with their integers.
std::optional<Combination> CombinedInWords(const WeightedSum::Merged &sum, const SquareSum::Merged &squares,
                                           std::int64_t N)
{
    if (N < 2 || N >= (std::int64_t{1} << 21))
        return std::nullopt;
    const std::optional<Words> S = sum.words();
    const std::optional<Words> Q = squares.words();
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
