#include "tables/tablereader.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/studentt.h"
#include "tables/columnnames.h"
#include "tables/fieldexcerpt.h"
#include "tables/fieldsplitter.h"
#include "tables/heldrows.h"
#include "tables/reportreader.h"
#include "tables/textlines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_map>

namespace tables {

namespace {

constexpr std::size_t kMaxHeaderLines = 3; // pandas' MultiIndex: variable, statistic, index name

// The slot of a value in TableRow::values: mean, SEM (or SD), n; of X, then of Y.
std::optional<std::size_t> SlotOf(const ColumnName &name, Layout layout)
{
    if (name.kind != ColumnKind::Value || name.quantity == Quantity::Lower ||
        name.quantity == Quantity::Upper)
        return std::nullopt;
    if ((layout == Layout::Combine) != (name.variable == 0))
        return std::nullopt;
    const std::size_t within = name.quantity == Quantity::Mean ? 0 : name.quantity == Quantity::N ? 2 : 1;
    return (name.variable == 2 ? 3 : 0) + within;
}

// Confidence limits, read instead of an SEM: lower, upper; of X, then of Y.
std::optional<std::size_t> LimitOf(const ColumnName &name, Layout layout)
{
    if (name.kind != ColumnKind::Value ||
        (name.quantity != Quantity::Lower && name.quantity != Quantity::Upper))
        return std::nullopt;
    if ((layout == Layout::Combine) != (name.variable == 0))
        return std::nullopt;
    return (name.variable == 2 ? 2 : 0) + (name.quantity == Quantity::Upper ? 1 : 0);
}

std::string LimitName(std::size_t limit, Layout layout)
{
    std::string name = limit % 2 == 0 ? "lower" : "upper";
    if (layout == Layout::TwoVariable)
        name += limit < 2 ? "_x" : "_y";
    return name;
}

std::size_t Width(Layout layout)
{
    return layout == Layout::Combine ? 3 : 6;
}

std::string SlotName(std::size_t slot, Layout layout, bool sd)
{
    static constexpr std::array<const char *, 3> kNames = {"mean", "sem", "n"};
    std::string name = slot % 3 == 1 && sd ? "sd" : kNames[slot % 3];
    if (layout == Layout::TwoVariable)
        name += slot < 3 ? "_x" : "_y";
    return name;
}

bool IsPosition(std::string_view text)
{
    return !text.empty() && text.size() < 10 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

std::string Joined(const std::vector<std::string> &names)
{
    std::string joined;
    for (const std::string &name : names) {
        if (!joined.empty())
            joined += ", ";
        joined += name.empty() ? std::string("(no name)") : name;
    }
    return joined;
}

std::string InQuotes(std::string_view text)
{
    return "\"" + FieldExcerpt(text) + "\"";
}

// Half a unit in the last decimal place a number was written to: "10.5" -> 0.05, "1.25e3" -> 5. A number
// written without decimals ("10", "8") is taken as exact: that is how R and pandas write whole numbers.
double HalfUnit(std::string_view text, DecimalMark mark)
{
    const char decimal = mark == DecimalMark::Point ? '.' : ',';
    int exponent = 0;
    const std::size_t e = text.find_first_of("eE");
    if (e != std::string_view::npos) {
        exponent = std::atoi(std::string(text.substr(e + 1)).c_str());
        text = text.substr(0, e);
    }
    const std::size_t at = text.find(decimal);
    if (at == std::string_view::npos)
        return 0;
    int decimals = 0;
    for (std::size_t k = at + 1; k < text.size(); ++k)
        decimals += text[k] >= '0' && text[k] <= '9' ? 1 : 0;
    return 0.5 * std::pow(10.0, exponent - decimals);
}

// Where a column of the value set is read from: a whole field, or one half of "10.5 ± 1.2".
enum class Part { Whole, PairMean, PairSpread };
struct Take
{
    std::size_t column = 0;
    Part part = Part::Whole;
};

// The columns of one condition: most tables have one; a wide table one for each condition.
struct ValueSet
{
    std::string condition;
    std::array<std::optional<std::size_t>, TableRow::kMaxValues> slots;
    std::array<bool, 2> sd{};
    std::array<bool, 2> ci{};
    std::array<std::optional<std::size_t>, 4> limits; // LimitOf
    std::array<std::optional<std::size_t>, 2> uppers;
    std::optional<std::size_t> paired; // a column of "mean ± spread" cells (Combine)
    std::optional<double> ciPercent;   // a level the limits' names state
    std::size_t first = 0;             // its first take: the slots, then the upper limits
};

// How a column is used.
enum class Role { Open, Value, Label, Ignored, Unused, RowNumbers };

class Reader
{
public:
    Reader(TextLines &lines, const ReadOptions &options, RowSink &sink)
        : m_lines(lines), m_options(options), m_sink(sink), m_width(Width(options.layout))
    {
        if (options.mark != MarkRule::Detect)
            m_mark = options.mark == MarkRule::Point ? DecimalMark::Point : DecimalMark::Comma;
    }

    TableFacts run()
    {
        std::string_view text;
        while (m_lines.next(text)) {
            m_line = m_lines.lineNumber();
            line(text);
        }
        if (m_lines.problem() != TextProblem::None)
            throw ReadError(0, 0, {}, TextProblemText(m_lines));
        finish();
        return m_facts;
    }

private:
    enum class Stage { First, Header, Held, Rows };

    void line(std::string_view text)
    {
        const std::string_view trimmed = TrimSpaces(text);
        if (!trimmed.empty() && trimmed.front() == '#')
            return;
        // A blank spreadsheet row exports as ",," or ";;"; a row of asterisks closes a dataset as in the
        // window.
        const auto all = [&](auto test) { return std::all_of(trimmed.begin(), trimmed.end(), test); };
        if (all([](char c) { return c == ' ' || c == '\t' || c == ',' || c == ';'; }) ||
            all([](char c) { return c == '*'; })) {
            datasetBreak();
            return;
        }
        if (!m_separatorKnown) {
            m_split.setSeparator(FieldSplitter::FindSeparator(text));
            m_separatorKnown = true;
        }
        if (!m_split.split(text))
            throw ReadError(m_line, m_split.badField(), {},
                            "has a quote out of place or not closed; quote whole fields only, as \"10.5\"");
        bool blank = true;
        for (std::size_t k = 0; k < m_split.count() && blank; ++k)
            blank = TrimSpaces(m_split[k]).empty();
        if (blank) {
            datasetBreak();
            return;
        }
        switch (m_stage) {
        case Stage::First:
            firstLine();
            break;
        case Stage::Header:
            if (m_headerLines.size() < kMaxHeaderLines && !anyNumber()) {
                m_split.dropTrailingEmpty(0);
                m_headerLines.push_back(currentFields());
                break;
            }
            setHeader();
            m_stage = Stage::Rows;
            dataRow();
            break;
        case Stage::Held:
            resolveHeld();
            break;
        case Stage::Rows:
            dataRow();
            break;
        }
    }

    std::vector<std::string> currentFields() const
    {
        std::vector<std::string> fields;
        for (std::size_t k = 0; k < m_split.count(); ++k)
            fields.emplace_back(TrimSpaces(m_split[k]));
        return fields;
    }

    static bool isNumber(std::string_view field)
    {
        return ExamineNumber(TrimSpaces(field)).kind == FieldNumber::Kind::Number;
    }

    bool anyNumber() const
    {
        for (std::size_t k = 0; k < m_split.count(); ++k) {
            if (isNumber(m_split[k]))
                return true;
        }
        return false;
    }

    // 0,1,2,… or 1,2,3,… (after an empty first field, as an index's header has): pandas' names for
    // unnamed columns, or the first row of data.
    bool isCountingLine(std::size_t from) const
    {
        const std::size_t first = m_split[0].empty() ? 1 : 0;
        if (m_split.count() < first + 2)
            return false;
        for (std::size_t k = first; k < m_split.count(); ++k) {
            if (m_split[k] != std::to_string(from + k - first))
                return false;
        }
        return true;
    }

    void firstLine()
    {
        m_split.dropTrailingEmpty(0);
        if (m_options.header == HeaderRule::Present) {
            // Names that count the columns (pandas' 0,1,2) say only their positions.
            m_countingHeader = isCountingLine(0) || isCountingLine(1);
            m_headerLines.push_back(currentFields());
            m_headerLine = m_line;
            m_stage = Stage::Header;
            return;
        }
        if (m_options.header == HeaderRule::Absent) {
            m_stage = Stage::Rows;
            dataRow();
            return;
        }
        if (!anyNumber()) {
            m_headerLines.push_back(currentFields());
            m_headerLine = m_line;
            m_stage = Stage::Header;
        } else if (isCountingLine(0)) {
            m_held = currentFields();
            m_heldLine = m_line;
            m_stage = Stage::Held;
        } else if (isCountingLine(1)) {
            if (!m_split[0].empty())
                throw ReadError(m_line, 0, {}, "could be a header or data", {Advice::Kind::HeaderOrNot});
            m_headerLines.push_back(currentFields());
            m_headerLine = m_line;
            setHeader();
            m_countingHeader = true;
            m_stage = Stage::Rows;
        } else {
            m_stage = Stage::Rows;
            dataRow();
        }
    }

    // The header's lines as one name a column: the upper lines' names span the empty cells to their
    // right (a group name over Mean, SEM, N), and the names of a column are joined with spaces.
    void setHeader()
    {
        std::size_t columns = 0;
        for (const auto &fields : m_headerLines)
            columns = std::max(columns, fields.size());
        std::vector<std::string> names(columns);
        for (std::size_t h = 0; h < m_headerLines.size(); ++h) {
            std::vector<std::string> fields = m_headerLines[h];
            fields.resize(columns);
            if (h + 1 < m_headerLines.size()) {
                for (std::size_t c = 1; c < columns; ++c) {
                    if (fields[c].empty())
                        fields[c] = fields[c - 1];
                }
            }
            for (std::size_t c = 0; c < columns; ++c) {
                if (fields[c].empty())
                    continue;
                if (!names[c].empty())
                    names[c] += ' ';
                names[c] += fields[c];
            }
        }
        while (!names.empty() && names.back().empty())
            names.pop_back();
        m_header = std::move(names);
        m_hasHeader = true;
    }

    // The line after a first line of 0,1,2,…: with as many fields, that line was pandas' header.
    void resolveHeld()
    {
        std::size_t count = m_split.count();
        while (count > m_held.size() && m_split[count - 1].empty())
            --count;
        const std::int64_t line = m_line;
        const std::size_t breaks = m_heldBreaks;
        m_heldBreaks = 0;
        m_line = m_heldLine;
        if (count == m_held.size()) {
            m_headerLines = {m_held};
            m_headerLine = m_heldLine;
            setHeader();
            m_countingHeader = true;
        } else {
            // Data after all: the held line is the first row, then come the empty lines and this line.
            const std::vector<std::string> now = currentFields();
            m_stage = Stage::Rows;
            reSplit(m_held);
            dataRow();
            reSplit(now);
        }
        m_line = line;
        for (std::size_t k = 0; k < breaks; ++k)
            datasetBreak();
        m_stage = Stage::Rows;
        dataRow();
    }

    // Puts fields back into the splitter, as if their line had just been split.
    void reSplit(const std::vector<std::string> &fields)
    {
        std::string line;
        for (std::size_t k = 0; k < fields.size(); ++k) {
            if (k > 0)
                line += m_split.separator();
            line += '"';
            for (const char c : fields[k]) {
                line += c;
                if (c == '"')
                    line += '"';
            }
            line += '"';
        }
        m_split.split(line);
    }

    void datasetBreak()
    {
        if (m_stage == Stage::Held) {
            ++m_heldBreaks;
            return;
        }
        if (m_stage == Stage::Header) {
            // A header with no rows under it before the break: the rows after it are still its own.
            setHeader();
            m_stage = Stage::Rows;
            return;
        }
        if (!m_heldRows.empty()) {
            m_heldRows.add(m_line, {});
            return;
        }
        flushGroups();
        endDataset(DatasetEnd::Break);
        m_lastLabels.clear();
    }

    void endDataset(DatasetEnd why)
    {
        if (m_rowsInDataset > 0)
            ++m_datasets;
        m_rowsInDataset = 0;
        m_sink.datasetEnd(why);
    }

    // The column a --columns, --by or --ignore choice names.
    std::size_t chosenColumn(const std::string &column, std::size_t offset, std::size_t fields,
                             std::string_view option) const
    {
        if (IsPosition(column)) {
            const std::size_t position = std::stoul(column);
            if (position < 1 || position > fields)
                throw ReadError(m_line, 0, {},
                                std::string(option) + " names column " + column + ", but the line has " +
                                    std::to_string(fields) + (fields == 1 ? " field" : " fields"));
            return position - 1;
        }
        if (!m_hasHeader)
            throw ReadError(m_line, 0, {},
                            std::string(option) + " names the column \"" + column +
                                "\", but there is no header line; give its position instead");
        for (std::size_t h = 0; h < m_header.size(); ++h) {
            if (SameName(m_header[h], column))
                return h + offset;
        }
        throw ReadError(m_headerLine, 0, {},
                        std::string(option) + " names the column \"" + column +
                            "\", which is not in the header: " + Joined(m_header));
    }

    // A column as a message names it: its header name, else its position.
    std::string columnName(std::size_t column) const
    {
        if (m_hasHeader && column >= m_offset && column - m_offset < m_header.size() &&
            !m_header[column - m_offset].empty())
            return m_header[column - m_offset];
        return std::to_string(column + 1);
    }

    std::string quotedColumn(std::size_t column) const
    {
        if (m_hasHeader && column >= m_offset && column - m_offset < m_header.size() &&
            !m_header[column - m_offset].empty())
            return InQuotes(m_header[column - m_offset]);
        return "column " + std::to_string(column + 1);
    }

    // Puts one named value column into its condition's set; false when it has no place there.
    void placeValue(ValueSet &set, std::size_t column, const ColumnName &name)
    {
        const Layout layout = m_options.layout;
        const std::string &header = m_header[column - m_offset];
        if (name.paired) {
            if (name.spread == Quantity::None)
                throw ReadError(m_headerLine, 0, {},
                                "column \"" + header +
                                    "\" holds the mean and a spread but does not say which spread: name it "
                                    "\"Mean \u00B1 SEM\" or \"Mean \u00B1 SD\"");
            if (set.paired || set.slots[0] || set.slots[1])
                throw ReadError(m_headerLine, 0, {},
                                "two columns could be mean: " +
                                    columnName(set.paired.value_or(set.slots[0].value_or(*set.slots[1]))) +
                                    " and " + header,
                                {Advice::Kind::ChooseColumn, "mean"});
            set.paired = column;
            set.sd[0] = name.spread == Quantity::Sd;
            return;
        }
        if (const std::optional<std::size_t> limit = LimitOf(name, layout)) {
            if (set.limits[*limit])
                throw ReadError(m_headerLine, 0, {},
                                "two columns could be " + LimitName(*limit, layout) + ": " +
                                    columnName(*set.limits[*limit]) + " and " + header,
                                {Advice::Kind::ChooseColumn, LimitName(*limit, layout)});
            set.limits[*limit] = column;
            if (name.ciPercent)
                set.ciPercent = name.ciPercent;
            return;
        }
        const std::optional<std::size_t> slot = SlotOf(name, layout);
        if (!slot)
            return;
        const bool isSd = name.quantity == Quantity::Sd;
        if (*slot % 3 == 1 && set.paired) {
            m_roles[column] = Role::Unused; // the cells already hold the spread
            return;
        }
        if (set.slots[*slot]) {
            const bool wasSd = set.sd[*slot / 3] && *slot % 3 == 1;
            if (*slot % 3 == 1 && wasSd != isSd) {
                // Both an SEM and an SD column: the SEM is what is needed.
                if (!isSd) {
                    m_roles[*set.slots[*slot]] = Role::Unused;
                    set.slots[*slot] = column;
                    set.sd[*slot / 3] = false;
                } else {
                    m_roles[column] = Role::Unused;
                }
                return;
            }
            throw ReadError(m_headerLine, 0, {},
                            "two columns could be " + SlotName(*slot, layout, isSd) + ": " +
                                columnName(*set.slots[*slot]) + " and " + header,
                            {Advice::Kind::ChooseColumn, SlotName(*slot, layout, isSd)});
        }
        set.slots[*slot] = column;
        if (*slot % 3 == 1)
            set.sd[*slot / 3] = isSd;
    }

    // Limits stand for the SEM where no SEM or SD column is named, or where --columns chose the limits
    // and not the SEM: the lower limit takes the SEM's slot, the upper one is read beside it.
    void useLimits(ValueSet &set, const std::array<bool, 2> &spreadChosen,
                   const std::array<bool, 2> &limitChosen)
    {
        const Layout layout = m_options.layout;
        for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
            const std::optional<std::size_t> lower = set.limits[2 * variable];
            const std::optional<std::size_t> upper = set.limits[2 * variable + 1];
            if (!lower && !upper)
                continue;
            const std::size_t spread = 3 * variable + 1;
            if ((set.slots[spread] || set.paired) && !(limitChosen[variable] && !spreadChosen[variable])) {
                for (const auto &limit : {lower, upper}) {
                    if (limit)
                        m_roles[*limit] = Role::Unused;
                }
                continue;
            }
            if (!lower || !upper) {
                const std::string have = LimitName(2 * variable + (lower ? 0 : 1), layout);
                const std::string missing = LimitName(2 * variable + (lower ? 1 : 0), layout);
                throw ReadError(m_hasHeader ? m_headerLine : m_line, 0, {},
                                have + " is named but not " + missing + ": the SEM is taken from both limits",
                                {Advice::Kind::NameColumn, missing});
            }
            set.slots[spread] = lower;
            set.sd[variable] = false;
            set.ci[variable] = true;
            set.uppers[variable] = upper;
        }
    }

    void mapColumns()
    {
        const Layout layout = m_options.layout;
        std::optional<std::size_t> unnamedFirst;
        if (m_hasHeader) {
            m_split.dropTrailingEmpty(m_header.size());
            if (m_split.count() == m_header.size() + 1) {
                m_offset = 1; // R's write.table: the header has no name for the row names
                unnamedFirst = 0;
            } else if (m_split.count() == m_header.size()) {
                if (m_header[0].empty())
                    unnamedFirst = 0; // R's write.csv and pandas: an unnamed first column
            } else {
                throw ReadError(m_line, 0, {},
                                std::to_string(m_split.count()) +
                                    (m_split.count() == 1 ? " field" : " fields") +
                                    ", but the header on line " + std::to_string(m_headerLine) + " has " +
                                    std::to_string(m_header.size()) + ": " + Joined(m_header));
            }
        }
        const std::size_t fields = m_split.count();
        m_roles.assign(fields, Role::Open);

        for (const std::string &column : m_options.ignoredColumns)
            m_roles[chosenColumn(column, m_offset, fields, "--ignore")] = Role::Ignored;
        std::vector<std::size_t> labels;
        for (const std::string &column : m_options.labelColumns) {
            const std::size_t chosen = chosenColumn(column, m_offset, fields, "--by");
            if (m_roles[chosen] == Role::Ignored)
                throw ReadError(m_line, 0, {},
                                "column " + columnName(chosen) + " is given to both --by and --ignore");
            labels.push_back(chosen);
            m_roles[chosen] = Role::Label;
        }

        // Values named by the header, one set for each condition written before the names.
        std::vector<ValueSet> sets(1);
        std::vector<ColumnName> names(fields);
        bool named = false;
        if (m_hasHeader) {
            for (std::size_t column = m_offset; column < fields; ++column) {
                if (column == unnamedFirst || m_roles[column] != Role::Open)
                    continue;
                names[column] = ClassifyColumn(m_header[column - m_offset], layout == Layout::TwoVariable);
                const ColumnName &name = names[column];
                if (name.kind != ColumnKind::Value || (!SlotOf(name, layout) && !LimitOf(name, layout)))
                    continue;
                if (!m_options.columns.empty() && !name.condition.empty())
                    continue; // --columns reads one set; these are left to be accounted for below
                auto set = std::find_if(sets.begin(), sets.end(),
                                        [&](const ValueSet &s) { return s.condition == name.condition; });
                if (set == sets.end()) {
                    if (sets.size() == 1 && sets[0].condition.empty() && !named)
                        set = sets.begin();
                    else
                        set = sets.insert(sets.end(), ValueSet{});
                    set->condition = name.condition;
                }
                m_roles[column] = Role::Value;
                placeValue(*set, column, name);
                named = true;
            }
        }
        std::array<bool, 2> spreadChosen{};
        std::array<bool, 2> limitChosen{};
        for (const ColumnChoice &choice : m_options.columns) {
            ValueSet &set = sets[0];
            const ColumnName key = ClassifyColumn(choice.key, layout == Layout::TwoVariable);
            const std::size_t column = chosenColumn(choice.column, m_offset, fields, "--columns");
            if (m_roles[column] == Role::Value || m_roles[column] == Role::Unused) {
                // The header gave the column another meaning; the choice wins.
                for (auto &slot : set.slots) {
                    if (slot == column)
                        slot.reset();
                }
                for (auto &limit : set.limits) {
                    if (limit == column)
                        limit.reset();
                }
            }
            m_roles[column] = Role::Value;
            if (const std::optional<std::size_t> limit = LimitOf(key, layout)) {
                set.limits[*limit] = column;
                limitChosen[*limit / 2] = true;
                continue;
            }
            const std::optional<std::size_t> slot = SlotOf(key, layout);
            if (!slot)
                continue; // ParseColumnChoices let only known keys through
            if (set.slots[*slot] && set.slots[*slot] != column)
                m_roles[*set.slots[*slot]] = Role::Unused;
            set.slots[*slot] = column;
            if (*slot % 3 == 1) {
                set.sd[*slot / 3] = key.quantity == Quantity::Sd;
                spreadChosen[*slot / 3] = true;
            }
        }
        for (ValueSet &set : sets)
            useLimits(set, spreadChosen, limitChosen);

        // A wide table: each condition must have all its values; a lone "geometric mean" is not one.
        if (sets.size() > 1) {
            for (const ValueSet &set : sets) {
                const bool complete =
                    (set.slots[0] || set.paired) && (set.slots[1] || set.paired) && set.slots[2];
                if (complete)
                    continue;
                for (std::size_t column = 0; column < fields; ++column) {
                    if (m_roles[column] == Role::Value && names[column].condition == set.condition)
                        m_roles[column] = Role::Open;
                }
            }
            std::erase_if(sets, [&](const ValueSet &set) {
                return !((set.slots[0] || set.paired) && (set.slots[1] || set.paired) && set.slots[2]);
            });
            if (sets.empty())
                sets.resize(1);
        }

        // Every other column: a label, a summary to ignore, row numbers, or a refusal.
        std::vector<std::size_t> candidates;
        bool weakLabel = false;
        std::vector<std::size_t> unknown;
        for (std::size_t column = 0; column < fields; ++column) {
            if (m_roles[column] != Role::Open)
                continue;
            const std::string_view text = TrimSpaces(m_split[column]);
            if (column == unnamedFirst) {
                const FieldNumber number = ExamineNumber(text);
                if (number.kind == FieldNumber::Kind::Number && (text == "0" || text == "1")) {
                    m_roles[column] = Role::RowNumbers;
                    m_rowNumbers = column;
                    m_nextRowNumber = text == "0" ? 0 : 1;
                } else if (number.kind == FieldNumber::Kind::Number || text.empty()) {
                    throw ReadError(m_line, column + 1, text,
                                    "is in an unnamed first column that does not number the rows from 0 or 1",
                                    {Advice::Kind::NotRowNumbers, {}, "1"});
                } else {
                    candidates.push_back(column); // row names that are the groups' names
                }
                continue;
            }
            if (!m_hasHeader || m_countingHeader)
                continue; // placed by position below
            switch (names[column].kind) {
            case ColumnKind::Grouping:
                candidates.push_back(column);
                break;
            case ColumnKind::Ignored:
                m_roles[column] = Role::Ignored;
                break;
            default:
                if (!text.empty() && !isNumber(text) && names[column].kind != ColumnKind::Value) {
                    candidates.push_back(column);
                    weakLabel = true;
                } else {
                    unknown.push_back(column);
                }
                break;
            }
        }

        if (m_hasHeader && !m_countingHeader && !named && m_options.columns.empty()) {
            // Names that say nothing are never read by position: the fix is spelled out.
            std::vector<std::string> numbers;
            for (std::size_t column = 0; column < fields; ++column) {
                const std::string_view text = TrimSpaces(m_split[column]);
                if (m_roles[column] == Role::Open && (text.empty() || isNumber(text)) &&
                    std::find(candidates.begin(), candidates.end(), column) == candidates.end())
                    numbers.push_back(columnName(column));
            }
            std::string choice;
            static constexpr std::array<const char *, 6> kKeys = {"mean_x", "sem_x", "n_x",
                                                                  "mean_y", "sem_y", "n_y"};
            static constexpr std::array<const char *, 3> kCombineKeys = {"mean", "sem", "n"};
            for (std::size_t k = 0; k < m_width && k < numbers.size(); ++k) {
                if (!choice.empty())
                    choice += ',';
                choice +=
                    std::string(layout == Layout::Combine ? kCombineKeys[k] : kKeys[k]) + "=" + numbers[k];
            }
            throw ReadError(m_headerLine, 0, {},
                            "the header names no mean, SEM, SD or n column: " + Joined(m_header),
                            {Advice::Kind::Columns, {}, {}, choice});
        }
        ValueSet &set = sets[0];
        if (!m_hasHeader || m_countingHeader) {
            // Without names the columns are taken in order, a --by column aside.
            std::size_t next = 0;
            const auto taken = [&](std::size_t column) {
                return m_roles[column] != Role::Open ||
                       std::any_of(set.slots.begin(),
                                   set.slots.begin() + static_cast<std::ptrdiff_t>(m_width),
                                   [&](const auto &slot) { return slot == column; }) ||
                       set.uppers[0] == column || set.uppers[1] == column;
            };
            for (std::size_t k = 0; k < m_width; ++k) {
                if (set.slots[k])
                    continue;
                while (next < fields && taken(next))
                    ++next;
                set.slots[k] = next++;
                if (*set.slots[k] < fields)
                    m_roles[*set.slots[k]] = Role::Value;
            }
            if (m_countingHeader) {
                for (std::size_t column = 0; column < fields; ++column) {
                    if (m_roles[column] == Role::Open)
                        throw ReadError(m_line, 0, {},
                                        std::to_string(fields) + " fields, expected " +
                                            std::to_string(m_width) + " (" + defaultColumnsText() + ")");
                }
            }
        } else if (!set.paired) {
            for (std::size_t k = 0; k < m_width; ++k) {
                if (set.slots[k])
                    continue;
                const std::string wanted = SlotName(k, layout, false);
                const std::string what =
                    k % 3 == 1 ? (layout == Layout::Combine ? "SEM or SD"
                                                            : wanted + " or " + SlotName(k, layout, true))
                               : wanted;
                throw ReadError(m_headerLine, 0, {},
                                "no " + what + " column among the header's names: " + Joined(m_header),
                                {Advice::Kind::NameColumn, wanted});
            }
        } else if (!set.slots[2]) {
            throw ReadError(m_headerLine, 0, {}, "no n column among the header's names: " + Joined(m_header),
                            {Advice::Kind::NameColumn, "n"});
        }

        if (!unknown.empty()) {
            const std::size_t column = unknown.front();
            throw ReadError(m_headerLine, 0, {},
                            "column " + quotedColumn(column) +
                                " is neither a value (mean, SEM, SD, n, limits) "
                                "nor a column that labels the rows",
                            {Advice::Kind::ByOrIgnore, {}, columnName(column)});
        }

        // The labels: --by's columns, else the one column that can label the rows.
        if (labels.empty() && !candidates.empty()) {
            if (candidates.size() > 1) {
                std::vector<std::string> list;
                for (const std::size_t column : candidates)
                    list.push_back(columnName(column));
                std::string joined;
                for (const std::string &name : list)
                    joined += (joined.empty() ? "" : ",") + name;
                throw ReadError(m_headerLine, 0, {}, "several columns could label the rows: " + Joined(list),
                                {Advice::Kind::ChooseLabel, {}, joined});
            }
            labels.push_back(candidates.front());
            m_roles[candidates.front()] = Role::Label;
            m_weakLabel = weakLabel;
        } else {
            for (const std::size_t column : candidates) {
                if (m_roles[column] == Role::Open)
                    m_roles[column] = Role::Ignored; // --by chose other columns; the reading says so
            }
        }

        checkDistinct(sets, labels);
        m_sets = std::move(sets);
        m_labels = std::move(labels);
        m_takes.clear();
        for (ValueSet &each : m_sets) {
            each.first = m_takes.size();
            for (std::size_t k = 0; k < m_width; ++k) {
                if (each.paired && k < 2)
                    m_takes.push_back({*each.paired, k == 0 ? Part::PairMean : Part::PairSpread});
                else
                    m_takes.push_back({*each.slots[k], Part::Whole});
            }
            for (const auto &upper : each.uppers) {
                if (upper)
                    m_takes.push_back({*upper, Part::Whole});
            }
            if (each.ciPercent && (each.ci[0] || each.ci[1])) {
                if (m_options.ciLevelGiven && std::abs(*each.ciPercent / 100 - m_options.ciLevel) > 1e-12)
                    throw ReadError(m_headerLine, 0, {},
                                    "the limits' names say " + core::RealText(*each.ciPercent) +
                                        "%, but --ci-level gives " + core::RealText(100 * m_options.ciLevel) +
                                        "%",
                                    {Advice::Kind::CiLevel, {}, {}, core::RealText(*each.ciPercent)});
            }
        }
        m_grouped = !m_labels.empty() || m_sets.size() > 1;
        if (m_hasHeader) {
            m_expected = fields;
        } else {
            std::size_t widest = 0;
            for (const Take &take : m_takes)
                widest = std::max(widest, take.column + 1);
            for (const std::size_t column : m_labels)
                widest = std::max(widest, column + 1);
            m_expected = m_options.columns.empty() && m_labels.empty() ? m_width : std::max(widest, fields);
        }
        m_facts.labelled = m_facts.labelled || m_grouped;
        m_lastLabels.assign(m_labels.size(), std::string());
        describeReading();
        m_mapped = true;
    }

    void checkDistinct(const std::vector<ValueSet> &sets, const std::vector<std::size_t> &labels) const
    {
        const Layout layout = m_options.layout;
        for (const ValueSet &set : sets) {
            const auto slotName = [&](std::size_t k) {
                if (k % 3 == 1 && set.ci[k / 3])
                    return LimitName(2 * (k / 3), layout);
                return SlotName(k, layout, set.sd[k / 3]);
            };
            for (std::size_t k = 0; k < m_width; ++k) {
                if (!set.slots[k])
                    continue;
                for (std::size_t j = 0; j < k; ++j) {
                    if (set.slots[j] == set.slots[k])
                        throw ReadError(m_line, 0, {},
                                        "column " + std::to_string(*set.slots[k] + 1) +
                                            " is chosen as both " + slotName(j) + " and " + slotName(k));
                }
                for (std::size_t variable = 0; variable < 2; ++variable) {
                    if (set.uppers[variable] == set.slots[k])
                        throw ReadError(m_line, 0, {},
                                        "column " + std::to_string(*set.slots[k] + 1) +
                                            " is chosen as both " + slotName(k) + " and " +
                                            LimitName(2 * variable + 1, layout));
                }
                if (std::find(labels.begin(), labels.end(), *set.slots[k]) != labels.end())
                    throw ReadError(m_line, 0, {},
                                    "column " + std::to_string(*set.slots[k] + 1) + " is chosen as both " +
                                        slotName(k) + " and the label (--by)");
            }
            for (std::size_t variable = 0; variable < 2; ++variable) {
                if (set.uppers[variable] &&
                    std::find(labels.begin(), labels.end(), *set.uppers[variable]) != labels.end())
                    throw ReadError(m_line, 0, {},
                                    "column " + std::to_string(*set.uppers[variable] + 1) +
                                        " is chosen as both " + LimitName(2 * variable + 1, layout) +
                                        " and the label (--by)");
            }
            if (set.uppers[0] && set.uppers[0] == set.uppers[1])
                throw ReadError(m_line, 0, {},
                                "column " + std::to_string(*set.uppers[0] + 1) + " is chosen as both " +
                                    LimitName(1, layout) + " and " + LimitName(3, layout));
        }
    }

    std::string defaultColumnsText() const
    {
        return m_options.layout == Layout::Combine ? "mean, SEM, n" : "mean, SEM and n of X, then of Y";
    }

    // The parts of the reading line that the columns give; the datasets and the decimal mark come at
    // the end.
    void describeReading()
    {
        m_readingParts.clear();
        const bool named = m_hasHeader && !m_countingHeader;
        const ValueSet &set = m_sets[0];
        const auto column = [&](std::size_t c) {
            return named ? quotedColumn(c) : "column " + std::to_string(c + 1);
        };
        const bool positional = (!named && m_options.columns.empty() && m_labels.empty()) || plainHeader();
        if (!positional) {
            for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
                const std::string of =
                    m_options.layout == Layout::TwoVariable ? (variable == 0 ? " of X" : " of Y") : "";
                if (set.paired) {
                    m_readingParts.push_back(std::string("mean and ") + (set.sd[0] ? "SD " : "SEM ") +
                                             column(*set.paired) + (set.sd[0] ? " (SEM from SD)" : ""));
                } else {
                    m_readingParts.push_back("mean" + of + " " + column(*set.slots[3 * variable]));
                    const std::size_t spread = *set.slots[3 * variable + 1];
                    if (set.ci[variable]) {
                        const double level = set.ciPercent && !m_options.ciLevelGiven
                                                 ? *set.ciPercent
                                                 : 100 * m_options.ciLevel;
                        m_readingParts.push_back("SEM" + of + " from " + core::RealText(level) + "% limits " +
                                                 column(spread) + ", " + column(*set.uppers[variable]));
                    } else {
                        m_readingParts.push_back("SEM" + of + (set.sd[variable] ? " from SD " : " ") +
                                                 column(spread));
                    }
                }
                m_readingParts.push_back("n" + of + " " + column(*set.slots[3 * variable + 2]));
            }
        }
        if (m_sets.size() > 1) {
            std::string conditions;
            for (const ValueSet &each : m_sets)
                conditions += (conditions.empty() ? "" : ", ") + InQuotes(each.condition);
            m_readingParts.push_back("one data set for each of " + conditions);
        }
        std::vector<std::string> skipped;
        std::vector<std::string> unused;
        for (std::size_t c = 0; c < m_roles.size(); ++c) {
            if (m_roles[c] == Role::Ignored)
                skipped.push_back(column(c));
            else if (m_roles[c] == Role::Unused)
                unused.push_back(column(c));
        }
        if (m_rowNumbers)
            m_readingParts.push_back("row numbers skipped");
        if (!skipped.empty())
            m_readingParts.push_back("ignored " + Joined(skipped));
        if (!unused.empty())
            m_readingParts.push_back("unused " + Joined(unused));
    }

