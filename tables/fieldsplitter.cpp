#include "tables/fieldsplitter.h"

#include <csv.h>

#include <memory>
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
}

void FieldSplitter::FieldEnded(void *text, std::size_t size, void *self)
{
    auto *splitter = static_cast<FieldSplitter *>(self);
    // A run of spaces is one separator: the empty unquoted fields between them are not fields.
    if (text == nullptr && splitter->m_separator == ' ')
        return;
    if (text != nullptr)
        splitter->m_text.append(static_cast<const char *>(text), size);
    splitter->m_ends.push_back(splitter->m_text.size());
}

bool FieldSplitter::split(std::string_view line)
{
    m_text.clear();
    m_ends.clear();
    m_badField = 0;
    const std::size_t parsed = csv_parse(m_parser, line.data(), line.size(), FieldEnded, nullptr, this);
    const bool good = parsed == line.size() && csv_fini(m_parser, FieldEnded, nullptr, this) == 0;
    if (!good) {
        if (csv_error(m_parser) == CSV_ENOMEM)
            throw std::bad_alloc();
        m_badField = m_ends.size() + 1;
        // Start the next line afresh: csv_fini resets the parser even after an error in the line.
        if (parsed != line.size())
            csv_fini(m_parser, nullptr, nullptr, nullptr);
        return false;
    }
    return true;
}

void FieldSplitter::dropTrailingEmpty(std::size_t keep)
{
    while (m_ends.size() > keep && (*this)[m_ends.size() - 1].empty())
        m_ends.pop_back();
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
