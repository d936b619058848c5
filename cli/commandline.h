#pragma once

// The command-line mode of the tarvane program: "tarvane combine ..." and "tarvane two-variable ...".

namespace cli {

// Whether main() should run the command line rather than the windows.
bool WantsCommandLine(int argc, char **argv);

// Parses the arguments and runs the command; returns the exit status: 0, 1 for an input that cannot be
// read, 2 for a usage error. Needs no display: nothing of the GUI libraries is created, except for --plot,
// which paints on the offscreen platform.
int RunCommandLine(int argc, char **argv);

} // namespace cli