    // A header that says only what the columns' order says: mean, sem, n (of X, then of Y) and nothing
    // else. Nothing was inferred from it.
    bool plainHeader() const
    {
        if (!m_hasHeader || m_countingHeader || m_sets.size() != 1 || m_sets[0].paired || !m_labels.empty() ||
            m_rowNumbers || m_offset != 0 || m_header.size() != m_width)
            return false;
        const ValueSet &set = m_sets[0];
        for (std::size_t k = 0; k < m_width; ++k) {
            if (set.slots[k] != k || set.sd[k / 3] || set.ci[k / 3])
                return false;
            std::string name;
            for (const char c : NormalName(m_header[k])) {
                if (c != ' ' && c != '_' && c != '.')
                    name += c;
            }
            static constexpr std::array<std::string_view, 3> kNames = {"mean", "sem", "n"};
            const std::string_view plain = kNames[k % 3];
            if (m_options.layout == Layout::Combine) {
                if (name != plain)
                    return false;
            } else {
                const std::string marks = k < 3 ? "x1" : "y2";
                const bool marked =
                    name.size() == plain.size() + 1 &&
                    ((name.starts_with(plain) && marks.find(name.back()) != std::string::npos) ||
                     (name.ends_with(plain) && marks.find(name.front()) != std::string::npos));
                if (!marked)
                    return false;
            }
        }
        return true;
    }

