#include "reports/reporttext.h"

#include "core/numbertext.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

namespace reports {

namespace {

constexpr char kCr = '\r';
constexpr std::string_view kCombinedTitle = "Combined Means";
constexpr std::string_view kCombinedPrintedTitle = "Combining means\u00B1SEM";
constexpr std::string_view kTwoVariableFileName = "Two variable statistics";
constexpr std::string_view kTwoVariableTitle = "Ratios, products, sums & differences";
constexpr std::string_view kDatasetRule = "**************************"; // 26 asterisks

bool IsTwoVariable(const core::DataStore &store)
{
    return store.gProgFlag == 2;
}

// The windows only ever store 0..4; a damaged value must not ask FormatDecimal for hundreds of decimals.
std::string PatternOf(const core::DataStore &store)
{
    return core::DecimalPattern(std::clamp<std::int64_t>(store.gDecimalPlaces, 0, 4));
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

void AppendDatasets(std::string &out, const core::DataStore &store, const BlockStyle &style)
{
    const std::string pattern = PatternOf(store);
    const auto real = [&](double value) { return core::FormatDecimal(value, pattern); };
    const auto entered = [&](double value) {
        return style.entriesAsEntered ? core::RealText(value) : core::FormatDecimal(value, pattern);
    };

    for (std::int64_t i = 1; i <= StoredDatasetCount(store); ++i) {
        out += style.datasetLabel;
        out += core::IntegerText(i);
        out += kCr;
        for (std::int64_t j = 1; j <= EntryCount(store, i); ++j) {
            const std::string number = core::IntegerText(j);
            out += style.meanLabel;
            out += number;
            out += ": ";
            out += entered(store.gcMeanData[i][j]);
            out += "   SEM ";
            out += number;
            out += ": ";
            out += entered(store.gcSemData[i][j]);
            out += "   N ";
            out += number;
            out += ": ";
            out += core::IntegerText(store.gcNData[i][j]);
            out += kCr;
        }
        out += "Combined mean: ";
        out += real(store.gcMeanValue[i]);
        out += kCr;
        out += "Combined SEM: ";
        out += real(store.gcSemValue[i]);
        out += kCr;
        out += "Combined N: ";
        out += core::IntegerText(store.gcNValue[i]);
        out += kCr;
        out += kDatasetRule;
        out += kCr;
    }
}

} // namespace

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
