#pragma once

// Conversions between numbers and text. Every window and report renders and reads numbers only through
// these, so that a value looks the same everywhere. All are locale-independent: "." is the decimal point.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace core {

// "######" for 0 decimals, "######.0" ... "######.0000" for 1 to 4.
std::string DecimalPattern(std::int64_t places);

// The value with as many decimals as the pattern has "0" placeholders after its ".", rounded half away
// from zero on the exact binary value; a leading "0" below 1; no minus sign on a value that rounds to
// zero. Not-a-number is "NaN", infinities "Inf" and "-Inf".
std::string FormatDecimal(double value, std::string_view pattern);

// How one action writes its computed reals: at 0 to 4 decimals through DecimalPattern and FormatDecimal,
// or as the shortest text that reads back as the same double (RealText).
class RealFormat
{
public:
    static RealFormat Decimals(std::int64_t places);
    static RealFormat Shortest();

    std::string operator()(double value) const;
    // The decimals written; none for the shortest text.
    std::optional<std::int64_t> places() const;

private:
    std::string m_pattern; // empty: shortest
};

// Plain decimal digits, with "-" when negative.
std::string IntegerText(std::int64_t value);

// The shortest text that reads back as the same double ("12.5", "0.1", "1e+20"); "NaN", "Inf", "-Inf".
std::string RealText(double value);

// The number a typed text holds: leading spaces skipped, an optional sign, then the longest prefix that
// reads as a decimal number, or "NaN", "Inf", "Infinity" in any case. Anything else, and "", reads 0;
// a magnitude beyond the double range reads as an infinity of its sign.
double NumberFromText(std::string_view text);

// What a typed or pasted text holds, as NumberFromText reads it.
enum class NumberTextKind {
    WholeNumber,     // a number and nothing else but spaces, tabs or line ends around it: "12.5", " 1e5 "
    NumberThenOther, // a number followed by something that is not part of it: "45,25", "1,350", "3.5abc"
    NotANumber,      // nothing that begins with a number: "", "Mean", ".", "-"
};
NumberTextKind ClassifyNumberText(std::string_view text);

// What the commas of a typed text stand for, so that the advice given on a refused text, when followed,
// cannot turn it into a different number.
enum class CommaKind {
    None,            // no comma followed by a digit: "3.5abc", "10 5", "1.2.3"
    ThousandsGroups, // commas that group thousands after 1 to 3 leading digits: "1,000", "12,345,678",
                     // "1,000.5"
    DecimalComma,    // any other comma followed by a digit: "45,25", "1,5", "0,500", "1234,567", "1.234,5"
};
CommaKind ClassifyCommas(std::string_view text);

} // namespace core
