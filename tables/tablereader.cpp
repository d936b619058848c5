#include "tables/tablereader.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/studentt.h"
#include "tables/fieldsplitter.h"
#include "tables/reportreader.h"
#include "tables/textlines.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

namespace tables {

namespace {

enum class Quantity { None, Mean, Sem, Sd, Lower, Upper, N };

struct NameMeaning
{
    Quantity quantity = Quantity::None;
    int variable = 0; // 0: none; 1: X; 2: Y
};

char Lower(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

bool SameName(std::string_view a, std::string_view b)
{
    a = TrimSpaces(a);
    b = TrimSpaces(b);
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

// Lower case, without the spaces around it or a unit in brackets at its end: "Mean (mg/l)" -> "mean".
std::string NormalName(std::string_view name)
{
    name = TrimSpaces(name);
    if (!name.empty() && (name.back() == ')' || name.back() == ']')) {
        const std::size_t open = name.find_last_of(name.back() == ')' ? '(' : '[');
        if (open != std::string_view::npos && open > 0)
            name = TrimSpaces(name.substr(0, open));
    }
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), Lower);
    return lowered;
}

Quantity Synonym(std::string_view name)
{
    struct Entry
    {
        std::string_view name;
        Quantity quantity;
    };
    static constexpr std::array kEntries = {
        Entry{"mean", Quantity::Mean},
        Entry{"average", Quantity::Mean},
        Entry{"avg", Quantity::Mean},
        Entry{"m", Quantity::Mean},
        Entry{"sem", Quantity::Sem},
        Entry{"se", Quantity::Sem},
        Entry{"s.e.m.", Quantity::Sem},
        Entry{"s.e.m", Quantity::Sem},
        Entry{"s.e.", Quantity::Sem},
        Entry{"stderr", Quantity::Sem},
        Entry{"std error", Quantity::Sem},
        Entry{"std. error", Quantity::Sem},
        Entry{"standard error", Quantity::Sem},
        Entry{"standard error of the mean", Quantity::Sem},
        Entry{"sd", Quantity::Sd},
        Entry{"s.d.", Quantity::Sd},
        Entry{"s.d", Quantity::Sd},
        Entry{"stdev", Quantity::Sd},
        Entry{"stddev", Quantity::Sd},
        Entry{"std", Quantity::Sd},
        Entry{"std dev", Quantity::Sd},
        Entry{"std. dev.", Quantity::Sd},
        Entry{"standard deviation", Quantity::Sd},
        Entry{"lower", Quantity::Lower},
        Entry{"ci_low", Quantity::Lower},
        Entry{"ci low", Quantity::Lower},
        Entry{"ci_lower", Quantity::Lower},
        Entry{"lower ci", Quantity::Lower},
        Entry{"lcl", Quantity::Lower},
        Entry{"upper", Quantity::Upper},
        Entry{"ci_high", Quantity::Upper},
        Entry{"ci high", Quantity::Upper},
        Entry{"ci_upper", Quantity::Upper},
        Entry{"upper ci", Quantity::Upper},
        Entry{"ucl", Quantity::Upper},
        Entry{"n", Quantity::N},
        Entry{"count", Quantity::N},
        Entry{"size", Quantity::N},
        Entry{"number", Quantity::N},
        Entry{"sample size", Quantity::N},
    };
    for (const Entry &entry : kEntries) {
        if (entry.name == name)
            return entry.quantity;
    }
    return Quantity::None;
}

// For two variables a name carries a mark of its variable before or after it: "mean1", "sem_x", "Y n".
NameMeaning ClassifyName(std::string_view name, Layout layout)
{
    const std::string normal = NormalName(name);
    if (layout == Layout::Combine)
        return {Synonym(normal), 0};
    const auto strip = [](std::string_view base, bool atEnd) {
        if (!base.empty() &&
            std::string_view(" _.-").find(atEnd ? base.back() : base.front()) != std::string_view::npos) {
            if (atEnd)
                base.remove_suffix(1);
            else
                base.remove_prefix(1);
        }
        return base;
    };
    constexpr std::array<std::pair<char, int>, 4> kMarks = {{{'x', 1}, {'1', 1}, {'y', 2}, {'2', 2}}};
    const std::string_view text = normal;
    for (const auto &[mark, variable] : kMarks) {
        if (text.size() > 1 && text.back() == mark) {
            const std::string_view base = text.substr(0, text.size() - 1);
            for (const std::string_view candidate : {base, strip(base, true)}) {
                if (const Quantity quantity = Synonym(candidate); quantity != Quantity::None)
                    return {quantity, variable};
            }
        }
        if (text.size() > 1 && text.front() == mark) {
            const std::string_view base = text.substr(1);
            for (const std::string_view candidate : {base, strip(base, false)}) {
                if (const Quantity quantity = Synonym(candidate); quantity != Quantity::None)
                    return {quantity, variable};
            }
        }
    }
    return {};
}

// The slot of a value in TableRow::values: mean, SEM (or SD), n; of X, then of Y.
std::optional<std::size_t> SlotOf(NameMeaning meaning, Layout layout)
{
    if (meaning.quantity == Quantity::None || meaning.quantity == Quantity::Lower ||
        meaning.quantity == Quantity::Upper)
        return std::nullopt;
    if ((layout == Layout::Combine) != (meaning.variable == 0))
        return std::nullopt;
    const std::size_t within = meaning.quantity == Quantity::Mean ? 0
                               : meaning.quantity == Quantity::N  ? 2
                                                                  : 1;
    return (meaning.variable == 2 ? 3 : 0) + within;
}

// Confidence limits, read instead of an SEM: lower, upper; of X, then of Y.
std::optional<std::size_t> LimitOf(NameMeaning meaning, Layout layout)
{
    if (meaning.quantity != Quantity::Lower && meaning.quantity != Quantity::Upper)
        return std::nullopt;
    if ((layout == Layout::Combine) != (meaning.variable == 0))
        return std::nullopt;
    return (meaning.variable == 2 ? 2 : 0) + (meaning.quantity == Quantity::Upper ? 1 : 0);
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

// Rows held back while the decimal mark is open: in memory up to a limit, then in a temporary file, so
// that a long undecided stretch never fills memory.
class HeldRows
{
public:
    HeldRows() = default;
    ~HeldRows()
    {
        if (m_file != nullptr)
            std::fclose(m_file);
    }
    HeldRows(const HeldRows &) = delete;
    HeldRows &operator=(const HeldRows &) = delete;

    bool empty() const { return m_count == 0; }

    // A row's texts, or a dataset's end when `texts` is empty. A record is its size, then the line, the
    // number of texts and each text with its size before it.
    void add(std::int64_t line, const std::vector<std::string_view> &texts)
    {
        m_record.assign(sizeof(std::uint64_t), '\0');
        appendNumber(static_cast<std::uint64_t>(line));
        appendNumber(texts.size());
        for (const std::string_view text : texts) {
            appendNumber(text.size());
            m_record += text;
        }
        const std::uint64_t size = m_record.size() - sizeof size;
        std::memcpy(m_record.data(), &size, sizeof size);
        ++m_count;
        if (m_file == nullptr && m_memory.size() + m_record.size() > kMemoryLimit) {
            m_file = std::tmpfile();
            if (m_file == nullptr || !write(m_memory))
                throw ReadError(0, 0, {},
                                std::string("cannot keep rows in a temporary file: ") + std::strerror(errno));
            m_memory.clear();
            m_memory.shrink_to_fit();
        }
        if (m_file == nullptr) {
            m_memory += m_record;
        } else if (!write(m_record)) {
            throw ReadError(0, 0, {},
                            std::string("cannot keep rows in a temporary file: ") + std::strerror(errno));
        }
    }

    // visit(line, texts) for each held row in order; then nothing is held.
    template <typename Visit> void replay(Visit visit)
    {
        const auto failed = [] { return ReadError(0, 0, {}, "cannot read back held rows"); };
        if (m_file != nullptr && (std::fflush(m_file) != 0 || std::fseek(m_file, 0, SEEK_SET) != 0))
            throw failed();
        std::string_view memory = m_memory;
        std::vector<std::string_view> texts;
        for (std::size_t k = 0; k < m_count; ++k) {
            std::string_view record;
            if (m_file != nullptr) {
                std::uint64_t size = 0;
                if (std::fread(&size, sizeof size, 1, m_file) != 1)
                    throw failed();
                m_record.resize(size);
                if (size > 0 && std::fread(m_record.data(), 1, size, m_file) != size)
                    throw failed();
                record = m_record;
            } else {
                const std::size_t size = TakeNumber(memory);
                record = memory.substr(0, size);
                memory.remove_prefix(size);
            }
            const auto line = static_cast<std::int64_t>(TakeNumber(record));
            const std::size_t count = TakeNumber(record);
            texts.clear();
            for (std::size_t i = 0; i < count; ++i) {
                const std::size_t size = TakeNumber(record);
                texts.push_back(record.substr(0, size));
                record.remove_prefix(size);
            }
            visit(line, texts);
        }
        m_count = 0;
        m_memory.clear();
        if (m_file != nullptr) {
            std::fclose(m_file);
            m_file = nullptr;
        }
    }

private:
    static constexpr std::size_t kMemoryLimit = std::size_t{4} << 20;

    static std::size_t TakeNumber(std::string_view &bytes)
    {
        std::uint64_t value = 0;
        std::memcpy(&value, bytes.data(), sizeof value);
        bytes.remove_prefix(sizeof value);
        return static_cast<std::size_t>(value);
    }
    void appendNumber(std::uint64_t value)
    {
        m_record.append(reinterpret_cast<const char *>(&value), sizeof value);
    }
    bool write(std::string_view bytes)
    {
        return bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), m_file) == bytes.size();
    }

