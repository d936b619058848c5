#pragma once

// The fields of one line of CSV, TSV or space-separated text, by RFC 4180's rules for quotes: a quoted
// field may hold separators and doubled quotes. Debian's libcsv parses lines that hold a quote; the
// others, nearly every line of a file, are cut at the separators directly, with the same result. Spaces
// around a field are not part of it; with spaces as the separator, a run of them separates two fields.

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
    // The fields stay valid until the next split, whatever becomes of `line`.
    bool split(std::string_view line);
    // The same with libcsv whether or not the line holds a quote: split() gives the same fields for every
    // line without one.
    bool splitByParser(std::string_view line);

    std::size_t count() const { return m_fields.size(); }
    std::string_view operator[](std::size_t k) const
    {
        return std::string_view(m_text.data() + m_fields[k].begin, m_fields[k].end - m_fields[k].begin);
    }
    // Drops empty fields from the end while more than `keep` remain.
    void dropTrailingEmpty(std::size_t keep);
    std::size_t badField() const { return m_badField; }

    // The separator a file uses, from its first line: the first of tab, ";" and "," found outside quotes,
    // else spaces.
    static char FindSeparator(std::string_view line);

private:
    struct Span
    {
        std::size_t begin;
        std::size_t end;
    };

    static void FieldEnded(void *text, std::size_t size, void *self);
    bool splitPlain(std::string_view line);

    csv_parser *m_parser;
    char m_separator = ',';
    // The characters trimmed from a field's ends: spaces and tabs, but not the separator.
    char m_space = ' ';
    char m_otherSpace = '\t';
    std::string m_text;         // the line, or libcsv's fields one after another
    std::vector<Span> m_fields; // where each field is in m_text
    std::size_t m_badField = 0;
};

} // namespace tables
