#pragma once

// Loads the plot module (plotdata/plotrequest.h) for a command line that asks for a plot. The module is
// looked for only where the program itself is installed, found from the executable's own path: in the install
// layout's library folder for the program, or beside the executable (a build tree). Never in the current
// folder, and no environment variable or search path is consulted, so no one can slip another module in.

#include "plotdata/plotrequest.h"

#include <memory>
#include <string>

namespace cli {

struct LoadedPlotModule
{
    std::unique_ptr<plot::PlotModule> module; // null when it cannot be loaded
    std::string problem;                      // then why, as the dynamic loader says it
};

LoadedPlotModule LoadPlotModule();

} // namespace cli