    std::string reading() const
    {
        std::vector<std::string> parts = m_readingParts;
        if (!m_labels.empty() || m_sets.size() > 1) {
            std::string by;
            for (const std::size_t column : m_labels) {
                if (!by.empty())
                    by += " and ";
                const bool rowNames =
                    m_hasHeader && (column < m_offset || m_header[column - m_offset].empty());
                by += rowNames
                          ? std::string("row names")
                          : (m_hasHeader ? quotedColumn(column) : "column " + std::to_string(column + 1));
            }
            std::string sets = core::IntegerText(m_datasets) + (m_datasets == 1 ? " data set" : " data sets");
            if (!by.empty())
                sets += " by " + by;
            parts.push_back(sets);
        }
        if (m_mark == DecimalMark::Comma && m_options.mark == MarkRule::Detect)
            parts.push_back("decimal comma");
        std::string joined;
        for (const std::string &part : parts)
            joined += (joined.empty() ? "" : ", ") + part;
        return joined;
    }

    // What the columns of a data row are, for a message about their count.
    std::string expectedText() const
    {
        if (!m_hasHeader && m_options.columns.empty() && m_options.labelColumns.empty())
            return defaultColumnsText();
        std::vector<std::string> names;
        for (std::size_t column = 0; column < m_expected; ++column) {
            if (m_hasHeader && column >= m_offset && column - m_offset < m_header.size())
                names.push_back(m_header[column - m_offset]);
            else if (column == m_rowNumbers)
                names.push_back("row names");
            else if (std::find(m_labels.begin(), m_labels.end(), column) != m_labels.end())
                names.push_back("label");
            else if (column < m_roles.size() && m_roles[column] == Role::Value)
                names.push_back(valueName(column));
            else
                names.push_back("ignored");
        }
        return Joined(names);
    }

