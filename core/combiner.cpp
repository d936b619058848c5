#include "core/combiner.h"

#include "core/store.h"

#include <cmath>
#include <limits>

namespace core {

void ResetCombiner()
{
    auto &s = Module1;
    s.gcDataSetNumber = 1;
    s.gcDataCounter = 1;
    s.gSigmaMean = 0.0;
    s.gSigmaSem = 0.0;
    s.gSigmaN = 0;
}

EntryCheck CheckEntry(std::int64_t n)
{
    const auto &s = Module1;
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

CombinedValues AddEntry(double mean, double sem, std::int64_t n)
{
    if (CheckEntry(n) != EntryCheck::Accepted)
        return {};

    auto &s = Module1;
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

    // ... but the combined SEM is not taken from them: gSigmaSem - gSigmaMean^2 / N cancels badly when the
    // means are large against their spread. Two passes over the recorded entries give the same quantity,
    // the SD of the pooled observations over sqrt(N), without the cancellation.
    const std::int64_t N = s.gSigmaN;
    double weighted = 0.0;
    for (std::int64_t k = 1; k <= j; ++k)
        weighted = static_cast<double>(s.gcNData[i][k]) * s.gcMeanData[i][k] + weighted;
    const double combinedMean = weighted / static_cast<double>(N);

    double within = 0.0;  // sum of n(n - 1) SEM^2: squares about each entry's own mean
    double between = 0.0; // sum of n (mean_k - mean)^2: squares of the entry means about the combined mean
    for (std::int64_t k = 1; k <= j; ++k) {
        const auto nk = s.gcNData[i][k];
        const double semk = s.gcSemData[i][k];
        const double dev = s.gcMeanData[i][k] - combinedMean;
        within += static_cast<double>(nk * (nk - 1)) * (semk * semk);
        between += static_cast<double>(nk) * (dev * dev);
    }
    const double combinedSem = std::sqrt((within + between) / static_cast<double>(N * (N - 1)));

    s.gcMeanValue[i] = combinedMean;
    s.gcSemValue[i] = combinedSem;
    s.gcNValue[i] = N;

    s.gcDataCounter = j + 1;
    s.gDataHasBeenEntered = true;
    return {j, combinedMean, combinedSem, N};
}

std::int64_t StoreDataset()
{
    auto &s = Module1;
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
