/*
 * Turns doubles and exact RootSum values into report text. Each figure is first rounded exactly at
 * a decimal place into a Decimal, which holds the sign, the digit string and the power of ten of
 * the last digit. Text then lays that Decimal out either plain or with an exponent.
 * SignificantFormat rounds the uncertainty to its significant digits first and reuses that
 * rounding's last place for the value or the interval limits, so both end at the same decimal.
 * FigureFormat chooses between that and fixed decimals, and sets a mutable flag whenever a nonzero
 * figure the decimals would show as zeros is written at significant digits instead.
 */
#include "core/significantformat.h"

#include "core/numbertext.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace core {

namespace {

// ±coefficient × 10^place, the coefficient as decimal digits without leading zeros ("0" for zero).
struct Decimal
{
    bool negative = false;
    std::string coefficient = "0";
    int place = 0;
};

// An exact value rounded to a multiple of 10^place, half away from zero.
Decimal RoundAt(const RootSum &value, int place)
{
    const BigInt rounded = value.roundedAt(place);
    return Decimal{rounded < 0, DecimalDigits(rounded), place};
}

Decimal RoundAt(double value, int place)
{
    return RoundAt(RootSum(value), place);
}

// value (finite, nonzero) rounded to `significant` digits; a carry into a new leading digit (0.996 to
// 1.0) moves the last place up, so the count of digits stays.
Decimal RoundSignificant(double value, int significant)
{
    const auto [digits, place] = RootSum(value).roundedSignificant(significant);
    return Decimal{digits < 0, DecimalDigits(digits), static_cast<int>(place)};
}

int LeadingPower(const Decimal &number)
{
    // The power of ten of the leading digit: coefficient "123" at place -2 (1.23) gives -2 + 3 - 1
    // = 0.
    return number.place + static_cast<int>(number.coefficient.size()) - 1;
}

// A figure whose leading digit is below 1e-4 or at 1e6 or above, or that is rounded at the tens or above,
// whose plain form would end in zeros that are not significant.
bool WantsExponent(const Decimal &number)
{
    const int power = LeadingPower(number);
    // A zero coefficient is never judged by size, only by its place. "12" at place 2 has place >
    // 0, so it becomes "1.2e+3" rather than "1200".
    return number.place > 0 || (number.coefficient != "0" && (power < -4 || power >= 6));
}

// The figure as text; with exponentAllowed false it is plain whatever its size.
std::string Text(const Decimal &number, bool exponentAllowed = true)
{
    const std::string &c = number.coefficient;
    if (c == "0") {
        // A zero rounded at the tens or above becomes "0e+2" and so on. Without the exponent form
        // it falls through to "0". Places of -7 and below give "0e-7" and so on, and the others
        // give "0." followed by -place zeros, such as "0.000" for place -3.
        if (number.place > 0 && exponentAllowed)
            return "0e+" + std::to_string(number.place);
        if (number.place >= 0)
            return "0";
        if (number.place < -6)
            return "0e" + std::to_string(number.place);
        return "0." + std::string(static_cast<std::size_t>(-number.place), '0');
    }
    const int power = LeadingPower(number);
    std::string text = number.negative ? "-" : "";
    if (exponentAllowed && WantsExponent(number)) {
        // The mantissa is the first digit, then the rest after a point: "40" at place -8 has power
        // -7 and gives "4.0e-7".
        text += c[0];
        if (c.size() > 1)
            text += '.' + c.substr(1);
        text += power < 0 ? "e-" : "e+";
        text += std::to_string(std::abs(power));
    } else if (number.place >= 0) {
        // Pads with zeros to the place: "12" at place 2 gives "1200".
        text += c + std::string(static_cast<std::size_t>(number.place), '0');
    } else {
        // Puts the point -place digits from the right, with leading zeros when there are too few
        // digits: "1234" at place -2 gives "12.34", and "5" at place -3 gives "0.005".
        const auto decimals = static_cast<std::size_t>(-number.place);
        if (c.size() > decimals)
            text += c.substr(0, c.size() - decimals) + '.' + c.substr(c.size() - decimals);
        else
            text += "0." + std::string(decimals - c.size(), '0') + c;
    }
    return text;
}

} // namespace

