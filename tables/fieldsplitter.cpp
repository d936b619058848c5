#include "tables/fieldsplitter.h"

#include <csv.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <new>

namespace tables {

namespace {

constexpr unsigned char kOptions = CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL;

int IsSpaceOrTab(unsigned char c)
{
    return c == ' ' || c == '\t' ? 1 : 0;
}

// With tabs or spaces as the separator, the separator is not a space to trim.
int IsOnlySpace(unsigned char c)
{
    return c == ' ' ? 1 : 0;
}

int IsOnlyTab(unsigned char c)
{
    return c == '\t' ? 1 : 0;
}

// Lines reach the splitter without their line ends; a CR or LF inside one is a character like any other.
int IsNoTerminator(unsigned char)
{
    return 0;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHighBits = 0x8080808080808080u;

// The high bit of each byte of `word` that is 0, and no other bit.
std::uint64_t ZeroBytes(std::uint64_t word)
{
    return ~(((word & ~kHighBits) + ~kHighBits) | word) & kHighBits;
}

// The index in memory of the first byte marked in `bits`, a result of ZeroBytes.
std::size_t FirstByte(std::uint64_t bits)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(bits)) / 8;
}

// `bits` without the mark of that byte.
std::uint64_t DropFirstByte(std::uint64_t bits)
{
    if constexpr (std::endian::native == std::endian::little)
        return bits & (bits - 1);
    else
        return bits ^ std::bit_floor(bits);
}

} // namespace

FieldSplitter::FieldSplitter() : m_parser(new csv_parser)
{
    if (csv_init(m_parser, kOptions) != 0) {
        delete m_parser;
        throw std::bad_alloc();
    }
    csv_set_term_func(m_parser, IsNoTerminator);
    setSeparator(',');
}

FieldSplitter::~FieldSplitter()
{
    csv_free(m_parser);
    delete m_parser;
}

void FieldSplitter::setSeparator(char separator)
{
    m_separator = separator;
    csv_set_delim(m_parser, static_cast<unsigned char>(separator));
    csv_set_space_func(m_parser, separator == '\t'  ? IsOnlySpace
                                 : separator == ' ' ? IsOnlyTab
                                                    : IsSpaceOrTab);
    m_space = separator == ' ' ? '\t' : ' ';
    m_otherSpace = separator == '\t' || separator == ' ' ? m_space : '\t';
}

void FieldSplitter::FieldEnded(void *text, std::size_t size, void *self)
{
    auto *splitter = static_cast<FieldSplitter *>(self);
    // A run of spaces is one separator: the empty unquoted fields between them are not fields.
    if (text == nullptr && splitter->m_separator == ' ')
        return;
    const std::size_t begin = splitter->m_text.size();
    if (text != nullptr)
        splitter->m_text.append(static_cast<const char *>(text), size);
    splitter->m_fields.push_back({begin, splitter->m_text.size()});
}

bool FieldSplitter::split(std::string_view line)
{
    if (!splitPlain(line))
        return splitByParser(line);
    m_badField = 0;
    return true;
}

// What libcsv makes of a line without quotes: each stretch between separators with the spaces at its ends
// trimmed; no field at all from a line of nothing but spaces; with spaces as the separator, no empty fields.
// False, with nothing split, when the line holds a quote. Eight bytes are looked at a time: lines are short
// and fields shorter, and a memchr call per field costs more than the field.
bool FieldSplitter::splitPlain(std::string_view line)
{
    m_text.assign(line);
    m_fields.clear();
    const char *const text = m_text.data();
    const std::size_t size = m_text.size();
    const char separator = m_separator;
    const std::uint64_t separators = static_cast<unsigned char>(separator) * kOnes;
    const std::uint64_t quotes = static_cast<unsigned char>('"') * kOnes;
    std::size_t start = 0;
    std::size_t k = 0;
    for (; k + 8 <= size; k += 8) {
        std::uint64_t word = 0;
        std::memcpy(&word, text + k, sizeof word);
        if (ZeroBytes(word ^ quotes) != 0)
            return false;
        for (std::uint64_t found = ZeroBytes(word ^ separators); found != 0; found = DropFirstByte(found)) {
            const std::size_t stop = k + FirstByte(found);
            m_fields.push_back({start, stop});
            start = stop + 1;
        }
    }
    for (; k < size; ++k) {
        if (text[k] == '"')
            return false;
        if (text[k] == separator) {
            m_fields.push_back({start, k});
            start = k + 1;
        }
    }
    m_fields.push_back({start, size});

    const char space = m_space;
    const char otherSpace = m_otherSpace;
    for (Span &field : m_fields) {
        while (field.begin < field.end && (text[field.begin] == space || text[field.begin] == otherSpace))
            ++field.begin;
        while (field.end > field.begin && (text[field.end - 1] == space || text[field.end - 1] == otherSpace))
            --field.end;
    }
    if (separator == ' ')
        std::erase_if(m_fields, [](const Span &field) { return field.begin == field.end; });
    else if (m_fields.size() == 1 && m_fields[0].begin == m_fields[0].end)
        m_fields.clear();
    return true;
}

bool FieldSplitter::splitByParser(std::string_view line)
{
    m_text.clear();
    m_fields.clear();
    m_badField = 0;
    const std::size_t parsed = csv_parse(m_parser, line.data(), line.size(), FieldEnded, nullptr, this);
    const bool good = parsed == line.size() && csv_fini(m_parser, FieldEnded, nullptr, this) == 0;
    if (!good) {
        if (csv_error(m_parser) == CSV_ENOMEM)
            throw std::bad_alloc();
        m_badField = m_fields.size() + 1;
        // Start the next line afresh. csv_fini resets the parser after an error inside the line, but not
        // after a quote left open at its end, unless it is told not to mind.
        csv_set_opts(m_parser, kOptions & ~CSV_STRICT_FINI);
        csv_fini(m_parser, nullptr, nullptr, nullptr);
        csv_set_opts(m_parser, kOptions);
        return false;
    }
    return true;
}

void FieldSplitter::dropTrailingEmpty(std::size_t keep)
{
    while (m_fields.size() > keep && m_fields.back().begin == m_fields.back().end)
        m_fields.pop_back();
}

char FieldSplitter::FindSeparator(std::string_view line)
{
    bool quoted = false;
    bool tab = false;
    bool semicolon = false;
    bool comma = false;
    for (const char c : line) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && c == '\t')
            tab = true;
        else if (!quoted && c == ';')
            semicolon = true;
        else if (!quoted && c == ',')
            comma = true;
    }
    return tab ? '\t' : semicolon ? ';' : comma ? ',' : ' ';
}

} // namespace tables
