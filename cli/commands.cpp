#include "cli/commands.h"

#include "cli/linereader.h"
#include "cli/rowreader.h"
#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/twovariableblock.h"
#include "reports/reporttext.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>

namespace cli {

namespace {

constexpr std::string_view kStandardInput = "standard input";

// Raised when the run must stop; carries the whole line for standard error.
struct Stop
{
    std::string message;
};

// The quoted text of a field in a message: short, and only printable ASCII.
std::string Quoted(std::string_view text)
{
    constexpr std::size_t kLongest = 40;
    std::string quoted = "\"";
    for (std::size_t k = 0; k < text.size() && k < kLongest; ++k) {
        const char c = text[k];
        quoted += (c >= ' ' && c <= '~') ? c : '?';
    }
    if (text.size() > kLongest)
        quoted += "...";
    return quoted + "\"";
}

// Where the output gathers until the run has succeeded.
class Spool
{
public:
    Spool() : m_file(std::tmpfile()) {}
    ~Spool()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    Spool(const Spool &) = delete;
    Spool &operator=(const Spool &) = delete;

    void write(std::string_view text)
    {
        if (m_file == nullptr) {
            m_memory += text;
            return;
        }
        if (std::fwrite(text.data(), 1, text.size(), m_file) != text.size())
            throw Stop{std::string("tarvane: cannot keep the output in a temporary file: ") +
                       std::strerror(errno)};
    }

    // Calls `line` with every line written, without its "\n".
    template <typename Visit> void replay(Visit line)
    {
        if (m_file == nullptr) {
            std::string_view rest = m_memory;
            while (!rest.empty()) {
                const std::size_t end = rest.find('\n');
                line(rest.substr(0, end));
                rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
            }
            return;
        }
        rewindFile();
        LineReader reader(m_file);
        std::string_view text;
        while (reader.next(text))
            line(text);
        if (reader.failed())
            throw Stop{std::string("tarvane: cannot read back the temporary output: ") +
                       std::strerror(errno)};
    }

    void copyTo(std::FILE *out)
    {
        if (m_file == nullptr) {
            Put(out, m_memory);
            return;
        }
        rewindFile();
        std::array<char, 1 << 16> block{};
        std::size_t got = 0;
        while ((got = std::fread(block.data(), 1, block.size(), m_file)) > 0)
            Put(out, std::string_view(block.data(), got));
        if (std::ferror(m_file))
            throw Stop{std::string("tarvane: cannot read back the temporary output: ") +
                       std::strerror(errno)};
    }

    static void Put(std::FILE *out, std::string_view text)
    {
        if (std::fwrite(text.data(), 1, text.size(), out) != text.size())
            throw Stop{std::string("tarvane: standard output: ") + std::strerror(errno)};
    }

private:
    void rewindFile()
    {
        if (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0)
            throw Stop{std::string("tarvane: cannot read back the temporary output: ") +
                       std::strerror(errno)};
    }

    std::FILE *m_file;
    std::string m_memory;
};

// The three output formats over one spool: table rows are kept as tab-separated cells and aligned at the
// end, when every width is known.
class Sink
{
public:
    struct Column
    {
        std::string_view table; // heading in the table
        std::string_view tsv;   // heading in the tab-separated output
        bool leftAligned = false;
    };

    Sink(OutputFormat format, std::vector<Column> columns) : m_format(format), m_columns(std::move(columns))
    {
        for (const Column &column : m_columns)
            m_widths.push_back(column.table.size());
    }

    // One table row: as many cells as columns, none holding a tab.
    void row(std::span<const std::string> cells)
    {
        std::string line;
        for (std::size_t k = 0; k < cells.size(); ++k) {
            if (k > 0)
                line += '\t';
            line += cells[k];
            m_widths[k] = std::max(m_widths[k], cells[k].size());
        }
        line += '\n';
        m_spool.write(line);
    }

    void text(std::string_view text) { m_spool.write(text); }

