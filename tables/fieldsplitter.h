#pragma once

// The fields of one line of CSV, TSV or space-separated text, by RFC 4180's rules for quotes: a quoted
// field may hold separators and doubled quotes. Debian's libcsv does the parsing. Spaces around a field
// are not part of it; with spaces as the separator, a run of them separates two fields.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

struct csv_parser;

namespace tables {

class FieldSplitter
{
public:
    FieldSplitter();
    ~FieldSplitter();
    FieldSplitter(const FieldSplitter &) = delete;
    FieldSplitter &operator=(const FieldSplitter &) = delete;

    // '\t', ';', ',' or ' '.
    void setSeparator(char separator);
    char separator() const { return m_separator; }

    // Splits `line`; false when a quote is out of place or not closed (badField() tells which field).
    bool split(std::string_view line);

    std::size_t count() const { return m_ends.size(); }
    std::string_view operator[](std::size_t k) const
    {
        const std::size_t begin = k == 0 ? 0 : m_ends[k - 1];
        return std::string_view(m_text).substr(begin, m_ends[k] - begin);
    }
    // Drops empty fields from the end while more than `keep` remain.
    void dropTrailingEmpty(std::size_t keep);
    std::size_t badField() const { return m_badField; }

    // The separator a file uses, from its first line: the first of tab, ";" and "," found outside quotes,
    // else spaces.
    static char FindSeparator(std::string_view line);

private:
    static void FieldEnded(void *text, std::size_t size, void *self);

    csv_parser *m_parser;
    char m_separator = ',';
    std::string m_text;              // the fields one after another
    std::vector<std::size_t> m_ends; // where each ends in m_text
    std::size_t m_badField = 0;
};

} // namespace tables
