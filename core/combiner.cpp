#include "core/combiner.h"

#include "core/store.h"

#include <cmath>
#include <cstddef>
#include <limits>

namespace core {

namespace {

// A double-length value: hi + lo, with lo far below an ulp of hi.
struct Exact
{
    double hi;
    double lo;
};

// a + b and the exact rounding error of that sum (Knuth).
Exact TwoSum(double a, double b)
{
    const double sum = a + b;
    const double bPart = sum - a;
    return {sum, (a - (sum - bPart)) + (b - bPart)};
}

// The formulas in plain double arithmetic. Used where the entries leave the finite range (an infinite
// mean, or deviations that overflow), so that infinities and not-a-number values come out as IEEE
// arithmetic makes them.
Combination CombinePlain(std::span<const double> means, std::span<const double> sems,
                         std::span<const std::int64_t> ns, std::int64_t N, double pairs)
{
    double weighted = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k)
        weighted = static_cast<double>(ns[k]) * means[k] + weighted;
    const double mean = weighted / static_cast<double>(N);
    double squares = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        const auto n = static_cast<double>(ns[k]);
        const double dev = means[k] - mean;
        squares += n * static_cast<double>(ns[k] - 1) * (sems[k] * sems[k]) + n * (dev * dev);
    }
    return {mean, std::sqrt(squares / pairs), N};
}

} // namespace

Combination CombineEntries(std::span<const double> means, std::span<const double> sems,
                           std::span<const std::int64_t> ns)
{
    std::int64_t N = 0;
    for (const std::int64_t n : ns)
        N += n;
    const auto pooled = static_cast<double>(N);
    // N(N - 1) rounded once, as the integer product converted would be, without its overflow.
    const double pairs = pooled * static_cast<double>(N - 1);

    // The shift of the combined mean from the first entry's mean, Sigma n (mean_k - origin) / N, to about
    // twice double precision: the deviations are exact, and so are the errors of each product and sum.
    const double origin = means[0];
    double sumHi = 0.0;
    double sumLo = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        const auto n = static_cast<double>(ns[k]);
        const Exact dev = TwoSum(means[k], -origin);
        const double product = n * dev.hi;
        const Exact acc = TwoSum(sumHi, product);
        sumHi = acc.hi;
        sumLo += acc.lo + std::fma(n, dev.hi, -product) + n * dev.lo;
    }
    const Exact sum = TwoSum(sumHi, sumLo);
    const double shiftHi = sum.hi / pooled;
    const double shiftLo = (std::fma(-shiftHi, pooled, sum.hi) + sum.lo) / pooled;
    const Exact mean = TwoSum(origin, shiftHi);
    const double combinedMean = mean.hi + (mean.lo + shiftLo);
    if (!std::isfinite(combinedMean))
        return CombinePlain(means, sems, ns, N, pairs);

    // Squares about each entry's own mean, n(n - 1) SEM^2, and of the entry means about the combined mean,
    // n (mean_k - mean)^2, both over N(N - 1). The deviations are taken against the double-length mean.
    // Each entry's share n(n - 1) / N(N - 1) is exactly 1 for a single entry, which thus keeps its SEM.
    double within = 0.0;
    double between = 0.0;
    for (std::size_t k = 0; k < means.size(); ++k) {
        const auto n = static_cast<double>(ns[k]);
        const Exact fromOrigin = TwoSum(means[k], -origin);
        const Exact fromMean = TwoSum(fromOrigin.hi, -shiftHi);
        const double dev = fromMean.hi + (fromMean.lo + (fromOrigin.lo - shiftLo));
        within += (n * static_cast<double>(ns[k] - 1) / pairs) * (sems[k] * sems[k]);
        between += n * (dev * dev);
    }
    return {combinedMean, std::sqrt(within + between / pairs), N};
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

void ResetCombiner()
{
    ResetCombiner(Module1);
}

EntryCheck CheckEntry(std::int64_t n)
{
    return CheckEntry(Module1, n);
}

CombinedValues AddEntry(double mean, double sem, std::int64_t n)
{
    return AddEntry(Module1, mean, sem, n);
}

std::int64_t StoreDataset()
{
    return StoreDataset(Module1);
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
