#pragma once

// The two commands of the command line, on streams: tables in, a table, tab-separated values or the
// saved report's bytes out. The tables reader (tables/) reads the input; the same core as the windows
// does the arithmetic and the formatting. Plain C++: the argument parsing around it is in cli/commandline.h.
//
// Output is all or nothing: it is gathered in a temporary file (memory when none can be made), up to
// kMostSpooledBytes, and copied to the output only once every input has been read without a fault. Memory
// does not grow with the input: a dataset is kept as its running sums, and a plot keeps entries only up to
// the number it shows and at most the datasets it can show; the drawn plot is held until the output is out.

#include "core/combiner.h"
#include "core/significantformat.h"
#include "core/store.h"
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

// Where an entry's SEM came from: as read, or worked out from an SD or from confidence limits.
enum class PlottedSem { Read, FromSd, FromLimits };
// What a plot of the combined data needs, gathered while the combine command reads its rows.
struct PlottedEntry
{
    std::string label; // from the label column; empty without one
    double mean = 0.0;
    double sem = 0.0;
    std::int64_t n = 0;
    PlottedSem from = PlottedSem::Read;
};
struct PlottedDataset
{
    std::vector<PlottedEntry> entries; // empty once entriesKept is false
    core::Combination pooled;
    std::string label;          // its rows' label; empty without one
    bool semFromSd = false;     // some entry's SEM was worked out from an SD
    bool semFromLimits = false; // or from confidence limits
};
struct PlotData
{
    std::string source; // the inputs' file names without their folders, "standard input" for "-"
    std::vector<PlottedDataset> datasets;
    std::int64_t entries = 0; // every entry read, kept or not
    bool entriesKept = true;  // false once there were more than PlotWriter::entriesShownAtMost()
    double ciLevel = 95;      // percent, of the confidence intervals, as --ci gives it for the output
};

// Draws the combined data besides the output (plot/, for --plot), in two steps. draw() is called once every
// input has been read and before any output is written, so a plot that cannot be drawn or whose file is
// refused stops the run with nothing written; write() once the whole output is out, so that output that
// cannot be written leaves an earlier plot as it was.
class PlotWriter
{
public:
    virtual ~PlotWriter() = default;
    // Beyond this many entries the plot shows the datasets only, and the entries are not kept.
    virtual std::int64_t entriesShownAtMost() const = 0;
    // The run stops as the dataset after this many starts.
    virtual std::int64_t datasetsAtMost() const = 0;
    // The plot file, as messages name it.
    virtual std::string name() const = 0;
    // The numbers are written as the output writes them. Returns "" or the whole line for standard error.
    virtual std::string draw(const PlotData &data, const core::FigureFormat &figures) = 0;
    // Writes what draw() drew. Returns "" or the whole line for standard error.
    virtual std::string write() = 0;
};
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
