#include "core/placement.h"

#include <cmath>

namespace core {

std::int64_t CentredOffset(std::int64_t screenExtent, std::int64_t windowExtent)
{
    const double half = static_cast<double>(screenExtent - windowExtent) / 2.0;
    return static_cast<std::int64_t>(std::trunc(half));
}

} // namespace core