    std::string valueName(std::size_t column) const
    {
        const Layout layout = m_options.layout;
        for (const ValueSet &set : m_sets) {
            for (std::size_t k = 0; k < m_width; ++k) {
                if (set.slots[k] == column)
                    return k % 3 == 1 && set.ci[k / 3] ? LimitName(2 * (k / 3), layout)
                                                       : SlotName(k, layout, set.sd[k / 3]);
            }
            for (std::size_t variable = 0; variable < 2; ++variable) {
                if (set.uppers[variable] == column)
                    return LimitName(2 * variable + 1, layout);
            }
        }
        return "value";
    }

    // The two halves of "10.5 ± 1.2", "10.5 +/- 1.2" or "10.5 (1.2)".
    std::pair<std::string_view, std::string_view> pairParts(std::string_view cell, std::size_t column) const
    {
        constexpr std::string_view kPlusMinus = "\xC2\xB1";
        std::size_t at = cell.find(kPlusMinus);
        std::size_t size = kPlusMinus.size();
        if (at == std::string_view::npos) {
            at = cell.find("+/-");
            size = 3;
        }
        if (at != std::string_view::npos)
            return {TrimSpaces(cell.substr(0, at)), TrimSpaces(cell.substr(at + size))};
        const std::size_t open = cell.find('(');
        if (open != std::string_view::npos && !cell.empty() && cell.back() == ')')
            return {TrimSpaces(cell.substr(0, open)),
                    TrimSpaces(cell.substr(open + 1, cell.size() - open - 2))};
        throw ReadError(m_line, column + 1, cell, "is not a mean and its spread, as \"10.5 \u00B1 1.2\"");
    }

