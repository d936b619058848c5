/*
 * Runs the two commands of the command line. Run picks Combine or TwoVariable; each builds a Sink
 * with its columns and hands ReadAll a RowSink of its own, which ReadAll feeds the rows of every
 * input in turn. Combiner keeps running sums per data set, writes report lines as entries arrive
 * and one result per data set, and gathers plot data when asked; TwoVariableRows computes and
 * writes one calculation per row. Column visibility is settled only after every input is read,
 * then the sink finishes into the output, and any plot is written after the output is flushed.
 * Each failure travels as a Stop carrying its message to Run, which prints it and returns 1.
 */
#include "cli/commands.h"

#include "cli/output.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/significantformat.h"
#include "core/studentt.h"
#include "core/twovariableblock.h"
#include "reports/reporttext.h"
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

    // With no file named, standard input is read, as if "-" were given.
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
        // A descriptor of -1 marks standard input, which Closer leaves open; a file it closes
        // whether ReadTable returns or throws.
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
        // Each input gets its own TextLines, but all feed the one sink, so the data set and
        // calculation counters it holds run on across inputs.
        tables::TextLines lines(standard ? standardInput : fileSource);
        try {
            const tables::TableFacts read_facts = tables::ReadTable(lines, read, sink);
            // Labels in any one input are enough to show the label column.
            facts.labelled = facts.labelled || read_facts.labelled;
            if (!read_facts.reading.empty())
                readings.push_back("tarvane: " + name + ": " + read_facts.reading);
        } catch (const tables::ReadError &error) {
            // The ReadError becomes a Stop naming the input, so the message carries the file's
            // name and Run can print it.
            throw Stop{Message(name, error)};
        }
    }
}

core::RealFormat FormatOf(const Options &options)
{
    // A fixed number of decimals when options.decimals is set, otherwise the shortest text.
    return options.decimals ? core::RealFormat::Decimals(*options.decimals) : core::RealFormat::Shortest();
}

core::FigureFormat FiguresOf(const Options &options)
{
    return {FormatOf(options), options.significant};
}

using tables::SemSource; // where the SEMs of a data set came from

std::string NoData(const Options &options)
{
    // Names the input when there is just one, or none (standard input); with several inputs no
    // single one is to blame.
    if (options.files.size() == 1)
        return "tarvane: " + (options.files[0] == "-" ? std::string(kStandardInput) : options.files[0]) +
               ": no rows of numbers";
    if (options.files.empty())
        return "tarvane: " + std::string(kStandardInput) + ": no rows of numbers";
    return "tarvane: no rows of numbers in any input";
}

// The rows of each dataset, combined when it ends. A dataset is kept as its running sums, so that an
// endless one takes no more memory than a short one; the report's entry lines are written as they come.
class Combiner : public tables::RowSink
{
public:
    Combiner(const Options &options, Sink &sink, PlotData *plot)
        : m_options(options), m_sink(sink), m_format(FormatOf(options)), m_figures(FiguresOf(options)),
          m_plot(plot)
    {
    }

    // The first row of a data set starts it; N is checked before it is added, so the pooled N
    // never passes core::kMaxPooledN. N is truncated to an integer by the cast.
    void row(const tables::TableRow &row) override
    {
        if (m_sums.empty())
            startDataset(row);
        const auto whole = static_cast<std::int64_t>(row.x.n.value);
        // Example: with a pooled N of kMaxPooledN - 3 so far, a row with N 5 is refused, its N
        // field named, before anything is summed.
        if (m_sums.pooledN() + whole > core::kMaxPooledN)
            throw row.errorAt(row.x.n, "is out of range: the combined N of data set " +
                                           core::IntegerText(m_dataset + 1) + " would be larger than " +
                                           core::IntegerText(core::kMaxPooledN));
        m_sums.add(row.x.mean.value, row.x.sem.value, whole);
        ++m_entries;
        if (m_options.format == OutputFormat::Report) {
            m_block.clear();
            reports::AppendEntryLine(m_block, m_entries, row.x.mean.value, row.x.sem.value, whole, m_format);
            m_sink.text(m_block);
        }
        // The data set's source is that of its latest row, so the last row before the break
        // decides the "SEM from" cell.
        m_from = row.x.semFrom;
        if (m_plot != nullptr)
            keepForPlot(row, whole);
    }

