#pragma once

// What the command line asks of the forest plot, in plain C++. The plot itself (its painting, Qt SVG, the
// PDF and PNG writers) lives in a module of its own that the command line loads only for --plot, so that
// neither the windows nor a command line without a plot load any of it. The module and the program are
// built together from the same sources, so a C++ interface is safe across that edge.

#include "plotdata/plotdata.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace plot {

enum class FileFormat { Svg, Pdf, Png };

enum class Bars {
    Confidence, // mean ± t(1 - (1 - level) / 2, n - 1) · SEM, at the data's level (95 % by default)
    Sem,        // mean ± SEM
};

// --plot-width's range in centimetres: from a narrow single column to a landscape page.
inline constexpr double kNarrowestCm = 8.0;
inline constexpr double kWidestCm = 25.0;

// ".svg", ".pdf" or ".png" in any case; nullopt for any other name.
std::optional<FileFormat> FileFormatOf(std::string_view path);

struct PlotRequest
{
    std::string path; // UTF-8, as given
    FileFormat format = FileFormat::Svg;
    Bars bars = Bars::Confidence;
    std::optional<double> widthCm;    // nothing: the plot's default width
    std::optional<std::string> title; // nothing: the inputs' names; "": no title line
    std::vector<std::string> inputs;  // the files the run reads, which the plot must not replace
};

class PlotModule
{
public:
    virtual ~PlotModule() = default;
    // Makes the application object a plot is painted under (Qt Gui on the offscreen platform, no display
    // needed), kept until the module object goes. Called once, before anything else of Qt is used.
    virtual void startApplication(int &argc, char **argv) = 0;
    // The writer that draws and writes the plot the request asks for.
    virtual std::unique_ptr<cli::PlotWriter> writer(const PlotRequest &request) = 0;
};

// The module's one exported function, by this name: a new module object, which the caller owns.
inline constexpr char kModuleEntry[] = "tarvane_plot_module";
using ModuleEntry = PlotModule *(*)();

} // namespace plot