    void dataRow()
    {
        if (!m_mapped)
            mapColumns();
        m_split.dropTrailingEmpty(m_expected);
        if (m_split.count() != m_expected)
            throw ReadError(m_line, 0, {},
                            std::to_string(m_split.count()) + (m_split.count() == 1 ? " field" : " fields") +
                                ", expected " + std::to_string(m_expected) + ": " + expectedText());
        if (m_rowNumbers) {
            const std::string_view text = TrimSpaces(m_split[*m_rowNumbers]);
            if (text != std::to_string(m_nextRowNumber))
                throw ReadError(m_line, *m_rowNumbers + 1, text,
                                "is in an unnamed first column that numbers the rows, where " +
                                    std::to_string(m_nextRowNumber) + " would be",
                                {Advice::Kind::NotRowNumbers, {}, "1"});
            ++m_nextRowNumber;
        }

        m_texts.clear();
        for (const Take &take : m_takes) {
            const std::string_view cell =
                TrimSpaces(m_split[take.column]); // spaces inside quotes, as " 10.5"
            if (take.part == Part::Whole)
                m_texts.push_back(cell);
            else if (take.part == Part::PairMean)
                m_texts.push_back(pairParts(cell, take.column).first);
            else
                m_texts.push_back(pairParts(cell, take.column).second);
        }
        if (!m_labels.empty()) {
            // A label left empty under another continues it: merged cells export so.
            m_label.clear();
            for (std::size_t k = 0; k < m_labels.size(); ++k) {
                const std::string_view part = TrimSpaces(m_split[m_labels[k]]);
                if (!part.empty())
                    m_lastLabels[k] = std::string(part);
                if (k > 0)
                    m_label += " / ";
                m_label += m_lastLabels[k];
            }
            m_texts.push_back(m_label);
        }

        bool ambiguous = false;
        const bool decidedBefore = m_mark.has_value();
        for (std::size_t k = 0; k < m_takes.size(); ++k) {
            const std::string_view text = m_texts[k];
            const FieldNumber number = ExamineNumber(text);
            const std::size_t field = m_takes[k].column + 1;
            switch (number.kind) {
            case FieldNumber::Kind::Empty:
                throw ReadError(m_line, field, text, "is empty");
            case FieldNumber::Kind::Foreign:
                throw ReadError(m_line, field, text,
                                "holds " + CharacterName(number.foreign) +
                                    "; a number holds only digits, a sign, a decimal mark and an exponent");
            case FieldNumber::Kind::NotANumber:
                throw ReadError(m_line, field, text, "is not a number");
            case FieldNumber::Kind::Number:
                break;
            }
            if (m_mark) {
                checkMark(number, field, text);
                continue;
            }
            std::optional<DecimalMark> shown;
            if (number.withPoint && !number.withComma)
                shown = DecimalMark::Point;
            else if (number.withComma && !number.withPoint)
                shown = DecimalMark::Comma;
            else if (number.singleGroup && number.mark == ',' && m_split.separator() == ';')
                shown = DecimalMark::Comma; // semicolons separate where the comma is the decimal mark
            else if (number.singleGroup && number.mark == '.' && m_split.separator() == ',')
                shown = DecimalMark::Point; // commas separate where the point is the decimal mark
            if (shown) {
                m_mark = shown;
                m_markLine = m_line;
                m_markText = text;
            } else if (number.singleGroup) {
                ambiguous = true;
                if (m_ambiguousLine == 0) {
                    m_ambiguousLine = m_line;
                    m_ambiguousField = field;
                    m_ambiguousText = text;
                }
            }
        }
        if (m_mark) {
            // Fields before the one that decided were read before it was known.
            for (std::size_t k = 0; k < m_takes.size() && !decidedBefore; ++k)
                checkMark(ExamineNumber(m_texts[k]), m_takes[k].column + 1, m_texts[k]);
            if (!m_heldRows.empty())
                releaseHeld();
            take(m_line, m_texts);
        } else if (ambiguous || !m_heldRows.empty()) {
            m_heldRows.add(m_line, m_texts);
        } else {
            take(m_line, m_texts);
        }
    }

