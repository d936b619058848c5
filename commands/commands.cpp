#include "commands/commands.h"

#include "commands/output.h"

#include "core/combiner.h"
#include "core/heterogeneity.h"
#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/significantformat.h"
#include "core/studentt.h"
#include "core/twovariableblock.h"
#include "reporttext/reporttext.h"
#include "tables/textlines.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <tuple>
#include <unistd.h>

namespace cli {

namespace {

constexpr std::string_view kStandardInput = "standard input";

// "tarvane: name:line: field 2 ("1,5") " and the cause.
std::string Message(std::string_view name, const tables::ReadError &error)
{
    std::string message = "tarvane: " + std::string(name);
    if (error.line() > 0)
        message += ":" + std::to_string(error.line());
    message += ": ";
    if (error.field() > 0) {
        message += "field " + std::to_string(error.field());
        message += error.fieldText().empty() && std::string_view(error.what()) != "is empty"
                       ? std::string(" ")
                       : " (" + Quoted(error.fieldText()) + ") ";
    }
    return message + error.commandLineText();
}

// Reads every input in order into the sink.
// `readings` gets a line for each input whose reading was inferred, for standard error.
void ReadAll(const Options &options, tables::ByteSource &standardInput, tables::Layout layout,
             tables::RowSink &sink, tables::TableFacts &facts, std::vector<std::string> &readings)
{
    tables::ReadOptions read;
    read.layout = layout;
    read.header = options.header;
    read.mark = options.mark;
    read.columns = options.columns;
    read.labelColumns = options.labelColumns;
    read.ignoredColumns = options.ignoredColumns;
    read.ciLevel = options.inputCiLevel / 100.0;
    read.ciLevelGiven = options.inputCiLevelGiven;

    std::vector<std::string> files = options.files;
    if (files.empty())
        files.push_back("-");
    for (const std::string &file : files) {
        const bool standard = file == "-";
        const std::string name = standard ? std::string(kStandardInput) : file;
        if (standard && options.standardInputClosed)
            throw Stop{"tarvane: standard input is closed"};
        int descriptor = -1;
        if (!standard) {
            descriptor = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
            if (descriptor < 0)
                throw Stop{"tarvane: " + name + ": " + std::strerror(errno)};
        }
        struct Closer
        {
            int descriptor;
            ~Closer()
            {
                if (descriptor >= 0)
                    ::close(descriptor);
            }
        } closer{descriptor};
        tables::DescriptorSource fileSource(descriptor);
        tables::TextLines lines(standard ? standardInput : fileSource);
        try {
            const tables::TableFacts read_facts = tables::ReadTable(lines, read, sink);
            facts.labelled = facts.labelled || read_facts.labelled;
            if (!read_facts.reading.empty())
                readings.push_back("tarvane: " + name + ": " + read_facts.reading);
        } catch (const tables::ReadError &error) {
            throw Stop{Message(name, error)};
        }
    }
}

core::RealFormat FormatOf(const Options &options)
{
    return options.decimals ? core::RealFormat::Decimals(*options.decimals) : core::RealFormat::Shortest();
}

core::FigureFormat FiguresOf(const Options &options)
{
    return {FormatOf(options), options.significant};
}

// The figures of the output itself: a table at the default decimals writes no figure that is not zero as
// 0.000, since a reader takes it for zero; a footnote then says so.
bool KeepsSmallFigures(const Options &options)
{
    return options.format == OutputFormat::Table && !options.decimalsGiven && !options.significant;
}

core::FigureFormat OutputFiguresOf(const Options &options)
{
    return {FormatOf(options), options.significant, KeepsSmallFigures(options)};
}

// The table's footnote when it wrote a figure to significant digits that the decimals would show as zero.
std::string SmallFiguresNote()
{
    return "Figures too small to show at " + core::IntegerText(core::kDefaultDecimalPlaces) +
           " decimals are written to " + core::IntegerText(core::FigureFormat::kSmallFigureDigits) +
           " significant digits; --significant writes all figures that way.";
}

using tables::SemSource; // where the SEMs of a data set came from

std::string NoData(const Options &options)
{
    if (options.files.size() == 1)
        return "tarvane: " + (options.files[0] == "-" ? std::string(kStandardInput) : options.files[0]) +
               ": no rows of numbers";
    if (options.files.empty())
        return "tarvane: " + std::string(kStandardInput) + ": no rows of numbers";
    return "tarvane: no rows of numbers in any input";
}

// The combine command's rows, as TwoVariableRows takes the two-variable command's: the rows of each
// dataset, combined into one row of output when it ends. A dataset is kept as its running sums, so that an
// endless one takes no more memory than a short one; the report's entry lines are written as they come.
class CombineRows : public tables::RowSink
{
public:
    CombineRows(const Options &options, Sink &sink, PlotData *plot)
        : m_options(options), m_sink(sink), m_format(FormatOf(options)), m_figures(OutputFiguresOf(options)),
          m_pFigures(FormatOf(options), options.significant, true), m_plot(plot)
    {
    }

