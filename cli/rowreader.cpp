/*
 * Turns text lines into numbers. ClassifyLine sorts a line into a comment, a break or a line of
 * fields; SplitFields cuts it at one chosen separator or at runs of blanks; ReadNumber checks a
 * field's shape before parsing it. ReadRow applies these to a row of known width, IsHeader tells
 * whether a line holds no number, and ProblemText gives each number problem its cause text.
 */
#include "cli/rowreader.h"

#include <charconv>
#include <system_error>

namespace cli {

namespace {

// Only space and tab count as blanks.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Whether text is a decimal number, with `point` as the decimal point.
bool HasNumberShape(std::string_view text, char point)
{
    std::size_t k = 0;
    if (k < text.size() && (text[k] == '+' || text[k] == '-'))
        ++k;
    std::size_t digits = 0;
    while (k < text.size() && IsDigit(text[k])) {
        ++k;
        ++digits;
    }
    if (k < text.size() && text[k] == point) {
        ++k;
        while (k < text.size() && IsDigit(text[k])) {
            ++k;
            ++digits;
        }
    }
    if (digits == 0)
        return false;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (k < text.size() && (text[k] == '+' || text[k] == '-'))
            ++k;
        std::size_t exponentDigits = 0;
        while (k < text.size() && IsDigit(text[k])) {
            ++k;
            ++exponentDigits;
        }
        if (exponentDigits == 0)
            return false;
    }
    return k == text.size();
}

} // namespace

LineKind ClassifyLine(std::string_view line)
{
    const std::string_view text = Trim(line);
    if (text.empty())
        return LineKind::Break;
    if (text.front() == '#')
        return LineKind::Comment;
    // A blank spreadsheet row exports as ",," or ";;"; a row of asterisks closes a dataset as in the window.
    if (text.find_first_not_of(" \t,;") == std::string_view::npos ||
        text.find_first_not_of('*') == std::string_view::npos)
        return LineKind::Break;
    return LineKind::Fields;
}

Fields SplitFields(std::string_view line)
{
    Fields fields;
    const auto add = [&fields](std::string_view field) {
        // count keeps counting past kCapacity, so a too-wide row shows its true count while only
        // the first kCapacity texts are kept.
        if (fields.count < Fields::kCapacity)
            fields.text[fields.count] = field;
        ++fields.count;
    };

    char separator = 0;
    // The first of tab, semicolon and comma found decides, in that order: "1,5;2" splits at ';'
    // into "1,5" and "2".
    for (const char candidate : {'\t', ';', ','}) {
        if (line.find(candidate) != std::string_view::npos) {
            separator = candidate;
            break;
        }
    }
    // Every separator makes a field, so "1,,2" gives three fields with an empty middle one.
    if (separator != 0) {
        for (;;) {
            const std::size_t end = line.find(separator);
            add(Trim(line.substr(0, end)));
            if (end == std::string_view::npos)
                break;
            line.remove_prefix(end + 1);
        }
        return fields;
    }

    // Without a separator, runs of spaces and tabs split the line, and no field is empty.
    std::size_t k = 0;
    while (k < line.size()) {
        while (k < line.size() && IsSpace(line[k]))
            ++k;
        if (k == line.size())
            break;
        const std::size_t start = k;
        while (k < line.size() && !IsSpace(line[k]))
            ++k;
        add(line.substr(start, k - start));
    }
    return fields;
}

NumberRead ReadNumber(std::string_view field)
{
    NumberRead read;
    if (field.empty()) {
        read.problem = NumberProblem::Empty;
        return read;
    }
    // A field that fails with '.' but fits with ',' as the point, such as "1,5", is a decimal
    // comma.
    if (!HasNumberShape(field, '.')) {
        read.problem = HasNumberShape(field, ',') ? NumberProblem::DecimalComma : NumberProblem::NotANumber;
        return read;
    }
    // from_chars takes no "+".
    std::string_view digits = field;
    if (digits.front() == '+')
        digits.remove_prefix(1);
    // A value beyond a double, such as "1e400", is out of range, and so is any text from_chars
    // leaves unread.
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read.value);
    if (error == std::errc::result_out_of_range || end != digits.data() + digits.size())
        read.problem = NumberProblem::OutOfRange;
    return read;
}

Row ReadRow(std::string_view line, std::size_t width)
{
    Row row;
    row.fields = SplitFields(line);
    const Fields &fields = row.fields;
    // A row of the wrong width is refused before any field is read.
    if (fields.count != width || width > Row::kMaxWidth) {
        row.wrongCount = true;
        return row;
    }
    for (std::size_t k = 0; k < width; ++k) {
        const NumberRead read = ReadNumber(fields.text[k]);
        if (read.problem) {
            // badField counts from 1.
            row.badField = k + 1;
            row.badText = fields.text[k];
            row.problem = *read.problem;
            return row;
        }
        row.values[k] = read.value;
    }
    return row;
}

bool IsHeader(std::string_view line)
{
    const Fields fields = SplitFields(line);
    // Only the first kCapacity fields are tested; a line is a header when none reads as a number,
    // as in "mean,sem,n".
    for (std::size_t k = 0; k < fields.count && k < Fields::kCapacity; ++k) {
        if (!ReadNumber(fields.text[k]).problem)
            return false;
    }
    return true;
}

std::string ProblemText(NumberProblem problem)
{
    switch (problem) {
    case NumberProblem::Empty:
        return "is empty";
    case NumberProblem::DecimalComma:
        return "has a decimal comma; use \".\" as the decimal point";
    case NumberProblem::NotANumber:
        return "is not a number";
    case NumberProblem::OutOfRange:
        return "is out of range";
    }
    return "is not a number";
}

} // namespace cli
