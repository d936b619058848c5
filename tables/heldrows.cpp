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

std::uint64_t TakeNumber(std::string_view &bytes)
{
    std::uint64_t value = 0;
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

// A record is its size, then the line, the number of texts and each text with its size before it.
void HeldRows::add(std::int64_t line, const std::vector<std::string_view> &texts)
{
    std::uint64_t size = 2 * sizeof(std::uint64_t);
    for (const std::string_view text : texts)
        size += sizeof(std::uint64_t) + text.size();
    ++m_count;
    if (m_file == nullptr && m_memory.size() + sizeof size + size <= kMemoryLimit) {
        // Nearly every record: written straight into memory, one copy of each text.
        std::size_t at = m_memory.size();
        m_memory.resize(at + sizeof size + static_cast<std::size_t>(size));
        char *const bytes = m_memory.data();
        const auto put = [&](const void *from, std::size_t count) {
            std::memcpy(bytes + at, from, count);
            at += count;
        };
        const auto line64 = static_cast<std::uint64_t>(line);
        const std::uint64_t count = texts.size();
        put(&size, sizeof size);
        put(&line64, sizeof line64);
        put(&count, sizeof count);
        for (const std::string_view text : texts) {
            const std::uint64_t textSize = text.size();
            put(&textSize, sizeof textSize);
            put(text.data(), text.size());
        }
        return;
    }
    m_record.assign(sizeof(std::uint64_t), '\0');
    appendNumber(static_cast<std::uint64_t>(line));
    appendNumber(texts.size());
    for (const std::string_view text : texts) {
        appendNumber(text.size());
        m_record += text;
    }
    std::memcpy(m_record.data(), &size, sizeof size);
    // Memory is full: the rows go on in a temporary file.
    if (m_file == nullptr) {
        m_file = std::tmpfile();
        if (m_file == nullptr || !write(m_memory))
            throw FileFailed();
        m_memory.clear();
        m_memory.shrink_to_fit();
    }
    if (!write(m_record))
        throw FileFailed();
}

void HeldRows::clear()
{
    m_count = 0;
    m_bufferBegin = m_bufferEnd = 0;
    m_memory.clear();
    if (m_file != nullptr) {
        std::fclose(m_file);
        m_file = nullptr;
    }
}

void HeldRows::appendNumber(std::uint64_t value)
{
    m_record.append(reinterpret_cast<const char *>(&value), sizeof value);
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
    std::uint64_t size = 0;
    if (m_file != nullptr) {
        readFile(sizeof size);
        std::memcpy(&size, m_record.data(), sizeof size);
        readFile(static_cast<std::size_t>(size));
        record = m_record;
    } else {
        std::string_view memory = std::string_view(m_memory).substr(where);
        size = TakeNumber(memory);
        record = memory.substr(0, size);
    }
    m_line = static_cast<std::int64_t>(TakeNumber(record));
    const std::uint64_t count = TakeNumber(record);
    m_texts.clear();
    for (std::uint64_t i = 0; i < count; ++i) {
        const auto textSize = static_cast<std::size_t>(TakeNumber(record));
        m_texts.push_back(record.substr(0, textSize));
        record.remove_prefix(textSize);
    }
    return where + sizeof size + size;
}

} // namespace tables
