#pragma once

// What the combine command hands to a plot, and the writer it hands it to. Plain C++, below both the
// commands (commands/, which fill PlotData while they read) and the plot (plot/, which draws it), so that
// neither needs the other: the command line alone puts the two together.

#include "core/combiner.h"
#include "core/significantformat.h"

#include <cstdint>
#include <string>
#include <vector>

namespace cli {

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
    virtual ~PlotWriter();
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

} // namespace cli
