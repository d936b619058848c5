/*
 * Writes doubles as fixed decimals or as shortest round-trip text, reads typed text back into a
 * double, and classifies what a text holds. FormatDecimal counts the "0" placeholders after the
 * pattern's ".", rounds the exact value through RootSum, then pads with zeros and places the
 * point. ReadNumberPrefix serves both NumberFromText and ClassifyNumberText. It skips blanks and a
 * sign, matches the non-finite words, and joins the mantissa and a capped exponent into one string
 * for std::from_chars. ClassifyCommas scans the text on its own for leading digits followed by
 * comma groups.
 */
#include "core/numbertext.h"

#include "core/exactreal.h"

#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

namespace core {

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

std::string_view NonFiniteText(double value)
{
    if (std::isnan(value))
        return "NaN";
    // NaN is written without a sign, whatever its sign bit.
    return value < 0 ? "-Inf" : "Inf";
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

char Lower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool StartsWithNoCase(std::string_view text, std::string_view word)
{
    if (text.size() < word.size())
        return false;
    for (std::size_t k = 0; k < word.size(); ++k) {
        // Only the text is lowered, so `word` must be given in lower case.
        if (Lower(text[k]) != word[k])
            return false;
    }
    return true;
}

// Power of ten of the leading nonzero digit of a mantissa: 2 for "123.4", -3 for "0.0012".
std::int64_t LeadingPower(std::string_view mantissa)
{
    const std::size_t point = mantissa.find('.');
    // The power starts one below the number of digits before the point, and each leading zero
    // lowers it by one. For "0.0012" it starts at 0, then zeros take it to -1, -2 and -3, and the
    // "1" returns -3.
    std::int64_t power =
        static_cast<std::int64_t>(point == std::string_view::npos ? mantissa.size() : point) - 1;
    for (const char c : mantissa) {
        if (c == '.')
            continue;
        if (c != '0')
            return power;
        --power;
    }
    return power;
}

} // namespace

std::string DecimalPattern(std::int64_t places)
{
    std::string pattern = "######";
    // Places of 0 or fewer give no point, so no decimals.
    if (places > 0)
        pattern += '.' + std::string(static_cast<std::size_t>(places), '0');
    return pattern;
}

std::string FormatDecimal(double value, std::string_view pattern)
{
    if (!std::isfinite(value))
        return std::string(NonFiniteText(value));

    int decimals = 0;
    if (const auto point = pattern.find('.'); point != std::string_view::npos) {
        for (const char c : pattern.substr(point + 1))
            decimals += c == '0' ? 1 : 0;
    }

    // The exact value rounded at the last decimal, as every figure is (RootSum::roundedAt); a value that
    // rounds to zero has no sign.
    const BigInt rounded = RootSum(value).roundedAt(-decimals);
    std::string digits = DecimalDigits(rounded);
    if (decimals > 0) {
        const auto places = static_cast<std::size_t>(decimals);
        // Pads so that at least one digit precedes the point. For 0.05 at 2 decimals, rounded is 5
        // and digits "5" becomes "005", then "0.05".
        if (digits.size() <= places)
            digits.insert(0, places + 1 - digits.size(), '0');
        digits.insert(digits.size() - places, 1, '.');
    }
    // The sign is tested on the rounded integer, so -0.001 at 2 decimals rounds to 0 and prints
    // "0.00" with no minus.
    if (rounded < 0)
        digits.insert(digits.begin(), '-');
    return digits;
}

RealFormat RealFormat::Decimals(std::int64_t places)
{
    RealFormat format;
    format.m_pattern = DecimalPattern(places);
    return format;
}

RealFormat RealFormat::Shortest()
{
    return {};
}

std::string RealFormat::operator()(double value) const
{
    return m_pattern.empty() ? RealText(value) : FormatDecimal(value, m_pattern);
}

std::optional<std::int64_t> RealFormat::places() const
{
    if (m_pattern.empty())
        return std::nullopt;
    const std::size_t point = m_pattern.find('.');
    // Counts every character after the point, which matches the "0" run that DecimalPattern
    // writes.
    return point == std::string::npos ? 0 : static_cast<std::int64_t>(m_pattern.size() - point - 1);
}

std::string IntegerText(std::int64_t value)
{
    return std::to_string(value);
}

std::string RealText(double value)
{
    if (!std::isfinite(value))
        return std::string(NonFiniteText(value));
    std::array<char, 32> buffer{};
    // std::to_chars with no format or precision gives the shortest text that reads back as the
    // same double.
    const auto printed = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    return std::string(buffer.data(), printed.ptr);
}

namespace {

// How much of a text NumberFromText reads, and what: `end` is the position after the last character that
// belongs to the number, 0 when the text does not begin with one.
struct NumberPrefix
{
    double value = 0.0;
    std::size_t end = 0;
};

NumberPrefix ReadNumberPrefix(std::string_view text)
{
    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
        negative = text[pos] == '-';
        ++pos;
    }
    const double sign = negative ? -1.0 : 1.0;
    const std::string_view rest = text.substr(pos);

