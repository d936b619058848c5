#pragma once

// Rows kept back as their texts: while the decimal mark is still open, and while a labelled stretch of
// a table is gathered so that rows with one label can be handed on together. In memory up to a limit,
// then in a temporary file, so that a long stretch never fills memory.

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

class HeldRows
{
public:
    HeldRows() = default;
    ~HeldRows();
    HeldRows(const HeldRows &) = delete;
    HeldRows &operator=(const HeldRows &) = delete;

    bool empty() const { return m_count == 0; }
    std::size_t size() const { return m_count; }
    // Bytes held in memory; 0 once the rows went to the temporary file.
    std::size_t memoryBytes() const { return m_memory.size(); }

    // A row's texts, or a dataset's end when `texts` is empty. Throws ReadError when the temporary file
    // fails.
    void add(std::int64_t line, const std::vector<std::string_view> &texts);

    // visit(line, texts, where) for each held row in order; `where` finds the row again with at().
    template <typename Visit> void forEach(Visit visit)
    {
        rewind();
        std::uint64_t where = 0;
        for (std::size_t k = 0; k < m_count; ++k) {
            const std::uint64_t next = readNext(where);
            visit(m_line, m_texts, where);
            where = next;
        }
    }
    // visit(line, texts) for the row at `where`, as forEach gave it.
    template <typename Visit> void at(std::uint64_t where, Visit visit)
    {
        seek(where);
        readNext(where);
        visit(m_line, m_texts);
    }
    // Nothing is held any more; rows may be added again.
    void clear();

private:
    static constexpr std::size_t kMemoryLimit = std::size_t{4} << 20;

    void appendNumber(std::uint64_t value);
    bool write(std::string_view bytes);
    void rewind();
    void seek(std::uint64_t where);
    // Reads the record at `where` (the current position) into m_line and m_texts; returns where the
    // next one starts.
    std::uint64_t readNext(std::uint64_t where);

    // Reads `size` bytes of the file at the current position into m_record, through m_buffer: a record is
    // a few dozen bytes, and one fread each would cost more than the rest of reading it.
    void readFile(std::size_t size);

    std::string m_memory;
    std::string m_record;
    std::vector<char> m_buffer; // read from the file, not yet taken
    std::size_t m_bufferBegin = 0;
    std::size_t m_bufferEnd = 0;
    std::FILE *m_file = nullptr;
    std::size_t m_count = 0;
    std::int64_t m_line = 0;
    std::vector<std::string_view> m_texts;
};

} // namespace tables
