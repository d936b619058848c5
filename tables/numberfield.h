#pragma once

// Numbers as exports write them: "." or "," as the decimal mark, the other one grouping thousands, a
// sign (also U+2212 MINUS SIGN) and an exponent. Which mark is the decimal one is decided for a whole
// file, never guessed for a single field: a field tells which mark it uses only where the two readings
// differ and just one of them is a number.

#include <cstddef>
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
const char *ScanPlainDecimal(const char *from, const char *end, char mark, double &value);

// The field's text with `mark` as the decimal mark and the grouping removed: "1.234,5" -> "1234.5".
std::string PlainNumberText(std::string_view field, DecimalMark mark);

// "U+00A0 no-break space": the code and, for the characters that turn up in exports, the name.
std::string CharacterName(char32_t code);

// The first character of UTF-8 text.
char32_t FirstCodePoint(std::string_view text);

} // namespace tables