    // Called at each break; a break with no rows since the last one, such as two blank lines in a
    // row, counts no data set.
    void datasetEnd(tables::DatasetEnd) override
    {
        if (m_sums.empty())
            return;
        ++m_dataset;
        const core::Combination combined = m_sums.combination();
        if (m_plot != nullptr) {
            m_plot->datasets.push_back({std::move(m_plotted), combined});
            m_plotted.clear();
        }
        if (m_options.format == OutputFormat::Report) {
            m_block.clear();
            reports::AppendDatasetEnd(m_block, combined, m_format);
            m_sink.text(m_block);
        } else {
            // Indexed by the SemSource value, so this order must follow the enum's.
            static constexpr std::array<const char *, 3> kSources = {"SEM", "SD", "CI"};
            // Cells 0 to 5 follow the columns set up in Combine; cells 6 to 8 (SD, interval low
            // and high) are filled below.
            std::array<std::string, 9> cells = {core::IntegerText(m_dataset),
                                                Cell(m_label),
                                                m_figures.value(combined.mean, combined.sem),
                                                m_figures.spread(combined.sem),
                                                core::IntegerText(combined.n),
                                                kSources[static_cast<std::size_t>(m_from)]};
            if (combined.n > 1) {
                // The pooled SD, and the interval of the pooled mean on N - 1 degrees of freedom.
                const double sd = combined.sem * std::sqrt(static_cast<double>(combined.n));
                // ciLevel is a percent, so 95 becomes 0.95.
                const double t =
                    core::TwoSidedTFactor(m_options.ciLevel / 100.0, static_cast<double>(combined.n - 1));
                cells[6] = m_figures.spread(sd);
                std::tie(cells[7], cells[8]) = m_figures.interval(combined.mean, t * combined.sem);
            } else {
                // One observation has no spread and no interval.
                const std::string none = m_options.format == OutputFormat::Table ? "\u2013" : "";
                cells[6] = cells[7] = cells[8] = none;
            }
            m_sink.row(cells);
            // Counts data sets per source, for onlySource.
            m_sources[static_cast<std::size_t>(m_from)] += 1;
        }
        // Only the sums and entry count are reset; m_label is replaced by the next startDataset.
        m_sums.clear();
        m_entries = 0;
    }

    std::int64_t datasets() const { return m_dataset; }
    // The one source of every data set's SEMs, when there is one.
    std::optional<SemSource> onlySource() const
    {
        // With two or more sources used, or no data set yet, there is no single source and nullopt
        // comes back.
        const auto used =
            std::count_if(m_sources.begin(), m_sources.end(), [](auto count) { return count > 0; });
        if (used != 1)
            return std::nullopt;
        // The index of the only nonzero count is the SemSource value, the reverse of the indexing
        // in datasetEnd.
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
        // A ReadError at the row's line, so ReadAll names the input and line when the plot has no
        // room for this data set.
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

    // The plot keeps every entry up to the number it can show, then only the datasets' pooled values, so
    // that memory grows with the number of datasets.
    void keepForPlot(const tables::TableRow &row, std::int64_t n)
    {
        // entries counts every row seen, even after the kept entries are dropped.
        ++m_plot->entries;
        if (!m_plot->entriesKept)
            return;
        // Past entriesShownAtMost, the entries of every data set, finished or current, are
        // dropped; swapping with an empty vector gives their memory back, which clear would keep.
        // entriesKept stays false for the rest of the run.
        if (m_plot->entries > m_options.plot->entriesShownAtMost()) {
            m_plot->entriesKept = false;
            for (PlottedDataset &dataset : m_plot->datasets)
                std::vector<PlottedEntry>().swap(dataset.entries);
            std::vector<PlottedEntry>().swap(m_plotted);
            return;
        }
        m_plotted.push_back(
            {row.label ? std::string(*row.label) : std::string(), row.x.mean.value, row.x.sem.value, n});
    }

    const Options &m_options;
    Sink &m_sink;
    core::RealFormat m_format;
    core::FigureFormat m_figures;
    PlotData *m_plot;
    std::vector<PlottedEntry> m_plotted; // the current dataset's entries, for the plot
    core::RunningCombination m_sums;     // of the current dataset
    std::int64_t m_entries = 0;          // in the current dataset
    // Number of finished data sets; the current one is m_dataset + 1.
    std::int64_t m_dataset = 0;
    // The current data set's label, taken from its first row.
    std::string m_label;
    SemSource m_from = SemSource::Sem;
    std::array<std::int64_t, 3> m_sources{}; // data sets per SemSource
    // Reused for every piece of report text; clear keeps its capacity.
    std::string m_block;
};

void Combine(const Options &options, tables::ByteSource &standardInput, std::FILE *out,
             std::vector<std::string> &readings)
{
    // The CI column names carry the level as RealText writes ciLevel, followed by "% CI ".
    const std::string level = core::RealText(options.ciLevel) + "% CI ";
    Sink sink(options.format, {{"Data set", "dataset"},
                               {"Label", "label", true},
                               {"Mean", "mean"},
                               {"SEM", "sem"},
                               {"N", "n"},
                               {"SEM from", "sem_from", true},
                               {"SD", "sd"},
                               {level + "low", "ci_low"},
                               {level + "high", "ci_high"}});
    if (options.format == OutputFormat::Report)
        sink.text(reports::FileHead(reports::kCombinedMeansTitle));

    PlotData plot;
    // Plot data is gathered only when a plot was asked for; otherwise Combiner gets a null pointer
    // and skips it.
    Combiner combiner(options, sink, options.plot != nullptr ? &plot : nullptr);
    tables::TableFacts facts;
    ReadAll(options, standardInput, tables::Layout::Combine, combiner, facts, readings);
    // Inputs with no rows of numbers at all are an error, not an empty result.
    if (combiner.datasets() == 0)
        throw Stop{NoData(options)};
    if (options.plot != nullptr) {
        // The plot names its sources by joining the input names with ", "; with no files given it
        // names standard input.
        for (const std::string &file : options.files)
            plot.source +=
                (plot.source.empty() ? "" : ", ") + (file == "-" ? std::string(kStandardInput) : file);
        if (plot.source.empty())
            plot.source = kStandardInput;
        plot.ciLevel = options.ciLevel;
        // Drawing waits until all input is read and every data set is known; a non-empty string is
        // the reason it failed.
        if (std::string problem = options.plot->draw(plot, FiguresOf(options)); !problem.empty())
            throw Stop{std::move(problem)};
    }
    // Columns are settled here, after every row has reached the sink and before finish writes.
    // Labels show only if some input had them; when every data set's SEMs came from one source, SD
    // or CI renames the SEM column, and the "SEM from" column shows only when there is no single
    // source.
    sink.column(1).shown = facts.labelled;
    const std::optional<SemSource> source = combiner.onlySource();
    if (source == SemSource::Sd) {
        sink.column(3).table = "SEM from SD";
        sink.column(3).tsv = "sem_from_sd";
    } else if (source == SemSource::Ci) {
        sink.column(3).table = "SEM from CI";
        sink.column(3).tsv = "sem_from_ci";
    }
    sink.column(5).shown = !source.has_value();
    sink.finish(out, options.format == OutputFormat::Report && ::isatty(::fileno(out)) == 1);
}

class TwoVariableRows : public tables::RowSink
{
public:
    TwoVariableRows(const Options &options, Sink &sink)
        : m_options(options), m_sink(sink), m_format(FormatOf(options)), m_figures(FiguresOf(options))
    {
    }

