#pragma once

// Reads a table of means, SEMs (or SDs) and n as R, pandas, spreadsheets and people write them, and hands
// its rows on as numbers. The command line reads files with it; the calculator windows read pasted text.
//
// A text is read line by line: comments ("#") are skipped; an empty line, a blank spreadsheet row or a
// row of asterisks ends a dataset. The first line may be a header: then the columns are found by their
// names (mean; SEM, SD or the lower and upper limits of a confidence interval; n; in any order, other
// columns ignored), a column of row names or an index is skipped, and a column of text labels the rows, a
// change of label ending a dataset. Without a header the columns are taken in order. Whether "," or "." is
// the decimal mark is decided for the whole text from its numbers; a text that leaves it open is refused,
// never guessed. Every refusal is a ReadError naming line, field and what to do.

#include "tables/numberfield.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

class TextLines;

enum class Layout {
    Combine,     // mean, SEM, n
    TwoVariable, // mean, SEM, n of X, then of Y
};

enum class HeaderRule { Detect, Present, Absent };
enum class MarkRule { Detect, Point, Comma };

// One --columns choice: which value ("mean", "sem", "sd", "lower", "upper", "n"; for two variables with
// "x"/"y" or "1"/"2": "mean_x", "upper_x", "n2") is in which column (a header name or a position from 1).
struct ColumnChoice
{
    std::string key;
    std::string column;
};

struct ReadOptions
{
    Layout layout = Layout::Combine;
    HeaderRule header = HeaderRule::Detect;
    MarkRule mark = MarkRule::Detect;
    std::vector<ColumnChoice> columns;
    std::string labelColumn; // --by: a header name or a position; empty: the one text column, if any
    double ciLevel = 0.95;   // of lower and upper limits read instead of an SEM: 0 < ciLevel < 1
};

// "mean=Mittelwert,sem=3,n=4" into choices; nullopt and `error` set when it cannot be read.
std::optional<std::vector<ColumnChoice>> ParseColumnChoices(std::string_view text, Layout layout,
                                                            std::string &error);

// Why reading stops. line 0: the whole text; field 0: the whole line.
class ReadError : public std::runtime_error
{
public:
    ReadError(std::int64_t line, std::size_t field, std::string_view fieldText, const std::string &what)
        : std::runtime_error(what), m_line(line), m_field(field), m_fieldText(fieldText)
    {
    }
    std::int64_t line() const { return m_line; }
    std::size_t field() const { return m_field; }
    const std::string &fieldText() const { return m_fieldText; }

private:
    std::int64_t m_line;
    std::size_t m_field;
    std::string m_fieldText;
};

struct TableRow
{
    static constexpr std::size_t kMaxValues = 6;

    std::array<double, kMaxValues> values{};      // mean, SEM, n (of X, then of Y); n is a whole number >= 1
    std::array<std::size_t, kMaxValues> fields{}; // the column of each, from 1
    std::array<std::string_view, kMaxValues> texts{}; // the text of each, as in the line
    std::array<bool, 2> semFromSd{};                  // the SEM was computed from an SD
    std::array<bool, 2> semFromCi{};                  // the SEM was computed from confidence limits
    std::optional<std::string_view> label;
    std::int64_t line = 0;
    DecimalMark mark = DecimalMark::Point; // how the texts were read

    // The ReadError for value k of this row.
    ReadError errorAt(std::size_t k, const std::string &what) const
    {
        return ReadError(line, fields[k], texts[k], what);
    }
};

// Why a dataset ends.
enum class DatasetEnd {
    Break,     // an empty line, a blank spreadsheet row or a row of asterisks
    Label,     // the next row has another label
    EndOfText, // the end of the file or of the pasted text
};

class RowSink
{
public:
    virtual ~RowSink() = default;
    virtual void row(const TableRow &row) = 0;
    // A dataset ends. May come more than once in a row.
    virtual void datasetEnd(DatasetEnd why) = 0;
};

struct TableFacts
{
    bool labelled = false; // a column labelled the rows (each row says whether its SEM came from an SD)
};

// Reads every line of `lines` and hands its rows to `sink`. Throws ReadError.
TableFacts ReadTable(TextLines &lines, const ReadOptions &options, RowSink &sink);

// The message for a TextLines problem, or "" when there is none.
std::string TextProblemText(const TextLines &lines);

} // namespace tables
