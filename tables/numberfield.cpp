#include "tables/numberfield.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <system_error>

namespace tables {

namespace {

constexpr std::string_view kMinusSign = "\xE2\x88\x92"; // U+2212

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether `digits` (digits and `group` characters only) is a grouped integer part: 1 to 3 digits, not
// starting with 0, then groups of exactly three; or digits alone.
bool IsIntegerPart(std::string_view digits, char group)
{
    if (digits.find(group) == std::string_view::npos)
        return true;
    const std::size_t first = digits.find(group);
    if (first == 0 || first > 3 || digits[0] == '0')
        return false;
    std::size_t k = first;
    while (k < digits.size()) {
        if (digits[k] != group || k + 4 > digits.size())
            return false;
        for (std::size_t i = 1; i <= 3; ++i) {
            if (!IsDigit(digits[k + i]))
                return false;
        }
        k += 4;
    }
    return true;
}

struct Parts
{
    std::string_view sign;     // "", "+", "-" or the minus sign
    std::string_view mantissa; // digits, "." and ","
    std::string_view exponent; // "", or "e"/"E" with an optional sign and digits
};

// Splits a field into sign, mantissa and exponent; false when it holds anything else.
bool Split(std::string_view text, Parts &parts, char32_t &foreign)
{
    foreign = 0;
    std::size_t k = 0;
    if (text.starts_with(kMinusSign)) {
        parts.sign = text.substr(0, kMinusSign.size());
        k = kMinusSign.size();
    } else if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
        parts.sign = text.substr(0, 1);
        k = 1;
    }
    const std::size_t mantissaStart = k;
    while (k < text.size() && (IsDigit(text[k]) || text[k] == '.' || text[k] == ','))
        ++k;
    parts.mantissa = text.substr(mantissaStart, k - mantissaStart);
    const std::size_t exponentStart = k;
    if (k < text.size() && (text[k] == 'e' || text[k] == 'E')) {
        ++k;
        if (text.substr(k).starts_with(kMinusSign))
            k += kMinusSign.size();
        else if (k < text.size() && (text[k] == '+' || text[k] == '-'))
            ++k;
        const std::size_t digits = k;
        while (k < text.size() && IsDigit(text[k]))
            ++k;
        if (k == digits)
            k = exponentStart + 1; // "1e" or "1e+": not a number; the text after "e" is looked at below
    }
    parts.exponent = text.substr(exponentStart, k - exponentStart);
    if (k == text.size())
        return true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (static_cast<unsigned char>(text[i]) >= 0x80 && !text.substr(i).starts_with(kMinusSign)) {
            foreign = FirstCodePoint(text.substr(i));
            break;
        }
    }
    return false;
}

// Whether a mantissa reads with `decimal` as the decimal mark and `group` grouping its integer part.
bool ReadsWith(const Parts &parts, char decimal, char group)
{
    const std::string_view mantissa = parts.mantissa;
    const std::size_t point = mantissa.find(decimal);
    const std::string_view integer = mantissa.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view() : mantissa.substr(point + 1);
    if (!std::all_of(fraction.begin(), fraction.end(), IsDigit))
        return false;
    std::size_t digits = fraction.size();
    for (const char c : integer)
        digits += IsDigit(c) ? 1 : 0;
    if (digits == 0)
        return false;
    const bool grouped = integer.find(group) != std::string_view::npos;
    // Exports never group a number in exponent form.
    if (grouped && !parts.exponent.empty())
        return false;
    return IsIntegerPart(integer, group);
}

} // namespace

char32_t FirstCodePoint(std::string_view text)
{
    if (text.empty())
        return 0;
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80)
        return lead;
    std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    if (length > text.size())
        return 0xFFFD;
    char32_t code = lead & (0x7F >> length);
    for (std::size_t i = 1; i < length; ++i)
        code = (code << 6) | (byte(i) & 0x3F);
    return code;
}

std::string CharacterName(char32_t code)
{
    struct Named
    {
        char32_t code;
        const char *name;
    };
    static constexpr std::array kNames = {
        Named{0x00A0, "no-break space"},
        Named{0x00B1, "plus-minus sign"},
        Named{0x00B5, "micro sign"},
        Named{0x00B7, "middle dot"},
        Named{0x00D7, "multiplication sign"},
        Named{0x2007, "figure space"},
        Named{0x2009, "thin space"},
        Named{0x200B, "zero width space"},
        Named{0x2010, "hyphen"},
        Named{0x2011, "non-breaking hyphen"},
        Named{0x2013, "en dash"},
        Named{0x2014, "em dash"},
        Named{0x2019, "right single quotation mark"},
        Named{0x202F, "narrow no-break space"},
        Named{0x2030, "per mille sign"},
        Named{0x066B, "Arabic decimal separator"},
        Named{0x066C, "Arabic thousands separator"},
        Named{0xFEFF, "zero width no-break space"},
        Named{0xFF0C, "fullwidth comma"},
        Named{0xFF0E, "fullwidth full stop"},
    };
    char code_text[16];
    std::snprintf(code_text, sizeof code_text, "U+%04X", static_cast<unsigned>(code));
    for (const Named &named : kNames) {
        if (named.code == code)
            return std::string(code_text) + " " + named.name;
    }
    return code_text;
}

