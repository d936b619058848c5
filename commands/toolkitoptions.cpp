/*
 * Decides from the raw arguments, before any part of the toolkit starts, whether the program opens
 * its windows and whether there is a display to show them on. StartsWindows accepts a command line
 * made only of the toolkit options listed here. For a value option written without "=", it skips
 * the next argument. MissingDisplayMessage returns a line for standard error when no display
 * variable, platform variable or platform option is given.
 */
#include "commands/toolkitoptions.h"

#include <algorithm>
#include <array>

namespace cli {

namespace {

// The GUI toolkit's own options; those in the first list take a value, as "-name value" or "-name=value".
constexpr std::array<std::string_view, 15> kToolkitValueOptions = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "visual"};
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb",  "sync",        "qmljsdebugger"};

} // namespace

std::string MissingDisplayMessage(std::span<const std::string_view> arguments, const char *display,
                                  const char *waylandDisplay, const char *platform)
{
#if defined(__APPLE__) || defined(_WIN32)
    // On macOS and Windows no display variable is needed, so the message is empty there.
    return {};
#endif
    // An environment value that is set but empty counts as unset.
    const auto set = [](const char *value) { return value != nullptr && *value != '\0'; };
    if (set(display) || set(waylandDisplay) || set(platform))
        return {};
    for (const std::string_view argument : arguments) {
        // A platform chosen on the command line, with one or two dashes and with or without "=",
        // lets the windows start.
        if (argument == "-platform" || argument == "--platform" || argument.starts_with("-platform=") ||
            argument.starts_with("--platform="))
            return {};
    }
    return "tarvane: no display to open the windows on (DISPLAY and WAYLAND_DISPLAY are not set); for files, "
           "use tarvane combine or tarvane two-variable (see tarvane --help)";
}

bool StartsWindows(std::span<const std::string_view> arguments)
{
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        std::string_view argument = arguments[k];
        // Any argument without a leading dash, such as a file or a subcommand, means another
        // command. An empty list leaves the loop at once and returns true.
        if (!argument.starts_with('-'))
            return false;
        // Both "-style=Fusion" and "--style=Fusion" give the name "style".
        argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool takesValue = std::find(kToolkitValueOptions.begin(), kToolkitValueOptions.end(), name) !=
                                kToolkitValueOptions.end();
        const bool flag = std::find(kToolkitFlags.begin(), kToolkitFlags.end(), name) != kToolkitFlags.end();
        if (!takesValue && !flag)
            return false;
        // For "-platform offscreen" this steps past "offscreen", while "-platform=offscreen" is
        // one argument. A value option at the very end moves k past the list, and the loop ends.
        if (takesValue && equals == std::string_view::npos)
            ++k; // the value follows
    }
    return true;
}

} // namespace cli