    void row(const tables::TableRow &row) override
    {
        if (m_sums.empty())
            startDataset(row);
        const auto whole = static_cast<std::int64_t>(row.x.n.value);
        if (m_sums.pooledN() + whole > core::kMaxPooledN)
            throw row.errorAt(row.x.n, "is out of range: the combined N of data set " +
                                           core::IntegerText(m_dataset + 1) + " would be larger than " +
                                           core::IntegerText(core::kMaxPooledN));
        m_sums.add(row.x.mean.value, row.x.sem.value, whole);
        m_spread.add(row.x.mean.value, row.x.sem.value);
        ++m_entries;
        if (m_options.format == OutputFormat::Report) {
            m_block.clear();
            reports::AppendEntryLine(m_block, m_entries, row.x.mean.value, row.x.sem.value, whole, m_format);
            m_sink.text(m_block);
        }
        if (row.label)
            m_label.assign(*row.label);
        else
            m_label.clear();
        // An SD of a single observation is not used: its entry adds no spread, n (n - 1) SEM^2 = 0.
        if (row.x.semFrom == SemSource::Sd && whole > 1)
            m_from = SemSource::Sd;
        else if (row.x.semFrom == SemSource::Ci && m_from != SemSource::Sd)
            m_from = SemSource::Ci;
        if (m_plot != nullptr)
            keepForPlot(row, whole);
    }

    void datasetEnd(tables::DatasetEnd) override
    {
        if (m_sums.empty())
            return;
        ++m_dataset;
        const core::Combination combined = m_sums.combination();
        if (m_plot != nullptr) {
            m_plot->datasets.push_back(
                {std::move(m_plotted), combined, m_label, m_plottedFromSd, m_plottedFromLimits});
            m_plotted.clear();
            m_plottedFromSd = m_plottedFromLimits = false;
        }
        if (m_options.format == OutputFormat::Report) {
            m_block.clear();
            reports::AppendDatasetEnd(m_block, combined, m_format);
            m_sink.text(m_block);
        } else {
            static constexpr std::array<const char *, 3> kSources = {"SEM", "SD", "CI"};
            const std::string none = m_options.format == OutputFormat::Table ? "\u2013" : "";
            std::array<std::string, 12> cells = {core::IntegerText(m_dataset),
                                                 Cell(m_label),
                                                 m_figures.value(combined.mean, combined.sem),
                                                 none,
                                                 core::IntegerText(combined.n),
                                                 kSources[static_cast<std::size_t>(m_from)],
                                                 none,
                                                 none,
                                                 none,
                                                 none,
                                                 none,
                                                 none};
            // One observation has no SEM, no spread and no interval.
            if (combined.n > 1) {
                // The pooled SD, and the interval of the pooled mean on N - 1 degrees of freedom, its limits
                // from the exact sums.
                const double t =
                    core::TwoSidedTFactor(m_options.ciLevel / 100.0, static_cast<double>(combined.n - 1));
                const auto [low, high] = m_sums.limits(t);
                cells[3] = m_figures.spread(combined.sem);
                cells[6] = m_figures.spread(combined.sd);
                std::tie(cells[7], cells[8]) = m_figures.interval(combined.mean, combined.sem, low, high);
            }
            const core::Heterogeneity spread = m_spread.result();
            if (m_entries >= 2)
                m_compared = true;
            if (spread.defined()) {
                cells[9] = m_figures.spread(spread.q);
                // A p value that is not zero is never written as one, in tsv and at any decimals: 3.74e-19,
                // not 0.000.
                cells[10] = m_pFigures.spread(spread.p);
                if (m_pFigures.wroteSmallFigures() && KeepsSmallFigures(m_options))
                    m_smallP = true; // the footnote covers it; elsewhere the exponent speaks for itself
                cells[11] = m_figures.spread(100.0 * spread.i2);
            }
            m_sink.row(cells);
            m_sources[static_cast<std::size_t>(m_from)] += 1;
            noteSpread(spread);
        }
        m_sums.clear();
        m_spread.clear();
        m_entries = 0;
        m_from = SemSource::Sem;
    }

