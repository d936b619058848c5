/*
 * Serves the lines of a stdio stream out of one growing buffer. next looks for a newline in the
 * buffered bytes and, when none is left, calls fill, which slides the unfinished line to the front
 * and reads more after it. m_begin and m_end bound the bytes not yet returned; a returned view
 * points into the buffer, so fill's move ends it.
 */
#include "cli/linereader.h"

#include <cstring>

namespace cli {

namespace {
constexpr std::size_t kBlock = 1 << 16;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";
} // namespace

LineReader::LineReader(std::FILE *stream) : m_stream(stream), m_buffer(2 * kBlock) {}

bool LineReader::fill()
{
    if (m_eof)
        return false;
    // Keep the unfinished line at the front, then make room for one more block after it.
    if (m_begin > 0) {
        std::memmove(m_buffer.data(), m_buffer.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // Doubling whenever less than a block is free lets a line of any length fit: the first 128 KiB
    // buffer grows to 256 KiB, then 512 KiB.
    if (m_buffer.size() - m_end < kBlock)
        m_buffer.resize(m_buffer.size() * 2);
    const std::size_t got = std::fread(m_buffer.data() + m_end, 1, m_buffer.size() - m_end, m_stream);
    m_end += got;
    if (got == 0) {
        m_eof = true;
        m_failed = std::ferror(m_stream) != 0;
        return false;
    }
    return true;
}

bool LineReader::next(std::string_view &line)
{
    if (m_atStart) {
        m_atStart = false;
        // Reads until three bytes are there or the stream ends, so a short first read cannot hide
        // the mark.
        while (m_end - m_begin < kByteOrderMark.size() && fill()) {
        }
        if (std::string_view(m_buffer.data() + m_begin, m_end - m_begin).starts_with(kByteOrderMark))
            m_begin += kByteOrderMark.size();
    }
    for (std::size_t searched = m_begin;;) {
        const void *found = std::memchr(m_buffer.data() + searched, '\n', m_end - searched);
        if (found != nullptr) {
            const auto stop = static_cast<std::size_t>(static_cast<const char *>(found) - m_buffer.data());
            line = std::string_view(m_buffer.data() + m_begin, stop - m_begin);
            m_begin = stop + 1;
            break;
        }
        const std::size_t scanned = m_end - m_begin; // fill() moves the unfinished line to the front
        if (!fill()) {
            // On a read error the unfinished line is dropped; an empty remainder is no line.
            if (m_failed || m_begin == m_end)
                return false;
            line = std::string_view(m_buffer.data() + m_begin, m_end - m_begin); // no final line ending
            m_begin = m_end;
            break;
        }
        // Resuming at m_begin + scanned skips bytes already searched, so a long line is scanned
        // only once.
        searched = m_begin + scanned;
    }
    if (!line.empty() && line.back() == '\r')
        line.remove_suffix(1);
    return true;
}

} // namespace cli