    std::string m_memory;
    std::string m_record;
    std::FILE *m_file = nullptr;
    std::size_t m_count = 0;
};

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
    enum class Stage { First, Held, Rows };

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
            fields.emplace_back(m_split[k]);
        return fields;
    }

    bool isNumber(std::string_view field) const
    {
        return ExamineNumber(field).kind == FieldNumber::Kind::Number;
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
            setHeader(currentFields());
            return;
        }
        if (m_options.header == HeaderRule::Absent) {
            m_stage = Stage::Rows;
            dataRow();
            return;
        }
        bool anyNumber = false;
        for (std::size_t k = 0; k < m_split.count() && !anyNumber; ++k)
            anyNumber = isNumber(m_split[k]);
        if (!anyNumber) {
            setHeader(currentFields());
        } else if (isCountingLine(0)) {
            m_held = currentFields();
            m_heldLine = m_line;
            m_stage = Stage::Held;
        } else if (isCountingLine(1)) {
            if (!m_split[0].empty())
                throw ReadError(m_line, 0, {}, "could be a header or data: use --header or --no-header");
            setHeader(currentFields());
        } else {
            m_stage = Stage::Rows;
            dataRow();
        }
    }

    void setHeader(std::vector<std::string> names)
    {
        while (!names.empty() && TrimSpaces(names.back()).empty())
            names.pop_back();
        for (std::string &name : names)
            name = std::string(TrimSpaces(name));
        m_header = std::move(names);
        m_hasHeader = true;
        m_headerLine = m_line;
        m_stage = Stage::Rows;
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
            setHeader(m_held);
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
        if (!m_heldRows.empty()) {
            m_heldRows.add(m_line, {});
            return;
        }
        endDataset(DatasetEnd::Break);
    }

    void endDataset(DatasetEnd why)
    {
        m_lastLabel.reset();
        m_sink.datasetEnd(why);
    }

    // The data column of a --columns or --by choice.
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

    void mapColumns()
    {
        const Layout layout = m_options.layout;
        std::size_t offset = 0;
        std::optional<std::size_t> rowNames;
        std::vector<std::string> described; // what each data column is, for messages
        if (m_hasHeader) {
            m_split.dropTrailingEmpty(m_header.size());
            if (m_split.count() == m_header.size() + 1) {
                offset = 1; // R's write.table: the header has no name for the row names
                rowNames = 0;
            } else if (m_split.count() == m_header.size()) {
                if (m_header[0].empty())
                    rowNames = 0; // R's write.csv and pandas: an unnamed first column of row names or index
            } else {
                throw ReadError(m_line, 0, {},
                                std::to_string(m_split.count()) +
                                    (m_split.count() == 1 ? " field" : " fields") +
                                    ", but the header on line " + std::to_string(m_headerLine) + " has " +
                                    std::to_string(m_header.size()) + ": " + Joined(m_header));
            }
        }
        const std::size_t fields = m_split.count();
        std::array<std::optional<std::size_t>, TableRow::kMaxValues> slots;
        std::array<bool, 2> sd{};
        std::array<std::optional<std::size_t>, 4> limits; // LimitOf
        bool named = false;

        if (m_hasHeader) {
            for (std::size_t h = 0; h < m_header.size(); ++h) {
                const std::size_t column = h + offset;
                if (rowNames == column)
                    continue;
                const NameMeaning meaning = ClassifyName(m_header[h], layout);
                if (const std::optional<std::size_t> limit = LimitOf(meaning, layout)) {
                    named = true;
                    if (limits[*limit])
                        throw ReadError(m_headerLine, 0, {},
                                        "two columns could be " + LimitName(*limit, layout) + ": " +
                                            m_header[*limits[*limit] - offset] + " and " + m_header[h] +
                                            "; choose one with --columns " + LimitName(*limit, layout) +
                                            "=NAME");
                    limits[*limit] = column;
                    continue;
                }
                const std::optional<std::size_t> slot = SlotOf(meaning, layout);
                if (!slot)
                    continue;
                named = true;
                const bool isSd = meaning.quantity == Quantity::Sd;
                if (slots[*slot]) {
                    const bool wasSd = sd[*slot / 3] && *slot % 3 == 1;
                    if (*slot % 3 == 1 && wasSd != isSd) {
                        // Both an SEM and an SD column: the SEM is what is needed.
                        if (!isSd) {
                            slots[*slot] = column;
                            sd[*slot / 3] = false;
                        }
                        continue;
                    }
                    throw ReadError(m_headerLine, 0, {},
                                    "two columns could be " + SlotName(*slot, layout, isSd) + ": " +
                                        m_header[*slots[*slot] - offset] + " and " + m_header[h] +
                                        "; choose one with --columns " + SlotName(*slot, layout, isSd) +
                                        "=NAME");
                }
                slots[*slot] = column;
                if (*slot % 3 == 1)
                    sd[*slot / 3] = isSd;
            }
        }
        std::array<bool, 2> spreadChosen{}; // an SEM or SD given by --columns
        std::array<bool, 2> limitChosen{};  // a confidence limit given by --columns
        for (const ColumnChoice &choice : m_options.columns) {
            if (const std::optional<std::size_t> limit = LimitOf(ClassifyName(choice.key, layout), layout)) {
                limits[*limit] = chosenColumn(choice.column, offset, fields, "--columns");
                limitChosen[*limit / 2] = true;
                continue;
            }
            const std::optional<std::size_t> slot = SlotOf(ClassifyName(choice.key, layout), layout);
            if (!slot)
                continue; // ParseColumnChoices let only known keys through
            slots[*slot] = chosenColumn(choice.column, offset, fields, "--columns");
            if (*slot % 3 == 1) {
                sd[*slot / 3] = ClassifyName(choice.key, layout).quantity == Quantity::Sd;
                spreadChosen[*slot / 3] = true;
            }
        }

        // Confidence limits stand for the SEM where no SEM or SD column is named, or where --columns
        // chose the limits and not the SEM: the lower limit takes the SEM's slot, the upper one is read
        // beside it.
        std::array<bool, 2> ci{};
        std::array<std::optional<std::size_t>, 2> uppers;
        for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
            const std::optional<std::size_t> lower = limits[2 * variable];
            const std::optional<std::size_t> upper = limits[2 * variable + 1];
            if (!lower && !upper)
                continue;
            const std::size_t spread = 3 * variable + 1;
            if (slots[spread] && !(limitChosen[variable] && !spreadChosen[variable]))
                continue;
            if (!lower || !upper) {
                const std::string have = LimitName(2 * variable + (lower ? 0 : 1), layout);
                const std::string missing = LimitName(2 * variable + (lower ? 1 : 0), layout);
                throw ReadError(m_hasHeader ? m_headerLine : m_line, 0, {},
                                have + " is named but not " + missing +
                                    ": the SEM is taken from both limits; name a column " + missing +
                                    ", or use --columns " + missing + "=NAME");
            }
            slots[spread] = lower;
            sd[variable] = false;
            ci[variable] = true;
            uppers[variable] = upper;
        }
        const auto slotName = [&](std::size_t k) {
            if (k % 3 == 1 && ci[k / 3])
                return LimitName(2 * (k / 3), layout);
            return SlotName(k, layout, sd[k / 3]);
        };

        std::optional<std::size_t> label;
        if (!m_options.labelColumn.empty())
            label = chosenColumn(m_options.labelColumn, offset, fields, "--by");

        const auto isSlotted = [&](std::size_t column) {
            return std::any_of(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(m_width),
                               [&](const auto &slot) { return slot == column; }) ||
                   uppers[0] == column || uppers[1] == column;
        };
        const bool anySlot = std::any_of(slots.begin(), slots.begin() + static_cast<std::ptrdiff_t>(m_width),
                                         [](const auto &slot) { return slot.has_value(); });
        if (m_hasHeader && !named && m_options.columns.empty()) {
            // Names that say nothing: the columns of numbers in order, the text columns aside.
            std::vector<std::size_t> numbers;
            std::vector<std::size_t> texts;
            for (std::size_t column = 0; column < fields; ++column) {
                if (column == rowNames || column == label)
                    continue;
                const std::string_view text = TrimSpaces(m_split[column]);
                (text.empty() || isNumber(text) ? numbers : texts).push_back(column);
            }
            if (numbers.size() != m_width)
                throw ReadError(m_line, 0, {},
                                std::to_string(numbers.size()) + " columns of numbers, expected " +
                                    std::to_string(m_width) + " (" + expectedText() +
                                    "); the header's names (" + Joined(m_header) +
                                    ") say none of them: name them " +
                                    (layout == Layout::Combine ? "mean, sem, n"
                                                               : "mean_x, sem_x, n_x, mean_y, sem_y, n_y") +
                                    ", or use --columns");
            for (std::size_t k = 0; k < m_width; ++k)
                slots[k] = numbers[k];
        } else if (!m_hasHeader) {
            std::size_t next = 0;
            for (std::size_t k = 0; k < m_width; ++k) {
                if (slots[k])
                    continue;
                while (next == label || isSlotted(next))
                    ++next;
                slots[k] = next++;
            }
        } else if (anySlot || named) {
            for (std::size_t k = 0; k < m_width; ++k) {
                if (slots[k])
                    continue;
                const std::string wanted = SlotName(k, layout, false);
                const std::string what =
                    k % 3 == 1 ? (layout == Layout::Combine ? "SEM or SD"
                                                            : wanted + " or " + SlotName(k, layout, true))
                               : wanted;
                throw ReadError(m_headerLine, 0, {},
                                "no " + what + " column among the header's names: " + Joined(m_header) +
                                    "; name it " + wanted + ", or use --columns " + wanted + "=NAME");
            }
        }
        for (std::size_t k = 0; k < m_width; ++k) {
            for (std::size_t j = 0; j < k; ++j) {
                if (slots[j] == slots[k])
                    throw ReadError(m_line, 0, {},
                                    "column " + std::to_string(*slots[k] + 1) + " is chosen as both " +
                                        slotName(j) + " and " + slotName(k));
            }
            for (std::size_t variable = 0; variable < 2; ++variable) {
                if (uppers[variable] == slots[k])
                    throw ReadError(m_line, 0, {},
                                    "column " + std::to_string(*slots[k] + 1) + " is chosen as both " +
                                        slotName(k) + " and " + LimitName(2 * variable + 1, layout));
            }
            if (label == slots[k])
                throw ReadError(m_line, 0, {},
                                "column " + std::to_string(*slots[k] + 1) + " is chosen as both " +
                                    slotName(k) + " and the label (--by)");
        }
        for (std::size_t variable = 0; variable < 2; ++variable) {
            if (uppers[variable] && uppers[variable] == label)
                throw ReadError(m_line, 0, {},
                                "column " + std::to_string(*label + 1) + " is chosen as both " +
                                    LimitName(2 * variable + 1, layout) + " and the label (--by)");
        }
        if (uppers[0] && uppers[0] == uppers[1])
            throw ReadError(m_line, 0, {},
                            "column " + std::to_string(*uppers[0] + 1) + " is chosen as both " +
                                LimitName(1, layout) + " and " + LimitName(3, layout));

        if (m_hasHeader && !label) {
            std::vector<std::size_t> texts;
            for (std::size_t column = 0; column < fields; ++column) {
                if (column == rowNames || isSlotted(column))
                    continue;
                const std::string_view text = TrimSpaces(m_split[column]);
                if (!text.empty() && !isNumber(text))
                    texts.push_back(column);
            }
            if (texts.size() == 1) {
                label = texts[0];
            } else if (texts.size() > 1) {
                std::vector<std::string> names;
                for (const std::size_t column : texts)
                    names.push_back(column >= offset ? m_header[column - offset] : std::string());
                throw ReadError(m_line, 0, {},
                                "several columns hold text (" + Joined(names) +
                                    "): choose the one that labels the rows with --by NAME");
            }
        }

        for (std::size_t k = 0; k < m_width; ++k)
            m_columns[k] = *slots[k];
        m_numberColumns.assign(m_columns.begin(), m_columns.begin() + static_cast<std::ptrdiff_t>(m_width));
        for (const std::optional<std::size_t> &upper : uppers) {
            if (upper)
                m_numberColumns.push_back(*upper);
        }
        m_sd = sd;
        m_ci = ci;
        m_label = label;
        m_rowNames = rowNames;
        m_offset = offset;
        if (m_hasHeader) {
            m_expected = fields;
        } else {
            std::size_t widest = label ? *label + 1 : 0;
            for (const std::size_t column : m_numberColumns)
                widest = std::max(widest, column + 1);
            m_expected = m_options.columns.empty() && !label ? m_width : std::max(widest, fields);
        }
        m_facts.labelled = m_facts.labelled || label.has_value();
        m_mapped = true;
    }

    // What the columns of a data row are, for a message about their count.
    std::string expectedText() const
    {
        if (!m_hasHeader && m_options.columns.empty() && m_options.labelColumn.empty())
            return m_options.layout == Layout::Combine ? "mean, SEM, n" : "mean, SEM and n of X, then of Y";
        std::vector<std::string> names;
        for (std::size_t column = 0; column < m_expected; ++column) {
            std::string name;
            if (column == m_rowNames) {
                name = "row names";
            } else if (m_hasHeader && column >= m_offset && column - m_offset < m_header.size()) {
                name = m_header[column - m_offset];
            } else if (column == m_label) {
                name = "label";
            } else {
                for (std::size_t k = 0; k < m_width; ++k) {
                    if (m_columns[k] == column)
                        name = k % 3 == 1 && m_ci[k / 3] ? LimitName(2 * (k / 3), m_options.layout)
                                                         : SlotName(k, m_options.layout, m_sd[k / 3]);
                }
                for (std::size_t k = m_width; k < m_numberColumns.size(); ++k) {
                    if (m_numberColumns[k] == column)
                        name = LimitName(m_ci[0] && k == m_width ? 1 : 3, m_options.layout);
                }
                if (name.empty())
                    name = "ignored";
            }
            names.push_back(name);
        }
        return Joined(names);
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

        m_texts.clear();
        for (const std::size_t column : m_numberColumns)
            m_texts.push_back(TrimSpaces(m_split[column])); // spaces inside quotes, as in " 10.5"
        if (m_label)
            m_texts.push_back(m_split[*m_label]);

        bool ambiguous = false;
        const bool decidedBefore = m_mark.has_value();
        for (std::size_t k = 0; k < m_numberColumns.size(); ++k) {
            const std::string_view text = m_texts[k];
            const FieldNumber number = ExamineNumber(text);
            const std::size_t field = m_numberColumns[k] + 1;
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
            for (std::size_t k = 0; k < m_numberColumns.size() && !decidedBefore; ++k)
                checkMark(ExamineNumber(m_texts[k]), m_numberColumns[k] + 1, m_texts[k]);
            if (!m_heldRows.empty())
                releaseHeld();
            emit(m_line, m_texts);
        } else if (ambiguous || !m_heldRows.empty()) {
            m_heldRows.add(m_line, m_texts);
        } else {
            emit(m_line, m_texts);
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
            what += "\"" + m_markText + "\" on line " + std::to_string(m_markLine) + " has a decimal " +
                    (comma ? "point" : "comma") + ": use one decimal mark in the whole file";
        throw ReadError(m_line, field, text, what);
    }

    void releaseHeld()
    {
        const std::int64_t line = m_line;
        m_heldRows.replay([&](std::int64_t heldLine, const std::vector<std::string_view> &texts) {
            m_line = heldLine;
            if (texts.empty())
                endDataset(DatasetEnd::Break);
            else
                emit(heldLine, texts);
        });
        m_line = line;
        m_ambiguousLine = 0;
    }

    void emit(std::int64_t line, const std::vector<std::string_view> &texts)
    {
        const DecimalMark mark = m_mark.value_or(DecimalMark::Point);
        TableRow row;
        row.line = line;
        row.mark = mark;
        for (std::size_t k = 0; k < m_width; ++k) {
            row.texts[k] = texts[k];
            row.fields[k] = m_columns[k] + 1;
            const NumberRead read = ReadWithMark(texts[k], mark);
            if (read.outOfRange)
                throw row.errorAt(k, "is out of range");
            row.values[k] = read.value;
        }
        std::array<double, 2> upper{};
        std::array<std::size_t, 2> upperAt{}; // index in texts and m_numberColumns
        for (std::size_t variable = 0, k = m_width; variable < 2; ++variable) {
            if (!m_ci[variable])
                continue;
            upperAt[variable] = k;
            const NumberRead read = ReadWithMark(texts[k], mark);
            if (read.outOfRange)
                throw ReadError(line, m_numberColumns[k] + 1, texts[k], "is out of range");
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
            if (m_sd[variable]) {
                row.values[3 * variable + 1] /= std::sqrt(value);
                row.semFromSd[variable] = true;
            }
            if (m_ci[variable]) {
                const std::size_t spread = 3 * variable + 1;
                const double mean = row.values[3 * variable];
                const double lower = row.values[spread];
                const std::size_t k = upperAt[variable];
                const std::string meanField = "field " + std::to_string(row.fields[3 * variable]);
                if (value < 2)
                    throw row.errorAt(n, "is out of range: n must be 2 or more to take the SEM from "
                                         "confidence limits");
                if (lower > mean)
                    throw row.errorAt(spread, "is above the mean in " + meanField +
                                                  ": a lower limit is at most the mean");
                if (upper[variable] < mean)
                    throw ReadError(line, m_numberColumns[k] + 1, texts[k],
                                    "is below the mean in " + meanField +
                                        ": an upper limit is at least the mean");
                // SEM = (upper - lower) / (2 t), t on n - 1 degrees of freedom; halved first when the
                // width itself would overflow.
                const double t = core::TwoSidedTFactor(m_options.ciLevel, value - 1);
                const double width = upper[variable] - lower;
                row.values[spread] =
                    std::isfinite(width) ? width / (2 * t) : (upper[variable] / 2 - lower / 2) / t;
                if (!std::isfinite(
                        row.values[spread])) // a low level's t below 1, limits near the double range
                    throw ReadError(
                        line, m_numberColumns[k] + 1, texts[k],
                        "is out of range: the SEM from these limits is beyond the largest number");
                row.semFromCi[variable] = true;
            }
        }
        if (m_label) {
            const std::string_view label = TrimSpaces(texts[m_numberColumns.size()]);
            if (m_lastLabel && *m_lastLabel != label)
                endDataset(DatasetEnd::Label);
            m_lastLabel = std::string(label);
            row.label = label;
        }
        m_sink.row(row);
    }

    void finish()
    {
        if (m_stage == Stage::Held) {
            m_line = m_heldLine;
            throw ReadError(m_heldLine, 0, {}, "could be a header or data: use --header or --no-header");
        }
        if (!m_heldRows.empty()) {
            const std::string decimal = PlainNumberText(
                m_ambiguousText,
                m_ambiguousText.find(',') != std::string::npos ? DecimalMark::Comma : DecimalMark::Point);
            const std::string grouped = PlainNumberText(
                m_ambiguousText,
                m_ambiguousText.find(',') != std::string::npos ? DecimalMark::Point : DecimalMark::Comma);
            throw ReadError(m_ambiguousLine, m_ambiguousField, m_ambiguousText,
                            "could be " + decimal + " or " + grouped +
                                ": use --decimal-comma or --decimal-point");
        }
        endDataset(DatasetEnd::EndOfText);
    }

    TextLines &m_lines;
    const ReadOptions &m_options;
    RowSink &m_sink;
    const std::size_t m_width;
    FieldSplitter m_split;
    bool m_separatorKnown = false;
    std::int64_t m_line = 0;
    Stage m_stage = Stage::First;

    std::vector<std::string> m_header;
    bool m_hasHeader = false;
    std::int64_t m_headerLine = 0;
    std::vector<std::string> m_held; // a first line of 0,1,2,… until the next line tells what it is
    std::int64_t m_heldLine = 0;
    std::size_t m_heldBreaks = 0;

    bool m_mapped = false;
    std::array<std::size_t, TableRow::kMaxValues> m_columns{};
    std::array<bool, 2> m_sd{};
    std::array<bool, 2> m_ci{};               // confidence limits instead of the SEM
    std::vector<std::size_t> m_numberColumns; // m_columns, then the upper limits
    std::optional<std::size_t> m_label;
    std::optional<std::size_t> m_rowNames;
    std::size_t m_offset = 0;
    std::size_t m_expected = 0;
    std::vector<std::string_view> m_texts;

    std::optional<DecimalMark> m_mark;
    std::int64_t m_markLine = 0;
    std::string m_markText;
    HeldRows m_heldRows;
    std::int64_t m_ambiguousLine = 0;
    std::size_t m_ambiguousField = 0;
    std::string m_ambiguousText;

    std::optional<std::string> m_lastLabel;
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
        const NameMeaning meaning = ClassifyName(key, layout);
        std::optional<std::size_t> slot = SlotOf(meaning, layout);
        if (const std::optional<std::size_t> limit = LimitOf(meaning, layout))
            slot = TableRow::kMaxValues + *limit;
        if (!slot) {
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
    case TextProblem::NotText:
        return "not a text file";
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
