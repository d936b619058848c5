#pragma once

// The two commands of the command line, on streams: tables in, a table, tab-separated values or the
// saved report's bytes out. The tables reader (tables/) reads the input; the same core as the windows
// does the arithmetic and the formatting. Plain C++: the argument parsing around it is in cli/commandline.h.
//
// Output is all or nothing: it is gathered in a temporary file (memory when none can be made), up to
// kMostSpooledBytes, and copied to the output only once every input has been read without a fault. Memory
// does not grow with the input: a dataset is kept as its running sums, and a plot keeps entries only up to
// the number it shows and at most the datasets it can show; the drawn plot is held until the output is out.

#include "core/store.h"
#include "plotdata/plotdata.h"
#include "tables/tablereader.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace tables {
class ByteSource;
}

namespace cli {

enum class Command { Combine, TwoVariable };

enum class OutputFormat { Table, Tsv, Report };

struct Options
{
    Command command = Command::Combine;
    std::optional<std::int64_t> decimals =
        core::kDefaultDecimalPlaces; // 0..4; nullopt: the shortest text that reads back
    bool decimalsGiven = false;      // --decimals was given: even a figure it writes as zero stays so
    std::optional<int> significant;  // 1..6: SEMs and SDs to so many significant digits, instead of decimals
    double ciLevel = 95.0;           // percent: the confidence interval written for each data set
    double inputCiLevel = 95.0;      // percent: of the lower and upper limits read as input
    bool inputCiLevelGiven = false;  // --ci-level was given
    OutputFormat format = OutputFormat::Table;
    std::vector<std::string> files; // in order; none, or "-", is standard input
    tables::HeaderRule header = tables::HeaderRule::Detect;
    tables::MarkRule mark = tables::MarkRule::Detect;
    std::vector<tables::ColumnChoice> columns;
    std::vector<std::string> labelColumns;   // --by
    std::vector<std::string> ignoredColumns; // --ignore
    bool quiet = false;                      // no line on standard error saying how a table was read
    bool standardInputClosed = false;
    PlotWriter *plot = nullptr; // combine only
};

// Runs the command. Writes the result to `out`, or one line naming file, line and field to `err`.
// Returns the exit status: 0 on success, 1 when an input cannot be read or holds a row that cannot.
int Run(const Options &options, tables::ByteSource &standardInput, std::FILE *out, std::FILE *err);

} // namespace cli
