#pragma once

// Report-ready figures, as physics and metrology write them: an uncertainty (SEM, SD, the half-width of
// an interval) to a few significant digits, and the value it belongs to rounded at the same last decimal
// place, so "11.0 ± 0.66", not "11.000 ± 0.664". Rounding is half away from zero on the exact decimal value
// of the double, as FormatDecimal does. An uncertainty whose leading digit is below 1e-4 or at 1e6 or above
// is written with an exponent ("4.0e-7", "1.2e+6"), so that its significant digits stay visible; the others
// are plain ("0.95", "1200"). A value takes the exponent form only when its uncertainty does and its own
// size asks for it too ("2.31e-6 ± 4.0e-7", but "1000000.25 ± 0.50" and "0.5000000 ± 4.0e-7"). Not-a-number
// is "NaN", infinities "Inf" and "-Inf".

#include "core/numbertext.h"

#include <optional>
#include <string>
#include <utility>

namespace core {

class SignificantFormat
{
public:
    static constexpr int kFewestDigits = 1;
    static constexpr int kMostDigits = 6;

    // digits: kFewestDigits to kMostDigits.
    explicit SignificantFormat(int digits);

    // An uncertainty at the format's significant digits: 0.664 at 2 digits is "0.66", 0.996 is "1.0".
    std::string uncertainty(double value) const;

    // A value at the last decimal place its uncertainty has when written by uncertainty(); at the
    // format's significant digits when the uncertainty is zero or not finite (a single observation has
    // no SEM).
    std::string value(double value, double uncertainty) const;

    // The limits of mean ± halfWidth as the written figures give them: the mean rounded at the last place
    // of the rounded half-width, minus and plus that half-width, exactly. Each limit at the format's
    // significant digits when either figure is not finite.
    std::pair<std::string, std::string> interval(double mean, double halfWidth) const;

private:
    int m_digits;
};

// How one run writes its figures: at fixed decimals (or the shortest text), or report-ready with the
// uncertainties at significant digits and each value at the last place of its uncertainty.
class FigureFormat
{
public:
    FigureFormat(RealFormat decimals, std::optional<int> significant)
        : m_decimals(std::move(decimals)), m_significant(significant)
    {
    }

    std::string value(double value, double uncertainty) const
    {
        return m_significant ? SignificantFormat(*m_significant).value(value, uncertainty)
                             : m_decimals(value);
    }
    std::string spread(double spread) const
    {
        return m_significant ? SignificantFormat(*m_significant).uncertainty(spread) : m_decimals(spread);
    }
    // The limits of mean ± halfWidth; at significant digits, the written mean ± the written half-width.
    std::pair<std::string, std::string> interval(double mean, double halfWidth) const
    {
        if (m_significant)
            return SignificantFormat(*m_significant).interval(mean, halfWidth);
        return {m_decimals(mean - halfWidth), m_decimals(mean + halfWidth)};
    }

private:
    RealFormat m_decimals;
    std::optional<int> m_significant;
};

} // namespace core
