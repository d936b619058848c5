#include "core/placement.h"

#include <algorithm>
#include <cmath>

namespace core {

std::int64_t CentredOffset(std::int64_t screenExtent, std::int64_t windowExtent)
{
    const double half = static_cast<double>(screenExtent - windowExtent) / 2.0;
    return static_cast<std::int64_t>(std::trunc(half));
}

namespace {

// One axis: first pull the far edge back inside, then the near edge, which so wins when both cannot be.
std::int64_t KeptInside(std::int64_t start, std::int64_t extent, std::int64_t areaStart,
                        std::int64_t areaExtent)
{
    start = std::min(start, areaStart + areaExtent - extent);
    return std::max(start, areaStart);
}

} // namespace

ScreenPoint KeptInside(ScreenPoint placed, std::int64_t frameWidth, std::int64_t frameHeight,
                       const ScreenRect &area)
{
    return {KeptInside(placed.x, frameWidth, area.left, area.width),
            KeptInside(placed.y, frameHeight, area.top, area.height)};
}

} // namespace core