    std::int64_t datasets() const { return m_dataset; }
    bool wroteSmallFigures() const { return m_figures.wroteSmallFigures() || m_smallP; }
    // Whether any data set had two or more entries to compare, so that the heterogeneity columns say
    // something.
    bool compared() const { return m_compared; }

    // The line for standard error on data sets whose entries with SEM 0 Q leaves out (tsv), or "".
    std::string leftOutNotice() const
    {
        if (m_leftOutDatasets == 0)
            return {};
        std::string notice = "tarvane: data set " + core::IntegerText(m_firstLeftOut);
        if (m_leftOutDatasets > 1)
            notice += " and " + core::IntegerText(m_leftOutDatasets - 1) + " more";
        return notice + ": q, q_p and i2 leave out the entries with SEM 0, whose weight 1/SEM^2 is infinite";
    }
    // The one source of every data set's SEMs, when there is one.
    std::optional<SemSource> onlySource() const
    {
        const auto used =
            std::count_if(m_sources.begin(), m_sources.end(), [](auto count) { return count > 0; });
        if (used != 1)
            return std::nullopt;
        return static_cast<SemSource>(
            std::find_if(m_sources.begin(), m_sources.end(), [](auto count) { return count > 0; }) -
            m_sources.begin());
    }

private:
    // The first row of a dataset. A plot refuses the dataset it cannot show here, before the rest of the
    // input is read.
    void startDataset(const tables::TableRow &row)
    {
        const std::int64_t number = m_dataset + 1;
        // Rows with one label form one data set, and a new label starts the next: the first row's label
        // is the data set's.
        if (row.label)
            m_label.assign(*row.label);
        else
            m_label.clear();
        if (m_plot != nullptr && number > m_options.plot->datasetsAtMost())
            throw tables::ReadError(row.line, 0, {},
                                    "data set " + core::IntegerText(number) + " is one too many to plot in " +
                                        m_options.plot->name() + " (at most " +
                                        core::IntegerText(m_options.plot->datasetsAtMost()) + ")");
        if (m_options.format == OutputFormat::Report) {
            m_block.clear();
            reports::AppendDatasetHeading(m_block, number);
            m_sink.text(m_block);
        }
    }

    // The table's notes under a data set: entries that Q leaves out, and entries that differ far more than
    // their SEMs explain, where the pooled interval is not that of a common mean.
    void noteSpread(const core::Heterogeneity &spread)
    {
        const std::string dataset = "Data set " + core::IntegerText(m_dataset) + ": ";
        if (spread.leftOut > 0 && m_entries >= 2) {
            if (m_leftOutDatasets == 0)
                m_firstLeftOut = m_dataset;
            ++m_leftOutDatasets;
            m_sink.note(dataset + "Q leaves out " + core::IntegerText(spread.leftOut) +
                        (spread.leftOut == 1 ? " entry" : " entries") +
                        " with SEM 0, whose weight 1/SEM² is infinite");
        }
        if (spread.defined() && spread.i2 >= 0.5)
            m_sink.note(dataset + "the entries differ more than their SEMs explain (I² = " +
                        core::FormatDecimal(100.0 * spread.i2, core::DecimalPattern(0)) +
                        " %): the pooled SEM describes the pooled observations, not the uncertainty of a "
                        "common mean; a random-effects meta-analysis gives a wider interval");
    }

