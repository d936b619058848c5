#include "tables/textlines.h"

#include <algorithm>
#include <bit>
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

// Windows-1252 from 0x80 to 0x9F; 0 where it leaves the byte undefined. From 0xA0 on it is Latin-1, the
// code points themselves.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178,
};

char16_t Utf16Unit(const char *bytes, bool little)
{
    const auto first = static_cast<unsigned char>(bytes[0]);
    const auto second = static_cast<unsigned char>(bytes[1]);
    return little ? static_cast<char16_t>(first | (second << 8))
                  : static_cast<char16_t>((first << 8) | second);
}

// Whether the first bytes read are UTF-16 in this byte order without a mark: a few characters at least,
// most of them ASCII (so that one byte of every two is zero, the same one each time), and no NUL or other
// control character, which a binary file with zero bytes soon shows.
bool LooksLikeUtf16(const char *bytes, std::size_t size, bool little)
{
    std::size_t units = 0;
    std::size_t ascii = 0;
    for (std::size_t k = 0; k + 1 < size; k += 2) {
        const char16_t unit = Utf16Unit(bytes + k, little);
        if ((unit < 0x20 && unit != '\t' && unit != '\n' && unit != '\r') || (unit >= 0x7F && unit < 0xA0))
            return false;
        ++units;
        if (unit < 0x80)
            ++ascii;
    }
    return units >= 4 && ascii * 2 > units;
}

constexpr std::uint64_t kOnes = 0x0101010101010101u;
constexpr std::uint64_t kHigh = 0x8080808080808080u;

// The high bit of each of the 8 bytes at `bytes` that is not plain ASCII text (tab, or 0x20 to 0x7E), and no
// other bit. Nearly every line is plain, and eight bytes at a time take a fraction of the time of one at a
// time.
std::uint64_t NotPlain(const char *bytes)
{
    std::uint64_t word = 0;
    std::memcpy(&word, bytes, sizeof word);
    // With the high bits cleared, adding to a byte carries into no other byte: the high bit of each sum
    // tells about its byte alone.
    const std::uint64_t low = word & ~kHigh;
    const std::uint64_t printable = (low + 0x60 * kOnes) & kHigh;                  // >= 0x20
    const std::uint64_t notDelete = ((low ^ 0x7F * kOnes) + 0x7F * kOnes) & kHigh; // != 0x7F
    const std::uint64_t notTab = ((low ^ 0x09 * kOnes) + 0x7F * kOnes) & kHigh;    // != '\t'
    const std::uint64_t plain = ((printable & notDelete) | (~notTab & kHigh)) & ~word;
    return ~plain & kHigh;
}

// The index in memory of the first byte marked in `bits`, a result of NotPlain().
std::size_t FirstByte(std::uint64_t bits)
{
    if constexpr (std::endian::native == std::endian::little)
        return static_cast<std::size_t>(std::countr_zero(bits)) / 8;
    else
        return static_cast<std::size_t>(std::countl_zero(bits)) / 8;
}