    void checkMark(const FieldNumber &number, std::size_t field, std::string_view text) const
    {
        const bool reads = *m_mark == DecimalMark::Point ? number.withPoint : number.withComma;
        if (reads)
            return;
        const bool comma = *m_mark == DecimalMark::Point;
        std::string what = std::string("has a decimal ") + (comma ? "comma" : "point") + ", but ";
        if (m_options.mark != MarkRule::Detect)
            what += comma ? "--decimal-point was given" : "--decimal-comma was given";
        else
            what += InQuotes(m_markText) + " on line " + std::to_string(m_markLine) + " has a decimal " +
                    (comma ? "point" : "comma") + ": use one decimal mark in the whole file";
        throw ReadError(m_line, field, text, what);
    }

    void releaseHeld()
    {
        const std::int64_t line = m_line;
        m_heldRows.forEach(
            [&](std::int64_t heldLine, const std::vector<std::string_view> &texts, std::uint64_t) {
                m_line = heldLine;
                if (texts.empty()) {
                    flushGroups();
                    endDataset(DatasetEnd::Break);
                    std::fill(m_lastLabels.begin(), m_lastLabels.end(), std::string());
                } else {
                    take(heldLine, texts);
                }
            });
        m_heldRows.clear();
        m_line = line;
        m_ambiguousLine = 0;
    }

    // A row whose decimal mark is known: on to the sink, or gathered with its stretch when its label
    // decides which dataset it joins.
    void take(std::int64_t line, const std::vector<std::string_view> &texts)
    {
        if (m_grouped)
            m_groupRows.add(line, texts);
        else
            emit(line, texts, m_sets[0], {});
    }

    std::string groupKey(const std::vector<std::string_view> &texts, const ValueSet &set) const
    {
        std::string key = m_labels.empty() ? std::string() : std::string(texts.back());
        if (m_sets.size() > 1) {
            if (!key.empty())
                key += " / ";
            key += set.condition;
        }
        return key;
    }

