/*
 * Fixes the decimal mark for a whole text, either at once from the option or from the first number
 * field that shows it, and checks every later field against it. The caller hands observe each
 * number field in order and holds the row back while it returns true. openError gives the refusal
 * for a text that ends still open.
 */
#include "tables/decimalmark.h"

#include "tables/fieldexcerpt.h"

namespace tables {

// With Point or Comma given, the mark is fixed from the start, so observe only checks and never
// holds a row back.
MarkDecision::MarkDecision(MarkRule rule) : m_rule(rule)
{
    if (rule != MarkRule::Detect)
        m_mark = rule == MarkRule::Point ? DecimalMark::Point : DecimalMark::Comma;
}

bool MarkDecision::observe(const FieldNumber &number, std::string_view text, std::size_t field,
                           std::int64_t line, char separator)
{
    // Once the mark is decided, each field is checked and none holds its row.
    if (m_mark) {
        check(number, text, field, line);
        return false;
    }
    std::optional<DecimalMark> shown;
    if (number.withPoint && !number.withComma)
        shown = DecimalMark::Point;
    else if (number.withComma && !number.withPoint)
        shown = DecimalMark::Comma;
    else if (number.singleGroup && number.mark == ',' && separator == ';')
        shown = DecimalMark::Comma; // semicolons separate where the comma is the decimal mark
    else if (number.singleGroup && number.mark == '.' && separator == ',')
        shown = DecimalMark::Point; // commas separate where the point is the decimal mark
    if (shown) {
        m_mark = shown;
        m_markLine = line;
        m_markText = text;
        return false;
    }
    // Only a single group leaves the reading open; other fields neither decide nor hold.
    if (!number.singleGroup)
        return false;
    // Only the first open field is kept, for openError; forgetOpen lets the next one replace it.
    if (m_openLine == 0) {
        m_openLine = line;
        m_openField = field;
        m_openText = text;
    }
    return true;
}

void MarkDecision::check(const FieldNumber &number, std::string_view text, std::size_t field,
                         std::int64_t line) const
{
    const bool reads = *m_mark == DecimalMark::Point ? number.withPoint : number.withComma;
    if (reads)
        return;
    // The field lacks the decided mark, so it has the other one: with Point decided, the message
    // names its comma.
    const bool comma = *m_mark == DecimalMark::Point;
    std::string what = std::string("has a decimal ") + (comma ? "comma" : "point") + ", but ";
    if (m_rule != MarkRule::Detect)
        what += comma ? "--decimal-point was given" : "--decimal-comma was given";
    else
        what += "\"" + FieldExcerpt(m_markText) + "\" on line " + std::to_string(m_markLine) +
                " has a decimal " + (comma ? "point" : "comma") + ": use one decimal mark in the whole file";
    throw ReadError(line, field, text, what);
}

ReadError MarkDecision::openError() const
{
    // The field's own mark is read once as decimal and once as grouping, so the message shows both
    // numbers.
    const bool comma = m_openText.find(',') != std::string::npos;
    const std::string decimal = PlainNumberText(m_openText, comma ? DecimalMark::Comma : DecimalMark::Point);
    const std::string grouped = PlainNumberText(m_openText, comma ? DecimalMark::Point : DecimalMark::Comma);
    return ReadError(m_openLine, m_openField, m_openText, "could be " + decimal + " or " + grouped,
                     {Advice::Kind::DecimalMark});
}

} // namespace tables
