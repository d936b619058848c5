#pragma once

// What a header's name says about its column: a value (mean, SEM, SD, a confidence limit, n), a column
// that groups the rows, or a summary the calculator has no use for (median, min, p …). Names are known in
// English and German and as R's and pandas' summaries spell them; a unit in brackets at the end is not
// part of the name ("Mean (mM)"). A value's name may carry a condition before it ("Control_mean",
// "Treated SEM", "A:Mean", "value.mean"), which wide tables and pandas' two-line headers have.

#include <optional>
#include <string>
#include <string_view>

namespace tables {

enum class Quantity { None, Mean, Sem, Sd, Lower, Upper, N };

enum class ColumnKind {
    Unknown,  // a name the calculator does not know
    Value,    // quantity tells which
    Grouping, // group, dose, time, genotype … : labels the rows, numbers included
    Ignored,  // a summary that is neither needed nor a grouping: median, min, max, p …
    Empty,    // no name at all
};

struct ColumnName
{
    ColumnKind kind = ColumnKind::Unknown;
    Quantity quantity = Quantity::None;
    // For two variables, 1 (X) or 2 (Y) from a mark such as "mean1", "sem_x", "Y n"; else 0.
    int variable = 0;
    std::string condition; // the condition written before the value's name; empty when none
    // Cells holding the mean and its spread together, as "10.5 ± 1.2" or "10.5 (1.2)": the header says
    // "Mean ± SEM", "Mean (SD)"; spread is Sem or Sd, or None when the header leaves it open.
    bool paired = false;
    Quantity spread = Quantity::None;
    std::optional<double> ciPercent; // a confidence level the name states: "Lower 90% CI"
};

// With `twoVariables`, value names need the mark of their variable; without, they must have none.
ColumnName ClassifyColumn(std::string_view name, bool twoVariables);

// The name as it is compared: lower case, no spaces around it, no unit in brackets at its end.
std::string NormalName(std::string_view name);

bool SameName(std::string_view a, std::string_view b);

std::string_view TrimSpaces(std::string_view text);

} // namespace tables