    // The gathered stretch, one dataset for each label in the order the labels first appear.
    void flushGroups()
    {
        if (m_groupRows.empty())
            return;
        std::unordered_map<std::string, std::uint32_t> groups;
        std::unordered_map<std::string, std::int64_t> rowLabels; // a label, and a line that has it
        std::int64_t rows = 0;
        std::int64_t repeatLine = 0;
        std::string repeated;
        bool interleaved = false;
        std::string last;
        m_groupRows.forEach(
            [&](std::int64_t line, const std::vector<std::string_view> &texts, std::uint64_t) {
                ++rows;
                if (!m_labels.empty() && m_weakLabel) {
                    const auto [it, added] = rowLabels.emplace(std::string(texts.back()), line);
                    if (!added && repeatLine == 0) {
                        repeatLine = line;
                        repeated = it->first;
                    }
                }
                for (const ValueSet &set : m_sets) {
                    std::string key = groupKey(texts, set);
                    const auto [it, added] = groups.emplace(key, static_cast<std::uint32_t>(groups.size()));
                    if (!added && key != last)
                        interleaved = true;
                    last = std::move(key);
                }
            });
        if (m_weakLabel && rows > 1 && repeatLine == 0) {
            const std::string name = columnName(m_labels.front());
            m_groupRows.clear();
            throw ReadError(m_headerLine, 0, {}, "column " + name + " gives every row its own label",
                            {Advice::Kind::EveryRowOwnLabel, {}, name});
        }
        if (!interleaved) {
            last.clear();
            bool first = true;
            m_groupRows.forEach(
                [&](std::int64_t line, const std::vector<std::string_view> &texts, std::uint64_t) {
                    for (const ValueSet &set : m_sets) {
                        const std::string key = groupKey(texts, set);
                        if (!first && key != last)
                            endDataset(DatasetEnd::Label);
                        first = false;
                        last = key;
                        m_line = line;
                        emit(line, texts, set, key);
                    }
                });
        } else {
            struct Place
            {
                std::uint32_t group;
                std::uint32_t set;
                std::uint64_t where;
            };
            std::vector<Place> places;
            places.reserve(static_cast<std::size_t>(rows) * m_sets.size());
            m_groupRows.forEach(
                [&](std::int64_t, const std::vector<std::string_view> &texts, std::uint64_t where) {
                    for (std::size_t s = 0; s < m_sets.size(); ++s)
                        places.push_back(
                            {groups.at(groupKey(texts, m_sets[s])), static_cast<std::uint32_t>(s), where});
                });
            std::stable_sort(places.begin(), places.end(),
                             [](const Place &a, const Place &b) { return a.group < b.group; });
            for (std::size_t k = 0; k < places.size(); ++k) {
                if (k > 0 && places[k].group != places[k - 1].group)
                    endDataset(DatasetEnd::Label);
                const ValueSet &set = m_sets[places[k].set];
                m_groupRows.at(places[k].where,
                               [&](std::int64_t line, const std::vector<std::string_view> &texts) {
                                   m_line = line;
                                   emit(line, texts, set, groupKey(texts, set));
                               });
            }
        }
        m_groupRows.clear();
    }

    void emit(std::int64_t line, const std::vector<std::string_view> &texts, const ValueSet &set,
              std::string_view label)
    {
        const DecimalMark mark = m_mark.value_or(DecimalMark::Point);
        TableRow row;
        row.line = line;
        row.mark = mark;
        for (std::size_t k = 0; k < m_width; ++k) {
            const std::size_t at = set.first + k;
            row.texts[k] = texts[at];
            row.fields[k] = m_takes[at].column + 1;
            const NumberRead read = ReadWithMark(texts[at], mark);
            if (read.outOfRange)
                throw row.errorAt(k, "is out of range");
            row.values[k] = read.value;
        }
        std::array<double, 2> upper{};
        std::array<std::size_t, 2> upperAt{}; // index in texts and m_takes
        for (std::size_t variable = 0, k = set.first + m_width; variable < 2; ++variable) {
            if (!set.ci[variable])
                continue;
            upperAt[variable] = k;
            const NumberRead read = ReadWithMark(texts[k], mark);
            if (read.outOfRange)
                throw ReadError(line, m_takes[k].column + 1, texts[k], "is out of range");
            upper[variable] = read.value;
            ++k;
        }
        for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
            const std::size_t n = 3 * variable + 2;
            const double value = row.values[n];
            if (value != std::trunc(value))
                throw row.errorAt(n, "is not a whole number, as n must be");
            if (m_options.layout == Layout::Combine) {
                if (value < 1 || value > static_cast<double>(core::kMaxPooledN))
                    throw row.errorAt(n, "is out of range: n must be 1 to " +
                                             core::IntegerText(core::kMaxPooledN));
            } else if (value < 1) {
                throw row.errorAt(n, "is out of range: n must be 1 or more");
            }
            if (set.sd[variable]) {
                row.values[3 * variable + 1] /= std::sqrt(value);
                row.semFromSd[variable] = true;
            }
            if (set.ci[variable])
                semFromLimits(row, variable, upper[variable], texts[upperAt[variable]],
                              m_takes[upperAt[variable]].column + 1, set);
        }
        if (!m_labels.empty() || m_sets.size() > 1)
            row.label = label;
        ++m_rowsInDataset;
        m_sink.row(row);
    }

    void semFromLimits(TableRow &row, std::size_t variable, double upper, std::string_view upperText,
                       std::size_t upperField, const ValueSet &set) const
    {
        const std::size_t spread = 3 * variable + 1;
        const std::size_t n = 3 * variable + 2;
        const double value = row.values[n];
        const double mean = row.values[3 * variable];
        const double lower = row.values[spread];
        const std::string meanField = "field " + std::to_string(row.fields[3 * variable]);
        if (value < 2)
            throw row.errorAt(n,
                              "is out of range: n must be 2 or more to take the SEM from confidence limits");
        if (lower > mean)
            throw row.errorAt(spread,
                              "is above the mean in " + meanField + ": a lower limit is at most the mean");
        if (upper < mean)
            throw ReadError(row.line, upperField, upperText,
                            "is below the mean in " + meanField + ": an upper limit is at least the mean");
        // The limits must lie around the mean as far as their written digits tell: a log-scale or
        // otherwise skewed interval has no SEM to give.
        const double slack = HalfUnit(upperText, row.mark) + HalfUnit(row.texts[spread], row.mark) +
                             2 * HalfUnit(row.texts[3 * variable], row.mark) +
                             8 * std::numeric_limits<double>::epsilon() *
                                 std::max({std::abs(upper), std::abs(lower), std::abs(mean)});
        if (std::isfinite(upper - lower) && std::abs((upper - mean) - (mean - lower)) > slack)
            throw ReadError(
                row.line, 0, {},
                "the limits " + std::string(row.texts[spread]) + " and " + std::string(upperText) +
                    " do not lie evenly around the mean " + std::string(row.texts[3 * variable]) +
                    ": an SEM cannot be taken from an interval that is not mean \u00B1 t\u00B7SEM");
        // SEM = (upper - lower) / (2 t), t on n - 1 degrees of freedom; halved first when the width itself
        // would overflow.
        const double level =
            set.ciPercent && !m_options.ciLevelGiven ? *set.ciPercent / 100 : m_options.ciLevel;
        const double t = core::TwoSidedTFactor(level, value - 1);
        const double width = upper - lower;
        row.values[spread] = std::isfinite(width) ? width / (2 * t) : (upper / 2 - lower / 2) / t;
        if (!std::isfinite(row.values[spread])) // a low level's t below 1, limits near the double range
            throw ReadError(row.line, upperField, upperText,
                            "is out of range: the SEM from these limits is beyond the largest number");
        row.semFromCi[variable] = true;
    }

    void finish()
    {
        if (m_stage == Stage::Held) {
            m_line = m_heldLine;
            throw ReadError(m_heldLine, 0, {}, "could be a header or data", {Advice::Kind::HeaderOrNot});
        }
        if (m_stage == Stage::Header)
            setHeader();
        if (!m_heldRows.empty()) {
            const std::string decimal = PlainNumberText(
                m_ambiguousText,
                m_ambiguousText.find(',') != std::string::npos ? DecimalMark::Comma : DecimalMark::Point);
            const std::string grouped = PlainNumberText(
                m_ambiguousText,
                m_ambiguousText.find(',') != std::string::npos ? DecimalMark::Point : DecimalMark::Comma);
            throw ReadError(m_ambiguousLine, m_ambiguousField, m_ambiguousText,
                            "could be " + decimal + " or " + grouped, {Advice::Kind::DecimalMark});
        }
        flushGroups();
        endDataset(DatasetEnd::EndOfText);
        if (m_mapped)
            m_facts.reading = reading();
    }

    TextLines &m_lines;
    const ReadOptions &m_options;
    RowSink &m_sink;
    const std::size_t m_width;
    FieldSplitter m_split;
    bool m_separatorKnown = false;
    std::int64_t m_line = 0;
    Stage m_stage = Stage::First;

