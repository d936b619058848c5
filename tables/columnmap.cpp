/*
 * Works out, from an optional header and the first data row, which field of each row holds which
 * value, label or nothing, and throws a ReadError with advice when that cannot be settled. build
 * keeps the header and a pointer to the row's splitter, runs mapColumns and then drops the
 * pointer, so the splitter is read only during that call. mapColumns applies --ignore and --by,
 * places header-named values into one ValueSet per condition, lets --columns override them, turns
 * confidence limits into SEM sources, and falls back to column order where names are absent. Its
 * results (m_sets, m_labels, m_takes, m_roles, m_expected) feed the text helpers below.
 */
#include "tables/columnmap.h"

#include "core/numbertext.h"
#include "tables/columnnames.h"
#include "tables/fieldexcerpt.h"
#include "tables/numberfield.h"

#include <algorithm>
#include <cmath>

namespace tables {

// Slot index within a value set: 0 is the mean, 1 the SEM or SD, 2 the n, plus 3 for Y. The
// Combine layout takes only names without a variable (0), and the two-variable layout only names
// with one. For example, n of Y gives 3 + 2 = 5 and an SD of X gives 1. Limits and non-value names
// get no slot.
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
    // Limits are numbered 0..3: lower of X gives 0, upper of X 1, lower of Y 2 + 0 = 2, upper of Y
    // 2 + 1 = 3.
    return (name.variable == 2 ? 2 : 0) + (name.quantity == Quantity::Upper ? 1 : 0);
}

// Only digits, at most nine of them, so the std::stoul in chosenColumn cannot overflow even where
// unsigned long has 32 bits (999999999 fits). A name made only of digits is therefore always read
// as a position and is never looked up in the header.
bool IsPosition(std::string_view text)
{
    return !text.empty() && text.size() < 10 &&
           text.find_first_not_of("0123456789") == std::string_view::npos;
}

namespace {

std::string InQuotes(std::string_view text)
{
    // Appended rather than `"\"" + excerpt + "\""`, which GCC 12 at -O3 warns about (-Wrestrict) wrongly.
    std::string quoted(1, '"');
    quoted += FieldExcerpt(text);
    quoted += '"';
    return quoted;
}

// Surrounding spaces are trimmed first, so a cell such as " 3.5 " is judged by its digits alone.
bool isNumber(std::string_view field)
{
    return ExamineNumber(TrimSpaces(field)).kind == FieldNumber::Kind::Number;
}

} // namespace

// Even indices are lower limits and odd ones upper. The two-variable layout adds _x to 0 and 1 and
// _y to 2 and 3, matching LimitOf's numbering.
std::string LimitName(std::size_t limit, Layout layout)
{
    std::string name = limit % 2 == 0 ? "lower" : "upper";
    if (layout == Layout::TwoVariable)
        name += limit < 2 ? "_x" : "_y";
    return name;
}

// Values per set: the mean, spread and n of one variable, or those of X then of Y.
std::size_t Width(Layout layout)
{
    return layout == Layout::Combine ? 3 : 6;
}

// A slot's name as the options spell it; with sd, a spread slot reads "sd" instead of "sem". For
// example, slot 4 in the two-variable layout gives "sem_y", or "sd_y" when sd is set.
std::string SlotName(std::size_t slot, Layout layout, bool sd)
{
    static constexpr std::array<const char *, 3> kNames = {"mean", "sem", "n"};
    std::string name = slot % 3 == 1 && sd ? "sd" : kNames[slot % 3];
    if (layout == Layout::TwoVariable)
        name += slot < 3 ? "_x" : "_y";
    return name;
}

// Comma-separated, and an empty header name is shown as "(no name)" so the list never has a blank
// entry.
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

// The header is taken by value and kept; firstRow is reachable only through m_split while
// mapColumns runs.
void ColumnMap::build(std::vector<std::string> header, bool hasHeader, bool countingHeader,
                      std::int64_t headerLine, FieldSplitter &firstRow, std::int64_t line)
{
    m_header = std::move(header);
    m_hasHeader = hasHeader;
    m_countingHeader = countingHeader;
    m_headerLine = headerLine;
    m_split = &firstRow;
    m_line = line;
    mapColumns();
    // Cleared so that no later method reads the caller's splitter after build returns.
    m_split = nullptr;
}

