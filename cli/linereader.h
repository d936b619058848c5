#pragma once

// Lines of a stream, read in large blocks: fast on a million rows and without a limit on line length.

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace cli {

class LineReader
{
public:
    explicit LineReader(std::FILE *stream);

    // The next line without its "\n" (nor the "\r" of a Windows line ending); false at the end or on a
    // read error. A UTF-8 byte-order mark at the start of the stream is dropped. The view lives until
    // the next call.
    bool next(std::string_view &line);

    bool failed() const { return m_failed; }

private:
    bool fill();

    std::FILE *m_stream;
    std::vector<char> m_buffer;
    std::size_t m_begin = 0; // first byte not yet returned
    std::size_t m_end = 0;   // end of the bytes read
    bool m_atStart = true;
    bool m_eof = false;
    bool m_failed = false;
};

} // namespace cli