    // NaN takes no sign, so "-nan" reads as the same NaN.
    if (StartsWithNoCase(rest, "nan"))
        return {kNaN, pos + 3};
    // "infinity" is tested before "inf" so that the whole word is consumed. Otherwise end would
    // stop after "inf" and ClassifyNumberText would call "Infinity" NumberThenOther.
    if (StartsWithNoCase(rest, "infinity"))
        return {sign * kInf, pos + 8};
    if (StartsWithNoCase(rest, "inf"))
        return {sign * kInf, pos + 3};

    // Mantissa: digits, optionally "." and more digits; at least one digit in all.
    std::string mantissa;
    std::size_t k = 0;
    std::size_t digitCount = 0;
    while (k < rest.size() && IsDigit(rest[k])) {
        mantissa += rest[k++];
        ++digitCount;
    }
    if (k < rest.size() && rest[k] == '.') {
        mantissa += rest[k++];
        while (k < rest.size() && IsDigit(rest[k])) {
            mantissa += rest[k++];
            ++digitCount;
        }
    }
    // "." alone, or a bare sign, returns end 0 even though blanks and a sign were skipped, so it
    // is NotANumber.
    if (digitCount == 0)
        return {};

    // Exponent, only when digits follow ("1e" reads 1). Very long exponents saturate: far beyond the
    // range of a double either way.
    constexpr std::int64_t kExponentCap = 1'000'000;
    std::int64_t exponent = 0;
    if (k < rest.size() && (rest[k] == 'e' || rest[k] == 'E')) {
        std::size_t e = k + 1;
        bool negativeExponent = false;
        if (e < rest.size() && (rest[e] == '+' || rest[e] == '-')) {
            negativeExponent = rest[e] == '-';
            ++e;
        }
        // The exponent is taken only when a digit follows. Otherwise k stays on the "e", and "1e"
        // ends after the "1".
        if (e < rest.size() && IsDigit(rest[e])) {
            for (; e < rest.size() && IsDigit(rest[e]); ++e) {
                // Once the cap is reached, further digits are skipped, so the exponent cannot
                // overflow std::int64_t.
                if (exponent < kExponentCap)
                    exponent = exponent * 10 + (rest[e] - '0');
            }
            if (negativeExponent)
                exponent = -exponent;
            k = e;
        }
    }
    std::string scientific = mantissa;
    if (exponent != 0)
        scientific += 'e' + std::to_string(exponent);

    double value = 0.0;
    const auto parsed = std::from_chars(scientific.data(), scientific.data() + scientific.size(), value);
    // Out of range is settled by the leading digit's power. "1e400" gives 0 + 400 > 0, an
    // infinity; "1e-400" gives 0. The sign is applied on the next line.
    if (parsed.ec == std::errc::result_out_of_range)
        value = LeadingPower(mantissa) + exponent > 0 ? kInf : 0.0;
    // The end counts the skipped blanks and sign as well.
    return {negative ? -value : value, pos + k};
}

bool IsSpaceOrLineEnd(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

} // namespace

double NumberFromText(std::string_view text)
{
    return ReadNumberPrefix(text).value;
}

NumberTextKind ClassifyNumberText(std::string_view text)
{
    const NumberPrefix prefix = ReadNumberPrefix(text);
    if (prefix.end == 0)
        return NumberTextKind::NotANumber;
    // "12.5 \n" is WholeNumber. "1,350" ends after the "1", and the "," makes it NumberThenOther.
    for (std::size_t k = prefix.end; k < text.size(); ++k) {
        if (!IsSpaceOrLineEnd(text[k]))
            return NumberTextKind::NumberThenOther;
    }
    return NumberTextKind::WholeNumber;
}

CommaKind ClassifyCommas(std::string_view text)
{
    const auto hasCommaBeforeDigit = [](std::string_view part) {
        for (std::size_t k = 0; k + 1 < part.size(); ++k) {
            if (part[k] == ',' && IsDigit(part[k + 1]))
                return true;
        }
        return false;
    };

    std::size_t pos = 0;
    while (pos < text.size() && (text[pos] == ' ' || text[pos] == '\t'))
        ++pos;
    if (pos < text.size() && (text[pos] == '+' || text[pos] == '-'))
        ++pos;
    const std::size_t lead = pos;
    while (pos < text.size() && IsDigit(text[pos]))
        ++pos;
    const std::size_t leadDigits = pos - lead;

    // Grouped numbers start with 1 to 3 digits, not with 0 ("0,500" is a decimal comma), and every comma
    // is followed by exactly three digits.
    std::size_t groups = 0;
    if (leadDigits >= 1 && leadDigits <= 3 && text[lead] != '0') {
        // Each group is a comma and exactly three digits, with no fourth digit after them.
        // "1,0000" forms no group, so it falls through to DecimalComma.
        while (pos + 4 <= text.size() && text[pos] == ',' && IsDigit(text[pos + 1]) &&
               IsDigit(text[pos + 2]) && IsDigit(text[pos + 3]) &&
               (pos + 4 == text.size() || !IsDigit(text[pos + 4]))) {
            pos += 4;
            ++groups;
        }
    }
    // A comma still followed by a digit after the groups means they were not thousands. In
    // "1,000,5" one group is taken, and ",5" is left, so the result is DecimalComma.
    if (groups > 0 && !hasCommaBeforeDigit(text.substr(pos)))
        return CommaKind::ThousandsGroups;
    return hasCommaBeforeDigit(text) ? CommaKind::DecimalComma : CommaKind::None;
}

} // namespace core
