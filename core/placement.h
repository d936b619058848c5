#pragma once

#include <cstdint>

namespace core {

// Offset that centres a window of the given extent on a screen of the given extent (one axis): the 64-bit
// difference, as a double, halved and truncated toward zero, so a screen one point too small still gives 0.
std::int64_t CentredOffset(std::int64_t screenExtent, std::int64_t windowExtent);

struct ScreenPoint
{
    std::int64_t x = 0;
    std::int64_t y = 0;
    bool operator==(const ScreenPoint &) const = default;
};

struct ScreenRect
{
    std::int64_t left = 0;
    std::int64_t top = 0;
    std::int64_t width = 0;
    std::int64_t height = 0;
};

// Where a window's frame goes so that all of it lies inside `area` (the screen less its panels): `placed`,
// moved the least needed on each axis. A frame wider or taller than the area keeps its left or top edge,
// where the title bar and the window's controls are, on the area's edge. frameWidth and frameHeight are
// the outer size, title bar and borders included.
ScreenPoint KeptInside(ScreenPoint placed, std::int64_t frameWidth, std::int64_t frameHeight,
                       const ScreenRect &area);

} // namespace core
