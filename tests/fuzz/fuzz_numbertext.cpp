// Reading numbers from arbitrary bytes, and the round trips between numbers and text.
#include "core/numbertext.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

namespace {
[[noreturn]] void Broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // Any bytes: a value comes back, nothing is read past the end (the address sanitizer watches).
    const std::string_view text(reinterpret_cast<const char *>(data), size);
    const double read = core::NumberFromText(text);
    // A number is read from the text's start alone: a character that cannot continue a number changes
    // nothing when appended.
    const double extended = core::NumberFromText(std::string(text) + "x");
    if (std::memcmp(&read, &extended, sizeof read) != 0 && !(std::isnan(read) && std::isnan(extended)))
        Broken("a character after the number changed the value read");

    // What the text holds agrees with what is read from it, and text after a number is noticed.
    const core::NumberTextKind kind = core::ClassifyNumberText(text);
    const core::NumberTextKind extendedKind = core::ClassifyNumberText(std::string(text) + "x");
    if (kind == core::NumberTextKind::NotANumber) {
        if (read != 0.0 || std::signbit(read))
            Broken("a text that holds no number read as something other than 0");
        if (extendedKind != core::NumberTextKind::NotANumber)
            Broken("a character after a text without a number made it one");
    } else if (extendedKind != core::NumberTextKind::NumberThenOther) {
        Broken("a character after the number went unnoticed");
    }

    if (size < sizeof(double))
        return 0;
    double x = 0;
    std::memcpy(&x, data, sizeof x);
    if (!std::isfinite(x))
        return 0;

    const double back = core::NumberFromText(core::RealText(x));
    if (std::memcmp(&back, &x, sizeof x) != 0)
        Broken("RealText does not read back to the same double");
    if (core::ClassifyNumberText(core::RealText(x)) != core::NumberTextKind::WholeNumber)
        Broken("RealText is not read whole as one number");

    const double magnitude = std::fabs(x);
    const double ulp = std::nextafter(magnitude, std::numeric_limits<double>::infinity()) - magnitude;
    for (int places = 0; places <= 4; ++places) {
        const std::string shown = core::FormatDecimal(x, core::DecimalPattern(places));
        if (core::ClassifyNumberText(shown) != core::NumberTextKind::WholeNumber)
            Broken("FormatDecimal is not read whole as one number");
        const double rounded = core::NumberFromText(shown);
        if (!(std::fabs(rounded - x) <= 0.5 * std::pow(10.0, -places) + 2 * ulp))
            Broken("FormatDecimal moved the value by more than half a unit of its last decimal");
    }
    return 0;
}
