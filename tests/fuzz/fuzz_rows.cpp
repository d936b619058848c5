// The command line's row reader on arbitrary bytes: nothing crashes, the line reader gives back exactly
// the lines of the input, and a row it accepts holds the numbers the windows would read from the same
// fields and reads back the same after being written out again. The whole command runs on the bytes too.
#include "cli/commands.h"
#include "cli/linereader.h"
#include "cli/rowreader.h"
#include "core/numbertext.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

[[noreturn]] void Broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

bool SameBits(double a, double b)
{
    return std::memcmp(&a, &b, sizeof a) == 0;
}

// The lines as the reader should give them: split at "\n", one "\r" before it dropped, a leading mark
// dropped, no empty piece after a final "\n".
std::vector<std::string> ExpectedLines(std::string_view text)
{
    if (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    std::vector<std::string> lines;
    while (!text.empty()) {
        const std::size_t end = text.find('\n');
        std::string line(text.substr(0, end));
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    }
    return lines;
}

void CheckRow(std::string_view line, std::size_t width)
{
    const cli::Row row = cli::ReadRow(line, width);
    if (!row.ok())
        return;
    std::string written;
    for (std::size_t k = 0; k < width; ++k) {
        const double window = core::NumberFromText(row.fields.text[k]);
        if (!SameBits(row.values[k], window))
            Broken("an accepted field reads differently in the windows");
        written += (k ? "\t" : "") + core::RealText(row.values[k]);
    }
    const cli::Row again = cli::ReadRow(written, width);
    if (!again.ok())
        Broken("an accepted row, written out, is refused");
    for (std::size_t k = 0; k < width; ++k) {
        if (!SameBits(again.values[k], row.values[k]))
            Broken("an accepted row, written out, reads back different numbers");
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string_view text(reinterpret_cast<const char *>(data), size);

    std::FILE *stream = fmemopen(const_cast<std::uint8_t *>(data), size, "rb");
    if (size > 0 && stream == nullptr)
        return 0;
    std::vector<std::string> lines;
    if (stream != nullptr) {
        cli::LineReader reader(stream);
        std::string_view line;
        while (reader.next(line))
            lines.emplace_back(line);
        std::fclose(stream);
    }
    if (lines != ExpectedLines(text))
        Broken("the line reader does not give back the input's lines");

    for (const std::string &line : lines) {
        cli::ClassifyLine(line);
        cli::IsHeader(line);
        CheckRow(line, 3);
        CheckRow(line, 6);
    }

    // The whole command, on the bytes as standard input; the first byte picks command, format, decimals.
    if (size > 0) {
        std::FILE *in = fmemopen(const_cast<std::uint8_t *>(data + 1), size - 1, "rb");
        std::FILE *sink = std::fopen("/dev/null", "wb");
        if (in != nullptr && sink != nullptr) {
            cli::Options options;
            options.command = data[0] & 1 ? cli::Command::TwoVariable : cli::Command::Combine;
            options.format = static_cast<cli::OutputFormat>((data[0] >> 1) % 3);
            const int decimals = (data[0] >> 3) % 6;
            if (decimals < 5)
                options.decimals = decimals;
            else
                options.decimals.reset();
            cli::Run(options, in, sink, sink);
        }
        if (in != nullptr)
            std::fclose(in);
        if (sink != nullptr)
            std::fclose(sink);
    }
    return 0;
}