    // The plot keeps every entry up to the number it can show, then only the datasets' pooled values, so
    // that memory grows with the number of datasets.
    void keepForPlot(const tables::TableRow &row, std::int64_t n)
    {
        ++m_plot->entries;
        const PlottedSem from = row.x.semFrom == SemSource::Sd   ? PlottedSem::FromSd
                                : row.x.semFrom == SemSource::Ci ? PlottedSem::FromLimits
                                                                 : PlottedSem::Read;
        m_plottedFromSd = m_plottedFromSd || from == PlottedSem::FromSd;
        m_plottedFromLimits = m_plottedFromLimits || from == PlottedSem::FromLimits;
        if (!m_plot->entriesKept)
            return;
        if (m_plot->entries > m_options.plot->entriesShownAtMost()) {
            m_plot->entriesKept = false;
            for (PlottedDataset &dataset : m_plot->datasets)
                std::vector<PlottedEntry>().swap(dataset.entries);
            std::vector<PlottedEntry>().swap(m_plotted);
            return;
        }
        m_plotted.push_back({row.label ? std::string(*row.label) : std::string(), row.x.mean.value,
                             row.x.sem.value, n, from});
    }

    const Options &m_options;
    Sink &m_sink;
    core::RealFormat m_format;
    core::FigureFormat m_figures;
    core::FigureFormat m_pFigures;
    bool m_smallP = false;
    PlotData *m_plot;
    std::vector<PlottedEntry> m_plotted; // the current dataset's entries, for the plot
    bool m_plottedFromSd = false;        // of the current dataset, kept when its entries are not
    bool m_plottedFromLimits = false;
    core::RunningCombination m_sums;     // of the current dataset
    core::RunningHeterogeneity m_spread; // of the current dataset's entries
    std::int64_t m_entries = 0;          // in the current dataset
    bool m_compared = false;
    std::int64_t m_leftOutDatasets = 0; // data sets whose Q leaves out entries with SEM 0
    std::int64_t m_firstLeftOut = 0;
    std::int64_t m_dataset = 0;
    std::string m_label;
    SemSource m_from = SemSource::Sem;
    std::array<std::int64_t, 3> m_sources{}; // data sets per SemSource
    std::string m_block;
};

void Combine(const Options &options, tables::ByteSource &standardInput, std::FILE *out,
             std::vector<std::string> &readings, std::vector<std::string> &notices)
{
    const std::string level = core::RealText(options.ciLevel) + "% CI ";
    Sink sink(options.format, {{"Data set", "dataset"},
                               {"Label", "label", true},
                               {"Mean", "mean"},
                               {"SEM", "sem"},
                               {"N", "n"},
                               {"SEM from", "sem_from", true},
                               {"SD", "sd"},
                               {level + "low", "ci_low"},
                               {level + "high", "ci_high"},
                               {"Q", "q"},
                               {"p(Q)", "q_p"},
                               {"I² %", "i2"}});
    if (options.format == OutputFormat::Report)
        sink.text(reports::FileHead(reports::kCombinedMeansTitle));

    PlotData plot;
    CombineRows rows(options, sink, options.plot != nullptr ? &plot : nullptr);
    tables::TableFacts facts;
    ReadAll(options, standardInput, tables::Layout::Combine, rows, facts, readings);
    if (rows.datasets() == 0)
        throw Stop{NoData(options)};
    if (options.plot != nullptr) {
        // The names alone: a path as typed says where the run was started, not what the figure shows.
        for (const std::string &file : options.files)
            plot.source +=
                (plot.source.empty() ? "" : ", ") +
                (file == "-" ? std::string(kStandardInput) : file.substr(file.find_last_of('/') + 1));
        if (plot.source.empty())
            plot.source = kStandardInput;
        plot.ciLevel = options.ciLevel;
        if (std::string problem = options.plot->draw(plot, FiguresOf(options)); !problem.empty())
            throw Stop{std::move(problem)};
    }
    sink.column(1).shown = facts.labelled;
    const std::optional<SemSource> source = rows.onlySource();
    if (source == SemSource::Sd) {
        sink.column(3).table = "SEM from SD";
        sink.column(3).tsv = "sem_from_sd";
    } else if (source == SemSource::Ci) {
        sink.column(3).table = "SEM from CI";
        sink.column(3).tsv = "sem_from_ci";
    }
    sink.column(5).shown = !source.has_value();
    for (std::size_t k = 9; k < 12; ++k)
        sink.column(k).shown = rows.compared();
    if (rows.wroteSmallFigures())
        sink.footnote(SmallFiguresNote());
    if (options.format == OutputFormat::Tsv) {
        if (std::string notice = rows.leftOutNotice(); !notice.empty())
            notices.push_back(std::move(notice));
    }
    sink.finish(out, options.format == OutputFormat::Report && ::isatty(::fileno(out)) == 1);
}

class TwoVariableRows : public tables::RowSink
{
public:
    TwoVariableRows(const Options &options, Sink &sink)
        : m_options(options), m_sink(sink), m_format(FormatOf(options)), m_figures(OutputFiguresOf(options))
    {
    }

