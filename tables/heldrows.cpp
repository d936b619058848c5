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

template <typename Number> Number Take(std::string_view &bytes)
{
    Number value{};
    std::memcpy(&value, bytes.data(), sizeof value);
    bytes.remove_prefix(sizeof value);
    return value;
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
        if (m_file == nullptr || !write(m_memory))
            throw FileFailed();
        m_memory.clear();
        m_memory.shrink_to_fit();
        m_counted = 0;
    }
    std::string &out = inMemory ? m_memory : m_record;
    if (!inMemory)
        out.clear();
    // Written in place, one copy of each text: a record is a few dozen bytes, and building it first
    // would take as long as the rest of holding it.
    std::size_t at = out.size();
    out.resize(at + sizeof(std::uint32_t) + size);
    char *const bytes = out.data();
    const auto put = [&](const void *from, std::size_t count) {
        if (count != 0) // an empty text or no values may have no address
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
        put(text.data(), text.size());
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
    m_memory.clear();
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
    std::string_view record;
    std::uint32_t size = 0;
    if (m_file != nullptr) {
        readFile(sizeof size);
        std::memcpy(&size, m_record.data(), sizeof size);
        readFile(size);
        record = m_record;
    } else {
        std::string_view memory = std::string_view(m_memory).substr(static_cast<std::size_t>(where));
        size = Take<std::uint32_t>(memory);
        record = memory.substr(0, size);
    }
    m_line = Take<std::int64_t>(record);
    const auto count = Take<std::uint32_t>(record);
    const auto valueCount = Take<std::uint32_t>(record);
    m_texts.clear();
    for (std::uint32_t i = 0; i < count; ++i) {
        const auto textSize = Take<std::uint32_t>(record);
        m_texts.push_back(record.substr(0, textSize));
        record.remove_prefix(textSize);
    }
    m_values.resize(valueCount);
    for (double &value : m_values)
        value = Take<double>(record);
    return where + sizeof size + size;
}

} // namespace tables
