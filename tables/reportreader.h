#pragma once

// Reads back a text report that Tarvane saved (File > Save as text; tarvane combine and two-variable
// --format report write the same bytes): the entries of each data set of the combining calculator, or the
// X and Y of each two-variable calculation, handed on as the table reader's rows. The report's layout is
// this program's own (reporttext/reporttext.cpp writes it), so every line is accounted for: a line out of
// its place, a report cut short or a combined N that its entries do not add up to is refused with a
// ReadError naming the line, never skipped.
//
// ReadTable looks at the first two lines of every text: a report is read here, anything else is given,
// from its first line, to the table reader.

#include "tables/tablereader.h"
#include "tables/textlines.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tables {

enum class SavedReport {
    None,        // a table, or anything else
    Combining,   // "Combined Means"
    TwoVariable, // "Ratios, products, sums & differences"
};

// What the first two lines of a text (the second is nullopt in a text of one line) say it is. A report
// is told by its title and by the line that follows it, so that a table whose header happens to read
// like a title is still read as a table.
SavedReport SavedReportKind(std::string_view firstLine, std::optional<std::string_view> secondLine);

// The first two lines of a text read ahead, and the whole text again from its first line, with the same
// line numbers and the same text problems, for a reader that has to start there: TextLines gives each
// line only once.
class PeekedLines
{
public:
    explicit PeekedLines(TextLines &lines);
    PeekedLines(const PeekedLines &) = delete;
    PeekedLines &operator=(const PeekedLines &) = delete;

    SavedReport kind() const { return m_kind; }

    // The lines read ahead, from the first: a table's reader takes them before the rest of `lines`.
    const std::vector<std::string> &ahead() const { return m_ahead; }

private:
    friend bool ReadSavedReport(PeekedLines &text, Layout layout, RowSink &sink);

    TextLines &m_lines;
    std::vector<std::string> m_ahead; // up to two lines
    SavedReport m_kind = SavedReport::None;
};

// Reads `text` as a saved report and returns true when its first lines say it is one; returns false, and
// reads nothing, when they do not. The combining report is read for Layout::Combine, the two-variable
// report for Layout::TwoVariable; either one for the other layout is refused on line 1. The other read
// options (columns, header, decimal mark) are for tables and do not apply. Throws ReadError.
bool ReadSavedReport(PeekedLines &text, Layout layout, RowSink &sink);

} // namespace tables
