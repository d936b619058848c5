#pragma once

// The mean combiner: merges mean ± SEM (n) entries of one variable into the combined mean, SEM and N of
// the pooled observations, dataset by dataset. Each step works on the DataStore it is given (the running
// program's is core::Module1).

#include "core/exactreal.h"
#include "core/store.h"

#include <cstdint>
#include <memory>
#include <span>
#include <utility>

namespace core {

struct CombinedValues
{
    std::int64_t entryNumber = 0; // number the entry received in its dataset
    double mean = 0.0;
    double sem = 0.0;
    std::int64_t n = 0;
};

// Combined values of a list of entries, without the running sums.
struct Combination
{
    double mean = 0.0;
    double sem = 0.0;
    std::int64_t n = 0;
    double sd = 0.0; // of the pooled observations: SEM sqrt(N), rounded once from its exact value
};

// Combined mean, SEM and pooled N of the entries; the three spans have the same length, at least one entry.
// The pooled N and its partial sums must fit in 64 bits (AddEntry keeps within kMaxPooledN). For finite
// entries the mean and the SEM are the doubles nearest their exact values, whatever the magnitudes (the
// whole double range), the ratio of mean to SEM and the number of entries: the sums are exact and rounded
// once. So every decimal shown is right, a result that is a double comes out exactly, and a single entry
// gives back its own mean and SEM. The pooled SD is rounded from its own exact value too, not from the SEM
// (a subnormal SEM has lost digits that the SD keeps). An N of 0 or 1 leaves the SEM and the SD not a
// number; entries with an infinity or a not-a-number value give what IEEE arithmetic makes of the formulas.
Combination CombineEntries(std::span<const double> means, std::span<const double> sems,
                           std::span<const std::int64_t> ns);

// The same combination with the entries given one at a time, for a data set too long to keep (the command
// line reads endless input): only the exact sums are kept, a few kilobytes whatever the number of entries,
// and combination() is bit for bit what CombineEntries gives for the entries added so far. The entries
// must be finite, as the command line reads them; after an infinity or a not-a-number value the mean and
// the SEM are not a number. The pooled N must stay within 64 bits, as for CombineEntries.
class RunningCombination
{
public:
    RunningCombination();
    ~RunningCombination();
    RunningCombination(const RunningCombination &) = delete;
    RunningCombination &operator=(const RunningCombination &) = delete;

    void add(double mean, double sem, std::int64_t n);
    // Back to no entries.
    void clear();
    bool empty() const { return m_entries == 0; }
    std::int64_t pooledN() const { return m_pooled; }
    // Of the entries added so far; at least one.
    Combination combination() const;
    // The limits mean - factor SEM and mean + factor SEM of a confidence interval (factor >= 0, the t
    // quantile), exact from the sums: neither the mean nor the SEM is rounded first, so a subnormal SEM
    // loses no digits and a product beyond the largest double does not overflow. With fewer than two
    // pooled observations, or entries that are not finite, the doubles' arithmetic instead.
    std::pair<RootSum, RootSum> limits(double factor) const;

private:
    struct Sums;
    std::unique_ptr<Sums> m_sums;
    std::int64_t m_entries = 0;
    std::int64_t m_pooled = 0;
    bool m_finite = true;
};

// Largest |N| a dataset may pool: N * (N - 1) must stay inside a 64-bit integer.
inline constexpr std::int64_t kMaxPooledN = 3'000'000'000;

enum class EntryCheck {
    Accepted,
    DatasetFull, // the current dataset already holds kMaxIndex entries
    StoreFull,   // kMaxIndex datasets are stored; there is no room for another
    NTooLarge,   // the pooled N would leave the range kMaxPooledN
};

// Makes dataset 1 current and empty. The arrays keep their contents.
void ResetCombiner(DataStore &store);

// Whether AddEntry may take an entry with this n. Callers refuse the entry when it is not Accepted.
EntryCheck CheckEntry(const DataStore &store, std::int64_t n);

// Records one entry in the current dataset and returns the new combined values. An entry that CheckEntry
// refuses changes nothing and returns entry number 0.
CombinedValues AddEntry(DataStore &store, double mean, double sem, std::int64_t n);

// Closes the current dataset and returns its number. Callers store only a dataset with entries; an empty
// one changes nothing and returns 0.
std::int64_t StoreDataset(DataStore &store);

// The sample size an entry field's number stands for: truncated toward zero, not-a-number as 0, and
// values beyond the 64-bit range clamped to it.
std::int64_t TruncateToInteger(double value);

} // namespace core