// Describes the label columns joined by " and ". A column before the offset, or one with an empty
// header name, is the row names; a named column is quoted; without a header it is "column N",
// counted from 1.
std::string ColumnMap::labelSource() const
{
    std::string by;
    for (const std::size_t column : m_labels) {
        if (!by.empty())
            by += " and ";
        const bool rowNames = m_hasHeader && (column < m_offset || m_header[column - m_offset].empty());
        by += rowNames ? std::string("row names")
                       : (m_hasHeader ? quotedColumn(column) : "column " + std::to_string(column + 1));
    }
    return by;
}

// The column a --columns, --by or --ignore choice names.
std::size_t ColumnMap::chosenColumn(const std::string &column, std::size_t offset, std::size_t fields,
                                    std::string_view option) const
{
    // A position counts from 1 and must lie within this row's fields; it is returned as a 0-based
    // index.
    if (IsPosition(column)) {
        const std::size_t position = std::stoul(column);
        if (position < 1 || position > fields)
            throw ReadError(m_line, 0, {},
                            std::string(option) + " names column " + column + ", but the line has " +
                                std::to_string(fields) + (fields == 1 ? " field" : " fields"));
        return position - 1;
    }
    // Only a header gives names to look up, so a name without one is refused with advice to give a
    // position.
    if (!m_hasHeader)
        throw ReadError(m_line, 0, {},
                        std::string(option) + " names the column \"" + column +
                            "\", but there is no header line; give its position instead");
    for (std::size_t h = 0; h < m_header.size(); ++h) {
        // A header match adds offset, because header entry h sits in field h + offset when an
        // unnamed row-names field comes first.
        if (SameName(m_header[h], column))
            return h + offset;
    }
    throw ReadError(m_headerLine, 0, {},
                    std::string(option) + " names the column \"" + column +
                        "\", which is not in the header: " + Joined(m_header));
}

// A column as a message names it: its header name, else its position.
std::string ColumnMap::columnName(std::size_t column) const
{
    // A column before the offset, past the header or with an empty name falls back to its position
    // counted from 1.
    if (m_hasHeader && column >= m_offset && column - m_offset < m_header.size() &&
        !m_header[column - m_offset].empty())
        return m_header[column - m_offset];
    return std::to_string(column + 1);
}

// "column \"Weight\"", or "column 4" when it has no name.
std::string ColumnMap::columnPhrase(std::size_t column) const
{
    const std::string quoted = quotedColumn(column);
    // quotedColumn already writes "column 4" for an unnamed column, so "column " is prefixed only
    // to a quoted name.
    return quoted.front() == '"' ? "column " + quoted : quoted;
}

std::string ColumnMap::quotedColumn(std::size_t column) const
{
    if (m_hasHeader && column >= m_offset && column - m_offset < m_header.size() &&
        !m_header[column - m_offset].empty())
        return InQuotes(m_header[column - m_offset]);
    return "column " + std::to_string(column + 1);
}

// Whether --columns chooses the value this name stands for (or, for the mean, the paired column).
bool ColumnMap::chosenByOption(const ColumnName &name) const
{
    const Layout layout = m_options.layout;
    // True when any --columns key stands for the same slot or limit as name, so that the header's
    // own column gives way to the chosen one. A paired mean-and-spread column is matched only by a
    // key for slot 0, the plain mean or the mean of X.
    return std::any_of(m_options.columns.begin(), m_options.columns.end(), [&](const ColumnChoice &choice) {
        const ColumnName key = ClassifyColumn(choice.key, layout == Layout::TwoVariable);
        if (name.paired)
            return SlotOf(key, layout) == std::size_t{0};
        const std::optional<std::size_t> slot = SlotOf(name, layout);
        const std::optional<std::size_t> keySlot = SlotOf(key, layout);
        if (slot && keySlot)
            return *slot == *keySlot; // an SD chosen for an SEM's place, too
        // Two names without a limit index would compare equal as empty optionals, so the first
        // test stops a name that is no limit from matching.
        return LimitOf(name, layout) && LimitOf(name, layout) == LimitOf(key, layout);
    });
}

