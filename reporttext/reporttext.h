#pragma once

// The text of the two reports, built in memory in one piece from the data store: the saved text file
// (title and body, joined by the file writer with the native line ending) and the printed page. The
// calculator that gProgFlag selects decides the content. Every number goes through core/numbertext.h;
// every line but the file's title ends with a single CR.
//
// Pure standard C++ on purpose: no Qt, no I/O, no global state, so the text can be checked and fuzzed
// without a window or a file.

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/store.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace reports {

struct ReportText
{
    std::string defaultFileName; // offered by the save-file dialog; no extension
    std::string title;           // the first line, without its line ending
    std::string body;            // every line ends with CR
};

inline constexpr std::string_view kCombinedMeansTitle = "Combined Means";
inline constexpr std::string_view kTwoVariableTitle = "Ratios, products, sums & differences";

// The saved report's block of a dataset, in the pieces the command line writes while the entries come: the
// heading "Data set N", a line for each entry, then the combined mean, SEM and N and the closing rule. In
// that order they make the block TextReport writes. Reals use `format`; n and N are whole numbers.
void AppendDatasetHeading(std::string &body, std::int64_t number);
void AppendEntryLine(std::string &body, std::int64_t entry, double mean, double sem, std::int64_t n,
                     const core::RealFormat &format);
void AppendDatasetEnd(std::string &body, const core::Combination &combined, const core::RealFormat &format);

// What a saved report file starts with: the title and the platform's native line ending. The body follows.
std::string FileHead(std::string_view title);

// The text file of the active calculator (gProgFlag 2: two-variable statistics, anything else: combining
// means). The combining-means body lists the stored datasets 1 .. gcDataSetNumber - 1 with the reals in
// store.gDecimalPlaces, taken once; the two-variable body is grOutputString unchanged.
ReportText TextReport(const core::DataStore &store);

// The whole printed text of the active calculator: title, an empty line, then the body. Every line ends
// with CR. Entered means and SEMs appear as entered (RealText); combined values use the decimal places.
std::string PrintedReport(const core::DataStore &store);

} // namespace reports
