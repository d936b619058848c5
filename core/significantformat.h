#pragma once

// Report-ready figures, as physics and metrology write them: an uncertainty (SEM, SD, the half-width of
// an interval) to a few significant digits, and the value it belongs to rounded at the same last decimal
// place, so "11.0 ± 0.66", not "11.000 ± 0.664". Rounding is half away from zero on the exact decimal value
// of the double, as FormatDecimal does. An uncertainty whose leading digit is below 1e-4 or at 1e6 or above,
// or whose last significant digit is in the tens or above, is written with an exponent ("4.0e-7", "1.2e+6",
// "6e+3", "4.1e+4"), so that its significant digits stay visible and no zero is written that is not
// significant; the others are plain ("0.95", "1200" at 4 digits). A value takes the exponent form only when
// its uncertainty does and its own size or last place asks for it too ("2.31e-6 ± 4.0e-7", but
// "1000000.25 ± 0.50" and "0.5000000 ± 4.0e-7"). A value without an uncertainty (zero, or not finite, as a
// single observation has) is written exactly, as the shortest text that reads back as the same double.
// Not-a-number is "NaN", infinities "Inf" and "-Inf".

#include "core/exactreal.h"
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

    // A value at the last decimal place its uncertainty has when written by uncertainty(); the shortest
    // text that reads back as the value when the uncertainty is zero or not finite (a single observation
    // has no SEM): no digits are made up or dropped.
    std::string value(double value, double uncertainty) const;

    // The limits of a confidence interval of a mean with this SEM, each its exact value rounded at the last
    // place of the written mean (value(mean, sem)), and in the exponent form when the mean's last place
    // asks for it. With an SEM of zero or not finite, the doubles nearest the limits, as the mean is then.
    std::pair<std::string, std::string> interval(double mean, double sem, const RootSum &low,
                                                 const RootSum &high) const;

private:
    int m_digits;
};

// How one run writes its figures: at fixed decimals (or the shortest text), or report-ready with the
// uncertainties at significant digits and each value at the last place of its uncertainty. At fixed decimals
// every figure is rounded from its exact value, an interval's limits too.
class FigureFormat
{
public:
    // Significant digits of a figure that the decimals would show as zero, where small figures are kept.
    static constexpr int kSmallFigureDigits = 3;

    // keepSmallFigures: at fixed decimals, a figure that is not zero but would be written as one ("0.000")
    // is written to kSmallFigureDigits significant digits instead.
    FigureFormat(RealFormat decimals, std::optional<int> significant, bool keepSmallFigures = false)
        : m_decimals(std::move(decimals)), m_significant(significant), m_keepSmall(keepSmallFigures)
    {
    }

    std::string value(double value, double uncertainty) const;
    std::string spread(double spread) const;
    // The limits low and high of a confidence interval of mean with this SEM: at significant digits as
    // SignificantFormat::interval, at fixed decimals each exact limit rounded to them, at the shortest the
    // double nearest each.
    std::pair<std::string, std::string> interval(double mean, double sem, const RootSum &low,
                                                 const RootSum &high) const;

    // Whether a figure so far was written to significant digits because the decimals would have hidden it.
    bool wroteSmallFigures() const { return m_wroteSmall; }

private:
    std::string decimals(double value) const;
    std::string decimals(const RootSum &value) const;

    RealFormat m_decimals;
    std::optional<int> m_significant;
    bool m_keepSmall;
    mutable bool m_wroteSmall = false;
};

} // namespace core