    void finish(std::FILE *out)
    {
        switch (m_format) {
        case OutputFormat::Report:
            m_spool.copyTo(out);
            break;
        case OutputFormat::Tsv: {
            std::string heading;
            for (const Column &column : m_columns)
                heading += std::string(heading.empty() ? "" : "\t") + std::string(column.tsv);
            Spool::Put(out, heading + '\n');
            m_spool.copyTo(out);
            break;
        }
        case OutputFormat::Table: {
            std::vector<std::string_view> headings;
            for (const Column &column : m_columns)
                headings.push_back(column.table);
            Spool::Put(out, aligned(headings));
            m_spool.replay([&](std::string_view line) {
                std::vector<std::string_view> cells;
                for (;;) {
                    const std::size_t tab = line.find('\t');
                    cells.push_back(line.substr(0, tab));
                    if (tab == std::string_view::npos)
                        break;
                    line.remove_prefix(tab + 1);
                }
                Spool::Put(out, aligned(cells));
            });
            break;
        }
        }
    }

private:
    std::string aligned(std::span<const std::string_view> cells) const
    {
        std::string line;
        for (std::size_t k = 0; k < cells.size() && k < m_columns.size(); ++k) {
            const std::string padding(m_widths[k] - std::min(m_widths[k], cells[k].size()), ' ');
            const bool last = k + 1 == m_columns.size();
            if (k > 0)
                line += "  ";
            if (m_columns[k].leftAligned) {
                line += cells[k];
                if (!last)
                    line += padding;
            } else {
                line += padding;
                line += cells[k];
            }
        }
        return line + '\n';
    }

    OutputFormat m_format;
    std::vector<Column> m_columns;
    std::vector<std::size_t> m_widths;
    Spool m_spool;
};

// Reads every input in order and hands each row of numbers to the command.
class Reader
{
public:
    Reader(const Options &options, std::FILE *in) : m_options(options), m_in(in) {}

    std::string where() const { return "tarvane: " + m_name + ":" + std::to_string(m_line) + ": "; }

    // rowRead(values) for each row of `width` numbers; fileEnded() after each input.
    template <typename RowRead, typename FileEnded>
    void readAll(std::size_t width, std::string_view expected, RowRead rowRead, FileEnded fileEnded)
    {
        std::vector<std::string> files = m_options.files;
        if (files.empty())
            files.push_back("-");
        for (const std::string &file : files) {
            const bool standardInput = file == "-";
            m_name = standardInput ? std::string(kStandardInput) : file;
            m_line = 0;
            std::FILE *stream = standardInput ? m_in : std::fopen(file.c_str(), "rb");
            if (stream == nullptr)
                throw Stop{"tarvane: " + m_name + ": " + std::strerror(errno)};
            struct Closer
            {
                std::FILE *stream;
                bool owned;
                ~Closer()
                {
                    if (owned)
                        std::fclose(stream);
                }
            } closer{stream, !standardInput};

            LineReader reader(stream);
            bool headerChecked = false;
            std::string_view line;
            while (reader.next(line)) {
                ++m_line;
                switch (ClassifyLine(line)) {
                case LineKind::Comment:
                    continue;
                case LineKind::Break:
                    rowRead(nullptr);
                    continue;
                case LineKind::Fields:
                    break;
                }
                if (!headerChecked) {
                    headerChecked = true;
                    if (IsHeader(line))
                        continue;
                }
                const Row row = ReadRow(line, width);
                if (row.wrongCount) {
                    throw Stop{where() + std::to_string(row.fields.count) +
                               (row.fields.count == 1 ? " field" : " fields") + ", expected " +
                               std::to_string(width) + ": " + std::string(expected)};
                }
                if (!row.ok())
                    throw Stop{fieldWhere(row.badField, row.badText) + ProblemText(row.problem)};
                m_fields = row.fields;
                rowRead(row.values.data());
            }
            if (reader.failed())
                throw Stop{"tarvane: " + m_name + ": " + std::strerror(errno)};
            fileEnded();
        }
    }

