// The report builders on random stores within the program's limits: the text stays well formed and
// mentions exactly what is stored.
#include "core/combiner.h"
#include "core/store.h"
#include "reporttext/reporttext.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace {
// Prints which property failed and aborts, so the fuzzer keeps the input that broke it as a crash.
[[noreturn]] void Broken(const char *what)
{
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

// Reads the fuzzer's bytes as a stream of small values; zeros once they run out.
struct Bytes
{
    const std::uint8_t *data;
    std::size_t size;
    std::size_t pos = 0;

    // Past the end it returns 0 instead of failing, so even an empty input runs the whole build
    // and every check below.
    std::uint8_t byte() { return pos < size ? data[pos++] : 0; }
    double real()
    {
        // Half the time a small decimal, otherwise any bit pattern (NaN, infinities, subnormals included).
        if (byte() % 2)
            return (int(byte()) - 100) / 8.0;
        std::uint64_t bits = 0;
        for (int k = 0; k < 8; ++k)
            bits = bits << 8 | byte();
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
};

std::size_t Count(const std::string &text, const std::string &what)
{
    std::size_t n = 0;
    // Counts occurrences that do not overlap, because each search resumes after the whole previous
    // match: "aaaa" holds "aa" twice.
    for (auto at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

void CheckLines(const std::string &body)
{
    if (body.find('\n') != std::string::npos)
        Broken("a line feed in a report body");
    if (!body.empty() && body.back() != '\r')
        Broken("a report body not ending with a carriage return");
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    Bytes in{data, size};
    const auto store = std::make_unique<core::DataStore>(); // too large for the stack
    auto &s = *store;
    // Reset first, so the counters and output text start from the combiner's initial state before
    // the settings below change them.
    core::ResetCombiner(s);
    s.gDecimalPlaces = in.byte() % 5;
    s.gProgFlag = in.byte() % 2 == 0 ? core::kProgCombiningMeans : core::kProgTwoVariable;

    std::size_t storedEntries = 0;
    const int datasets = in.byte() % 101;
    for (int i = 0; i < datasets; ++i) {
        const int entries = 1 + in.byte() % 100;
        for (int j = 0; j < entries; ++j) {
            // n comes from a truncated random real. An entry that CheckEntry refuses is skipped
            // before its mean and SEM are drawn, so the values that follow shift accordingly.
            const std::int64_t n = core::TruncateToInteger(in.real());
            if (core::CheckEntry(s, n) != core::EntryCheck::Accepted)
                continue;
            core::AddEntry(s, in.real(), in.real(), n);
        }
        // The counter runs one past the entries added, so a value above 1 means the dataset has
        // entries. For example, a counter of 4 adds 3 to storedEntries before the dataset is
        // stored.
        if (s.gcDataCounter > 1) {
            storedEntries += std::size_t(s.gcDataCounter - 1);
            core::StoreDataset(s);
        }
        // Stops once the input is spent; the datasets stored so far are what the reports must
        // mention.
        if (in.pos >= in.size)
            break;
    }
    // The dataset number is likewise one past the number of datasets stored.
    const std::size_t stored = std::size_t(s.gcDataSetNumber - 1);
    // Text the two-variable window would have appended: any bytes, cut into CR-ended lines.
    while (in.pos < in.size) {
        const std::uint8_t c = in.byte();
        // Line feeds become carriage returns, so the accumulated text obeys the same rule
        // CheckLines applies to report bodies.
        s.grOutputString += c == '\n' ? '\r' : char(c);
    }
    if (!s.grOutputString.empty() && s.grOutputString.back() != '\r')
        s.grOutputString += '\r';

    const reports::ReportText file = reports::TextReport(s);
    const std::string printed = reports::PrintedReport(s);
    CheckLines(file.body);
    CheckLines(printed);
    // In two-variable mode the reports are only the accumulated text. They are checked against it
    // directly, and the dataset counts are not checked.
    if (s.gProgFlag == core::kProgTwoVariable) {
        if (file.body != s.grOutputString)
            Broken("the two-variable file body differs from the accumulated text");
        if (printed != "Ratios, products, sums & differences\r\r" + s.grOutputString)
            Broken("the two-variable printout differs from title + empty line + accumulated text");
        return 0;
    }
    // The printout separates "Data set" from the number with two spaces and the file uses one.
    // Each form must appear once per stored dataset.
    if (Count(file.body, "Data set ") != stored || Count(printed, "Data set  ") != stored)
        Broken("not one block per stored dataset");
    if (Count(file.body, "   N ") != storedEntries || Count(printed, "   N ") != storedEntries)
        Broken("not one line per stored entry");
    if (Count(file.body, "**************************\r") != stored)
        Broken("not one closing line per stored dataset");
    if (printed.rfind("Combining means\u00B1SEM\r\r", 0) != 0)
        Broken("the printout does not start with its title and an empty line");
    return 0;
}
