#pragma once

// The commands' output, shared by the two commands: gathered in a spool (a temporary file, memory when none
// can be made) until the run has succeeded, then written as an aligned table, tab-separated values or the
// report's bytes. A fault stops the run by throwing Stop.

#include "commands/commands.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

// Raised when the run must stop; carries the whole line for standard error.
struct Stop
{
    std::string message;
};

// The quoted text of a field in a message: its first 40 characters (tables::FieldExcerpt), without control
// characters.
std::string Quoted(std::string_view text);

// A label in the output: one line, one cell.
std::string Cell(std::string_view text);

// Characters, not bytes, so that a label in UTF-8 or the dash of a missing value takes one place.
std::size_t Width(std::string_view text);

// Writes to standard output, or stops the run.
void Put(std::FILE *out, std::string_view text);

// The most output held back until the run has succeeded: endless input of short data sets would otherwise
// fill the disk before anything is written.
inline constexpr std::uint64_t kMostSpooledBytes = std::uint64_t{1} << 30;

// Where the output gathers until the run has succeeded. Stops the run when more than `mostBytes` are
// written.
class Spool
{
public:
    explicit Spool(std::uint64_t mostBytes = kMostSpooledBytes)
        : m_file(std::tmpfile()), m_mostBytes(mostBytes)
    {
    }
    ~Spool();
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    void write(std::string_view text);

    // Calls `block` with what was written, in pieces.
    template <typename Visit> void read(Visit block)
    {
        if (m_file == nullptr) {
            block(std::string_view(m_memory));
            return;
        }
        if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
            throw Stop{std::string("tarvane: cannot read back the temporary output: ") +
                       std::strerror(errno)};
        std::array<char, 1 << 16> buffer{};
        std::size_t got = 0;
        while ((got = std::fread(buffer.data(), 1, buffer.size(), m_file)) > 0)
            block(std::string_view(buffer.data(), got));
        if (std::ferror(m_file))
            throw Stop{std::string("tarvane: cannot read back the temporary output: ") +
                       std::strerror(errno)};
    }

    // Calls `line` with every line written, without its "\n".
    template <typename Visit> void replay(Visit line)
    {
        std::string partial;
        read([&](std::string_view block) {
            for (;;) {
                const std::size_t end = block.find('\n');
                if (end == std::string_view::npos) {
                    partial += block;
                    return;
                }
                partial += block.substr(0, end);
                line(std::string_view(partial));
                partial.clear();
                block.remove_prefix(end + 1);
            }
        });
        if (!partial.empty())
            line(std::string_view(partial));
    }

private:
    std::FILE *m_file;
    std::string m_memory;
    std::uint64_t m_mostBytes;
    std::uint64_t m_written = 0;
};

// The three output formats over one spool: table rows are kept as tab-separated cells and aligned at the
// end, when every width is known and it is known which of the optional columns (labels, where the SEM
// came from, heterogeneity) have anything to show. A note is kept as a line that starts with kNoteMark,
// which no row can: cells hold no control characters.
class Sink
{
public:
    struct Column
    {
        std::string table; // heading in the table
        std::string tsv;   // heading in the tab-separated output
        bool leftAligned = false;
        bool shown = true;
    };

    Sink(OutputFormat format, std::vector<Column> columns);

    Column &column(std::size_t k) { return m_columns[k]; }

    // One table row: as many cells as columns, none holding a tab.
    void row(std::span<const std::string> cells);

    void text(std::string_view text) { m_spool.write(text); }

    // A line of the table under the last row, not aligned with the cells; the other formats leave it out.
    void note(std::string_view text);
    // A line of the table after its last row; the other formats leave it out.
    void footnote(std::string text);

    // `terminal`: the report's carriage returns become line feeds, so that a terminal shows every line
    // instead of writing each over the last.
    void finish(std::FILE *out, bool terminal);

private:
    std::string line(std::span<const std::string_view> cells) const;

    OutputFormat m_format;
    std::vector<Column> m_columns;
    std::vector<std::size_t> m_widths;
    std::vector<std::string> m_footnotes;
    Spool m_spool;
};

} // namespace cli
