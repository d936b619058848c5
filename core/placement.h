#pragma once

#include <cstdint>

namespace core {

// Offset that centres a window of the given extent on a screen of the given extent (one axis): the 64-bit
// difference, as a double, halved and truncated toward zero, so a screen one point too small still gives 0.
std::int64_t CentredOffset(std::int64_t screenExtent, std::int64_t windowExtent);

} // namespace core
