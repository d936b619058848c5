#include "tables/fieldsplitter.h"

#include <csv.h>

#include <cstring>
#include <new>

namespace tables {

namespace {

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

} // namespace

FieldSplitter::FieldSplitter() : m_parser(new csv_parser)
{
    if (csv_init(m_parser, CSV_STRICT | CSV_STRICT_FINI | CSV_EMPTY_IS_NULL) != 0) {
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
    if (line.find('"') != std::string_view::npos)
        return splitByParser(line);
    m_badField = 0;
    splitPlain(line);
    return true;
}

// What libcsv makes of a line without quotes: each stretch between separators with the spaces at its ends
// trimmed; no field at all from a line of nothing but spaces; with spaces as the separator, no empty fields.
void FieldSplitter::splitPlain(std::string_view line)
{
    m_text.assign(line);
    m_fields.clear();
    const char *const text = m_text.data();
    const std::size_t size = m_text.size();
    const auto isSpace = [this](char c) { return c == m_space || c == m_otherSpace; };
    for (std::size_t start = 0;;) {
        const auto *found = static_cast<const char *>(std::memchr(text + start, m_separator, size - start));
        const std::size_t stop = found != nullptr ? static_cast<std::size_t>(found - text) : size;
        std::size_t begin = start;
        std::size_t end = stop;
        while (begin < end && isSpace(text[begin]))
            ++begin;
        while (end > begin && isSpace(text[end - 1]))
            --end;
        if (begin < end || m_separator != ' ')
            m_fields.push_back({begin, end});
        if (found == nullptr)
            break;
        start = stop + 1;
    }
    if (m_fields.size() == 1 && m_fields[0].begin == m_fields[0].end)
        m_fields.clear();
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
        // Start the next line afresh: csv_fini resets the parser even after an error in the line.
        if (parsed != line.size())
            csv_fini(m_parser, nullptr, nullptr, nullptr);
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
