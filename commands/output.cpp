/*
 * Holds the commands' output until the run has succeeded, then writes it. Labels lose their
 * control characters, widths count UTF-8 characters, and a failed write throws Stop. Spool appends
 * to a temporary file, or to memory when none was made, and stops the run past its byte limit.
 * Sink spools each row as tab-joined cells and each note as a line led by kNoteMark, widening the
 * column widths as rows arrive. finish then replays the spool, pads the cells to those widths and
 * adds the footnotes; the report's bytes go out as they were spooled.
 */
#include "commands/output.h"

#include "tables/fieldexcerpt.h"

#include <algorithm>
#include <utility>

namespace cli {

std::string Quoted(std::string_view text)
{
    return "\"" + tables::FieldExcerpt(text) + "\"";
}

std::string Cell(std::string_view text)
{
    std::string cell(text);
    // Tabs and other bytes below a space become spaces, so a cell can neither split its spooled
    // row nor begin with kNoteMark. The c >= 0 test keeps the bytes of UTF-8 sequences, which are
    // negative where char is signed.
    std::replace_if(
        cell.begin(), cell.end(), [](char c) { return c == '\t' || (c >= 0 && c < ' '); }, ' ');
    return cell;
}

std::size_t Width(std::string_view text)
{
    // Counts each byte that is not a UTF-8 continuation byte (10xxxxxx): "é" is the two bytes C3
    // A9, only C3 counts, so its width is 1.
    return static_cast<std::size_t>(std::count_if(
        text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

void Put(std::FILE *out, std::string_view text)
{
    if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
        throw Stop{std::string("tarvane: standard output: ") + std::strerror(errno)};
}

Spool::~Spool()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

namespace {

// "1 GiB", "64 KiB", "1000 bytes".
std::string SizeText(std::uint64_t bytes)
{
    // Takes the largest unit that divides the count exactly: 2^30 gives "1 GiB", 3 * 2^20 gives "3
    // MiB", and 1536, not a whole number of KiB, gives "1536 bytes".
    for (const auto &[shift, unit] : {std::pair{30, " GiB"}, {20, " MiB"}, {10, " KiB"}}) {
        const std::uint64_t size = std::uint64_t{1} << shift;
        if (bytes >= size && bytes % size == 0)
            return std::to_string(bytes / size) + unit;
    }
    return std::to_string(bytes) + " bytes";
}

} // namespace

void Spool::write(std::string_view text)
{
    // Compared against what is left, m_mostBytes - m_written, so nothing is added that could
    // overflow. m_written cannot pass m_mostBytes, since a write that would pass it throws before
    // counting.
    if (text.size() > m_mostBytes - m_written)
        throw Stop{"tarvane: the output is larger than " + SizeText(m_mostBytes) +
                   ", more than is held back until every input has been read; split the input"};
    m_written += text.size();
    // No temporary file could be made, so the text gathers in memory.
    if (m_file == nullptr) {
        m_memory += text;
        return;
    }
    if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
        throw Stop{std::string("tarvane: cannot keep the output in a temporary file: ") +
                   std::strerror(errno)};
}

Sink::Sink(OutputFormat format, std::vector<Column> columns) : m_format(format), m_columns(std::move(columns))
{
    // Each width starts at its table heading's width and only grows as rows arrive.
    for (const Column &column : m_columns)
        m_widths.push_back(Width(column.table));
}

namespace {
constexpr char kNoteMark = '\x01';
} // namespace

void Sink::note(std::string_view text)
{
    if (m_format != OutputFormat::Table)
        return;
    // Cell keeps the note on one line, because replay splits the spool at each '\n'.
    m_spool.write(std::string(1, kNoteMark) + Cell(text) + '\n');
}

void Sink::footnote(std::string text)
{
    if (m_format == OutputFormat::Table)
        m_footnotes.push_back(std::move(text));
}

void Sink::row(std::span<const std::string> cells)
{
    std::string line;
    for (std::size_t k = 0; k < cells.size(); ++k) {
        if (k > 0)
            line += '\t';
        line += cells[k];
        // The cells must match the columns in number: m_widths has one entry per column.
        m_widths[k] = std::max(m_widths[k], Width(cells[k]));
    }
    line += '\n';
    m_spool.write(line);
}

void Sink::finish(std::FILE *out, bool terminal)
{
    if (m_format == OutputFormat::Report) {
        // The report's bytes are copied block by block, unchanged, unless a terminal needs its
        // carriage returns turned into line feeds.
        m_spool.read([&](std::string_view block) {
            if (!terminal) {
                Put(out, block);
                return;
            }
            std::string shown(block);
            std::replace(shown.begin(), shown.end(), '\r', '\n');
            Put(out, shown);
        });
        return;
    }
    std::vector<std::string_view> headings;
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        headings.push_back(m_format == OutputFormat::Tsv ? m_columns[k].tsv : m_columns[k].table);
        m_widths[k] = std::max(m_widths[k], Width(m_columns[k].table)); // a heading may have changed
    }
    Put(out, line(headings));
    std::vector<std::string_view> cells;
    m_spool.replay([&](std::string_view text) {
        // A note goes out without its mark and without padding.
        if (!text.empty() && text.front() == kNoteMark) {
            Put(out, std::string(text.substr(1)) + '\n');
            return;
        }
        cells.clear();
        // Splits the spooled row back at its tabs; what follows the last tab is the final cell, so
        // two tabs give three cells.
        for (;;) {
            const std::size_t tab = text.find('\t');
            cells.push_back(text.substr(0, tab));
            if (tab == std::string_view::npos)
                break;
            text.remove_prefix(tab + 1);
        }
        Put(out, line(cells));
    });
    for (const std::string &footnote : m_footnotes)
        Put(out, footnote + '\n');
}

std::string Sink::line(std::span<const std::string_view> cells) const
{
    // last is the final shown column, or 0 when none is shown. A left-aligned cell there gets no
    // trailing padding, so table lines end without spaces.
    std::size_t last = 0;
    for (std::size_t k = 0; k < m_columns.size(); ++k) {
        if (m_columns[k].shown)
            last = k;
    }
    std::string line;
    bool first = true;
    for (std::size_t k = 0; k < cells.size() && k < m_columns.size(); ++k) {
        if (!m_columns[k].shown)
            continue;
        if (!first)
            line += m_format == OutputFormat::Tsv ? "\t" : "  ";
        first = false;
        if (m_format == OutputFormat::Tsv) {
            line += cells[k];
            continue;
        }
        // For a width of 7 and the cell "12.5" (width 4), this gives three spaces. They go after a
        // left-aligned cell and before any other. The min keeps a wider cell from making the
        // subtraction wrap around.
        const std::string padding(m_widths[k] - std::min(m_widths[k], Width(cells[k])), ' ');
        if (m_columns[k].leftAligned) {
            line += cells[k];
            if (k != last)
                line += padding;
        } else {
            line += padding;
            line += cells[k];
        }
    }
    line += '\n';
    return line;
}

} // namespace cli