    void row(const tables::TableRow &row) override
    {
        for (const tables::Measurement *measured : {&row.x, &row.y}) {
            for (const tables::RowValue *value : {&measured->mean, &measured->sem, &measured->n}) {
                if (value->value == 0.0)
                    throw row.errorAt(*value, "is zero; no value of a two-variable row may be zero");
            }
        }
        const core::RatioStatsInput input{row.x.mean.value, row.x.sem.value, row.x.n.value,
                                          row.y.mean.value, row.y.sem.value, row.y.n.value};
        ++m_calculation;
        const core::RatioStatsResult result = core::CalculateRatioStats(input);
        core::TwoVariableBlock block = core::MakeTwoVariableBlock(m_calculation, input, result, m_format);
        // The report keeps the windows' bytes; the table and tsv write each figure through m_figures.
        if (m_options.format != OutputFormat::Report) {
            const std::array<std::array<double, 3>, 4> figures = {
                {{result.Ratio, result.RatioSD, result.RatioSEM},
                 {result.Product, result.ProductSD, result.ProductSEM},
                 {result.Sum, result.SumSD, result.SumSEM},
                 {result.Difference, result.DifferenceSD, result.DifferenceSEM}}};
            // SD / sqrt(nX + nY - 2) has no value when both n are 1: left empty rather than Inf or NaN.
            const bool noSem = input.n1 + input.n2 - 2 == 0;
            if (noSem) {
                if (m_withoutSem == 0)
                    m_firstWithoutSem = m_calculation;
                ++m_withoutSem;
            }
            for (std::size_t r = 0; r < figures.size(); ++r) {
                block.results[3 * r] = m_figures.value(figures[r][0], noSem ? 0.0 : figures[r][2]);
                block.results[3 * r + 1] = m_figures.spread(figures[r][1]);
                block.results[3 * r + 2] = !noSem ? m_figures.spread(figures[r][2])
                                           : m_options.format == OutputFormat::Table ? "\u2013"
                                                                                     : "";
            }
        }
        const std::string number = core::IntegerText(m_calculation);
        const std::string label = row.label ? Cell(*row.label) : std::string();
        switch (m_options.format) {
        case OutputFormat::Report:
            m_sink.text(core::BlockText(block));
            break;
        case OutputFormat::Tsv: {
            std::array<std::string, 14> cells;
            cells[0] = number;
            cells[1] = label;
            std::copy(block.results.begin(), block.results.end(), cells.begin() + 2);
            m_sink.row(cells);
            break;
        }
        case OutputFormat::Table: {
            const auto &names = core::kTwoVariableResultNames;
            for (std::size_t r = 0; r < names.size(); ++r) {
                const std::array<std::string, 6> cells = {number,
                                                          label,
                                                          names[r],
                                                          block.results[3 * r],
                                                          block.results[3 * r + 1],
                                                          block.results[3 * r + 2]};
                m_sink.row(cells);
            }
            break;
        }
        }
    }

    void datasetEnd(tables::DatasetEnd) override {}

