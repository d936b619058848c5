#pragma once

// Whether a command line starts the windows, and what to say when there is no display for them. Plain C++,
// so that main() can decide before any part of Qt starts.

#include <span>
#include <string>
#include <string_view>

namespace cli {

// Whether these arguments (the program's name left out) start the windows: none at all, or only the GUI
// toolkit's own options such as "-platform offscreen" or "-style=Fusion".
bool StartsWindows(std::span<const std::string_view> arguments);

// The line to print instead of starting the windows when there is no display to show them on (over ssh,
// in a console): neither DISPLAY nor WAYLAND_DISPLAY set, and no platform chosen by "-platform" or
// QT_QPA_PLATFORM. Empty when the windows can start. The values are the environment's, null when unset.
std::string MissingDisplayMessage(std::span<const std::string_view> arguments, const char *display,
                                  const char *waylandDisplay, const char *platform);

} // namespace cli
