// The tables reader on arbitrary bytes: nothing crashes, no line given is longer than the limit, lines
// without quotes split as libcsv splits them, numbers read as from_chars reads them, lines read in one
// pass give the rows (or the refusal) that reading every line field by field gives, and every row it
// accepts holds finite numbers and n that are whole and at least 1, and reads back as the same numbers
// after being written out again; a label never comes back once its data set has ended. The whole command
// runs on the bytes too. The first byte picks the options.
#include "commands/commands.h"
#include "core/numbertext.h"
#include "tables/fieldsplitter.h"
#include "tables/numberfield.h"
#include "tables/tablereader.h"
#include "tables/textlines.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>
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

class Collector : public tables::RowSink
{
public:
    explicit Collector(std::size_t variables) : m_variables(variables) {}
    void row(const tables::TableRow &row) override
    {
        const tables::Measurement *const variables[] = {&row.x, &row.y};
        // Everything a sink sees of the row, to compare the two ways of reading.
        trace += std::to_string(row.line) + (row.label ? " [" + std::string(*row.label) + "]" : " -");
        for (const tables::Measurement *measured : variables) {
            trace += " " + std::to_string(static_cast<int>(measured->semFrom));
            for (const tables::RowValue *value : {&measured->mean, &measured->sem, &measured->n}) {
                std::uint64_t bits = 0;
                std::memcpy(&bits, &value->value, sizeof bits);
                trace += " " + std::to_string(bits) + "@" + std::to_string(value->field) + ":" +
                         std::string(value->text);
            }
        }
        trace += '\n';
        for (std::size_t k = 0; k < m_variables; ++k) {
            const tables::Measurement &measured = *variables[k];
            for (const tables::RowValue *value : {&measured.mean, &measured.sem, &measured.n}) {
                if (!std::isfinite(value->value))
                    Broken("an accepted value is not finite");
                rows.push_back(value->value);
            }
            if (measured.n.value < 1 || measured.n.value != std::trunc(measured.n.value))
                Broken("an accepted n is not a whole number from 1");
            if (measured.semFrom == tables::SemSource::Sd)
                sd = true;
        }
        // Rows with one label form one data set within a stretch: a label never comes back after its
        // data set has ended.
        if (row.label) {
            const std::string label(*row.label);
            if (label != m_current && std::find(m_closed.begin(), m_closed.end(), label) != m_closed.end())
                Broken("a label came back after its data set ended");
            m_current = label;
        }
    }
    void datasetEnd(tables::DatasetEnd why) override
    {
        trace += "end " + std::to_string(static_cast<int>(why)) + '\n';
        if (why == tables::DatasetEnd::Label) {
            m_closed.push_back(m_current);
        } else {
            m_closed.clear();
        }
        m_current.clear();
    }

    std::size_t m_variables; // 1 when combining, 2 for two variables
    std::string m_current;
    std::vector<std::string> m_closed; // labels whose data sets ended in this stretch
    std::vector<double> rows;
    bool sd = false;
    std::string trace; // the rows and dataset ends as they came
};

bool SameFields(const tables::FieldSplitter &a, const tables::FieldSplitter &b)
{
    if (a.count() != b.count())
        return false;
    for (std::size_t k = 0; k < a.count(); ++k) {
        if (a[k] != b[k])
            return false;
    }
    return true;
}

// A field that reads under a decimal mark has the value from_chars gives its plain text.
void CheckNumber(std::string_view field)
{
    const tables::FieldNumber number = tables::ExamineNumber(field);
    for (const tables::DecimalMark mark : {tables::DecimalMark::Point, tables::DecimalMark::Comma}) {
        if (!(mark == tables::DecimalMark::Point ? number.withPoint : number.withComma))
            continue;
        std::string plain = tables::PlainNumberText(field, mark);
        if (!plain.empty() && plain[0] == '+')
            plain.erase(0, 1);
        double expected = 0;
        const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), expected);
        const tables::NumberRead read = tables::ReadWithMark(field, mark);
        if (read.outOfRange != (error != std::errc() || end != plain.data() + plain.size()))
            Broken("a number is out of range otherwise than from_chars finds it");
        if (!read.outOfRange && !SameBits(read.value, expected))
            Broken("a number reads otherwise than from_chars reads it");
    }
}