    std::int64_t calculations() const { return m_calculation; }
    bool wroteSmallFigures() const { return m_figures.wroteSmallFigures(); }

    // The line for standard error on calculations whose SEMs have no value, or "".
    std::string withoutSemNotice() const
    {
        if (m_withoutSem == 0)
            return {};
        std::string notice = "tarvane: calculation " + core::IntegerText(m_firstWithoutSem);
        if (m_withoutSem > 1)
            notice += " and " + core::IntegerText(m_withoutSem - 1) + " more";
        return notice + ": n of X and n of Y are both 1, so nX + nY - 2 = 0 and " +
               (m_withoutSem > 1 ? "their" : "its") +
               " SEMs, SD / sqrt(nX + nY - 2), have no value; they are left empty";
    }

private:
    const Options &m_options;
    Sink &m_sink;
    core::RealFormat m_format;
    core::FigureFormat m_figures;
    std::int64_t m_calculation = 0;
    std::int64_t m_withoutSem = 0;
    std::int64_t m_firstWithoutSem = 0;
};

void TwoVariable(const Options &options, tables::ByteSource &standardInput, std::FILE *out,
                 std::vector<std::string> &readings, std::vector<std::string> &notices)
{
    std::vector<Sink::Column> columns;
    if (options.format == OutputFormat::Tsv) {
        columns = {{"", "calculation"},   {"", "label"},         {"", "ratio"},      {"", "ratio_sd"},
                   {"", "ratio_sem"},     {"", "product"},       {"", "product_sd"}, {"", "product_sem"},
                   {"", "sum"},           {"", "sum_sd"},        {"", "sum_sem"},    {"", "difference"},
                   {"", "difference_sd"}, {"", "difference_sem"}};
    } else {
        columns = {{"Calculation", ""}, {"Label", "", true}, {"Result", "", true},
                   {"Value", ""},       {"SD", ""},          {"SEM", ""}};
    }
    Sink sink(options.format, columns);
    if (options.format == OutputFormat::Report)
        sink.text(reports::FileHead(reports::kTwoVariableTitle));

    TwoVariableRows rows(options, sink);
    tables::TableFacts facts;
    ReadAll(options, standardInput, tables::Layout::TwoVariable, rows, facts, readings);
    if (rows.calculations() == 0)
        throw Stop{NoData(options)};
    sink.column(1).shown = facts.labelled;
    if (rows.wroteSmallFigures())
        sink.footnote(SmallFiguresNote());
    if (options.format != OutputFormat::Report) {
        if (std::string notice = rows.withoutSemNotice(); !notice.empty())
            notices.push_back(std::move(notice));
    }
    sink.finish(out, options.format == OutputFormat::Report && ::isatty(::fileno(out)) == 1);
}

} // namespace

int Run(const Options &options, tables::ByteSource &standardInput, std::FILE *out, std::FILE *err)
{
    std::vector<std::string> readings;
    std::vector<std::string> notices; // about the results, written with --quiet too
    try {
        if (options.command == Command::Combine)
            Combine(options, standardInput, out, readings, notices);
        else
            TwoVariable(options, standardInput, out, readings, notices);
        if (std::fflush(out) != 0)
            throw Stop{std::string("tarvane: standard output: ") + std::strerror(errno)};
        // The plot only once the output is out.
        if (options.command == Command::Combine && options.plot != nullptr) {
            if (std::string problem = options.plot->write(); !problem.empty())
                throw Stop{std::move(problem)};
        }
        if (!options.quiet) {
            for (const std::string &reading : readings)
                std::fprintf(err, "%s\n", reading.c_str());
        }
        for (const std::string &notice : notices)
            std::fprintf(err, "%s\n", notice.c_str());
        return 0;
    } catch (const Stop &stop) {
        std::fprintf(err, "%s\n", stop.message.c_str());
        return 1;
    } catch (const tables::ReadError &error) {
        // Raised by a sink outside the file loop: cannot happen, but must not pass as success.
        std::fprintf(err, "tarvane: %s\n", error.what());
        return 1;
    } catch (const std::bad_alloc &) {
        std::fprintf(err, "tarvane: out of memory\n");
        return 1;
    }
}

} // namespace cli