// Puts one named value column into its condition's set; false when it has no place there.
void ColumnMap::placeValue(ValueSet &set, std::size_t column, const ColumnName &name)
{
    const Layout layout = m_options.layout;
    const std::string &header = m_header[column - m_offset];
    // A paired column fills both the mean and the spread at once. It therefore clashes with an
    // earlier paired column, mean or spread, and its header must say which spread it holds.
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
    // A limit keeps its own index. A percentage found in its name is kept for the check against
    // --ci-level, and the last one named wins.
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
    // A second column for a slot that is already filled. An SEM and an SD for the same spread
    // settle on the SEM, whichever came first; any other pair is ambiguous and is refused with
    // advice to choose one.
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
    // The first column for this slot; for a spread slot, sd records whether it holds an SD.
    set.slots[*slot] = column;
    if (*slot % 3 == 1)
        set.sd[*slot / 3] = isSd;
}

// Limits stand for the SEM where no SEM or SD column is named, or where --columns chose the limits
// and not the SEM: the lower limit takes the SEM's slot, the upper one is read beside it.
void ColumnMap::useLimits(ValueSet &set, const std::array<bool, 2> &spreadChosen,
                          const std::array<bool, 2> &limitChosen)
{
    const Layout layout = m_options.layout;
    // Runs once for each variable: once in the Combine layout and twice in the two-variable one.
    for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
        const std::optional<std::size_t> lower = set.limits[2 * variable];
        const std::optional<std::size_t> upper = set.limits[2 * variable + 1];
        if (!lower && !upper)
            continue;
        const std::size_t spread = 3 * variable + 1;
        // Limits lose to a named spread unless --columns chose this variable's limits but not its
        // spread; limits that lose are marked unused.
        if ((set.slots[spread] || set.paired) && !(limitChosen[variable] && !spreadChosen[variable])) {
            for (const auto &limit : {lower, upper}) {
                if (limit)
                    m_roles[*limit] = Role::Unused;
            }
            continue;
        }
        // Both limits are needed to derive the SEM. The error points at the header line, or at the
        // data line when there is no header.
        if (!lower || !upper) {
            const std::string have = LimitName(2 * variable + (lower ? 0 : 1), layout);
            const std::string missing = LimitName(2 * variable + (lower ? 1 : 0), layout);
            throw ReadError(m_hasHeader ? m_headerLine : m_line, 0, {},
                            have + " is named but not " + missing + ": the SEM is taken from both limits",
                            {Advice::Kind::NameColumn, missing});
        }
        // The lower limit's field takes the spread slot with ci set, and the upper one goes to
        // uppers, so it is read as an extra value after the slots.
        set.slots[spread] = lower;
        set.sd[variable] = false;
        set.ci[variable] = true;
        set.uppers[variable] = upper;
    }
}

