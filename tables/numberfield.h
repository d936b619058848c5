#pragma once

// Numbers as exports write them: "." or "," as the decimal mark, the other one grouping thousands, a
// sign (also U+2212 MINUS SIGN) and an exponent. Which mark is the decimal one is decided for a whole
// file, never guessed for a single field: a field tells which mark it uses only where the two readings
// differ and just one of them is a number.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace tables {

enum class DecimalMark { Point, Comma };

struct FieldNumber
{
    enum class Kind {
        Empty,
        Foreign,    // holds a character outside ASCII (foreign tells which), other than a minus sign
        NotANumber, // under either decimal mark
        Number,
    };
    Kind kind = Kind::NotANumber;
    char32_t foreign = 0;
    bool withPoint = false;   // reads as a number with "." as the decimal mark ("," grouping thousands)
    bool withComma = false;   // reads as a number with "," as the decimal mark ("." grouping thousands)
    bool hasMark = false;     // holds "." or ","
    bool singleGroup = false; // one mark followed by exactly three digits and no exponent: "1.234", "12,345"
    char mark = 0;            // for singleGroup: that mark
};

FieldNumber ExamineNumber(std::string_view field);

struct NumberRead
{
    double value = 0.0;
    bool outOfRange = false; // beyond a double, or so small that it would read as 0
};

// The value of a field that ExamineNumber found to read with `mark` (withPoint or withComma).
NumberRead ReadWithMark(std::string_view field, DecimalMark mark);

// The common field, an optional "-" and up to 19 digits with at most one `mark`: its value, as ReadWithMark
// gives it, without examining the field first; false for any other field. Such a field reads as a number
// under `mark` (and ExamineNumber would say so).
bool ReadPlainDecimal(std::string_view field, DecimalMark mark, double &value);

// The same reading of a field that starts at `from` and ends where the reading stops, for a caller that
// cuts a line into fields as it reads them: the value of the longest such start and where it ends, or
// nullptr when no field of that shape starts there (or one does but holds more than 19 digits or marks).
// The caller checks that the field ends there; then ReadPlainDecimal gives the same value for it.
// Inline: the one-pass reading of rows calls it for every number.
inline const char *ScanPlainDecimal(const char *from, const char *end, char mark, double &value)
{
    static constexpr std::array<double, 19> kPowersOfTen = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,
                                                            1e7,  1e8,  1e9,  1e10, 1e11, 1e12, 1e13,
                                                            1e14, 1e15, 1e16, 1e17, 1e18};
    const char *k = from;
    const bool negative = k != end && *k == '-';
    k += negative ? 1 : 0;
    const char *const first = k;
    // Past 19 digits the integer wraps around; such a field is refused below before it is used.
    std::uint64_t digits = 0;
    for (unsigned digit; k != end && (digit = static_cast<unsigned char>(*k) - unsigned{'0'}) <= 9; ++k)
        digits = 10 * digits + digit;
    const char *const wholeEnd = k;
    std::size_t fraction = 0;
    if (k != end && *k == mark) {
        const char *const afterMark = ++k;
        for (unsigned digit; k != end && (digit = static_cast<unsigned char>(*k) - unsigned{'0'}) <= 9; ++k)
            digits = 10 * digits + digit;
        fraction = static_cast<std::size_t>(k - afterMark);
    }
    // 19 digits stay below 10^19 < 2^64.
    const auto read = static_cast<std::size_t>(k - first);
    const std::size_t count = static_cast<std::size_t>(wholeEnd - first) + fraction;
    if (read > 19 || count == 0 || digits > (std::uint64_t{1} << 53))
        return nullptr;
    const double quotient = static_cast<double>(digits) / kPowersOfTen[fraction];
    value = negative ? -quotient : quotient;
    return k;
}

// The field's text with `mark` as the decimal mark and the grouping removed: "1.234,5" -> "1234.5".
std::string PlainNumberText(std::string_view field, DecimalMark mark);

// "U+00A0 no-break space": the code and, for the characters that turn up in exports, the name.
std::string CharacterName(char32_t code);

// The first character of UTF-8 text.
char32_t FirstCodePoint(std::string_view text);

} // namespace tables
