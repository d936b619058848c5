/*
 * Picks the plot's file format from the suffix of the path's last component, compared without
 * regard to case against svg, pdf and png.
 */
#include "plotdata/plotrequest.h"

#include <algorithm>
#include <array>
#include <utility>

namespace plot {

std::optional<FileFormat> FileFormatOf(std::string_view path)
{
    // The suffix of the file's name: after the last "." that follows the last "/".
    const std::string_view name = path.substr(path.find_last_of('/') + 1);
    // With no '/', find_last_of gives npos, and npos + 1 wraps to 0, so the whole path is the
    // name; "out/b.PNG" gives the name "b.PNG" with the dot at 1.
    const std::size_t dot = name.find_last_of('.');
    // A name without a dot, such as "plot", has no format; "plot." gives an empty suffix that then
    // matches nothing.
    if (dot == std::string_view::npos)
        return std::nullopt;
    std::string suffix(name.substr(dot + 1));
    // Only ASCII A to Z are lowered, so "Plot.SVG" matches "svg" whatever the locale.
    std::transform(suffix.begin(), suffix.end(), suffix.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    constexpr std::array<std::pair<std::string_view, FileFormat>, 3> kSuffixes = {
        {{"svg", FileFormat::Svg}, {"pdf", FileFormat::Pdf}, {"png", FileFormat::Png}}};
    for (const auto &[known, format] : kSuffixes) {
        if (suffix == known)
            return format;
    }
    return std::nullopt;
}

} // namespace plot
