#pragma once

// The lines of a text as spreadsheets and statistics programs save it: UTF-8 with or without a byte-order
// mark, UTF-16 with one (Excel's "Unicode text") or without (gnumeric's), or Windows-1252 (a CSV saved by
// a Western European Excel); LF, CRLF or CR-only line ends. What is not such a text (a workbook, a
// picture, bytes that are neither UTF-8 nor Windows-1252) is refused before any of it is read as data.
// Memory holds one line, and a line longer than kMaxLine stops the reading: endless input never
// exhausts memory.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

// Where the bytes come from.
class ByteSource
{
public:
    virtual ~ByteSource() = default;
    // Up to `size` bytes into `buffer`: how many, 0 at the end, -1 on an error (errno tells which).
    virtual std::ptrdiff_t read(char *buffer, std::size_t size) = 0;
};

// A file descriptor, read with read(2): the first end of input ends it, so typed input ends at the
// first Ctrl-D.
class DescriptorSource : public ByteSource
{
public:
    explicit DescriptorSource(int descriptor) : m_descriptor(descriptor) {}
    std::ptrdiff_t read(char *buffer, std::size_t size) override;

private:
    int m_descriptor;
    bool m_ended = false;
};

// Text already in memory, such as the clipboard's.
class MemorySource : public ByteSource
{
public:
    explicit MemorySource(std::string_view bytes) : m_rest(bytes) {}
    std::ptrdiff_t read(char *buffer, std::size_t size) override;

private:
    std::string_view m_rest;
};

enum class TextProblem {
    None,
    ReadFailed,  // errno() tells why
    Workbook,    // a zip or OLE file: .xlsx, .ods, .xls
    NotText,     // a picture, a PDF, control characters or NUL bytes
    NotUtf8,     // on line lineNumber(): not UTF-8 after UTF-8 lines, or a byte Windows-1252 leaves undefined
    NotUtf16,    // an unpaired surrogate, or an odd number of bytes
    LineTooLong, // line lineNumber() is longer than kMaxLine bytes
};

class TextLines
{
public:
    static constexpr std::size_t kMaxLine = std::size_t{1} << 20;

    enum class Encoding { Utf8, Utf8Bom, Utf16Le, Utf16Be, Windows1252 };

    explicit TextLines(ByteSource &source);

    // The next line as UTF-8 without its line end; false at the end or on a problem. The view lives
    // until the next call.
    bool next(std::string_view &line);

    TextProblem problem() const { return m_problem; }
    int error() const { return m_error; }
    // The number of the line last returned, or of the line with the problem.
    std::int64_t lineNumber() const { return m_line; }
    // The encoding read so far. Plain ASCII reads as Utf8; a file turns out Windows-1252 only at its
    // first byte that is not UTF-8, so the encoding is final once the lines have all been read.
    Encoding encoding() const { return m_encoding; }
    // The NUL or other control byte that made line lineNumber() NotText. With lineNumber() 0, NotText was
    // found before the lines, in the text as a whole.
    unsigned char controlByte() const { return m_controlByte; }

private:
    bool decoding() const { return m_encoding != Encoding::Utf8 && m_encoding != Encoding::Utf8Bom; }
    bool start();
    bool fill();
    bool fail(TextProblem problem);
    void beginDecoding(Encoding encoding, std::size_t from);
    std::size_t decodedSize(std::size_t bytes) const;
    void decode();
    void decodeUtf16();
    void decodeWindows1252();
    void stopDecoding(TextProblem problem);
    TextProblem checkLine(std::string_view line);
    bool readAsWindows1252(std::string_view line);

    ByteSource &m_source;
    Encoding m_encoding = Encoding::Utf8;
    std::vector<char> m_raw; // UTF-16 or Windows-1252 bytes not yet decoded
    std::size_t m_rawEnd = 0;
    std::vector<char> m_text; // UTF-8: the unfinished line from m_begin, then what is not yet looked at
    std::size_t m_begin = 0;
    std::size_t m_end = 0;
    std::int64_t m_line = 0;
    TextProblem m_problem = TextProblem::None;
    TextProblem m_pending = TextProblem::None; // found ahead of the lines not yet given
    int m_error = 0;
    unsigned char m_controlByte = 0;
    bool m_started = false;
    bool m_ended = false;
    bool m_skipLineFeed = false; // the last line ended in CR: a LF right after it belongs to it
    bool m_multibyte = false;    // UTF-8 beyond ASCII has been read: the text is not Windows-1252
    char16_t m_highSurrogate = 0;
};

// The encoding's usual short name: "UTF-8", "UTF-8 with BOM", "UTF-16LE", "UTF-16BE", "Windows-1252".
std::string_view EncodingName(TextLines::Encoding encoding);

} // namespace tables
