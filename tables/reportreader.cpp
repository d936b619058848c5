#include "tables/reportreader.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "tables/numberfield.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace tables {

namespace {

// The report's fixed texts, as reporttext/reporttext.cpp and core/twovariableblock.cpp write them (the
// tables library may not include them; the command line tests read back what those write).
constexpr std::string_view kCombiningTitle = "Combined Means";
constexpr std::string_view kTwoVariableTitle = "Ratios, products, sums & differences";
constexpr std::string_view kDatasetRule = "**************************"; // 26 asterisks
constexpr std::string_view kCalculationRule = " *****************";     // after the number, 17 asterisks
constexpr std::string_view kPlusMinus = "\u00B1";
constexpr std::array<std::string_view, 4> kResultNames = {"X/Y", "X*Y", "X+Y", "X-Y"};

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool AllDigits(std::string_view text)
{
    return !text.empty() && std::all_of(text.begin(), text.end(), IsDigit);
}

// A number as the reports write one: FormatDecimal's "-12.500", or RealText's shortest form ("1e+20",
// "-2.5e-07"); the significant-digits form of the command line ("2.31e-6") is of the same shape. Not
// "NaN", "Inf" or "-Inf", which the reports write for values that are not finite.
bool IsReportNumber(std::string_view text)
{
    std::size_t k = 0;
    const auto digits = [&] {
        const std::size_t from = k;
        while (k < text.size() && IsDigit(text[k]))
            ++k;
        return k > from;
    };
    if (k < text.size() && text[k] == '-')
        ++k;
    if (!digits())
        return false;
    if (k < text.size() && text[k] == '.') {
        ++k;
        if (!digits())
            return false;
    }
    if (k < text.size() && text[k] == 'e') {
        ++k;
        if (k < text.size() && (text[k] == '+' || text[k] == '-'))
            ++k;
        if (!digits())
            return false;
    }
    return k == text.size();
}

bool IsNonFinite(std::string_view text)
{
    return text == "NaN" || text == "Inf" || text == "-Inf";
}

// The front of `text` up to `stop`, which is taken away with it; nullopt when `stop` is not in it.
std::optional<std::string_view> TakeUntil(std::string_view &text, std::string_view stop)
{
    const std::size_t at = text.find(stop);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view front = text.substr(0, at);
    text.remove_prefix(at + stop.size());
    return front;
}

bool TakePrefix(std::string_view &text, std::string_view prefix)
{
    if (!text.starts_with(prefix))
        return false;
    text.remove_prefix(prefix.size());
    return true;
}

std::optional<std::int64_t> WholeNumber(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// "1 X1= " and more: the start of a two-variable calculation's first line.
bool StartsCalculation(std::string_view line)
{
    std::optional<std::string_view> number = TakeUntil(line, " X1= ");
    return number && AllDigits(*number);
}

class ReportReader
{
public:
    ReportReader(TextLines &rest, const std::vector<std::string> &ahead, RowSink &sink)
        : m_rest(rest), m_ahead(ahead), m_sink(sink)
    {
    }

    void read(SavedReport kind)
    {
        const bool combining = kind == SavedReport::Combining;
        std::string_view line;
        while (nextLine(line)) {
            if (combining)
                combiningLine(line);
            else
                twoVariableLine(line);
        }
        if (m_rest.problem() != TextProblem::None)
            throw ReadError(0, 0, {}, TextProblemText(m_rest));
        if (m_step != Step::DatasetOrEnd && m_step != Step::Title)
            throw ReadError(m_line, 0, {},
                            "the report ends here, inside " +
                                std::string(combining ? "data set " : "calculation ") +
                                core::IntegerText(m_number) + ": it was cut short");
        m_sink.datasetEnd(DatasetEnd::EndOfText);
    }

private:
    enum class Step {
        Title,
        DatasetOrEnd, // "Data set 3", or a calculation's first line; or the end of the text
        Entry,        // "Mean 1: …" of a new data set
        EntryOrCombined,
        CombinedSem,
        CombinedN,
        Rule,
        Result, // "X/Y= …" to "X-Y= …"
    };

    bool nextLine(std::string_view &line)
    {
        if (m_given < m_ahead.size()) {
            line = m_ahead[m_given++];
            ++m_line;
            return true;
        }
        if (!m_rest.next(line))
            return false;
        m_line = m_rest.lineNumber();
        return true;
    }

    [[noreturn]] void misplaced(const std::string &expected) const
    {
        throw ReadError(m_line, 0, {}, "does not belong to a saved report here: expected " + expected);
    }

    void combiningLine(std::string_view line)
    {
        const std::string next = core::IntegerText(m_entry + 1);
        switch (m_step) {
        case Step::Title:
            m_step = Step::DatasetOrEnd;
            return;
        case Step::DatasetOrEnd: {
            const std::string heading = "Data set " + core::IntegerText(m_number + 1);
            if (line != heading)
                misplaced("\"" + heading + "\" or the end of the report");
            ++m_number;
            m_entry = 0;
            m_pooled = 0;
            m_step = Step::Entry;
            return;
        }
        case Step::Entry:
        case Step::EntryOrCombined: {
            if (m_step == Step::EntryOrCombined && line.starts_with("Combined mean: ")) {
                combinedValue(line.substr(15));
                m_step = Step::CombinedSem;
                return;
            }
            const std::string expected =
                "\"Mean " + next + ": …   SEM " + next + ": …   N " + next + ": …\"" +
                (m_step == Step::EntryOrCombined ? std::string(" or \"Combined mean: …\"") : std::string());
            if (!entry(line, next))
                misplaced(expected);
            ++m_entry;
            m_step = Step::EntryOrCombined;
            return;
        }
        case Step::CombinedSem:
            if (!line.starts_with("Combined SEM: "))
                misplaced("\"Combined SEM: …\"");
            combinedValue(line.substr(14));
            m_step = Step::CombinedN;
            return;
        case Step::CombinedN: {
            if (!line.starts_with("Combined N: "))
                misplaced("\"Combined N: …\"");
            const std::string_view text = line.substr(12);
            // The entries are the report's own: the combined N is their sum, whatever the decimals.
            if (text != core::IntegerText(m_pooled))
                throw ReadError(m_line, 1, text,
                                "is not the sum of the data set's n, " + core::IntegerText(m_pooled) +
                                    ": the report was changed");
            m_step = Step::Rule;
            return;
        }
        case Step::Rule:
            if (line != kDatasetRule)
                misplaced("the row of asterisks that ends data set " + core::IntegerText(m_number));
            m_sink.datasetEnd(DatasetEnd::Break);
            m_step = Step::DatasetOrEnd;
            return;
        case Step::Result:
            break;
        }
    }

    // "Mean 2: 12.000   SEM 2: 2.000   N 2: 10", numbered `number`: false when the line is not of this
    // shape. The entries' texts are read as written: the report saved them at its decimal places, and
    // that is the precision they have now (the combined values are worked out again from them).
    bool entry(std::string_view line, const std::string &number)
    {
        if (!TakePrefix(line, "Mean " + number + ": "))
            return false;
        const std::optional<std::string_view> mean = TakeUntil(line, "   SEM " + number + ": ");
        if (!mean)
            return false;
        const std::optional<std::string_view> sem = TakeUntil(line, "   N " + number + ": ");
        if (!sem)
            return false;
        TableRow row;
        row.line = m_line;
        setValue(row, row.x.mean, 1, *mean);
        setValue(row, row.x.sem, 2, *sem);
        setValue(row, row.x.n, 3, line);
        const double n = row.x.n.value;
        if (n != std::trunc(n))
            throw row.errorAt(row.x.n, "is not a whole number, as n must be");
        if (n < 1 || n > static_cast<double>(core::kMaxPooledN))
            throw row.errorAt(row.x.n,
                              "is out of range: n must be 1 to " + core::IntegerText(core::kMaxPooledN));
        m_pooled += static_cast<std::int64_t>(n);
        m_sink.row(row);
        return true;
    }

    // `value` of `row` from its text, field `field` of the line.
    static void setValue(const TableRow &row, RowValue &value, std::size_t field, std::string_view text)
    {
        value.text = text;
        value.field = field;
        if (!IsReportNumber(text))
            throw row.errorAt(value, "is not a number");
        const NumberRead read = ReadWithMark(text, DecimalMark::Point);
        if (read.outOfRange)
            throw row.errorAt(value, "is out of range");
        value.value = read.value;
    }

    // A combined mean or SEM: not read, since it is worked out again from the entries, but it must be one
    // the report could hold.
    void combinedValue(std::string_view text) const
    {
        if (!IsReportNumber(text) && !IsNonFinite(text))
            throw ReadError(m_line, 1, text, "is not a number");
    }

    void twoVariableLine(std::string_view line)
    {
        switch (m_step) {
        case Step::Title:
            m_step = Step::DatasetOrEnd;
            return;
        case Step::DatasetOrEnd:
            calculation(line);
            m_result = 0;
            m_step = Step::Result;
            return;
        case Step::Result: {
            const std::string_view name = kResultNames[m_result];
            if (!resultLine(line, name))
                misplaced("\"" + std::string(name) + "= … SD=… SEM= …\"");
            ++m_result;
            if (m_result == kResultNames.size())
                m_step = Step::Rule;
            return;
        }
        case Step::Rule: {
            const std::string rule = core::IntegerText(m_number) + std::string(kCalculationRule);
            if (line != rule)
                misplaced("\"" + rule + "\", which ends calculation " + core::IntegerText(m_number));
            m_sink.datasetEnd(DatasetEnd::Break);
            m_step = Step::DatasetOrEnd;
            return;
        }
        default:
            return;
        }
    }

    // "2 X1= 12.5±1.2 (6) : X2= 2.5±0.3 (8)": the calculation's inputs, as typed (shortest form). The
    // window numbers its calculations from 1 each time it opens, and the report keeps what came before,
    // so a calculation is numbered 1 or one more than the one before it.
    void calculation(std::string_view line)
    {
        const std::string expected = "\"" + core::IntegerText(m_number + 1) + " X1= …±… (…) : X2= …±… (…)\"" +
                                     (m_number > 0 ? std::string(" or \"1 X1= …\"") : std::string()) +
                                     ", or the end of the report";
        std::string_view rest = line;
        const std::optional<std::string_view> counter = TakeUntil(rest, " X1= ");
        const std::optional<std::int64_t> number =
            counter && AllDigits(*counter) ? WholeNumber(*counter) : std::nullopt;
        if (!number || (*number != 1 && *number != m_number + 1))
            misplaced(expected);
        std::array<std::string_view, 6> texts;
        for (std::size_t variable = 0; variable < 2; ++variable) {
            const std::optional<std::string_view> mean = TakeUntil(rest, kPlusMinus);
            const std::optional<std::string_view> sem = mean ? TakeUntil(rest, " (") : std::nullopt;
            const std::optional<std::string_view> n = sem ? TakeUntil(rest, ")") : std::nullopt;
            if (!n || !TakePrefix(rest, variable == 0 ? " : X2= " : ""))
                misplaced(expected);
            texts[3 * variable] = *mean;
            texts[3 * variable + 1] = *sem;
            texts[3 * variable + 2] = *n;
        }
        if (!rest.empty())
            misplaced(expected);
        m_number = *number;

        TableRow row;
        row.line = m_line;
        std::size_t field = 0;
        for (Measurement *measured : {&row.x, &row.y}) {
            for (RowValue *value : {&measured->mean, &measured->sem, &measured->n}) {
                setValue(row, *value, field + 1, texts[field]);
                ++field;
            }
        }
        for (const RowValue *n : {&row.x.n, &row.y.n}) {
            if (n->value != std::trunc(n->value))
                throw row.errorAt(*n, "is not a whole number, as n must be");
            if (n->value < 1)
                throw row.errorAt(*n, "is out of range: n must be 1 or more");
        }
        m_sink.row(row);
    }

    // "X/Y= 2.000 SD=0.566 SEM= 0.231": results, worked out again from the inputs, so only their shape
    // is checked.
    static bool resultLine(std::string_view line, std::string_view name)
    {
        if (!TakePrefix(line, name) || !TakePrefix(line, "= "))
            return false;
        const std::optional<std::string_view> value = TakeUntil(line, " SD=");
        const std::optional<std::string_view> sd = value ? TakeUntil(line, " SEM= ") : std::nullopt;
        if (!sd)
            return false;
        for (const std::string_view text : {*value, *sd, line}) {
            if (!IsReportNumber(text) && !IsNonFinite(text))
                return false;
        }
        return true;
    }

    TextLines &m_rest;
    const std::vector<std::string> &m_ahead;
    RowSink &m_sink;
    std::size_t m_given = 0;
    std::int64_t m_line = 0;
    Step m_step = Step::Title;
    std::int64_t m_number = 0; // of the data set or calculation read last
    std::int64_t m_entry = 0;  // of the entry read last
    std::int64_t m_pooled = 0; // the sum of the data set's n
    std::size_t m_result = 0;  // result lines read of the calculation
};

} // namespace

SavedReport SavedReportKind(std::string_view firstLine, std::optional<std::string_view> secondLine)
{
    if (firstLine == kCombiningTitle && (!secondLine || *secondLine == "Data set 1"))
        return SavedReport::Combining;
    if (firstLine == kTwoVariableTitle && (!secondLine || StartsCalculation(*secondLine)))
        return SavedReport::TwoVariable;
    return SavedReport::None;
}

PeekedLines::PeekedLines(TextLines &lines) : m_lines(lines)
{
    std::string_view line;
    while (m_ahead.size() < 2 && m_lines.next(line))
        m_ahead.emplace_back(line);
    if (!m_ahead.empty() && m_lines.problem() == TextProblem::None) {
        m_kind = SavedReportKind(m_ahead[0], m_ahead.size() > 1 ? std::optional<std::string_view>(m_ahead[1])
                                                                : std::nullopt);
    }
}

bool ReadSavedReport(PeekedLines &text, Layout layout, RowSink &sink)
{
    if (text.kind() == SavedReport::None)
        return false;
    if (text.kind() == SavedReport::TwoVariable && layout == Layout::Combine)
        throw ReadError(1, 0, {},
                        "is the title of a saved two-variable report (ratios, products, sums and "
                        "differences), not of a report of combined means: read it as two-variable data");
    if (text.kind() == SavedReport::Combining && layout == Layout::TwoVariable)
        throw ReadError(1, 0, {},
                        "is the title of a saved report of combined means, not of a two-variable one: read "
                        "it as means to combine");
    ReportReader(text.m_lines, text.m_ahead, sink).read(text.kind());
    return true;
}

} // namespace tables
