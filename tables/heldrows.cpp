#include "tables/heldrows.h"

#include "tables/tablereader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tables {

namespace {

ReadError FileFailed()
{
    return ReadError(0, 0, {}, std::string("cannot keep rows in a temporary file: ") + std::strerror(errno));
}

// memcpy for the few bytes of a field, without a call: two copies of fixed size that overlap as much as
// they must. The texts held are mostly shorter than a call to memcpy takes instructions.
void CopyText(char *to, const char *from, std::size_t size)
{
    if (size >= 8 && size <= 16) {
        std::memcpy(to, from, 8);
        std::memcpy(to + size - 8, from + size - 8, 8);
    } else if (size >= 4 && size < 8) {
        std::memcpy(to, from, 4);
        std::memcpy(to + size - 4, from + size - 4, 4);
    } else if (size < 4) {
        for (std::size_t k = 0; k < size; ++k)
            to[k] = from[k];
    } else {
        std::memcpy(to, from, size);
    }
}

} // namespace

HeldRows::~HeldRows()
{
    if (m_file != nullptr)
        std::fclose(m_file);
}

// A record is its size (after the size itself), then the line, the number of texts, the number of
// values, each text with its size before it and the values.
void HeldRows::add(std::int64_t line, const std::vector<std::string_view> &texts,
                   std::span<const double> values)
{
    std::size_t size = sizeof(std::int64_t) + 2 * sizeof(std::uint32_t) + values.size_bytes();
    std::size_t counted = 3 * sizeof(std::uint64_t);
    for (const std::string_view text : texts) {
        size += sizeof(std::uint32_t) + text.size();
        counted += sizeof(std::uint64_t) + text.size();
    }
    ++m_count;
    const bool inMemory = m_file == nullptr && m_counted + counted <= kMemoryLimit;
    if (!inMemory && m_file == nullptr) {
        // Memory is full: the rows go on in a temporary file.
        m_file = std::tmpfile();
        if (m_file == nullptr || !write(std::string_view(m_memory.data(), m_used)))
            throw FileFailed();
        m_memory.clear();
        m_memory.shrink_to_fit();
        m_used = 0;
        m_counted = 0;
    }
    // Written in place, one copy of each text: a record is a few dozen bytes, and building it first
    // would take as long as the rest of holding it. Memory grows by a block at a time, not by a record:
    // growing a string fills the new bytes.
    const std::size_t total = sizeof(std::uint32_t) + size;
    std::size_t at = 0;
    if (inMemory) {
        if (m_used + total > m_memory.size())
            m_memory.resize(m_used + total + (std::size_t{1} << 16));
        at = m_used;
        m_used += total;
    } else {
        m_record.resize(total);
    }
    char *const bytes = inMemory ? m_memory.data() : m_record.data();
    const auto put = [&](const void *from, std::size_t count) {
        std::memcpy(bytes + at, from, count);
        at += count;
    };
    const auto size32 = static_cast<std::uint32_t>(size);
    const auto count = static_cast<std::uint32_t>(texts.size());
    const auto valueCount = static_cast<std::uint32_t>(values.size());
    put(&size32, sizeof size32);
    put(&line, sizeof line);
    put(&count, sizeof count);
    put(&valueCount, sizeof valueCount);
    for (const std::string_view text : texts) {
        const auto textSize = static_cast<std::uint32_t>(text.size());
        put(&textSize, sizeof textSize);
        CopyText(bytes + at, text.data(), text.size());
        at += text.size();
    }
    // One value at a time: a copy of them all at once stalls on the stores that have just read them.
    for (const double value : values)
        put(&value, sizeof value);
    if (inMemory)
        m_counted += counted;
    else if (!write(m_record))
        throw FileFailed();
}

void HeldRows::clear()
{
    m_count = 0;
    m_bufferBegin = m_bufferEnd = 0;
    m_used = 0; // the memory stays, for the rows to come
    m_counted = 0;
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

bool HeldRows::write(std::string_view bytes)
{
    return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
}

void HeldRows::rewind()
{
    seek(0);
}

void HeldRows::seek(std::uint64_t where)
{
    m_bufferBegin = m_bufferEnd = 0;
    if (m_file != nullptr &&
        (std::fflush(m_file) != 0 || std::fseek(m_file, static_cast<long>(where), SEEK_SET) != 0))
        throw ReadError(0, 0, {}, "cannot read back held rows");
}

void HeldRows::readFile(std::size_t size)
{
    m_record.resize(size);
    std::size_t copied = 0;
    while (copied < size) {
        if (m_bufferBegin == m_bufferEnd) {
            m_buffer.resize(std::size_t{1} << 16);
            m_bufferBegin = 0;
            m_bufferEnd = std::fread(m_buffer.data(), 1, m_buffer.size(), m_file);
            if (m_bufferEnd == 0)
                throw ReadError(0, 0, {}, "cannot read back held rows");
        }
        const std::size_t count = std::min(size - copied, m_bufferEnd - m_bufferBegin);
        std::memcpy(m_record.data() + copied, m_buffer.data() + m_bufferBegin, count);
        m_bufferBegin += count;
        copied += count;
    }
}

std::uint64_t HeldRows::readNext(std::uint64_t where)
{
    const char *at = nullptr;
    std::uint32_t size = 0;
    if (m_file != nullptr) {
        readFile(sizeof size);
        std::memcpy(&size, m_record.data(), sizeof size);
        readFile(size);
        at = m_record.data();
    } else {
        at = m_memory.data() + where;
        std::memcpy(&size, at, sizeof size);
        at += sizeof size;
    }
    // The record is one this object wrote: its sizes are read as they were written, without checks.
    const auto take = [&](auto &value) {
        std::memcpy(&value, at, sizeof value);
        at += sizeof value;
    };
    std::uint32_t count = 0;
    std::uint32_t valueCount = 0;
    take(m_line);
    take(count);
    take(valueCount);
    if (m_texts.size() != count)
        m_texts.resize(count);
    for (std::string_view &text : m_texts) {
        std::uint32_t textSize = 0;
        take(textSize);
        text = std::string_view(at, textSize);
        at += textSize;
    }
    if (m_values.size() != valueCount)
        m_values.resize(valueCount);
    for (double &value : m_values)
        take(value);
    return where + sizeof size + size;
}

} // namespace tables