    // "tarvane: file:line: field 2 ("1,5") " for the field of the row just read.
    std::string fieldWhere(std::size_t field, std::string_view text) const
    {
        return where() + "field " + std::to_string(field) + " (" + Quoted(text) + ") ";
    }
    std::string fieldWhere(std::size_t field) const { return fieldWhere(field, m_fields.text[field - 1]); }

    const std::string &name() const { return m_name; }

private:
    const Options &m_options;
    std::FILE *m_in;
    std::string m_name;
    std::int64_t m_line = 0;
    Fields m_fields;
};

core::RealFormat FormatOf(const Options &options)
{
    return options.decimals ? core::RealFormat::Decimals(*options.decimals) : core::RealFormat::Shortest();
}

std::string NoData(const Options &options)
{
    if (options.files.size() == 1)
        return "tarvane: " + (options.files[0] == "-" ? std::string(kStandardInput) : options.files[0]) +
               ": no rows of numbers";
    if (options.files.empty())
        return "tarvane: " + std::string(kStandardInput) + ": no rows of numbers";
    return "tarvane: no rows of numbers in any input";
}

void Combine(const Options &options, std::FILE *in, std::FILE *out)
{
    const core::RealFormat format = FormatOf(options);
    Sink sink(options.format, {{"Data set", "dataset"}, {"Mean", "mean"}, {"SEM", "sem"}, {"N", "n"}});
    if (options.format == OutputFormat::Report)
        sink.text(reports::FileHead(reports::kCombinedMeansTitle));

    std::vector<double> means;
    std::vector<double> sems;
    std::vector<std::int64_t> ns;
    std::int64_t pooled = 0;
    std::int64_t dataset = 0;
    std::string block;

    const auto closeDataset = [&] {
        if (means.empty())
            return;
        ++dataset;
        const core::Combination combined = core::CombineEntries(means, sems, ns);
        if (options.format == OutputFormat::Report) {
            block.clear();
            reports::AppendDatasetBlock(block, dataset, {means, sems, ns, combined}, format);
            sink.text(block);
        } else {
            const std::array<std::string, 4> cells = {core::IntegerText(dataset), format(combined.mean),
                                                      format(combined.sem), core::IntegerText(combined.n)};
            sink.row(cells);
        }
        means.clear();
        sems.clear();
        ns.clear();
        pooled = 0;
    };

    Reader reader(options, in);
    reader.readAll(
        3, "mean, SEM, n",
        [&](const double *values) {
            if (values == nullptr) {
                closeDataset();
                return;
            }
            const double n = values[2];
            if (n != std::trunc(n))
                throw Stop{reader.fieldWhere(3) + "is not a whole number, as n must be"};
            if (n < 1 || n > static_cast<double>(core::kMaxPooledN))
                throw Stop{reader.fieldWhere(3) + "is out of range: n must be 1 to " +
                           core::IntegerText(core::kMaxPooledN)};
            const std::int64_t whole = core::TruncateToInteger(n);
            if (pooled + whole > core::kMaxPooledN)
                throw Stop{reader.fieldWhere(3) + "is out of range: the combined N of data set " +
                           core::IntegerText(dataset + 1) + " would be larger than " +
                           core::IntegerText(core::kMaxPooledN)};
            pooled += whole;
            means.push_back(values[0]);
            sems.push_back(values[1]);
            ns.push_back(whole);
        },
        closeDataset);

    if (dataset == 0)
        throw Stop{NoData(options)};
    sink.finish(out);
}

void TwoVariable(const Options &options, std::FILE *in, std::FILE *out)
{
    const core::RealFormat format = FormatOf(options);
    std::vector<Sink::Column> columns;
    if (options.format == OutputFormat::Tsv) {
        columns = {{"", "calculation"},   {"", "ratio"},      {"", "ratio_sd"},    {"", "ratio_sem"},
                   {"", "product"},       {"", "product_sd"}, {"", "product_sem"}, {"", "sum"},
                   {"", "sum_sd"},        {"", "sum_sem"},    {"", "difference"},  {"", "difference_sd"},
                   {"", "difference_sem"}};
    } else {
        columns = {{"Calculation", ""}, {"Result", "", true}, {"Value", ""}, {"SD", ""}, {"SEM", ""}};
    }
    Sink sink(options.format, columns);
    if (options.format == OutputFormat::Report)
        sink.text(reports::FileHead(reports::kTwoVariableTitle));

    std::int64_t calculation = 0;
    Reader reader(options, in);
    reader.readAll(
        6, "mean, SEM and n of X, then of Y",
        [&](const double *values) {
            if (values == nullptr)
                return;
            for (std::size_t k = 0; k < 6; ++k) {
                if (values[k] == 0.0)
                    throw Stop{reader.fieldWhere(k + 1) +
                               "is zero; no value of a two-variable row may be zero"};
            }
            const core::RatioStatsInput input{values[0], values[1], values[2],
                                              values[3], values[4], values[5]};
            ++calculation;
            const core::TwoVariableBlock block =
                core::MakeTwoVariableBlock(calculation, input, core::CalculateRatioStats(input), format);
            const std::string number = core::IntegerText(calculation);
            switch (options.format) {
            case OutputFormat::Report:
                sink.text(core::BlockText(block));
                break;
            case OutputFormat::Tsv: {
                std::array<std::string, 13> cells;
                cells[0] = number;
                std::copy(block.results.begin(), block.results.end(), cells.begin() + 1);
                sink.row(cells);
                break;
            }
            case OutputFormat::Table: {
                constexpr std::array<const char *, 4> kResults = {"X/Y", "X*Y", "X+Y", "X-Y"};
                for (std::size_t r = 0; r < kResults.size(); ++r) {
                    const std::array<std::string, 5> cells = {number, kResults[r], block.results[3 * r],
                                                              block.results[3 * r + 1],
                                                              block.results[3 * r + 2]};
                    sink.row(cells);
                }
                break;
            }
            }
        },
        [] {});

    if (calculation == 0)
        throw Stop{NoData(options)};
    sink.finish(out);
}

// The GUI toolkit's own options; those in the first list take a value, as "-name value" or "-name=value".
constexpr std::array<std::string_view, 15> kToolkitValueOptions = {
    "platform",    "platformpluginpath", "platformtheme", "plugin",  "qwindowgeometry",
    "qwindowicon", "qwindowtitle",       "session",       "display", "geometry",
    "style",       "stylesheet",         "name",          "title",   "visual"};
constexpr std::array<std::string_view, 6> kToolkitFlags = {"reverse", "widgetcount", "nograb",
                                                           "dograb",  "sync",        "qmljsdebugger"};

} // namespace

int Run(const Options &options, std::FILE *in, std::FILE *out, std::FILE *err)
{
    try {
        if (options.command == Command::Combine)
            Combine(options, in, out);
        else
            TwoVariable(options, in, out);
        if (std::fflush(out) != 0)
            throw Stop{std::string("tarvane: standard output: ") + std::strerror(errno)};
        return 0;
    } catch (const Stop &stop) {
        std::fprintf(err, "%s\n", stop.message.c_str());
        return 1;
    }
}

bool StartsWindows(std::span<const std::string_view> arguments)
{
    for (std::size_t k = 0; k < arguments.size(); ++k) {
        std::string_view argument = arguments[k];
        if (!argument.starts_with('-'))
            return false;
        argument.remove_prefix(argument.starts_with("--") ? 2 : 1);
        const std::size_t equals = argument.find('=');
        const std::string_view name = argument.substr(0, equals);
        const bool takesValue = std::find(kToolkitValueOptions.begin(), kToolkitValueOptions.end(), name) !=
                                kToolkitValueOptions.end();
        const bool flag = std::find(kToolkitFlags.begin(), kToolkitFlags.end(), name) != kToolkitFlags.end();
        if (!takesValue && !flag)
            return false;
        if (takesValue && equals == std::string_view::npos)
            ++k; // the value follows
    }
    return true;
}

} // namespace cli