namespace {

// Fields of any other shape: grouping, a decimal comma, an exponent, U+2212, or not a number. Out of line,
// like ReadOther, so that the common path needs no stack frame of its own.
[[gnu::noinline]] FieldNumber ExamineOther(std::string_view field)
{
    FieldNumber number;
    Parts parts;
    if (!Split(field, parts, number.foreign)) {
        number.kind = number.foreign != 0 ? FieldNumber::Kind::Foreign : FieldNumber::Kind::NotANumber;
        return number;
    }
    number.withPoint = ReadsWith(parts, '.', ',');
    number.withComma = ReadsWith(parts, ',', '.');
    if (!number.withPoint && !number.withComma)
        return number;
    number.kind = FieldNumber::Kind::Number;
    const std::size_t points = parts.mantissa.find('.') != std::string_view::npos;
    const std::size_t commas = parts.mantissa.find(',') != std::string_view::npos;
    number.hasMark = points + commas > 0;
    if (number.withPoint && number.withComma && number.hasMark) {
        // Both read: one mark, once, in the integer part's grouping shape.
        number.singleGroup = true;
        number.mark = points ? '.' : ',';
    }
    return number;
}

} // namespace

FieldNumber ExamineNumber(std::string_view field)
{
    FieldNumber number;
    if (field.empty()) {
        number.kind = FieldNumber::Kind::Empty;
        return number;
    }
    // The common case in one pass: an ASCII sign, digits, at most one ".", no exponent.
    std::size_t k = field[0] == '+' || field[0] == '-' ? 1 : 0;
    const std::size_t start = k;
    while (k < field.size() && IsDigit(field[k]))
        ++k;
    std::size_t point = std::string_view::npos;
    if (k < field.size() && field[k] == '.') {
        point = k++;
        while (k < field.size() && IsDigit(field[k]))
            ++k;
    }
    const std::size_t digits = field.size() - start - (point == std::string_view::npos ? 0 : 1);
    if (k != field.size() || digits == 0)
        return ExamineOther(field);
    number.kind = FieldNumber::Kind::Number;
    number.withPoint = true;
    if (point == std::string_view::npos) {
        number.withComma = true;
    } else {
        number.hasMark = true;
        // "1.234": with a decimal comma, a group of thousands.
        const std::size_t before = point - start;
        number.withComma = before >= 1 && before <= 3 && field[start] != '0' && field.size() - point == 4;
        number.singleGroup = number.withComma;
        number.mark = number.withComma ? '.' : 0;
    }
    return number;
}

std::string PlainNumberText(std::string_view field, DecimalMark mark)
{
    const char decimal = mark == DecimalMark::Point ? '.' : ',';
    const char group = mark == DecimalMark::Point ? ',' : '.';
    std::string plain;
    plain.reserve(field.size());
    for (std::size_t k = 0; k < field.size(); ++k) {
        if (field.substr(k).starts_with(kMinusSign)) {
            plain += '-';
            k += kMinusSign.size() - 1;
        } else if (field[k] == decimal) {
            plain += '.';
        } else if (field[k] != group) {
            plain += field[k];
        }
    }
    return plain;
}

namespace {

// Nearly every field: an optional "-", then up to 19 digits with at most one decimal mark. The digits as
// an integer w and the count f of those after the mark give the value w / 10^f. With w at most 2^53 and f
// at most 18 (22 would do), both are exact doubles, and the one IEEE division rounds the exact value to
// the nearest double, as from_chars does: the same double. False for any other field, left to from_chars.
bool ReadShortDecimal(std::string_view field, char decimal, double &value)
{
    const char *const end = field.data() + field.size();
    const char *const stop = ScanPlainDecimal(field.data(), end, decimal, value);
    return stop != nullptr && stop == end;
}

// Grouping, "+", U+2212, an exponent or long digits: from_chars, on the field rewritten where it must be.
[[gnu::noinline]] NumberRead ReadOther(std::string_view field, DecimalMark mark)
{
    // U+2212 may stand for the sign and for the exponent's sign.
    const bool plainAlready = mark == DecimalMark::Point && field.find(',') == std::string_view::npos &&
                              field.find(kMinusSign) == std::string_view::npos;
    std::string plain;
    if (!plainAlready)
        plain = PlainNumberText(field, mark);
    std::string_view digits = plainAlready ? field : std::string_view(plain);
    if (!digits.empty() && digits.front() == '+')
        digits.remove_prefix(1); // from_chars takes no "+"
    NumberRead read;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), read.value);
    read.outOfRange = error != std::errc() || end != digits.data() + digits.size();
    return read;
}

} // namespace

bool ReadPlainDecimal(std::string_view field, DecimalMark mark, double &value)
{
    return ReadShortDecimal(field, mark == DecimalMark::Point ? '.' : ',', value);
}

NumberRead ReadWithMark(std::string_view field, DecimalMark mark)
{
    NumberRead read;
    if (ReadShortDecimal(field, mark == DecimalMark::Point ? '.' : ',', read.value))
        return read;
    return ReadOther(field, mark);
}

} // namespace tables
