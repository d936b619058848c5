#pragma once

// Which column of a table is what: the header's names (or, without one, the columns' order) and the first
// row decide, once, which columns hold the values of each condition, which label the rows, which are
// ignored by their names and which number the rows; any other column is refused with advice.

#include "tables/fieldsplitter.h"
#include "tables/tablereader.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

struct ColumnName;

// Where a column of the value set is read from: a whole field, or one half of "10.5 ± 1.2".
enum class Part { Whole, PairMean, PairSpread };
struct Take
{
    std::size_t column = 0;
    Part part = Part::Whole;
};

// The values a row's columns can give, as slots: mean, SEM (or SD), n; of X, then of Y. A row hands them on
// as TableRow's x and y.
inline constexpr std::size_t kSlots = 6;

// The columns of one condition: most tables have one; a wide table one for each condition.
struct ValueSet
{
    std::string condition;
    std::array<std::optional<std::size_t>, kSlots> slots;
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

// The slot of a named value: mean, SEM (or SD), n; of X, then of Y.
std::optional<std::size_t> SlotOf(const ColumnName &name, Layout layout);
// Confidence limits, read instead of an SEM: lower, upper; of X, then of Y.
std::optional<std::size_t> LimitOf(const ColumnName &name, Layout layout);
// A column given by its position from 1, not its name.
bool IsPosition(std::string_view text);
// Mean, SEM, n: 3; of X and of Y: 6.
std::size_t Width(Layout layout);
// "a, b, (no name)".
std::string Joined(const std::vector<std::string> &names);
// "lower", "upper_y" for a limit as LimitOf numbers it.
std::string LimitName(std::size_t limit, Layout layout);
// "mean", "sem", "sd", "n_x" … for a slot.
std::string SlotName(std::size_t slot, Layout layout, bool sd);

class ColumnMap
{
public:
    explicit ColumnMap(const ReadOptions &options) : m_options(options), m_width(Width(options.layout)) {}

    // Decides the columns from the header (`hasHeader`; `countingHeader`: pandas' 0,1,2, names that are
    // positions) and the table's first row, whose trailing empty fields it may drop. Throws ReadError.
    void build(std::vector<std::string> header, bool hasHeader, bool countingHeader, std::int64_t headerLine,
               FieldSplitter &firstRow, std::int64_t line);

    const std::vector<ValueSet> &sets() const { return m_sets; }
    const std::vector<Take> &takes() const { return m_takes; }          // the sets' columns, in order
    const std::vector<std::size_t> &labels() const { return m_labels; } // the columns that label the rows
    std::optional<std::size_t> rowNumbers() const { return m_rowNumbers; }
    std::int64_t firstRowNumber() const { return m_firstRowNumber; }
    std::size_t expected() const { return m_expected; } // fields in a row
    bool idCheck() const { return m_idCheck; } // refuse a label column that gives every row its own label

    std::string columnName(std::size_t column) const;   // "Weight", or "4" when it has no name
    std::string columnPhrase(std::size_t column) const; // "column \"Weight\"", or "column 4"
    std::string expectedText() const;                   // what the fields of a row are
    std::vector<std::string> readingParts() const { return m_readingParts; }
    std::string labelSource() const; // "\"group\"", "row names", "column 2 and \"day\""

private:
    // The column a --columns, --by or --ignore choice names.
    std::size_t chosenColumn(const std::string &column, std::size_t offset, std::size_t fields,
                             std::string_view option) const;
    std::string quotedColumn(std::size_t column) const;
    // Whether --columns chooses the value this name stands for (or, for the mean, the paired column).
    bool chosenByOption(const ColumnName &name) const;
    // Puts one named value column into its condition's set; false when it has no place there.
    void placeValue(ValueSet &set, std::size_t column, const ColumnName &name);
    // Limits stand for the SEM where no SEM or SD column is named, or where --columns chose the limits
    // and not the SEM: the lower limit takes the SEM's slot, the upper one is read beside it.
    void useLimits(ValueSet &set, const std::array<bool, 2> &spreadChosen,
                   const std::array<bool, 2> &limitChosen);
    void mapColumns();
    void checkDistinct(const std::vector<ValueSet> &sets, const std::vector<std::size_t> &labels) const;
    std::string defaultColumnsText() const;
    // The parts of the reading line that the columns give; the datasets and the decimal mark come at
    // the end.
    void describeReading();
    // A header that says only what the columns' order says: mean, sem, n (of X, then of Y) and nothing
    // else. Nothing was inferred from it.
    bool plainHeader() const;
    std::string valueName(std::size_t column) const;

    const ReadOptions &m_options;
    const std::size_t m_width;
    FieldSplitter *m_split = nullptr; // the first row, while build() runs
    std::int64_t m_line = 0;          // of the first row
    std::vector<std::string> m_header;
    bool m_hasHeader = false;
    bool m_countingHeader = false;
    std::int64_t m_headerLine = 0;

    std::vector<Role> m_roles; // of every column
    std::vector<ValueSet> m_sets;
    std::vector<Take> m_takes;
    std::vector<std::size_t> m_labels;
    bool m_weakLabel = false; // the label column was only a column of text
    bool m_idCheck = false;
    std::optional<std::size_t> m_rowNumbers;
    std::int64_t m_firstRowNumber = 0;
    std::size_t m_offset = 0;
    std::size_t m_expected = 0;
    std::vector<std::string> m_readingParts;
};

} // namespace tables
