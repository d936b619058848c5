#pragma once

// Reads a table of means, SEMs (or SDs) and n as R, pandas, spreadsheets and people write them, and hands
// its rows on as numbers. The command line reads files with it; the calculator windows read pasted text.
//
// A text is read line by line: comments ("#") are skipped; an empty line, a blank spreadsheet row or a
// row of asterisks ends a stretch of data. The first lines may be a header (up to three lines, as pandas
// writes a MultiIndex): then every column must be accounted for by its name: a value (mean; SEM, SD or the
// limits of a confidence interval; n), a column that labels the rows (a grouping name, a column of text,
// row names), or a summary the calculator ignores (median, min, p …). Any other column stops the reading
// with advice, never silently dropped. Rows with one label form one dataset wherever they stand in a
// stretch, in the order the labels first appear. Without a header the columns are taken in order.
// Whether "," or "." is the decimal mark is decided for the whole text from its numbers; a text that
// leaves it open is refused, never guessed. Every refusal is a ReadError naming line, field, what is wrong
// and, as data, what would fix it.

#include "tables/numberfield.h"

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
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
    // --by: header names or positions of the columns that label the rows (several: labels "A / B");
    // empty: the one grouping or text column, if any.
    std::vector<std::string> labelColumns;
    std::vector<std::string> ignoredColumns; // --ignore: header names or positions
    double ciLevel = 0.95;     // of lower and upper limits read instead of an SEM: 0 < ciLevel < 1
    bool ciLevelGiven = false; // a level the header's names state must then agree with it
    // Lines of the common shape are read in one pass once the columns and the decimal mark are known;
    // false reads every line field by field, the same rows in the end: the tests compare the two.
    bool fastRows = true;
    // Set from another thread to stop the reading: looked at between lines and between rows, so that a
    // window can drop a long table it no longer wants. ReadTable then throws ReadCancelled.
    const std::atomic<bool> *cancel = nullptr;
};

// Thrown by ReadTable once ReadOptions::cancel is set. Not a ReadError: nothing is wrong with the text.
struct ReadCancelled
{
};

// "group,day" into names; nullopt and `error` set when one is empty.
std::optional<std::vector<std::string>> ParseColumnList(std::string_view text, std::string_view option,
                                                        std::string &error);

// "mean=Mittelwert,sem=3,n=4" into choices; nullopt and `error` set when it cannot be read.
std::optional<std::vector<ColumnChoice>> ParseColumnChoices(std::string_view text, Layout layout,
                                                            std::string &error);

// What would get past a refusal. The command line says it as options (CommandLineAdvice); the windows,
// where no option can be given, in their own words.
struct Advice
{
    enum class Kind {
        None,
        HeaderOrNot,      // --header or --no-header
        DecimalMark,      // --decimal-comma or --decimal-point
        ChooseColumn,     // two columns could be `key`: --columns key=NAME
        NameColumn,       // no column is `key`: --columns key=NAME
        ByOrIgnore,       // `column` is neither a value nor a label: --by it or --ignore it
        EveryRowOwnLabel, // `column` gives every row its own label: --by keeps them apart, --ignore pools
                          // them
        ChooseLabel,      // several columns (`column`: "A, B") could label the rows: --by one, or --by A,B
        Columns,          // no name says what a column is: --columns `choice` (a working example)
        CiLevel,          // the header's names state another level: --ci-level `choice`
        NotRowNumbers,    // the unnamed first column is not row numbering: --ignore 1 or --by 1
        Ignore,           // `column` has no use: --ignore it
    };
    Advice() = default;
    Advice(Kind kind_, std::string key_ = {}, std::string column_ = {}, std::string choice_ = {})
        : kind(kind_), key(std::move(key_)), column(std::move(column_)), choice(std::move(choice_))
    {
    }

    Kind kind = Kind::None;
    std::string key;    // a --columns key: "mean", "sem", "lower_x" …
    std::string column; // a column's name, or its position from 1 when it has none
    std::string choice; // for Columns: "mean=b,sem=c,n=d"; for CiLevel: "0.9"
};

// The advice as command-line options, or "" for none.
std::string CommandLineAdvice(const Advice &advice);

// Why reading stops. line 0: the whole text; field 0: the whole line. what() is the problem alone.
class ReadError : public std::runtime_error
{
public:
    ReadError(std::int64_t line, std::size_t field, std::string_view fieldText, const std::string &what,
              Advice advice = {})
        : std::runtime_error(what), m_line(line), m_field(field), m_fieldText(fieldText),
          m_advice(std::move(advice))
    {
    }
    std::int64_t line() const { return m_line; }
    std::size_t field() const { return m_field; }
    const std::string &fieldText() const { return m_fieldText; }
    const Advice &advice() const { return m_advice; }
    // what() and the command line's advice after it.
    std::string commandLineText() const;

private:
    std::int64_t m_line;
    std::size_t m_field;
    std::string m_fieldText;
    Advice m_advice;
};

// One number of a row: its value, and the column and text it was read from, for messages.
struct RowValue
{
    double value = 0.0;
    std::size_t field = 0; // the column, from 1
    std::string_view text; // as in the line
};

// Where a row's SEM came from.
enum class SemSource {
    Sem, // an SEM column, or the spread of "mean ± SEM"
    Sd,  // computed from an SD
    Ci,  // computed from the lower and upper limits of a confidence interval
};

// Mean, SEM and n of one variable.
struct Measurement
{
    RowValue mean;
    // The SEM; when it was computed, `sem.text` and `sem.field` are those of the SD or the lower limit.
    RowValue sem;
    RowValue n; // a whole number, at least 1
    SemSource semFrom = SemSource::Sem;
};

struct TableRow
{
    Measurement x; // the one variable of a combining row, or X of a two-variable row
    Measurement y; // Y of a two-variable row; unused when combining
    std::optional<std::string_view> label;
    std::int64_t line = 0;
    DecimalMark mark = DecimalMark::Point; // how the texts were read

    // The ReadError for `value` of this row.
    ReadError errorAt(const RowValue &value, const std::string &what) const
    {
        return ReadError(line, value.field, value.text, what);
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
    // How the table was read, when anything was inferred (names, SEM from SD or limits, labels, the
    // decimal comma, skipped or ignored columns): "mean \"Mean (mM)\", SEM from SD \"SD\", n \"n\", 3 data
    // sets by \"dose\", decimal comma". Empty when the columns were plainly mean, SEM, n in order.
    std::string reading;
    bool savedReport = false; // the text was a report Tarvane saved, read back as its entries or rows
};

// Reads every line of `lines` and hands its rows to `sink`. Throws ReadError, or ReadCancelled.
TableFacts ReadTable(TextLines &lines, const ReadOptions &options, RowSink &sink);

// The message for a TextLines problem, or "" when there is none.
std::string TextProblemText(const TextLines &lines);

} // namespace tables