// Any int is accepted; values outside 1..6 are clamped to the nearer end.
SignificantFormat::SignificantFormat(int digits) : m_digits(std::clamp(digits, kFewestDigits, kMostDigits)) {}

std::string SignificantFormat::uncertainty(double value) const
{
    if (!std::isfinite(value))
        return RealText(value);
    // Zero is handled here because the significant-digit rounding below is only for nonzero
    // values.
    if (value == 0.0)
        return "0";
    return Text(RoundSignificant(value, m_digits));
}

std::string SignificantFormat::value(double value, double uncertainty) const
{
    if (!std::isfinite(value) || !std::isfinite(uncertainty) || uncertainty == 0.0)
        return RealText(value);
    const Decimal rounded = RoundSignificant(uncertainty, m_digits);
    // Exponent form is allowed only when the uncertainty takes it; Text then decides by the
    // value's own size and place. For example, 1000000.25 with uncertainty 0.50 stays plain.
    return Text(RoundAt(value, rounded.place), WantsExponent(rounded));
}

std::pair<std::string, std::string> SignificantFormat::interval(double mean, double sem, const RootSum &low,
                                                                const RootSum &high) const
{
    // Without a usable SEM, the limits are written as their nearest doubles.
    if (!std::isfinite(mean) || !std::isfinite(sem) || sem == 0.0 || !low.finite() || !high.finite())
        return {RealText(low.nearest()), RealText(high.nearest())};
    const Decimal unit = RoundSignificant(sem, m_digits);
    const bool exponent = WantsExponent(unit);
    return {Text(RoundAt(low, unit.place), exponent), Text(RoundAt(high, unit.place), exponent)};
}

namespace {

bool ShowsOnlyZeros(const std::string &text)
{
    // True for "0.000" and "-0.000" alike, since only the digits 1 to 9 count.
    return text.find_first_of("123456789") == std::string::npos;
}

} // namespace

std::string FigureFormat::decimals(double value) const
{
    std::string text = m_decimals(value);
    // Only finite, nonzero values are replaced, so a true zero still reads as zero.
    if (m_keepSmall && std::isfinite(value) && value != 0.0 && ShowsOnlyZeros(text)) {
        m_wroteSmall = true;
        return SignificantFormat(kSmallFigureDigits).uncertainty(value);
    }
    return text;
}

std::string FigureFormat::decimals(const RootSum &value) const
{
    // No places means the shortest form, so the exact value is shown through its nearest double.
    const std::optional<std::int64_t> places = m_decimals.places();
    if (!places || !value.finite())
        return RealText(value.nearest());
    std::string text = Text(RoundAt(value, static_cast<int>(-*places)), false);
    if (m_keepSmall && value.sign() != 0 && ShowsOnlyZeros(text)) {
        m_wroteSmall = true;
        // The exact value itself is rounded to significant digits, not its nearest double.
        const auto [digits, place] = value.roundedSignificant(kSmallFigureDigits);
        return Text(Decimal{digits < 0, DecimalDigits(digits), static_cast<int>(place)});
    }
    return text;
}

std::string FigureFormat::value(double value, double uncertainty) const
{
    // At fixed decimals the uncertainty plays no part in the value's text.
    return m_significant ? SignificantFormat(*m_significant).value(value, uncertainty) : decimals(value);
}

std::string FigureFormat::spread(double spread) const
{
    return m_significant ? SignificantFormat(*m_significant).uncertainty(spread) : decimals(spread);
}

std::pair<std::string, std::string> FigureFormat::interval(double mean, double sem, const RootSum &low,
                                                           const RootSum &high) const
{
    if (m_significant)
        return SignificantFormat(*m_significant).interval(mean, sem, low, high);
    return {decimals(low), decimals(high)};
}

} // namespace core