void ColumnMap::mapColumns()
{
    const Layout layout = m_options.layout;
    std::optional<std::size_t> unnamedFirst;
    if (m_hasHeader) {
        m_split->dropTrailingEmpty(m_header.size());
        // Compares the row's field count with the header's. One more field means the header lacks
        // a name for leading row names (offset 1). An equal count makes the first column unnamed
        // only when its header name is empty. Any other count is refused.
        if (m_split->count() == m_header.size() + 1) {
            m_offset = 1; // R's write.table: the header has no name for the row names
            unnamedFirst = 0;
        } else if (m_split->count() == m_header.size()) {
            if (m_header[0].empty())
                unnamedFirst = 0; // R's write.csv and pandas: an unnamed first column
        } else {
            throw ReadError(m_line, 0, {},
                            std::to_string(m_split->count()) +
                                (m_split->count() == 1 ? " field" : " fields") + ", but the header on line " +
                                std::to_string(m_headerLine) + " has " + std::to_string(m_header.size()) +
                                ": " + Joined(m_header));
        }
    }
    const std::size_t fields = m_split->count();
    // Every field starts Open. Each later step claims fields by changing their role, and whatever
    // is still Open is classified near the end.
    m_roles.assign(fields, Role::Open);

    // --ignore is applied before --by so that a column given to both can be detected.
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
            // Sets are matched by condition. The first named value takes over the initial empty
            // set and gives it its condition, so no empty set is left behind; each later new
            // condition gets a new set.
            if (set == sets.end()) {
                if (sets.size() == 1 && sets[0].condition.empty() && !named)
                    set = sets.begin();
                else
                    set = sets.insert(sets.end(), ValueSet{});
                set->condition = name.condition;
            }
            m_roles[column] = Role::Value;
            // Only unconditioned names can be overridden here, because --columns fills only the
            // first set.
            if (name.condition.empty() && chosenByOption(name)) {
                m_roles[column] = Role::Unused; // --columns says which column is this value
                named = true;
                continue;
            }
            placeValue(*set, column, name);
            named = true;
        }
    }
    std::array<bool, 2> spreadChosen{};
    std::array<bool, 2> limitChosen{};
    // Every --columns choice goes into the first set, which has no condition, because conditioned
    // names were skipped above whenever --columns is given.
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
        // A limit choice is recorded for its variable (limit / 2) so that useLimits lets it win
        // over a header-named spread.
        if (const std::optional<std::size_t> limit = LimitOf(key, layout)) {
            set.limits[*limit] = column;
            limitChosen[*limit / 2] = true;
            continue;
        }
        const std::optional<std::size_t> slot = SlotOf(key, layout);
        if (!slot)
            continue; // ParseColumnChoices let only known keys through
        // A different column that the header had put in this slot is marked unused instead of
        // staying a value.
        if (set.slots[*slot] && set.slots[*slot] != column)
            m_roles[*set.slots[*slot]] = Role::Unused;
        set.slots[*slot] = column;
        if (*slot % 3 == 1) {
            set.sd[*slot / 3] = key.quantity == Quantity::Sd;
            spreadChosen[*slot / 3] = true;
        }
    }
    // useLimits runs after --columns so that it knows which spreads and limits were chosen.
    for (ValueSet &set : sets)
        useLimits(set, spreadChosen, limitChosen);

    // A wide table: each condition must have all its values; a lone "geometric mean" is not one.
    if (sets.size() > 1) {
        for (const ValueSet &set : sets) {
            // A complete set has the mean, spread (from a slot or a paired column) and n of X. The
            // value columns of an incomplete condition go back to Open, end up among the unknown
            // columns and are refused below with their condition named.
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
        // If every condition was dropped, one empty set remains so that later code can always read
        // sets[0].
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
        const std::string_view text = TrimSpaces((*m_split)[column]);
        // An unnamed first column counts as row numbers only when this first row's cell reads
        // exactly 0 or 1, which becomes m_firstRowNumber. Any other number, or an empty cell, is
        // refused; text makes the column a label candidate.
        if (column == unnamedFirst) {
            const FieldNumber number = ExamineNumber(text);
            if (number.kind == FieldNumber::Kind::Number && (text == "0" || text == "1")) {
                m_roles[column] = Role::RowNumbers;
                m_rowNumbers = column;
                m_firstRowNumber = text == "0" ? 0 : 1;
            } else if (number.kind == FieldNumber::Kind::Number || text.empty()) {
                throw ReadError(m_line, column + 1, text,
                                "is in an unnamed first column that does not number the rows from 0 or 1",
                                {Advice::Kind::NotRowNumbers, {}, "1"});
            } else {
                candidates.push_back(column); // row names that are the groups' names
            }
            continue;
        }
        // Without usable names, leftover columns stay Open and are filled by position below.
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
            // A column whose header is no known name but whose first cell is text may label the
            // rows, flagged as weak. A number or empty cell, or a value name that found no place,
            // makes the column unknown, and it is refused below.
            if (!text.empty() && !isNumber(text) && names[column].kind != ColumnKind::Value) {
                candidates.push_back(column);
                weakLabel = true;
            } else {
                unknown.push_back(column);
            }
            break;
        }
    }

    // Reached when the header names columns but none of them as a value and --columns is absent.
    // The advice proposes --columns for the first Width columns whose cells are numbers or empty:
    // in the Combine layout, fields named A, B and C give "mean=A,sem=B,n=C".
    if (m_hasHeader && !m_countingHeader && !named && m_options.columns.empty()) {
        // Names that say nothing are never read by position: the fix is spelled out.
        std::vector<std::string> numbers;
        for (std::size_t column = 0; column < fields; ++column) {
            const std::string_view text = TrimSpaces((*m_split)[column]);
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
            choice += std::string(layout == Layout::Combine ? kCombineKeys[k] : kKeys[k]) + "=" + numbers[k];
        }
        throw ReadError(m_headerLine, 0, {},
                        "the header names no mean, SEM, SD or n column: " + Joined(m_header),
                        {Advice::Kind::Columns, {}, {}, choice});
    }
    ValueSet &set = sets[0];
    if (!m_hasHeader || m_countingHeader) {
        // Without names the columns are taken in order, a --by column aside.
        std::size_t next = 0;
        // A column is taken when it already has a role, may be a label, or already fills a slot or
        // an upper limit.
        const auto taken = [&](std::size_t column) {
            return m_roles[column] != Role::Open ||
                   std::find(candidates.begin(), candidates.end(), column) != candidates.end() ||
                   std::any_of(set.slots.begin(), set.slots.begin() + static_cast<std::ptrdiff_t>(m_width),
                               [&](const auto &slot) { return slot == column; }) ||
                   set.uppers[0] == column || set.uppers[1] == column;
        };
        for (std::size_t k = 0; k < m_width; ++k) {
            if (set.slots[k])
                continue;
            while (next < fields && taken(next))
                ++next;
            // next can run past the last field when the row is short. The slot then holds an index
            // at or past the field count and gets no role.
            set.slots[k] = next++;
            if (*set.slots[k] < fields)
                m_roles[*set.slots[k]] = Role::Value;
        }
        if (m_countingHeader) {
            // Names that are positions, fewer than the values need: the rows have no fields for the rest.
            std::size_t needed = 0;
            // For example, Combine slots at fields 0, 1 and 3 give needed = 4, so a row of 3
            // fields is refused.
            for (std::size_t k = 0; k < m_width; ++k)
                needed = std::max(needed, *set.slots[k] + 1);
            if (needed > fields)
                throw ReadError(m_line, 0, {},
                                std::to_string(fields) + " fields, expected " + std::to_string(needed) +
                                    " (" + (m_rowNumbers ? "row names, " : "") + defaultColumnsText() + ")");
            // A counting header leaves no room for a spare field besides the values and the label
            // candidates.
            for (std::size_t column = 0; column < fields; ++column) {
                if (m_roles[column] == Role::Open &&
                    std::find(candidates.begin(), candidates.end(), column) == candidates.end())
                    throw ReadError(m_line, 0, {},
                                    std::to_string(fields) + " fields, expected " + std::to_string(m_width) +
                                        " (" + defaultColumnsText() + ")");
            }
        }
    } else if (!set.paired) {
        // With names, every slot must be named. The first gap throws, so the loop completes only
        // when all slots are filled.
        for (std::size_t k = 0; k < m_width; ++k) {
            if (set.slots[k])
                continue;
            // Before a missing spread is reported, this first row's mean cell is checked for a
            // plus-minus sign, "+/-" or a closing parenthesis. These show a mean and a spread in
            // one cell, which gets a more useful message.
            if (k % 3 == 1 && set.slots[3 * (k / 3)]) {
                const std::string_view mean = TrimSpaces((*m_split)[*set.slots[3 * (k / 3)]]);
                if (mean.find("\xC2\xB1") != std::string_view::npos ||
                    mean.find("+/-") != std::string_view::npos || (!mean.empty() && mean.back() == ')'))
                    throw ReadError(m_line, *set.slots[3 * (k / 3)] + 1, mean,
                                    "holds a mean and a spread, but the header does not say which spread: "
                                    "name the column \"Mean \u00B1 SEM\" or \"Mean \u00B1 SD\"");
            }
            const std::string wanted = SlotName(k, layout, false);
            // In the two-variable layout a missing slot 4 asks for "sem_y or sd_y".
            const std::string what =
                k % 3 == 1
                    ? (layout == Layout::Combine ? "SEM or SD" : wanted + " or " + SlotName(k, layout, true))
                    : wanted;
            throw ReadError(m_headerLine, 0, {},
                            "no " + what + " column among the header's names: " + Joined(m_header),
                            {Advice::Kind::NameColumn, wanted});
        }
    } else if (!set.slots[2]) {
        // A paired column supplies both the mean and the spread, so only n can be missing.
        throw ReadError(m_headerLine, 0, {}, "no n column among the header's names: " + Joined(m_header),
                        {Advice::Kind::NameColumn, "n"});
    }

    // Only the first unknown column is reported. A value name with a condition comes from a
    // wide-table condition dropped above.
    if (!unknown.empty()) {
        const std::size_t column = unknown.front();
        const ColumnName &name = names[column];
        if (name.kind == ColumnKind::Value && !name.condition.empty())
            throw ReadError(m_headerLine, 0, {},
                            columnPhrase(column) + " is a value of \"" + name.condition +
                                "\", which lacks its mean, SEM (or SD or limits) or n",
                            {Advice::Kind::Ignore, {}, columnName(column)});
        throw ReadError(
            m_headerLine, 0, {},
            columnPhrase(column) +
                " is neither a value (mean, SEM, SD, n, limits) nor a column that labels the rows",
            {Advice::Kind::ByOrIgnore, {}, columnName(column)});
    }

    // The labels: --by's columns, else the one column that can label the rows.
    if (labels.empty() && !candidates.empty()) {
        // Several candidates are ambiguous. The message lists them separated by ", ", while the
        // advice gets them joined by commas alone.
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
        // m_weakLabel is set only here, for a guessed label; a --by choice never sets it.
        m_weakLabel = weakLabel;
    } else {
        for (const std::size_t column : candidates) {
            if (m_roles[column] == Role::Open)
                m_roles[column] = Role::Ignored; // --by chose other columns; the reading says so
        }
    }

    // Distinctness is checked before the results are stored, so a failed check leaves m_sets and
    // m_labels as they were.
    checkDistinct(sets, labels);
    m_sets = std::move(sets);
    m_labels = std::move(labels);
    m_takes.clear();
    // For each set, m_takes lists the fields to read in slot order, then any upper limits; first
    // is the index where the set starts. In the Combine layout a set with limits gives mean,
    // lower, n and upper, four takes, so the next set starts at 4.
    for (ValueSet &each : m_sets) {
        each.first = m_takes.size();
        for (std::size_t k = 0; k < m_width; ++k) {
            // A paired column is read twice, once for its mean and once for its spread, in slots 0
            // and 1.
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
            // Names give a percentage and --ci-level gives a fraction, so 95 in a name matches a
            // level of 0.95; any difference over 1e-12 is refused.
            if (m_options.ciLevelGiven && std::abs(*each.ciPercent / 100 - m_options.ciLevel) > 1e-12)
                throw ReadError(m_headerLine, 0, {},
                                "the limits' names say " + core::RealText(*each.ciPercent) +
                                    "%, but --ci-level gives " + core::RealText(100 * m_options.ciLevel) +
                                    "%",
                                {Advice::Kind::CiLevel, {}, {}, core::RealText(*each.ciPercent)});
        }
    }
    // With a header, every row must have all its fields. Without one, the count is Width when
    // neither --columns nor a label is in play; otherwise it is the larger of this row's field
    // count and the widest column read.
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
    // A label that every row has to itself cannot be what groups the rows: an ID column of text, or
    // the column that numbers a wide table's experiments, whose conditions are the groups.
    m_idCheck = m_options.labelColumns.empty() && !m_labels.empty() && (m_weakLabel || m_sets.size() > 1);
    // Runs last because it reads m_sets, m_labels and the roles set above.
    describeReading();
}