    // Each row is one calculation from two measurements, x and y, each with mean, SEM and N; a
    // zero in any of the six is refused with its field named, before the calculation is counted.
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
        // With significant figures asked for, the block's texts are rewritten: each value is
        // formatted against its own SEM, and its SD and SEM as spreads.
        if (m_options.significant) {
            const std::array<std::array<double, 3>, 4> figures = {
                {{result.Ratio, result.RatioSD, result.RatioSEM},
                 {result.Product, result.ProductSD, result.ProductSEM},
                 {result.Sum, result.SumSD, result.SumSEM},
                 {result.Difference, result.DifferenceSD, result.DifferenceSEM}}};
            // results holds three texts per result (value, SD, SEM), so result r starts at 3 × r;
            // for the difference, r = 3, that is texts 9, 10 and 11.
            for (std::size_t r = 0; r < figures.size(); ++r) {
                block.results[3 * r] = m_figures.value(figures[r][0], figures[r][2]);
                block.results[3 * r + 1] = m_figures.spread(figures[r][1]);
                block.results[3 * r + 2] = m_figures.spread(figures[r][2]);
            }
        }
        const std::string number = core::IntegerText(m_calculation);
        const std::string label = row.label ? Cell(*row.label) : std::string();
        switch (m_options.format) {
        case OutputFormat::Report:
            m_sink.text(core::BlockText(block));
            break;
        // TSV gives one line per calculation: number, label, then the twelve result texts, 14
        // cells in all.
        case OutputFormat::Tsv: {
            std::array<std::string, 14> cells;
            cells[0] = number;
            cells[1] = label;
            std::copy(block.results.begin(), block.results.end(), cells.begin() + 2);
            m_sink.row(cells);
            break;
        }
        // A table gives one line per result name, repeating the calculation's number and label on
        // each.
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

    // Breaks between rows mean nothing for two-variable input.
    void datasetEnd(tables::DatasetEnd) override {}

    std::int64_t calculations() const { return m_calculation; }

private:
    const Options &m_options;
    Sink &m_sink;
    core::RealFormat m_format;
    core::FigureFormat m_figures;
    std::int64_t m_calculation = 0;
};

void TwoVariable(const Options &options, tables::ByteSource &standardInput, std::FILE *out,
                 std::vector<std::string> &readings)
{
    // TSV has a named column per result text; the other formats list one result per row, so their
    // columns are name, value, SD and SEM.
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
    sink.finish(out, options.format == OutputFormat::Report && ::isatty(::fileno(out)) == 1);
}

} // namespace

int Run(const Options &options, tables::ByteSource &standardInput, std::FILE *out, std::FILE *err)
{
    std::vector<std::string> readings;
    try {
        if (options.command == Command::Combine)
            Combine(options, standardInput, out, readings);
        else
            TwoVariable(options, standardInput, out, readings);
        // A failed flush means output was lost; it is an error rather than a success.
        if (std::fflush(out) != 0)
            throw Stop{std::string("tarvane: standard output: ") + std::strerror(errno)};
        // The plot only once the output is out.
        if (options.command == Command::Combine && options.plot != nullptr) {
            if (std::string problem = options.plot->write(); !problem.empty())
                throw Stop{std::move(problem)};
        }
        // Readings reach standard error only on success and when not quiet, so a failed run prints
        // its error alone.
        if (!options.quiet) {
            for (const std::string &reading : readings)
                std::fprintf(err, "%s\n", reading.c_str());
        }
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
