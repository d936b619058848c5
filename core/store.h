#pragma once

// The data store of a run: every value the user enters, the running sums of the dataset being entered, the
// results of each dataset, the accumulated two-variable report text and three shared settings.
//
// Data flow: the combining-means window writes the gc*/gSigma* members through the mean combiner
// (combiner.h); the two-variable window appends to grOutputString; the reports, the menu enabling and the
// Quit prompt only read. Everything lives in memory for the life of the process; nothing is persisted.
//
// Arrays run 0..kMaxIndex. Datasets and entries are numbered from 1, so element 0 (and row/column 0 of the
// 2-D arrays) is never used: a dataset holds at most kMaxIndex entries and at most kMaxIndex datasets fit.

#include <array>
#include <cstdint>
#include <string>

namespace core {

inline constexpr std::int64_t kMaxIndex = 100;

// The values of DataStore::gProgFlag: the calculator that is active and that the reports describe.
inline constexpr std::int64_t kProgCombiningMeans = 1;
inline constexpr std::int64_t kProgTwoVariable = 2;

// The decimal places the calculators open with, and the command line's default.
inline constexpr std::int64_t kDefaultDecimalPlaces = 3;

template <typename T> using Row = std::array<T, kMaxIndex + 1>;
template <typename T> using Grid = std::array<Row<T>, kMaxIndex + 1>;

struct DataStore
{
    // Combining means, per entry: [dataset i][entry j].
    Grid<double> gcMeanData{};
    Grid<double> gcSemData{};
    Grid<std::int64_t> gcNData{}; // typed n truncated toward zero

    // Combining means, per dataset i.
    Row<double> gcMeanValue{};
    Row<double> gcSemValue{};
    Row<std::int64_t> gcNValue{};
    Row<std::int64_t> gcNumberInSet{}; // entry count + 1, written when the dataset is stored

    std::int64_t gcDataCounter = 0;   // number the next entry of the current dataset receives
    std::int64_t gcDataSetNumber = 0; // number of the current (open) dataset = stored count + 1

    // Running sums over the current dataset's entries.
    std::int64_t gSigmaN = 0; // sum of n
    double gSigmaMean = 0.0;  // sum of n * mean
    double gSigmaSem = 0.0;   // sum of n * (SEM^2 * (n - 1) + mean^2)

    // Shared settings.
    std::int64_t gDecimalPlaces = 0; // 0..4
    std::int64_t gProgFlag = 0;      // kProgCombiningMeans or kProgTwoVariable; 0 before the first window
    bool gDataHasBeenEntered = false;

    // Two-variable statistics.
    std::int64_t grDataSetNumber = 0; // number of the next calculation
    std::string grOutputString;       // UTF-8; one six-line block per calculation, lines end in CR

    bool operator==(const DataStore &) const = default;
};

// The one store of the process.
inline DataStore Module1;

} // namespace core
