#pragma once

// Rows kept back as their texts, and their values where they were read already: while the decimal mark
// is still open, and while a labelled stretch of a table is gathered so that rows with one label can be
// handed on together. In memory up to a limit, then in a temporary file, so that a long stretch never
// fills memory.

#include <cstdint>
#include <cstdio>
#include <span>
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
    // Bytes held in memory, counted as records of the texts alone: a size, the line, the number of texts
    // and each text with its size, 8 bytes each number. The reader hands a stretch on at a size of this
    // count, so it stays the count whatever else a record holds. 0 once the rows went to the temporary
    // file.
    std::size_t memoryBytes() const { return m_file == nullptr ? m_counted : 0; }

    // A row's texts and, when it has them, the values of its first texts; a dataset's end when `texts`
    // is empty. Throws ReadError when the temporary file fails.
    void add(std::int64_t line, const std::vector<std::string_view> &texts,
             std::span<const double> values = {});

    // visit(line, texts, values, where) for each held row in order; `values` is empty when the row was
    // added without them; `where` finds the row again with at().
    template <typename Visit> void forEach(Visit visit)
    {
        rewind();
        std::uint64_t where = 0;
        for (std::size_t k = 0; k < m_count; ++k) {
            const std::uint64_t next = readNext(where);
            visit(m_line, m_texts, std::span<const double>(m_values), where);
            where = next;
        }
    }
    // visit(line, texts, values) for the row at `where`, as forEach gave it.
    template <typename Visit> void at(std::uint64_t where, Visit visit)
    {
        seek(where);
        readNext(where);
        visit(m_line, m_texts, std::span<const double>(m_values));
    }
    // Nothing is held any more; rows may be added again.
    void clear();

private:
    static constexpr std::size_t kMemoryLimit = std::size_t{4} << 20;

    bool write(std::string_view bytes);
    void rewind();
    void seek(std::uint64_t where);
    // Reads the record at `where` (the current position) into m_line, m_texts and m_values; returns where
    // the next one starts.
    std::uint64_t readNext(std::uint64_t where);

    // Reads `size` bytes of the file at the current position into m_record, through m_buffer: a record is
    // a few dozen bytes, and one fread each would cost more than the rest of reading it.
    void readFile(std::size_t size);

    std::string m_memory;      // the records in memory, then bytes not used yet
    std::size_t m_used = 0;    // of m_memory
    std::size_t m_counted = 0; // m_memory's records as memoryBytes() counts them
    std::string m_record;
    std::vector<char> m_buffer; // read from the file, not yet taken
    std::size_t m_bufferBegin = 0;
    std::size_t m_bufferEnd = 0;
    std::FILE *m_file = nullptr;
    std::size_t m_count = 0;
    std::int64_t m_line = 0;
    std::vector<std::string_view> m_texts;
    std::vector<double> m_values;
};

} // namespace tables
