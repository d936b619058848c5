#include "tables/tablereader.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/semfromspread.h"
#include "tables/columnmap.h"
#include "tables/columnnames.h"
#include "tables/decimalmark.h"
#include "tables/fieldsplitter.h"
#include "tables/heldrows.h"
#include "tables/reportreader.h"
#include "tables/textlines.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <span>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace tables {

namespace {

constexpr std::size_t kMaxHeaderLines = 3; // pandas' MultiIndex: variable, statistic, index name

// a == b for the short texts of labels, without a call to memcmp: up to 16 bytes as two words each that
// overlap as much as they must.
[[gnu::always_inline]] inline bool SameText(std::string_view a, std::string_view b)
{
    const std::size_t size = a.size();
    if (size != b.size())
        return false;
    const auto same = [&](auto word, std::size_t at) {
        decltype(word) left = 0;
        decltype(word) right = 0;
        std::memcpy(&left, a.data() + at, sizeof word);
        std::memcpy(&right, b.data() + at, sizeof word);
        return left == right;
    };
    if (size >= 8 && size <= 16)
        return same(std::uint64_t{}, 0) && same(std::uint64_t{}, size - 8);
    if (size >= 4 && size < 8)
        return same(std::uint32_t{}, 0) && same(std::uint32_t{}, size - 4);
    if (size < 4) {
        for (std::size_t k = 0; k < size; ++k) {
            if (a[k] != b[k])
                return false;
        }
        return true;
    }
    return a == b;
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

class Reader
{
public:
    // `ahead`: the first lines, already taken from `lines`.
    Reader(TextLines &lines, const std::vector<std::string> &ahead, const ReadOptions &options, RowSink &sink)
        : m_lines(lines), m_ahead(ahead), m_options(options), m_sink(sink), m_width(Width(options.layout))
    {
    }

    TableFacts run()
    {
        for (std::size_t k = 0; k < m_ahead.size(); ++k) {
            m_line = static_cast<std::int64_t>(k) + 1;
            line(m_ahead[k]);
        }
        std::string_view text;
        while (m_lines.next(text)) {
            checkCancel();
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

    void checkCancel() const
    {
        if (m_options.cancel != nullptr && m_options.cancel->load(std::memory_order_relaxed))
            throw ReadCancelled{};
    }

    void line(std::string_view text)
    {
        if (!m_fastColumns.empty() && fastRow(text))
            return;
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
        std::fill(m_lastLabels.begin(), m_lastLabels.end(),
                  std::string()); // labels do not carry over a break
    }

    void endDataset(DatasetEnd why)
    {
        if (m_rowsInDataset > 0)
            ++m_datasets;
        m_rowsInDataset = 0;
        m_sink.datasetEnd(why);
    }

    std::string reading() const
    {
        std::vector<std::string> parts = m_map.readingParts();
        if (!m_map.labels().empty() || m_map.sets().size() > 1) {
            const std::string by = m_map.labelSource();
            if (m_options.layout == Layout::TwoVariable) {
                parts.push_back("labels from " + by);
            } else {
                std::string sets =
                    core::IntegerText(m_datasets) + (m_datasets == 1 ? " data set" : " data sets");
                if (!by.empty())
                    sets += " by " + by;
                parts.push_back(sets);
            }
        }
        if (m_decision.inferred() && m_decision.mark() == DecimalMark::Comma)
            parts.push_back("decimal comma");
        if (const TextLines::Encoding encoding = m_lines.encoding();
            encoding != TextLines::Encoding::Utf8 && encoding != TextLines::Encoding::Utf8Bom)
            parts.emplace_back(EncodingName(encoding));
        std::string joined;
        for (const std::string &part : parts)
            joined += (joined.empty() ? "" : ", ") + part;
        return joined;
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

    void mapColumns()
    {
        m_map.build(m_header, m_hasHeader, m_countingHeader, m_headerLine, m_split, m_line);
        m_nextRowNumber = m_map.firstRowNumber();
        // Two-variable rows are calculations, each its own: they keep their order.
        m_grouped =
            m_options.layout == Layout::Combine && (!m_map.labels().empty() || m_map.sets().size() > 1);
        m_facts.labelled = m_facts.labelled || !m_map.labels().empty() || m_map.sets().size() > 1;
        m_lastLabels.assign(m_map.labels().size(), std::string());
        m_mapped = true;
    }

    void dataRow()
    {
        if (!m_mapped)
            mapColumns();
        m_split.dropTrailingEmpty(m_map.expected());
        if (m_split.count() != m_map.expected())
            throw ReadError(m_line, 0, {},
                            std::to_string(m_split.count()) + (m_split.count() == 1 ? " field" : " fields") +
                                ", expected " + std::to_string(m_map.expected()) + ": " +
                                m_map.expectedText());
        if (m_map.rowNumbers()) {
            const std::string_view text = TrimSpaces(m_split[*m_map.rowNumbers()]);
            if (text != std::to_string(m_nextRowNumber))
                throw ReadError(m_line, *m_map.rowNumbers() + 1, text,
                                "is in an unnamed first column that numbers the rows, where " +
                                    std::to_string(m_nextRowNumber) + " would be",
                                {Advice::Kind::NotRowNumbers, {}, "1"});
            ++m_nextRowNumber;
        }

        m_texts.clear();
        for (const Take &take : m_map.takes()) {
            const std::string_view cell =
                TrimSpaces(m_split[take.column]); // spaces inside quotes, as " 10.5"
            if (take.part == Part::Whole)
                m_texts.push_back(cell);
            else if (take.part == Part::PairMean)
                m_texts.push_back(pairParts(cell, take.column).first);
            else
                m_texts.push_back(pairParts(cell, take.column).second);
        }
        if (!m_map.labels().empty()) {
            m_labelParts.resize(m_map.labels().size());
            for (std::size_t k = 0; k < m_map.labels().size(); ++k)
                m_labelParts[k] = TrimSpaces(m_split[m_map.labels()[k]]);
            m_texts.push_back(labelText());
        }

        bool open = false;
        const bool decidedBefore = m_decision.mark().has_value();
        // Once the mark is known, nearly every field is a plain decimal, read here once and for all.
        bool allRead = decidedBefore;
        m_values.resize(m_map.takes().size());
        for (std::size_t k = 0; k < m_map.takes().size(); ++k) {
            const std::string_view text = m_texts[k];
            if (allRead && ReadPlainDecimal(text, *m_decision.mark(), m_values[k]))
                continue;
            allRead = false;
            const FieldNumber number = ExamineNumber(text);
            const std::size_t field = m_map.takes()[k].column + 1;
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
            open = m_decision.observe(number, text, field, m_line, m_split.separator()) || open;
        }
        if (m_decision.mark()) {
            // Fields before the one that decided were read before it was known.
            for (std::size_t k = 0; k < m_map.takes().size() && !decidedBefore; ++k)
                m_decision.check(ExamineNumber(m_texts[k]), m_texts[k], m_map.takes()[k].column + 1, m_line);
            if (!m_heldRows.empty())
                releaseHeld();
            take(m_line, m_texts, allRead ? m_values.data() : nullptr);
        } else if (open || !m_heldRows.empty()) {
            m_heldRows.add(m_line, m_texts);
            return;
        } else {
            take(m_line, m_texts);
        }
        if (!m_fastChecked)
            prepareFastRows();
    }

    // The row's label from the cells of its label columns in m_labelParts. A cell left empty under another
    // continues its label: merged cells export so.
    std::string_view labelText()
    {
        if (m_labelParts.size() == 1) {
            // One label column, nearly always: the cell itself, or the label above it.
            const std::string_view part = m_labelParts[0];
            if (part.empty())
                return m_lastLabels[0];
            if (!SameText(part, m_lastLabels[0]))
                m_lastLabels[0].assign(part);
            return part;
        }
        for (std::size_t k = 0; k < m_labelParts.size(); ++k) {
            // Mostly the label of the row before: looked at, not copied again.
            if (!m_labelParts[k].empty() && !SameText(m_labelParts[k], m_lastLabels[k]))
                m_lastLabels[k].assign(m_labelParts[k]);
        }
        m_label.clear();
        for (std::size_t k = 0; k < m_lastLabels.size(); ++k) {
            if (k > 0)
                m_label += " / ";
            m_label += m_lastLabels[k];
        }
        return m_label;
    }

    // Once the columns are known, nearly every line of a long table is the same shape: unquoted fields
    // without spaces at their ends, each number an optional "-" and up to 19 digits with at most one
    // decimal mark, once that mark is known (before, whole numbers only, which leave it open). fastRow()
    // cuts such a line and reads its numbers in one pass. Not for spaces as the separator (a run of them
    // is one), row numbers or "mean ± SEM" cells.
    void prepareFastRows()
    {
        m_fastChecked = true;
        if (!m_options.fastRows || m_split.separator() == ' ' || m_map.rowNumbers())
            return;
        std::vector<FastColumn> columns(m_map.expected());
        const auto place = [&](std::size_t column, FastColumn::Kind kind, std::size_t index) {
            if (column >= columns.size() || columns[column].kind != FastColumn::Kind::Skip)
                return false;
            columns[column] = {kind, index};
            return true;
        };
        for (std::size_t k = 0; k < m_map.takes().size(); ++k) {
            const Take &take = m_map.takes()[k];
            if (take.part != Part::Whole || !place(take.column, FastColumn::Kind::Number, k))
                return;
        }
        for (std::size_t k = 0; k < m_map.labels().size(); ++k) {
            if (!place(m_map.labels()[k], FastColumn::Kind::Label, k))
                return;
        }
        m_fastColumns = std::move(columns);
        m_texts.resize(m_map.takes().size() + (m_map.labels().empty() ? 0 : 1));
        m_values.resize(m_map.takes().size());
        m_labelParts.resize(m_map.labels().size());
    }

    // A line as prepareFastRows() describes it, read and taken as dataRow() would; false, with nothing
    // taken, for any other line, which then goes the general way. m_texts, m_values and m_labelParts keep
    // the sizes prepareFastRows() gave them: dataRow() fills them to the same.
    bool fastRow(std::string_view text)
    {
        const char *p = text.data();
        const char *const end = p + text.size();
        // A comment, a blank line and spaces to trim all start so. Rows held for the decimal mark keep
        // those after them waiting too.
        if (p == end || *p == '#' || *p == ' ' || *p == '\t' || !m_heldRows.empty())
            return false;
        const char separator = m_split.separator();
        // No line holds a NUL: without a decimal mark, only whole numbers are read.
        const std::optional<DecimalMark> decided = m_decision.mark();
        const char mark = !decided ? '\0' : *decided == DecimalMark::Point ? '.' : ',';
        for (std::size_t c = 0; c < m_fastColumns.size(); ++c) {
            if (c > 0) {
                if (p == end)
                    return false; // too few fields
                ++p;              // the separator
            }
            const FastColumn column = m_fastColumns[c];
            if (column.kind == FastColumn::Kind::Number) {
                const char *const stop = ScanPlainDecimal(p, end, mark, m_values[column.index]);
                if (stop == nullptr || (stop != end && *stop != separator))
                    return false;
                m_texts[column.index] = std::string_view(p, static_cast<std::size_t>(stop - p));
                p = stop;
                continue;
            }
            const char *const start = p;
            for (; p != end && *p != separator; ++p) {
                if (*p == '"')
                    return false;
            }
            const auto isSpace = [](char c) { return c == ' ' || c == '\t'; };
            if (start != p && (isSpace(*start) || isSpace(p[-1])))
                return false;
            if (column.kind == FastColumn::Kind::Label)
                m_labelParts[column.index] = std::string_view(start, static_cast<std::size_t>(p - start));
        }
        if (p != end)
            return false; // more fields
        if (!m_labelParts.empty())
            m_texts.back() = labelText();
        take(m_line, m_texts, m_values.data());
        return true;
    }

    void releaseHeld()
    {
        const std::int64_t line = m_line;
        m_heldRows.forEach([&](std::int64_t heldLine, const std::vector<std::string_view> &texts,
                               std::span<const double>, std::uint64_t) {
            checkCancel();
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
        m_decision.forgetOpen();
    }

    // A row whose decimal mark is known: on to the sink, or gathered with its stretch when its label
    // decides which dataset it joins.
    // `values`: the texts' values when they were read already.
    void take(std::int64_t line, const std::vector<std::string_view> &texts, const double *values = nullptr)
    {
        if (m_grouped)
            gather(line, texts, values);
        else
            emit(line, texts, m_map.sets()[0], m_map.labels().empty() ? std::string_view() : texts.back(),
                 values);
    }

    std::string groupKey(const std::vector<std::string_view> &texts, const ValueSet &set) const
    {
        std::string key = m_map.labels().empty() ? std::string() : std::string(texts.back());
        if (m_map.sets().size() > 1) {
            if (!key.empty())
                key += " / ";
            key += set.condition;
        }
        return key;
    }

    // The gathered stretch, one dataset for each label in the order the labels first appear.
    // A row of a labelled stretch, held until the stretch ends; its label's group is noted as it comes, so
    // that a stretch whose labels never come back is handed on in one pass, and in parts once it is long:
    // memory holds a part, not the stretch.
    void gather(std::int64_t line, const std::vector<std::string_view> &texts, const double *values)
    {
        Stretch &stretch = m_stretch;
        ++stretch.rows;
        if (m_map.idCheck() && !stretch.labelRepeated)
            stretch.labelRepeated = !stretch.labels.emplace(texts.back()).second;
        for (const ValueSet &set : m_map.sets()) {
            if (m_map.sets().size() == 1 ? SameText(texts.back(), stretch.last)
                                         : groupKey(texts, set) == stretch.last)
                continue;
            std::string key = groupKey(texts, set);
            const auto [it, added] =
                stretch.groups.emplace(key, static_cast<std::uint32_t>(stretch.groups.size()));
            if (!added && stretch.handedAny)
                throw ReadError(line, 0, {},
                                "has the label \"" + key +
                                    "\" again, far below its data set, which was handed on already: in a "
                                    "long table, sort the rows by their labels");
            stretch.interleaved = stretch.interleaved || !added;
            stretch.last = std::move(key);
        }
        // Once a part has been handed on, a key that comes back is refused above, so nothing after it
        // can be regrouped: the rows go straight on, in order, without being held.
        if (stretch.handedAny && m_groupRows.empty()) {
            handOn(line, texts, values);
            return;
        }
        // The values go with the texts, so that they need not be read again when the rows are handed on.
        m_groupRows.add(line, texts,
                        values != nullptr ? std::span(values, m_map.takes().size())
                                          : std::span<const double>());
        if (!stretch.interleaved && m_groupRows.memoryBytes() >= kHandOnBytes)
            handOnInOrder();
    }

    // Hands on the held rows in the order they came, a dataset ending where the key changes; a stretch
    // handed on in parts continues the last part's dataset.
    void handOnInOrder()
    {
        m_groupRows.forEach(
            [&](std::int64_t line, const std::vector<std::string_view> &texts, std::span<const double> values,
                std::uint64_t) { handOn(line, texts, values.empty() ? nullptr : values.data()); });
        m_groupRows.clear();
    }

    // One row of a stretch handed on in order.
    void handOn(std::int64_t line, const std::vector<std::string_view> &texts, const double *values)
    {
        Stretch &stretch = m_stretch;
        m_line = line;
        for (const ValueSet &set : m_map.sets()) {
            // With one set the label is the key: no string is built for the rows of a group.
            std::string_view key = texts.back();
            if (m_map.sets().size() > 1) {
                m_builtKey = groupKey(texts, set);
                key = m_builtKey;
            }
            const bool sameKey = stretch.handedAny && SameText(key, stretch.handedLast);
            if (stretch.handedAny && !sameKey)
                endDataset(DatasetEnd::Label);
            if (!sameKey)
                stretch.handedLast.assign(key);
            stretch.handedAny = true;
            emit(line, texts, set, key, values);
        }
    }

    // The gathered stretch, one dataset for each label in the order the labels first appear.
    void flushGroups()
    {
        if (m_groupRows.empty() && !m_stretch.handedAny) {
            m_stretch = Stretch{};
            return;
        }
        if (m_map.idCheck() && m_stretch.rows > 1 && !m_stretch.labelRepeated) {
            const std::string name = m_map.columnName(m_map.labels().front());
            m_groupRows.clear();
            m_stretch = Stretch{};
            throw ReadError(m_headerLine, 0, {},
                            m_map.columnPhrase(m_map.labels().front()) + " gives every row its own label",
                            {Advice::Kind::EveryRowOwnLabel, {}, name});
        }
        if (!m_stretch.interleaved) {
            handOnInOrder(); // continues what was handed on
            m_stretch = Stretch{};
        } else {
            const Stretch stretch = std::exchange(m_stretch, Stretch{});
            struct Place
            {
                std::uint32_t group;
                std::uint32_t set;
                std::uint64_t where;
            };
            std::vector<Place> places;
            places.reserve(static_cast<std::size_t>(stretch.rows) * m_map.sets().size());
            m_groupRows.forEach([&](std::int64_t, const std::vector<std::string_view> &texts,
                                    std::span<const double>, std::uint64_t where) {
                checkCancel();
                for (std::size_t s = 0; s < m_map.sets().size(); ++s)
                    places.push_back({stretch.groups.at(groupKey(texts, m_map.sets()[s])),
                                      static_cast<std::uint32_t>(s), where});
            });
            std::stable_sort(places.begin(), places.end(),
                             [](const Place &a, const Place &b) { return a.group < b.group; });
            for (std::size_t k = 0; k < places.size(); ++k) {
                if (k > 0 && places[k].group != places[k - 1].group)
                    endDataset(DatasetEnd::Label);
                const ValueSet &set = m_map.sets()[places[k].set];
                m_groupRows.at(places[k].where, [&](std::int64_t line,
                                                    const std::vector<std::string_view> &texts,
                                                    std::span<const double> values) {
                    m_line = line;
                    emit(line, texts, set, groupKey(texts, set), values.empty() ? nullptr : values.data());
                });
            }
        }
        m_groupRows.clear();
    }

    void emit(std::int64_t line, const std::vector<std::string_view> &texts, const ValueSet &set,
              std::string_view label, const double *values = nullptr)
    {
        const DecimalMark mark = m_decision.mark().value_or(DecimalMark::Point);
        // One row, its values written over for each: building a new one took longer than filling it.
        TableRow &row = m_row;
        row.line = line;
        row.mark = mark;
        row.x.semFrom = row.y.semFrom = SemSource::Sem;
        // The set's takes hold mean, SEM (or SD, or lower limit) and n of each variable in this order.
        std::size_t at = set.first;
        for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
            Measurement &measured = variable == 0 ? row.x : row.y;
            for (RowValue *value : {&measured.mean, &measured.sem, &measured.n}) {
                value->text = texts[at];
                value->field = m_map.takes()[at].column + 1;
                if (values != nullptr) {
                    value->value = values[at];
                } else {
                    const NumberRead read = ReadWithMark(texts[at], mark);
                    if (read.outOfRange)
                        throw row.errorAt(*value, "is out of range");
                    value->value = read.value;
                }
                ++at;
            }
        }
        // The upper limits follow, for each variable whose SEM comes from limits.
        std::array<RowValue, 2> upper{};
        for (std::size_t variable = 0; variable < 2; ++variable) {
            if (!set.ci[variable])
                continue;
            upper[variable].text = texts[at];
            upper[variable].field = m_map.takes()[at].column + 1;
            const NumberRead read =
                values != nullptr ? NumberRead{values[at], false} : ReadWithMark(texts[at], mark);
            if (read.outOfRange)
                throw row.errorAt(upper[variable], "is out of range");
            upper[variable].value = read.value;
            ++at;
        }
        for (std::size_t variable = 0; variable < m_width / 3; ++variable) {
            Measurement &measured = variable == 0 ? row.x : row.y;
            const double n = measured.n.value;
            if (n != std::trunc(n))
                throw row.errorAt(measured.n, "is not a whole number, as n must be");
            if (m_options.layout == Layout::Combine) {
                if (n < 1 || n > static_cast<double>(core::kMaxPooledN))
                    throw row.errorAt(measured.n, "is out of range: n must be 1 to " +
                                                      core::IntegerText(core::kMaxPooledN));
            } else if (n < 1) {
                throw row.errorAt(measured.n, "is out of range: n must be 1 or more");
            }
            if (set.sd[variable]) {
                measured.sem.value = core::SemFromSd(measured.sem.value, n);
                measured.semFrom = SemSource::Sd;
            }
            if (set.ci[variable])
                semFromLimits(row, measured, upper[variable], set);
        }
        if (!m_map.labels().empty() || m_map.sets().size() > 1)
            row.label = label;
        else
            row.label.reset();
        ++m_rowsInDataset;
        checkCancel();
        m_sink.row(row);
    }

    // The SEM of `measured` from its lower limit, read into its SEM, and `upper`.
    void semFromLimits(const TableRow &row, Measurement &measured, const RowValue &upper,
                       const ValueSet &set) const
    {
        const double n = measured.n.value;
        const double mean = measured.mean.value;
        const double lower = measured.sem.value;
        const std::string meanField = "field " + std::to_string(measured.mean.field);
        if (n < 2)
            throw row.errorAt(measured.n,
                              "is out of range: n must be 2 or more to take the SEM from confidence limits");
        if (lower > mean)
            throw row.errorAt(measured.sem,
                              "is above the mean in " + meanField + ": a lower limit is at most the mean");
        if (upper.value < mean)
            throw row.errorAt(upper,
                              "is below the mean in " + meanField + ": an upper limit is at least the mean");
        // The limits must lie around the mean as far as their written digits tell.
        const double slack = HalfUnit(upper.text, row.mark) + HalfUnit(measured.sem.text, row.mark) +
                             2 * HalfUnit(measured.mean.text, row.mark);
        if (!core::LimitsAroundMean(mean, lower, upper.value, slack))
            throw ReadError(
                row.line, 0, {},
                "the limits " + std::string(measured.sem.text) + " and " + std::string(upper.text) +
                    " do not lie evenly around the mean " + std::string(measured.mean.text) +
                    ": an SEM cannot be taken from an interval that is not mean \u00B1 t\u00B7SEM");
        const double level =
            set.ciPercent && !m_options.ciLevelGiven ? *set.ciPercent / 100 : m_options.ciLevel;
        const std::optional<double> sem = core::SemFromLimits(lower, upper.value, n, level);
        if (!sem)
            throw row.errorAt(upper,
                              "is out of range: the SEM from these limits is beyond the largest number");
        measured.sem.value = *sem;
        measured.semFrom = SemSource::Ci;
    }

    void finish()
    {
        if (m_stage == Stage::Held) {
            m_line = m_heldLine;
            throw ReadError(m_heldLine, 0, {}, "could be a header or data", {Advice::Kind::HeaderOrNot});
        }
        if (m_stage == Stage::Header)
            setHeader();
        if (!m_heldRows.empty())
            throw m_decision.openError();
        flushGroups();
        endDataset(DatasetEnd::EndOfText);
        if (m_mapped)
            m_facts.reading = reading();
    }

    TextLines &m_lines;
    const std::vector<std::string> &m_ahead;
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
    ColumnMap m_map{m_options};
    bool m_grouped = false; // rows gather by label or condition before they are handed on
    std::int64_t m_nextRowNumber = 0;
    std::vector<std::string_view> m_texts;
    std::vector<double> m_values;               // of m_texts' numbers, when all were plain decimals
    std::vector<std::string> m_lastLabels;      // of each label column, for the empty cells under it
    std::vector<std::string_view> m_labelParts; // the row's cells in its label columns
    TableRow m_row;                             // the row handed on
    std::string m_label;

    // Each field of a row as fastRow() reads it: not at all, as the number of take `index`, or as the cell
    // of label column `index`.
    struct FastColumn
    {
        enum class Kind { Skip, Number, Label };
        Kind kind = Kind::Skip;
        std::size_t index = 0;
    };
    bool m_fastChecked = false;
    std::vector<FastColumn> m_fastColumns; // empty until rows can be read so

    MarkDecision m_decision{m_options.mark};
    HeldRows m_heldRows;  // rows whose decimal mark is still open
    HeldRows m_groupRows; // a labelled stretch, gathered until it ends
    static constexpr std::size_t kHandOnBytes = std::size_t{1} << 20;
    struct Stretch
    {
        std::unordered_map<std::string, std::uint32_t> groups; // each key, numbered in order of appearance
        std::unordered_set<std::string> labels;                // while idCheck() asks whether a label repeats
        std::string last;                                      // the key of the row before
        std::string handedLast;                                // the key of the last row handed on
        bool handedAny = false;                                // rows of the stretch were handed on already
        std::int64_t rows = 0;
        bool labelRepeated = false;
        bool interleaved = false; // a key came back after another
    };
    Stretch m_stretch;
    std::string m_builtKey; // a row's key when there are several value sets

    std::int64_t m_rowsInDataset = 0;
    std::int64_t m_datasets = 0;
    TableFacts m_facts;
};

} // namespace

std::optional<std::vector<ColumnChoice>> ParseColumnChoices(std::string_view text, Layout layout,
                                                            std::string &error)
{
    std::vector<ColumnChoice> choices;
    std::array<bool, kSlots + 4> taken{}; // the slots, then the limits
    while (!text.empty()) {
        const std::size_t comma = text.find(',');
        const std::string_view item = text.substr(0, comma);
        text = comma == std::string_view::npos ? std::string_view() : text.substr(comma + 1);
        const std::size_t equals = item.find('=');
        const std::string_view key = TrimSpaces(item.substr(0, equals));
        const std::string_view column =
            equals == std::string_view::npos ? std::string_view() : TrimSpaces(item.substr(equals + 1));
        const ColumnName meaning = ClassifyColumn(key, layout == Layout::TwoVariable);
        // The slot, then the limits after the slots; none for a name that is not one value.
        std::size_t place = taken.size();
        if (meaning.condition.empty() && !meaning.paired) {
            if (const std::optional<std::size_t> slot = SlotOf(meaning, layout))
                place = *slot;
            else if (const std::optional<std::size_t> limit = LimitOf(meaning, layout))
                place = kSlots + *limit;
        }
        if (place == taken.size()) {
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
        if (taken[place]) {
            error = "--columns: " + std::string(key) + " is given twice";
            return std::nullopt;
        }
        taken[place] = true;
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
    case Ignore:
        return "--ignore " + arg(advice.column) + " leaves it out";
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

namespace {

// A saved report's rows, with the cancellation looked at before each: nearly every line of a report is
// a row.
class CancellableSink : public RowSink
{
public:
    CancellableSink(const std::atomic<bool> &cancel, RowSink &sink) : m_cancel(cancel), m_sink(sink) {}
    void row(const TableRow &row) override
    {
        if (m_cancel.load(std::memory_order_relaxed))
            throw ReadCancelled{};
        m_sink.row(row);
    }
    void datasetEnd(DatasetEnd why) override { m_sink.datasetEnd(why); }

private:
    const std::atomic<bool> &m_cancel;
    RowSink &m_sink;
};

} // namespace

TableFacts ReadTable(TextLines &lines, const ReadOptions &options, RowSink &sink)
{
    PeekedLines peeked(lines); // a report Tarvane saved is read back as one, anything else as a table
    TableFacts report;
    report.savedReport = true;
    if (options.cancel != nullptr) {
        CancellableSink checked(*options.cancel, sink);
        if (ReadSavedReport(peeked, options.layout, checked))
            return report;
    } else if (ReadSavedReport(peeked, options.layout, sink)) {
        return report;
    }
    return Reader(lines, peeked.ahead(), options, sink).run();
}

} // namespace tables
