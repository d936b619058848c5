#pragma once

// Reading rows of numbers from the text that spreadsheets export as TSV or CSV. One row per line; the
// fields are separated by tabs, semicolons, commas or runs of spaces, and "." is the decimal point.
// Plain C++ without I/O, so it can be tested and fuzzed on its own.

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace cli {

// What a line of input is, once its line ending is gone.
enum class LineKind {
    Break,   // empty, only separators and spaces, or only asterisks: ends a dataset
    Comment, // starts with "#"
    Fields,  // anything else: a row of numbers or a header
};

LineKind ClassifyLine(std::string_view line);

// The fields of a line. The separator is the first of tab, ";" and "," that the line holds, else runs
// of spaces; spaces around a field are not part of it.
struct Fields
{
    static constexpr std::size_t kCapacity = 8; // more than any row has; the rest are only counted

    std::array<std::string_view, kCapacity> text{};
    std::size_t count = 0;
};

Fields SplitFields(std::string_view line);

// Why a field is not a number, or nullopt when it is one.
enum class NumberProblem {
    Empty,
    DecimalComma,
    NotANumber,
    OutOfRange, // beyond the range of a double, or so small that it would read as 0
};

struct NumberRead
{
    double value = 0.0;
    std::optional<NumberProblem> problem;
};

// A decimal number: optional sign, digits with an optional ".", an optional exponent, nothing else.
// "NaN", "Inf" and hexadecimal are not numbers here: an exported error value must not pass as data.
NumberRead ReadNumber(std::string_view field);

// A row of `width` numbers (at most kMaxWidth), or what is wrong with it.
struct Row
{
    static constexpr std::size_t kMaxWidth = 6;

    std::array<double, kMaxWidth> values{};
    Fields fields;            // as found in the line
    bool wrongCount = false;  // fields.count is not the width asked for
    std::size_t badField = 0; // otherwise the first field, from 1, that is not a number; 0: none
    std::string_view badText; // that field's text
    NumberProblem problem = NumberProblem::NotANumber;

    bool ok() const { return !wrongCount && badField == 0; }
};

Row ReadRow(std::string_view line, std::size_t width);

// A header: a line none of whose fields is a number.
bool IsHeader(std::string_view line);

// The words for a problem, as in "field 2: ... ".
std::string ProblemText(NumberProblem problem);

} // namespace cli