// Refuses any field given two jobs within one set: two slots, a slot and an upper limit, a slot or
// an upper limit and a --by label, or the upper limits of X and Y. Positions in the messages count
// from 1, and a spread slot read from limits is named as the lower limit.
void ColumnMap::checkDistinct(const std::vector<ValueSet> &sets, const std::vector<std::size_t> &labels) const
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
                                    "column " + std::to_string(*set.slots[k] + 1) + " is chosen as both " +
                                        slotName(j) + " and " + slotName(k));
            }
            for (std::size_t variable = 0; variable < 2; ++variable) {
                if (set.uppers[variable] == set.slots[k])
                    throw ReadError(m_line, 0, {},
                                    "column " + std::to_string(*set.slots[k] + 1) + " is chosen as both " +
                                        slotName(k) + " and " + LimitName(2 * variable + 1, layout));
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

std::string ColumnMap::defaultColumnsText() const
{
    // Names the default column order in messages about fields taken by position.
    return m_options.layout == Layout::Combine ? "mean, SEM, n" : "mean, SEM and n of X, then of Y";
}

// The parts of the reading line that the columns give; the datasets and the decimal mark come at
// the end.
void ColumnMap::describeReading()
{
    m_readingParts.clear();
    const bool named = m_hasHeader && !m_countingHeader;
    const ValueSet &set = m_sets[0];
    const auto column = [&](std::size_t c) {
        return named ? quotedColumn(c) : "column " + std::to_string(c + 1);
    };
    // The parts for single values are left out when the order alone explains them: no header with
    // neither --columns nor labels, or a plain header.
    const bool positional = (!named && m_options.columns.empty() && m_labels.empty()) || plainHeader();
    if (!positional) {
        // Only the first set's columns are described; any further sets add only the list of their
        // conditions.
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
                    // The level shown comes from the limits' names unless --ci-level was given,
                    // and is in percent either way.
                    const double level =
                        set.ciPercent && !m_options.ciLevelGiven ? *set.ciPercent : 100 * m_options.ciLevel;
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
    // Ignored columns were excluded by --ignore, by a summary name or as label candidates that
    // were not chosen. Unused ones held a value that another column replaced or made redundant.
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
bool ColumnMap::plainHeader() const
{
    // Any inference rules it out: several sets, a paired column, labels, row numbers, an offset or
    // extra fields.
    if (!m_hasHeader || m_countingHeader || m_sets.size() != 1 || m_sets[0].paired || !m_labels.empty() ||
        m_rowNumbers || m_offset != 0 || m_header.size() != m_width)
        return false;
    const ValueSet &set = m_sets[0];
    // Slot k must be field k with a plain SEM. Its name, after NormalName and with spaces,
    // underscores and dots removed, must be mean, sem or n. The two-variable layout also wants one
    // mark at either end, x or 1 for the first three and y or 2 for the last three: "mean_x"
    // becomes "meanx" and passes, and so does "1n".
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
            const bool marked = name.size() == plain.size() + 1 &&
                                ((name.starts_with(plain) && marks.find(name.back()) != std::string::npos) ||
                                 (name.ends_with(plain) && marks.find(name.front()) != std::string::npos));
            if (!marked)
                return false;
        }
    }
    return true;
}

// What the columns of a data row are, for a message about their count.
std::string ColumnMap::expectedText() const
{
    // Without a header or options, the default order says it all. Otherwise each expected field is
    // named by its header name, else as row names, label, its value name or ignored.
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

// Searches every set. A spread slot read from limits is named as its lower limit, an upper limit
// by its own name, and a field in no slot is just "value".
std::string ColumnMap::valueName(std::size_t column) const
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

} // namespace tables