tables::ReadOptions OptionsFrom(std::uint8_t byte)
{
    tables::ReadOptions options;
    options.layout = byte & 1 ? tables::Layout::TwoVariable : tables::Layout::Combine;
    options.header = static_cast<tables::HeaderRule>((byte >> 1) % 3);
    options.mark = static_cast<tables::MarkRule>((byte >> 3) % 3);
    // The high bits also choose the output format; here they leave out or label by the first column.
    if (byte & 0x80)
        options.ignoredColumns = {"1"};
    else if (byte & 0x40)
        options.labelColumns = {"1"};
    return options;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    const std::string_view text(reinterpret_cast<const char *>(data + 1), size - 1);

    {
        tables::MemorySource source(text);
        tables::TextLines lines(source);
        std::string_view line;
        tables::FieldSplitter fast;
        tables::FieldSplitter parser;
        while (lines.next(line)) {
            if (line.size() > tables::TextLines::kMaxLine)
                Broken("a line longer than the limit was given");
            // Lines without quotes are split without libcsv, to the same fields.
            for (const char separator : {',', ';', '\t', ' '}) {
                fast.setSeparator(separator);
                parser.setSeparator(separator);
                const bool split = fast.split(line);
                if (split != parser.splitByParser(line) || (split && !SameFields(fast, parser)))
                    Broken("a line splits otherwise than libcsv splits it");
            }
            // Fields of numbers read as from_chars reads them.
            for (std::size_t k = 0; k < fast.count(); ++k)
                CheckNumber(fast[k]);
        }
    }

    const tables::ReadOptions options = OptionsFrom(data[0]);
    Collector collector(options.layout == tables::Layout::Combine ? 1 : 2);
    bool read = false;
    std::string refusal;
    try {
        tables::MemorySource source(text);
        tables::TextLines lines(source);
        collector.trace += tables::ReadTable(lines, options, collector).reading;
        read = true;
    } catch (const tables::ReadError &error) {
        refusal = std::to_string(error.line()) + ":" + std::to_string(error.field()) + ":" +
                  error.fieldText() + ":" + error.commandLineText();
    }
    // Every line read field by field gives the same rows, or the same refusal after the same rows.
    {
        tables::ReadOptions general = options;
        general.fastRows = false;
        Collector again(collector.m_variables);
        std::string generalRefusal;
        try {
            tables::MemorySource source(text);
            tables::TextLines lines(source);
            again.trace += tables::ReadTable(lines, general, again).reading;
        } catch (const tables::ReadError &error) {
            generalRefusal = std::to_string(error.line()) + ":" + std::to_string(error.field()) + ":" +
                             error.fieldText() + ":" + error.commandLineText();
        }
        if (again.trace != collector.trace || generalRefusal != refusal)
            Broken("lines read in one pass give other rows than read field by field");
    }
    if (read && !collector.rows.empty() && !collector.sd) {
        // Written out as plain rows, the accepted numbers read back the same.
        std::string written;
        for (std::size_t k = 0; k < collector.rows.size(); ++k) {
            written += core::RealText(collector.rows[k]);
            written += (k + 1) % (3 * collector.m_variables) == 0 ? '\n' : '\t';
        }
        tables::ReadOptions plain;
        plain.layout = options.layout;
        plain.header = tables::HeaderRule::Absent;
        plain.mark = tables::MarkRule::Point;
        Collector again(collector.m_variables);
        tables::MemorySource source(written);
        tables::TextLines lines(source);
        try {
            tables::ReadTable(lines, plain, again);
        } catch (const tables::ReadError &) {
            Broken("accepted rows, written out, are refused");
        }
        if (again.rows.size() != collector.rows.size())
            Broken("accepted rows, written out, read back as another number of rows");
        for (std::size_t k = 0; k < again.rows.size(); ++k) {
            if (!SameBits(again.rows[k], collector.rows[k]))
                Broken("accepted rows, written out, read back different numbers");
        }
    }

    // The whole command on the same bytes as standard input.
    std::FILE *sink = std::fopen("/dev/null", "wb");
    if (sink != nullptr) {
        cli::Options command;
        command.command =
            options.layout == tables::Layout::Combine ? cli::Command::Combine : cli::Command::TwoVariable;
        command.header = options.header;
        command.mark = options.mark;
        command.labelColumns = options.labelColumns;
        command.ignoredColumns = options.ignoredColumns;
        command.format = static_cast<cli::OutputFormat>((data[0] >> 5) % 3);
        tables::MemorySource source(text);
        cli::Run(command, source, sink, sink);
        std::fclose(sink);
    }
    return 0;
}
