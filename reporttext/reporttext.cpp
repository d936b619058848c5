#include "reporttext/reporttext.h"

#include "core/numbertext.h"

#include <algorithm>
#include <cstdint>
#include <span>
#include <string_view>

namespace reports {

namespace {

constexpr char kCr = '\r';
constexpr std::string_view kCombinedTitle = kCombinedMeansTitle;
constexpr std::string_view kCombinedPrintedTitle = "Combining means\u00B1SEM";
constexpr std::string_view kTwoVariableFileName = "Two variable statistics";
constexpr std::string_view kDatasetRule = "**************************"; // 26 asterisks

bool IsTwoVariable(const core::DataStore &store)
{
    return store.gProgFlag == core::kProgTwoVariable;
}

// Stored datasets are 1 .. gcDataSetNumber - 1 and entries 1 .. gcNumberInSet[i] - 1; both are capped at
// the array bounds so that a damaged store cannot make us read past them.
std::int64_t StoredDatasetCount(const core::DataStore &store)
{
    return std::clamp<std::int64_t>(store.gcDataSetNumber - 1, 0, core::kMaxIndex);
}

std::int64_t EntryCount(const core::DataStore &store, std::int64_t i)
{
    return std::clamp<std::int64_t>(store.gcNumberInSet[i] - 1, 0, core::kMaxIndex);
}

// The two reports differ only in these details of the dataset blocks.
struct BlockStyle
{
    std::string_view datasetLabel; // "Data set " in the file, "Data set  " on paper
    std::string_view meanLabel;    // "Mean " in the file, "Mean" on paper
    bool entriesAsEntered;         // paper shows entered means and SEMs with RealText
};

constexpr BlockStyle kFileStyle{"Data set ", "Mean ", false};
constexpr BlockStyle kPaperStyle{"Data set  ", "Mean", true};

// About 70 bytes per entry line and 100 per dataset's other lines; reserving once keeps the build of a
// full store (100 datasets of 100 entries) to a single allocation of the body.
std::size_t EstimatedSize(const core::DataStore &store)
{
    std::size_t size = 64;
    for (std::int64_t i = 1; i <= StoredDatasetCount(store); ++i)
        size += 100 + 80 * static_cast<std::size_t>(EntryCount(store, i));
    return size;
}

// One dataset as the reports list it: its entries and the combined values computed from them.
struct DatasetResult
{
    std::span<const double> means;
    std::span<const double> sems;
    std::span<const std::int64_t> ns;
    core::Combination combined;
};

void AppendHeading(std::string &out, std::int64_t number, const BlockStyle &style)
{
    out += style.datasetLabel;
    out += core::IntegerText(number);
    out += kCr;
}

void AppendEntry(std::string &out, std::int64_t number, double mean, double sem, std::int64_t n,
                 const core::RealFormat &format, const BlockStyle &style)
{
    const auto entered = [&](double value) {
        return style.entriesAsEntered ? core::RealText(value) : format(value);
    };
    const std::string entry = core::IntegerText(number);
    out += style.meanLabel;
    out += entry;
    out += ": ";
    out += entered(mean);
    out += "   SEM ";
    out += entry;
    out += ": ";
    out += entered(sem);
    out += "   N ";
    out += entry;
    out += ": ";
    out += core::IntegerText(n);
    out += kCr;
}

void AppendCombined(std::string &out, const core::Combination &combined, const core::RealFormat &format)
{
    out += "Combined mean: ";
    out += format(combined.mean);
    out += kCr;
    out += "Combined SEM: ";
    out += format(combined.sem);
    out += kCr;
    out += "Combined N: ";
    out += core::IntegerText(combined.n);
    out += kCr;
    out += kDatasetRule;
    out += kCr;
}

void AppendBlock(std::string &out, std::int64_t number, const DatasetResult &dataset,
                 const core::RealFormat &format, const BlockStyle &style)
{
    AppendHeading(out, number, style);
    for (std::size_t k = 0; k < dataset.means.size(); ++k)
        AppendEntry(out, static_cast<std::int64_t>(k) + 1, dataset.means[k], dataset.sems[k], dataset.ns[k],
                    format, style);
    AppendCombined(out, dataset.combined, format);
}

// Stored dataset i as the store holds it: entries 1 .. gcNumberInSet[i] - 1 of row i and the values kept
// after its last entry.
DatasetResult StoredDataset(const core::DataStore &store, std::int64_t i)
{
    const auto row = static_cast<std::size_t>(i);
    const auto count = static_cast<std::size_t>(EntryCount(store, i));
    return {std::span(store.gcMeanData[row]).subspan(1, count),
            std::span(store.gcSemData[row]).subspan(1, count),
            std::span(store.gcNData[row]).subspan(1, count),
            core::Combination{store.gcMeanValue[row], store.gcSemValue[row], store.gcNValue[row]}};
}

void AppendDatasets(std::string &out, const core::DataStore &store, const BlockStyle &style)
{
    // The windows only ever store 0..4; a damaged value must not ask for hundreds of decimals.
    const auto format = core::RealFormat::Decimals(std::clamp<std::int64_t>(store.gDecimalPlaces, 0, 4));
    for (std::int64_t i = 1; i <= StoredDatasetCount(store); ++i)
        AppendBlock(out, i, StoredDataset(store, i), format, style);
}

} // namespace

void AppendDatasetHeading(std::string &body, std::int64_t number)
{
    AppendHeading(body, number, kFileStyle);
}

void AppendEntryLine(std::string &body, std::int64_t entry, double mean, double sem, std::int64_t n,
                     const core::RealFormat &format)
{
    AppendEntry(body, entry, mean, sem, n, format, kFileStyle);
}

void AppendDatasetEnd(std::string &body, const core::Combination &combined, const core::RealFormat &format)
{
    AppendCombined(body, combined, format);
}

std::string FileHead(std::string_view title)
{
    // What a text stream appends to a line by default on this platform.
#ifdef _WIN32
    constexpr std::string_view kNativeLineEnding = "\r\n";
#else
    constexpr std::string_view kNativeLineEnding = "\n";
#endif
    std::string head(title);
    head += kNativeLineEnding;
    return head;
}

ReportText TextReport(const core::DataStore &store)
{
    ReportText report;
    if (IsTwoVariable(store)) {
        report.defaultFileName = kTwoVariableFileName;
        report.title = kTwoVariableTitle;
        report.body = store.grOutputString;
        return report;
    }
    report.defaultFileName = kCombinedTitle;
    report.title = kCombinedTitle;
    report.body.reserve(EstimatedSize(store));
    AppendDatasets(report.body, store, kFileStyle);
    return report;
}

std::string PrintedReport(const core::DataStore &store)
{
    std::string text;
    if (IsTwoVariable(store)) {
        text.reserve(kTwoVariableTitle.size() + 2 + store.grOutputString.size());
        text += kTwoVariableTitle;
        text += kCr;
        text += kCr;
        text += store.grOutputString;
        return text;
    }
    text.reserve(EstimatedSize(store));
    text += kCombinedPrintedTitle;
    text += kCr;
    text += kCr;
    AppendDatasets(text, store, kPaperStyle);
    return text;
}

} // namespace reports