// The first LF or CR from `from`, or `to`. `plain` is cleared when a byte before it is not plain ASCII
// text: the line then needs checkLine()'s look. Line ends are not plain, so the first byte of a word that
// is not says whether the line ends there.
const char *FindLineEnd(const char *from, const char *to, bool &plain)
{
    const auto isEnd = [](char c) { return c == '\n' || c == '\r'; };
    // Sixteen bytes at a time while they are all plain (the compiler's vectors: SSE2, NEON or words);
    // the word at a time below finds where they stop.
    using Bytes = unsigned char __attribute__((vector_size(16)));
    while (to - from >= 16) {
        Bytes bytes;
        std::memcpy(&bytes, from, sizeof bytes);
        // Comparisons give 0xFF where true, 0 where not.
        const auto notPlain = ((bytes < 0x20) & (bytes != '\t')) | (bytes >= 0x7F);
        std::uint64_t halves[2];
        std::memcpy(halves, &notPlain, sizeof halves);
        if ((halves[0] | halves[1]) != 0)
            break;
        from += 16;
    }
    while (to - from >= 8) {
        const std::uint64_t stops = NotPlain(from);
        if (stops == 0) {
            from += 8;
            continue;
        }
        const char *const at = from + FirstByte(stops);
        if (isEnd(*at))
            return at;
        plain = false;
        from = at + 1;
    }
    for (; from < to; ++from) {
        if (isEnd(*from))
            return from;
        plain = plain && ((*from >= 0x20 && *from < 0x7F) || *from == '\t');
    }
    return to;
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

std::string_view EncodingName(TextLines::Encoding encoding)
{
    switch (encoding) {
    case TextLines::Encoding::Utf8:
        return "UTF-8";
    case TextLines::Encoding::Utf8Bom:
        return "UTF-8 with BOM";
    case TextLines::Encoding::Utf16Le:
        return "UTF-16LE";
    case TextLines::Encoding::Utf16Be:
        return "UTF-16BE";
    case TextLines::Encoding::Windows1252:
        return "Windows-1252";
    }
    return {};
}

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
    // Room for a block, or for the UTF-8 form of a block and what was left undecoded before it.
    const std::size_t room = decoding() ? decodedSize(m_rawEnd + kBlock) : kBlock;
    if (m_text.size() - m_end < room)
        m_text.resize(m_end + room);

    if (!decoding()) {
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

    if (m_raw.size() < m_rawEnd + kBlock)
        m_raw.resize(m_rawEnd + kBlock);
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
    decode();
    return true;
}

// At most 3 UTF-8 bytes for each UTF-16 unit, and one more when a surrogate pair was split before them;
// at most 3 for each Windows-1252 byte.
std::size_t TextLines::decodedSize(std::size_t bytes) const
{
    return m_encoding == Encoding::Windows1252 ? 3 * bytes : bytes / 2 * 3 + 1;
}

// From the bytes at `from` in m_text on, the text is read in `encoding`.
void TextLines::beginDecoding(Encoding encoding, std::size_t from)
{
    m_encoding = encoding;
    m_raw.assign(m_text.begin() + static_cast<std::ptrdiff_t>(from),
                 m_text.begin() + static_cast<std::ptrdiff_t>(m_end));
    m_rawEnd = m_raw.size();
    m_begin = 0;
    m_end = 0;
    if (m_text.size() < decodedSize(m_rawEnd))
        m_text.resize(decodedSize(m_rawEnd));
    decode();
    if (m_ended && (m_rawEnd != 0 || m_highSurrogate != 0))
        m_pending = TextProblem::NotUtf16;
}

void TextLines::decode()
{
    if (m_encoding == Encoding::Windows1252)
        decodeWindows1252();
    else
        decodeUtf16();
}

// The lines before a fault are still given; the fault is reported on the line that holds it.
void TextLines::stopDecoding(TextProblem problem)
{
    m_pending = problem;
    m_ended = true;
    m_rawEnd = 0;
    m_highSurrogate = 0;
}

void TextLines::decodeUtf16()
{
    const bool little = m_encoding == Encoding::Utf16Le;
    std::size_t k = 0;
    for (; k + 1 < m_rawEnd; k += 2) {
        const char16_t unit = Utf16Unit(m_raw.data() + k, little);
        if (m_highSurrogate != 0) {
            if (unit < 0xDC00 || unit > 0xDFFF)
                return stopDecoding(TextProblem::NotUtf16);
            const char32_t code = 0x10000 + ((char32_t(m_highSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
            m_highSurrogate = 0;
            AppendUtf8(m_text, m_end, code);
        } else if (unit >= 0xD800 && unit <= 0xDBFF) {
            m_highSurrogate = unit;
        } else if (unit >= 0xDC00 && unit <= 0xDFFF) {
            return stopDecoding(TextProblem::NotUtf16);
        } else {
            AppendUtf8(m_text, m_end, unit);
        }
    }
    // An odd byte waits for its partner. (With nothing decoded, m_raw may not even be allocated yet.)
    if (k != 0)
        std::memmove(m_raw.data(), m_raw.data() + k, m_rawEnd - k);
    m_rawEnd -= k;
}

void TextLines::decodeWindows1252()
{
    for (std::size_t k = 0; k < m_rawEnd; ++k) {
        const auto byte = static_cast<unsigned char>(m_raw[k]);
        if (byte < 0x80) {
            m_text[m_end++] = static_cast<char>(byte);
            continue;
        }
        const char16_t code = byte >= 0xA0 ? char16_t{byte} : kWindows1252High[byte - 0x80];
        if (code == 0)
            return stopDecoding(TextProblem::NotUtf8);
        AppendUtf8(m_text, m_end, code);
    }
    m_rawEnd = 0;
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
    const bool utf16Mark = StartsWith(bytes, size, "\xFF\xFE") || StartsWith(bytes, size, "\xFE\xFF");
    // Text has no NUL bytes: they are UTF-16 without a mark, or a binary file. Looked for in the first
    // block, so that an endless stream of them is not read up to the line length limit first.
    if (!utf16Mark && std::memchr(bytes, '\0', size) != nullptr) {
        if (LooksLikeUtf16(bytes, size, true))
            beginDecoding(Encoding::Utf16Le, 0);
        else if (LooksLikeUtf16(bytes, size, false))
            beginDecoding(Encoding::Utf16Be, 0);
        else
            return fail(TextProblem::NotText);
    } else if (utf16Mark) {
        beginDecoding(bytes[0] == '\xFF' ? Encoding::Utf16Le : Encoding::Utf16Be, 2);
    } else if (StartsWith(bytes, size, "\xEF\xBB\xBF")) {
        m_encoding = Encoding::Utf8Bom;
        m_begin = 3;
    }
    return true;
}

TextProblem TextLines::checkLine(std::string_view line)
{
    if (line.size() > kMaxLine)
        return TextProblem::LineTooLong;
    for (std::size_t k = 0; k < line.size();) {
        if (k + 8 <= line.size() && NotPlain(line.data() + k) == 0) {
            k += 8;
            continue;
        }
        // Fewer than 8 bytes left: the 8 that end the line cover them.
        if (k + 8 > line.size() && line.size() >= 8 && NotPlain(line.data() + line.size() - 8) == 0)
            break;
        const auto byte = static_cast<unsigned char>(line[k]);
        if (byte < 0x80) {
            if ((byte < 0x20 && byte != '\t') || byte == 0x7F) {
                m_controlByte = byte;
                return TextProblem::NotText;
            }
            ++k;
            continue;
        }
        const std::size_t length = Utf8SequenceLength(line, k);
        if (length == 0)
            return TextProblem::NotUtf8;
        m_multibyte = true;
        k += length;
    }
    return TextProblem::None;
}

// The first byte that is not UTF-8 decides. After nothing but ASCII, which reads the same in both, the
// text is Windows-1252 from this line on, the line read again; after UTF-8 beyond ASCII, even earlier on
// this line, the text mixes two encodings and is refused rather than guessed at.
bool TextLines::readAsWindows1252(std::string_view line)
{
    if (m_encoding != Encoding::Utf8 || m_multibyte)
        return false;
    m_skipLineFeed = false;
    --m_line;
    beginDecoding(Encoding::Windows1252, static_cast<std::size_t>(line.data() - m_text.data()));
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
        if (m_problem != TextProblem::None) {
            ++m_line; // found where the next line would start
            return false;
        }
        if (m_begin < m_end && m_text[m_begin] == '\n')
            ++m_begin;
    }
    bool plain = true; // every byte of the line is plain ASCII text
    for (std::size_t searched = m_begin;;) {
        const char *data = m_text.data();
        const char *stop = FindLineEnd(data + searched, data + m_end, plain);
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
    const TextProblem problem = plain && line.size() <= kMaxLine ? TextProblem::None : checkLine(line);
    if (problem == TextProblem::None)
        return true;
    if (problem == TextProblem::NotUtf8 && readAsWindows1252(line))
        return next(line);
    return fail(problem);
}

} // namespace tables