    std::vector<std::vector<std::string>> m_headerLines;
    std::vector<std::string> m_header;
    bool m_hasHeader = false;
    bool m_countingHeader = false; // pandas' 0,1,2: names that are positions
    std::int64_t m_headerLine = 0;
    std::vector<std::string> m_held; // a first line of 0,1,2,… until the next line tells what it is
    std::int64_t m_heldLine = 0;
    std::size_t m_heldBreaks = 0;

    bool m_mapped = false;
    std::vector<Role> m_roles; // of every column
    std::vector<ValueSet> m_sets;
    std::vector<Take> m_takes;         // the sets' columns, one after another
    std::vector<std::size_t> m_labels; // the columns that label the rows
    bool m_weakLabel = false;          // the label column was only a column of text
    bool m_grouped = false;            // rows gather by label or condition before they are handed on
    std::optional<std::size_t> m_rowNumbers;
    std::int64_t m_nextRowNumber = 0;
    std::size_t m_offset = 0;
    std::size_t m_expected = 0;
    std::vector<std::string_view> m_texts;
    std::vector<std::string> m_lastLabels; // of each label column, for the empty cells under it
    std::string m_label;
    std::vector<std::string> m_readingParts;

    std::optional<DecimalMark> m_mark;
    std::int64_t m_markLine = 0;
    std::string m_markText;
    HeldRows m_heldRows;  // rows whose decimal mark is still open
    HeldRows m_groupRows; // a labelled stretch, gathered until it ends
    std::int64_t m_ambiguousLine = 0;
    std::size_t m_ambiguousField = 0;
    std::string m_ambiguousText;

    std::int64_t m_rowsInDataset = 0;
    std::int64_t m_datasets = 0;
    TableFacts m_facts;
};

} // namespace

std::optional<std::vector<ColumnChoice>> ParseColumnChoices(std::string_view text, Layout layout,
                                                            std::string &error)
{
    std::vector<ColumnChoice> choices;
    std::array<bool, TableRow::kMaxValues + 4> taken{}; // the slots, then the limits
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        const std::string_view key = TrimSpaces(item.substr(0, equals));
        const std::string_view column =
            equals == std::string_view::npos ? std::string_view() : TrimSpaces(item.substr(equals + 1));
        const ColumnName meaning = ClassifyColumn(key, layout == Layout::TwoVariable);
        std::optional<std::size_t> slot = meaning.condition.empty() ? SlotOf(meaning, layout) : std::nullopt;
        if (const std::optional<std::size_t> limit = LimitOf(meaning, layout);
            limit && meaning.condition.empty())
            slot = TableRow::kMaxValues + *limit;
        if (!slot || meaning.paired) {
            error = "--columns: \"" + std::string(key) + "\" is not " +
                    (layout == Layout::Combine
                         ? "mean, sem, sd, lower, upper or n"
                         : "mean, sem, sd, lower, upper or n of x or y (mean_x, sem_x, n_x, mean_y …)");
            return std::nullopt;
        }
        if (column.empty()) {
            error = "--columns: " + std::string(key) + "= needs a column name or position";
            return std::nullopt;
        }
        if (IsPosition(column) && std::stoul(std::string(column)) == 0) {
            error = "--columns: positions start at 1";
            return std::nullopt;
        }
        if (taken[*slot]) {
            error = "--columns: " + std::string(key) + " is given twice";
            return std::nullopt;
        }
        taken[*slot] = true;
        choices.push_back({std::string(key), std::string(column)});
    }
    if (choices.empty()) {
        error = "--columns needs at least one choice, as mean=2";
        return std::nullopt;
    }
    return choices;
}

std::optional<std::vector<std::string>> ParseColumnList(std::string_view text, std::string_view option,
                                                        std::string &error)
{
    std::vector<std::string> names;
    for (;;) {
        const std::size_t comma = text.find(',');
        const std::string_view name = TrimSpaces(text.substr(0, comma));
        if (name.empty()) {
            error = std::string(option) + " needs a column name or position";
            return std::nullopt;
        }
        if (IsPosition(name) && std::stoul(std::string(name)) == 0) {
            error = std::string(option) + ": positions start at 1";
            return std::nullopt;
        }
        names.emplace_back(name);
        if (comma == std::string_view::npos)
            return names;
        text.remove_prefix(comma + 1);
    }
}

std::string CommandLineAdvice(const Advice &advice)
{
    using enum Advice::Kind;
    // A name with spaces or a comma has to be quoted for the shell to pass it whole.
    const auto arg = [](const std::string &name) {
        return name.find_first_of(" \t'\"$`\\;&|<>()") == std::string::npos && !name.empty()
                   ? name
                   : "'" + name + "'";
    };
    switch (advice.kind) {
    case None:
        return {};
    case HeaderOrNot:
        return "use --header or --no-header";
    case DecimalMark:
        return "use --decimal-comma or --decimal-point";
    case ChooseColumn:
        return "choose one with --columns " + advice.key + "=NAME";
    case NameColumn:
        return "name a column " + advice.key + ", or use --columns " + advice.key + "=NAME";
    case ByOrIgnore:
        return "--by " + arg(advice.column) + " groups the rows by it, --ignore " + arg(advice.column) +
               " leaves it out";
    case EveryRowOwnLabel:
        return "--by " + arg(advice.column) + " keeps them apart, --ignore " + arg(advice.column) +
               " pools them";
    case ChooseLabel: {
        // "group,day": each alone, or all together.
        std::string each;
        std::size_t start = 0;
        while (start <= advice.column.size()) {
            std::size_t end = advice.column.find(',', start);
            if (end == std::string::npos)
                end = advice.column.size();
            each += (each.empty() ? "" : " or ") + ("--by " + arg(advice.column.substr(start, end - start)));
            start = end + 1;
        }
        return "choose one with " + each + ", or all with --by " + arg(advice.column);
    }
    case Columns:
        return advice.choice.empty() ? "name the columns mean, sem and n, or use --columns"
                                     : "say which is which, as --columns " + arg(advice.choice);
    case CiLevel:
        return "use --ci-level " + advice.choice;
    case NotRowNumbers:
        return "--ignore 1 leaves the column out, --by 1 groups the rows by it";
    }
    return {};
}

std::string ReadError::commandLineText() const
{
    const std::string advice = CommandLineAdvice(m_advice);
    return advice.empty() ? std::string(what()) : std::string(what()) + "; " + advice;
}

std::string TextProblemText(const TextLines &lines)
{
    const std::string line = "line " + std::to_string(lines.lineNumber());
    switch (lines.problem()) {
    case TextProblem::None:
        return {};
    case TextProblem::ReadFailed:
        return std::strerror(lines.error());
    case TextProblem::Workbook:
        return "this is a spreadsheet workbook, not text: save it as CSV";
    case TextProblem::NotText: {
        if (lines.lineNumber() == 0) // found before the lines: a binary file as a whole
            return "not a text file";
        const unsigned char byte = lines.controlByte();
        if (byte == 0)
            return line + " holds a NUL byte: not a text file";
        constexpr std::string_view kHex = "0123456789ABCDEF";
        return line + " holds a control byte (0x" + kHex[byte >> 4] + kHex[byte & 0xF] + "): not a text file";
    }
    case TextProblem::NotUtf8:
        return line + " is not UTF-8 text: save the file as UTF-8 (CSV UTF-8)";
    case TextProblem::NotUtf16:
        return line + " is not UTF-16 text";
    case TextProblem::LineTooLong:
        return line + " is longer than 1 MiB";
    }
    return {};
}

TableFacts ReadTable(TextLines &lines, const ReadOptions &options, RowSink &sink)
{
    PeekedLines peeked(lines); // a report Tarvane saved is read back as one, anything else as a table
    if (ReadSavedReport(peeked, options.layout, sink))
        return {};
    return Reader(peeked.all(), options, sink).run();
}

} // namespace tables
