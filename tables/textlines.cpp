#include "tables/textlines.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace tables {

namespace {

constexpr std::size_t kBlock = std::size_t{1} << 16;

bool StartsWith(const char *bytes, std::size_t size, std::string_view prefix)
{
    return size >= prefix.size() && std::memcmp(bytes, prefix.data(), prefix.size()) == 0;
}

// The length of the UTF-8 sequence at `k`, or 0 when it is not one (overlong forms, surrogates and code
// points past U+10FFFF included).
std::size_t Utf8SequenceLength(std::string_view text, std::size_t k)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(k);
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (k + length > text.size())
        return 0;
    if (byte(k + 1) < low || byte(k + 1) > high)
        return 0;
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(k + i) < 0x80 || byte(k + i) > 0xBF)
            return 0;
    }
    return length;
}

void AppendUtf8(std::vector<char> &text, std::size_t &end, char32_t code)
{
    if (code < 0x80) {
        text[end++] = static_cast<char>(code);
    } else if (code < 0x800) {
        text[end++] = static_cast<char>(0xC0 | (code >> 6));
        text[end++] = static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        text[end++] = static_cast<char>(0xE0 | (code >> 12));
        text[end++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[end++] = static_cast<char>(0x80 | (code & 0x3F));
    } else {
        text[end++] = static_cast<char>(0xF0 | (code >> 18));
        text[end++] = static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        text[end++] = static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text[end++] = static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

std::ptrdiff_t DescriptorSource::read(char *buffer, std::size_t size)
{
    if (m_ended)
        return 0;
    for (;;) {
        const ssize_t got = ::read(m_descriptor, buffer, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got == 0)
            m_ended = true;
        return got;
    }
}

std::ptrdiff_t MemorySource::read(char *buffer, std::size_t size)
{
    const std::size_t count = std::min(size, m_rest.size());
    std::memcpy(buffer, m_rest.data(), count);
    m_rest.remove_prefix(count);
    return static_cast<std::ptrdiff_t>(count);
}

TextLines::TextLines(ByteSource &source) : m_source(source), m_text(2 * kBlock) {}

bool TextLines::fail(TextProblem problem)
{
    if (m_problem == TextProblem::None)
        m_problem = problem;
    return false;
}

bool TextLines::fill()
{
    if (m_problem != TextProblem::None)
        return false;
    if (m_ended)
        return m_pending != TextProblem::None ? fail(m_pending) : false;
    if (m_begin > 0) {
        std::memmove(m_text.data(), m_text.data() + m_begin, m_end - m_begin);
        m_end -= m_begin;
        m_begin = 0;
    }
    // Room for a block, and for its UTF-8 form when it is UTF-16 (at most 3 bytes for every 2).
    const std::size_t room = m_encoding == Encoding::Utf8 ? kBlock : kBlock / 2 * 3;
    if (m_text.size() - m_end < room)
        m_text.resize(m_end + room);

    if (m_encoding == Encoding::Utf8) {
        const std::ptrdiff_t got = m_source.read(m_text.data() + m_end, kBlock);
        if (got < 0) {
            m_error = errno;
            return fail(TextProblem::ReadFailed);
        }
        if (got == 0) {
            m_ended = true;
            return false;
        }
        m_end += static_cast<std::size_t>(got);
        return true;
    }

    if (m_raw.size() < kBlock + 1)
        m_raw.resize(kBlock + 1);
    const std::ptrdiff_t got = m_source.read(m_raw.data() + m_rawEnd, kBlock);
    if (got < 0) {
        m_error = errno;
        return fail(TextProblem::ReadFailed);
    }
    if (got == 0) {
        m_ended = true;
        if (m_rawEnd != 0 || m_highSurrogate != 0)
            return fail(TextProblem::NotUtf16);
        return false;
    }
    m_rawEnd += static_cast<std::size_t>(got);
    return decodeUtf16() || m_end > m_begin;
}

// The lines before a fault in UTF-16 are still given; the fault is reported on the line that holds it.
bool TextLines::stopDecoding()
{
    m_pending = TextProblem::NotUtf16;
    m_ended = true;
    m_rawEnd = 0;
    return true;
}

bool TextLines::decodeUtf16()
{
    const bool little = m_encoding == Encoding::Utf16Le;
    std::size_t k = 0;
    for (; k + 1 < m_rawEnd; k += 2) {
        const auto first = static_cast<unsigned char>(m_raw[k]);
        const auto second = static_cast<unsigned char>(m_raw[k + 1]);
        const char16_t unit = little ? static_cast<char16_t>(first | (second << 8))
                                     : static_cast<char16_t>((first << 8) | second);
        if (m_highSurrogate != 0) {
            if (unit < 0xDC00 || unit > 0xDFFF)
                return stopDecoding();
            const char32_t code = 0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
            m_highSurrogate = 0;
            AppendUtf8(m_text, m_end, code);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return stopDecoding();
        } else {
            AppendUtf8(m_text, m_end, unit);
        }
    }
    // An odd byte waits for its partner.
    std::memmove(m_raw.data(), m_raw.data() + k, m_rawEnd - k);
    m_rawEnd -= k;
    return true;
}

bool TextLines::start()
{
    m_started = true;
    while (m_end < 8 && fill()) {
    }
    if (m_problem != TextProblem::None)
        return false;
    const char *bytes = m_text.data();
    const std::size_t size = m_end;
    // Zip (.xlsx, .ods) and OLE (.xls) workbooks.
    if (StartsWith(bytes, size, "PK\x03\x04") || StartsWith(bytes, size, "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1"))
        return fail(TextProblem::Workbook);
    // Pictures, PDF, compressed files and programs; most would also fail the text checks, but not all
    // on their first line.
    for (const std::string_view magic :
         {std::string_view("\x89PNG"), std::string_view("%PDF-"), std::string_view("\xFF\xD8\xFF"),
          std::string_view("GIF8"), std::string_view("\x1F\x8B"),
          std::string_view("\x7F"
                           "ELF")}) {
        if (StartsWith(bytes, size, magic))
            return fail(TextProblem::NotText);
    }
    // UTF-16 without a mark, or any binary file: text has no NUL bytes. Looked for in the first block, so
    // that an endless stream of them is not read up to the line length limit first.
    if (std::memchr(bytes, '\0', size) != nullptr && !StartsWith(bytes, size, "\xFF\xFE") &&
        !StartsWith(bytes, size, "\xFE\xFF"))
        return fail(TextProblem::NotText);
    if (StartsWith(bytes, size, "\xEF\xBB\xBF")) {
        m_begin = 3;
    } else if (StartsWith(bytes, size, "\xFF\xFE") || StartsWith(bytes, size, "\xFE\xFF")) {
        m_encoding = bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be;
        m_raw.resize(kBlock + 1);
        m_rawEnd = size - 2;
        std::memcpy(m_raw.data(), bytes + 2, m_rawEnd);
        m_begin = 0;
        m_end = 0;
        if (m_text.size() < kBlock / 2 * 3)
            m_text.resize(kBlock / 2 * 3);
        decodeUtf16();
        if (m_ended && (m_rawEnd != 0 || m_highSurrogate != 0))
            m_pending = TextProblem::NotUtf16;
    }
    return true;
}

bool TextLines::checkLine(std::string_view line)
{
    if (line.size() > kMaxLine)
        return fail(TextProblem::LineTooLong);
    for (std::size_t k = 0; k < line.size();) {
        const auto byte = static_cast<unsigned char>(line[k]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
                m_controlByte = byte;
                return fail(TextProblem::NotText);
            }
            ++k;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(line, k);
        if (length == 0)
            return fail(TextProblem::NotUtf8);
        k += length;
    }
    return true;
}

bool TextLines::next(std::string_view &line)
{
    if (m_problem != TextProblem::None)
        return false;
    if (!m_started && !start())
        return false;
    if (m_skipLineFeed) {
        m_skipLineFeed = false;
        if (m_begin == m_end)
            fill();
        if (m_problem != TextProblem::None)
            return false;
        if (m_begin < m_end && m_text[m_begin] == '\n')
            ++m_begin;
    }
    for (std::size_t searched = m_begin;;) {
        const char *data = m_text.data();
        const char *stop =
            std::find_if(data + searched, data + m_end, [](char c) { return c == '\n' || c == '\r'; });
        if (stop != data + m_end) {
            const auto at = static_cast<std::size_t>(stop - data);
            line = std::string_view(data + m_begin, at - m_begin);
            m_begin = at + 1;
            if (*stop == '\r') {
                if (m_begin < m_end) {
                    if (m_text[m_begin] == '\n')
                        ++m_begin;
                } else {
                    m_skipLineFeed = true;
                }
            }
            break;
        }
        const std::size_t scanned = m_end - m_begin;
        if (scanned > kMaxLine) {
            ++m_line;
            return fail(TextProblem::LineTooLong);
        }
        if (!fill()) {
            if (m_problem != TextProblem::None) {
                ++m_line;
                return false;
            }
            if (m_begin == m_end)
                return false;
            line = std::string_view(m_text.data() + m_begin, m_end - m_begin); // no final line end
            m_begin = m_end;
            break;
        }
        searched = m_begin + scanned;
    }
    ++m_line;
    return checkLine(line);
}

} // namespace tables
