#include "plotdata/plotdata.h"

namespace cli {

// Out of line, so that the writer's virtual table and type information are made once, in this library.
PlotWriter::~PlotWriter() = default;

} // namespace cli
