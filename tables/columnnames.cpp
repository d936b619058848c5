/*
 * Sorts a table's column names into kinds and quantities. Each name is trimmed, loses a bracketed
 * unit at its end, is lowered and has its separators turned into single spaces; the result is then
 * matched exactly against a fixed word list. ClassifyColumn tries these readings in order: the X/Y
 * marks of a two-variable layout (only when asked), a paired "mean ± spread" header, the plain
 * name, and last a condition written before a value's name. A confidence level in a limit's name
 * is taken out and kept as ciPercent. TrimSpaces, NormalName and SameName are also used outside
 * this file.
 */
#include "tables/columnnames.h"

#include <algorithm>
#include <array>
#include <charconv>

namespace tables {

namespace {

// One entry of the word list: a spaced, lower-case name and what it stands for. Grouping and
// Ignored entries keep quantity None.
struct Word
{
    std::string_view name; // as NormalName gives it
    ColumnKind kind;
    Quantity quantity = Quantity::None;
};

using enum ColumnKind;
using enum Quantity;

// Every name is in normal form: lower case, "_", ":" and "." (but a decimal point) read as spaces.
constexpr std::array kWords = {
    // The mean.
    Word{"mean", Value, Mean},
    Word{"average", Value, Mean},
    Word{"avg", Value, Mean},
    Word{"m", Value, Mean},
    Word{"estimate", Value, Mean}, // R broom's tidy()
    Word{"emmean", Value, Mean},   // R emmeans
    Word{"lsmean", Value, Mean},
    Word{"mittelwert", Value, Mean},
    Word{"mittel", Value, Mean},
    Word{"mw", Value, Mean},
    Word{"durchschnitt", Value, Mean},
    // The standard error of the mean.
    Word{"sem", Value, Sem},
    Word{"se", Value, Sem},
    Word{"s e m", Value, Sem},
    Word{"s e", Value, Sem},
    Word{"stderr", Value, Sem},
    Word{"std error", Value, Sem},
    Word{"std err", Value, Sem},
    Word{"standard error", Value, Sem},
    Word{"standard error of the mean", Value, Sem},
    Word{"standard error of mean", Value, Sem},
    Word{"standardfehler", Value, Sem},
    Word{"standardfehler des mittelwerts", Value, Sem},
    Word{"sf", Value, Sem},
    // The standard deviation.
    Word{"sd", Value, Sd},
    Word{"s d", Value, Sd},
    Word{"stdev", Value, Sd},
    Word{"stddev", Value, Sd},
    Word{"std", Value, Sd}, // pandas' describe()
    Word{"std dev", Value, Sd},
    Word{"standard deviation", Value, Sd},
    Word{"standardabweichung", Value, Sd},
    Word{"stabw", Value, Sd},
    Word{"stdabw", Value, Sd},
    // The limits of a confidence interval.
    Word{"lower", Value, Lower},
    Word{"ci low", Value, Lower},
    Word{"ci lower", Value, Lower},
    Word{"lower ci", Value, Lower},
    Word{"lower cl", Value, Lower},
    Word{"cl lower", Value, Lower},
    Word{"lcl", Value, Lower},
    Word{"asymp lcl", Value, Lower},
    Word{"conf low", Value, Lower}, // R broom
    Word{"lower limit", Value, Lower},
    Word{"lower bound", Value, Lower},
    Word{"upper", Value, Upper},
    Word{"ci high", Value, Upper},
    Word{"ci upper", Value, Upper},
    Word{"upper ci", Value, Upper},
    Word{"upper cl", Value, Upper},
    Word{"cl upper", Value, Upper},
    Word{"ucl", Value, Upper},
    Word{"asymp ucl", Value, Upper},
    Word{"conf high", Value, Upper},
    Word{"upper limit", Value, Upper},
    Word{"upper bound", Value, Upper},
    // The number of observations.
    Word{"n", Value, N},
    Word{"count", Value, N},
    Word{"size", Value, N},
    Word{"number", Value, N},
    Word{"sample size", Value, N},
    Word{"nobs", Value, N},
    Word{"n obs", Value, N},
    Word{"anzahl", Value, N},
    // Columns that group the rows.
    Word{"group", Grouping},
    Word{"groups", Grouping},
    Word{"grp", Grouping},
    Word{"subgroup", Grouping},
    Word{"dose", Grouping},
    Word{"dosage", Grouping},
    Word{"concentration", Grouping},
    Word{"conc", Grouping},
    Word{"time", Grouping},
    Word{"timepoint", Grouping},
    Word{"time point", Grouping},
    Word{"hour", Grouping},
    Word{"hours", Grouping},
    Word{"minutes", Grouping},
    Word{"day", Grouping},
    Word{"days", Grouping},
    Word{"week", Grouping},
    Word{"weeks", Grouping},
    Word{"month", Grouping},
    Word{"months", Grouping},
    Word{"year", Grouping},
    Word{"visit", Grouping},
    Word{"phase", Grouping},
    Word{"stage", Grouping},
    Word{"genotype", Grouping},
    Word{"treatment", Grouping},
    Word{"condition", Grouping},
    Word{"sex", Grouping},
    Word{"gender", Grouping},
    Word{"strain", Grouping},
    Word{"batch", Grouping},
    Word{"experiment", Grouping},
    Word{"exp", Grouping},
    Word{"series", Grouping},
    Word{"sample", Grouping},
    Word{"cohort", Grouping},
    Word{"arm", Grouping},
    Word{"level", Grouping},
    Word{"factor", Grouping},
    Word{"category", Grouping},
    Word{"class", Grouping},
    Word{"term", Grouping}, // R broom
    Word{"species", Grouping},
    Word{"tissue", Grouping},
    Word{"cell line", Grouping},
    Word{"cell type", Grouping},
    Word{"line", Grouping},
    Word{"clone", Grouping},
    Word{"site", Grouping},
    Word{"population", Grouping},
    Word{"variant", Grouping},
    Word{"compound", Grouping},
    Word{"drug", Grouping},
    Word{"diet", Grouping},
    Word{"gruppe", Grouping},
    Word{"gruppen", Grouping},
    Word{"dosis", Grouping},
    Word{"konzentration", Grouping},
    Word{"zeit", Grouping},
    Word{"zeitpunkt", Grouping},
    Word{"stunde", Grouping},
    Word{"stunden", Grouping},
    Word{"tag", Grouping},
    Word{"tage", Grouping},
    Word{"woche", Grouping},
    Word{"wochen", Grouping},
    Word{"monat", Grouping},
    Word{"genotyp", Grouping},
    Word{"behandlung", Grouping},
    Word{"bedingung", Grouping},
    Word{"geschlecht", Grouping},
    Word{"stamm", Grouping},
    Word{"charge", Grouping},
    Word{"versuch", Grouping},
    Word{"serie", Grouping},
    Word{"probe", Grouping},
    Word{"kohorte", Grouping},
    Word{"klasse", Grouping},
    Word{"kategorie", Grouping},
    Word{"gewebe", Grouping},
    Word{"zelllinie", Grouping},
    Word{"substanz", Grouping},
    // Summaries and notes the calculator has no use for.
    Word{"min", Ignored},
    Word{"minimum", Ignored},
    Word{"max", Ignored},
    Word{"maximum", Ignored},
    Word{"median", Ignored},
    Word{"q1", Ignored},
    Word{"q3", Ignored},
    Word{"25%", Ignored}, // pandas' describe()
    Word{"50%", Ignored},
    Word{"75%", Ignored},
    Word{"lower quartile", Ignored},
    Word{"upper quartile", Ignored},
    Word{"iqr", Ignored},
    Word{"range", Ignored},
    Word{"var", Ignored},
    Word{"variance", Ignored},
    Word{"cv", Ignored},
    Word{"cv%", Ignored},
    Word{"cv %", Ignored},
    Word{"coefficient of variation", Ignored},
    Word{"df", Ignored},
    Word{"t", Ignored},
    Word{"t value", Ignored},
    Word{"t ratio", Ignored},
    Word{"statistic", Ignored},
    Word{"p", Ignored},
    Word{"p value", Ignored},
    Word{"pval", Ignored},
    Word{"p adj", Ignored},
    Word{"padj", Ignored},
    Word{"pr", Ignored}, // R's "Pr(>|t|)", its bracket read as a unit
    Word{"sum", Ignored},
    Word{"total", Ignored},
    Word{"mode", Ignored},
    Word{"skew", Ignored},
    Word{"skewness", Ignored},
    Word{"kurtosis", Ignored},
    Word{"mad", Ignored},
    Word{"unit", Ignored},
    Word{"units", Ignored},
    Word{"note", Ignored},
    Word{"notes", Ignored},
    Word{"comment", Ignored},
    Word{"comments", Ignored},
    Word{"minimalwert", Ignored},
    Word{"maximalwert", Ignored},
    Word{"varianz", Ignored},
    Word{"summe", Ignored},
    Word{"spannweite", Ignored},
    Word{"einheit", Ignored},
    Word{"bemerkung", Ignored},
    Word{"kommentar", Ignored},
};

// A linear search for an exact match against text already passed through Spaced. The first
// matching entry wins, and the pointer it returns points into the static list.
const Word *FindWord(std::string_view normal)
{
    const auto found =
        std::find_if(kWords.begin(), kWords.end(), [&](const Word &word) { return word.name == normal; });
    return found == kWords.end() ? nullptr : &*found;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Lower case for ASCII and for the Latin-1 capitals in UTF-8 (Ä, Ö, Ü …), which German names hold.
std::string Lowered(std::string_view text)
{
    std::string lowered(text);
    for (std::size_t k = 0; k < lowered.size(); ++k) {
        char &c = lowered[k];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        } else if (c == '\xC3' && k + 1 < lowered.size()) {
            char &next = lowered[k + 1];
            const auto byte = static_cast<unsigned char>(next);
            if (byte >= 0x80 && byte <= 0x9E && byte != 0x97)
                next = static_cast<char>(byte + 0x20);
            // Skips the continuation byte so that it is never read as a letter of its own.
            ++k;
        }
    }
    return lowered;
}

// Lower case; "_", ":", "-" and "." (but a decimal point) as single spaces; no spaces at the ends.
std::string Spaced(std::string_view text)
{
    // Trims first, so leading and trailing tabs never reach the loop.
    const std::string lowered = Lowered(TrimSpaces(text));
    std::string spaced;
    for (std::size_t k = 0; k < lowered.size(); ++k) {
        char c = lowered[k];
        // A dot counts as a decimal point only between two digits. "s.e.m." becomes "s e m", which
        // is in the list, while "1.5" keeps its dot.
        const bool decimalPoint =
            c == '.' && k > 0 && k + 1 < lowered.size() && IsDigit(lowered[k - 1]) && IsDigit(lowered[k + 1]);
        if ((c == '.' && !decimalPoint) || c == '_' || c == ':' || c == '-' || c == '\t')
            c = ' ';
        // Drops leading spaces and collapses runs of spaces, so "Std__Error" and "std error" end
        // up the same.
        if (c == ' ' && (spaced.empty() || spaced.back() == ' '))
            continue;
        spaced += c;
    }
    while (!spaced.empty() && spaced.back() == ' ')
        spaced.pop_back();
    return spaced;
}

// Without a unit in brackets at the end: "mean (mg/l)" -> "mean".
std::string_view WithoutUnit(std::string_view name)
{
    name = TrimSpaces(name);
    if (!name.empty() && (name.back() == ')' || name.back() == ']')) {
        // The opening bracket searched for matches the closing one. open > 0 keeps a name that is
        // only a bracket, such as "(SD)", whole. "Pr(>|t|)" becomes "Pr".
        const std::size_t open = name.find_last_of(name.back() == ')' ? '(' : '[');
        if (open != std::string_view::npos && open > 0)
            name = TrimSpaces(name.substr(0, open));
    }
    return name;
}

// A confidence level written into the name ("lower 95% ci"): the name without it, and the level.
std::string WithoutLevel(const std::string &spaced, std::optional<double> &percent)
{
    std::string rest;
    std::size_t start = 0;
    // Tokens are split on single spaces, which Spaced guarantees. The <= lets the last token,
    // which has no space after it, be read.
    while (start <= spaced.size()) {
        std::size_t end = spaced.find(' ', start);
        if (end == std::string::npos)
            end = spaced.size();
        const std::string_view token = std::string_view(spaced).substr(start, end - start);
        double value = 0;
        // "25%", "50%" and "75%" are pandas' quartile names, so they stay in the name and are not
        // read as levels.
        bool level =
            token.size() > 1 && token.back() == '%' && token != "25%" && token != "50%" && token != "75%";
        if (level) {
            const auto [ptr, ec] = std::from_chars(token.data(), token.data() + token.size() - 1, value);
            // The whole text before the % must parse and lie strictly between 0 and 100. "lower
            // 95% ci" gives "lower ci" with a percent of 95. If there are several levels, the last
            // one wins.
            level = ec == std::errc() && ptr == token.data() + token.size() - 1 && value > 0 && value < 100;
        }
        if (level) {
            percent = value;
        } else if (!token.empty()) {
            if (!rest.empty())
                rest += ' ';
            rest += token;
        }
        start = end + 1;
    }
    return rest;
}

// The meaning of a name without a condition before it or a variable's mark.
ColumnName Plain(std::string_view name)
{
    ColumnName result;
    const std::string spaced = Spaced(WithoutUnit(name));
    // A name such as "___" is not blank, but it spaces to nothing; it is Unknown rather than
    // Empty.
    if (spaced.empty()) {
        result.kind = TrimSpaces(name).empty() ? Empty : Unknown;
        return result;
    }
    if (const Word *word = FindWord(spaced)) {
        result.kind = word->kind;
        result.quantity = word->quantity;
        return result;
    }
    std::optional<double> percent;
    const std::string rest = WithoutLevel(spaced, percent);
    // Only limit names may carry a level. "mean 95%" matches nothing and keeps the default
    // ColumnName.
    if (percent) {
        if (const Word *word = FindWord(rest);
            word != nullptr && (word->quantity == Lower || word->quantity == Upper)) {
            result.kind = Value;
            result.quantity = word->quantity;
            result.ciPercent = percent;
        }
    }
    return result;
}

// "Mean ± SEM", "mean +/- sd", "Mean (SD)": cells holding the mean and its spread.
std::optional<ColumnName> Paired(std::string_view name)
{
    name = TrimSpaces(name);
    std::string_view left;
    std::string_view right;
    // The UTF-8 bytes of ±.
    constexpr std::string_view kPlusMinus = "\xC2\xB1";
    // ± is tried first, then "+/-", then a closing bracket.
    if (const std::size_t at = name.find(kPlusMinus); at != std::string_view::npos) {
        left = name.substr(0, at);
        right = name.substr(at + kPlusMinus.size());
    } else if (const std::size_t slash = name.find("+/-"); slash != std::string_view::npos) {
        left = name.substr(0, slash);
        right = name.substr(slash + 3);
    } else if (!name.empty() && name.back() == ')') {
        const std::size_t open = name.find('(');
        if (open == std::string_view::npos || open == 0)
            return std::nullopt;
        left = name.substr(0, open);
        right = name.substr(open + 1, name.size() - open - 2);
        // "(SD)" is a spread; "(mM)" is a unit.
        const Quantity inside = Plain(right).quantity;
        if (inside != Sem && inside != Sd)
            return std::nullopt;
    } else {
        return std::nullopt;
    }
    // Each side may carry its own unit, as in "Mean (mg) ± SD". The left side must name a mean, or
    // the header is not paired.
    const ColumnName mean = Plain(WithoutUnit(left));
    if (mean.quantity != Mean)
        return std::nullopt;
    ColumnName result;
    result.kind = Value;
    result.quantity = Mean;
    result.paired = true;
    // An unnamed or unknown spread, as in "mean ± error", still gives a paired mean, with its
    // spread set to None.
    const Quantity spread = Plain(WithoutUnit(right)).quantity;
    result.spread = spread == Sem || spread == Sd ? spread : None;
    return result;
}

// A mark of X or Y before or after a value's name: "mean1", "sem_x", "Y n", "x_lower".
ColumnName WithVariable(std::string_view name)
{
    const std::string spaced = Spaced(WithoutUnit(name));
    // x or 1 marks X (variable 1); y or 2 marks Y (variable 2).
    constexpr std::array<std::pair<char, int>, 4> kMarks = {{{'x', 1}, {'1', 1}, {'y', 2}, {'2', 2}}};
    // Marks are tried in the order x, 1, y, 2, at the end of the name before its start, and the
    // first base that reads as a value wins. "sem_x" spaces to "sem x", whose base "sem " is Sem
    // of X. "x_lower" gives Lower of X. For "max", the base "ma" is no value, so the name falls
    // through to Plain and stays Ignored.
    for (const auto &[mark, variable] : kMarks) {
        // A single character such as "n" has no room for both a mark and a name.
        if (spaced.size() < 2)
            break;
        std::string_view base;
        if (spaced.back() == mark)
            base = std::string_view(spaced).substr(0, spaced.size() - 1);
        else if (spaced.front() == mark)
            base = std::string_view(spaced).substr(1);
        else
            continue;
        ColumnName plain = Plain(base);
        if (plain.kind == Value) {
            plain.variable = variable;
            return plain;
        }
    }
    // An unmarked value name, such as "mean", returns a default ColumnName, because in a
    // two-variable table a value must say whether it belongs to X or Y. Grouping, ignored and
    // other names keep their plain meaning.
    return Plain(name).kind == Value ? ColumnName{} : Plain(name);
}

} // namespace

// Only spaces and tabs are trimmed; other whitespace stays.
std::string_view TrimSpaces(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

// Lowered and without a unit, but separators are left as they are: "Mean_SEM (mg)" gives
// "mean_sem".
std::string NormalName(std::string_view name)
{
    return Lowered(WithoutUnit(name));
}

// Compares the trimmed, lowered text only. " Mean " equals "mean", but "mean (mg)" does not.
bool SameName(std::string_view a, std::string_view b)
{
    return Lowered(TrimSpaces(a)) == Lowered(TrimSpaces(b));
}

ColumnName ClassifyColumn(std::string_view name, bool twoVariables)
{
    // In a two-variable layout only the marked forms are read; paired headers and condition
    // prefixes are not tried.
    if (twoVariables)
        return WithVariable(name);
    // Paired must come before Plain. Otherwise WithoutUnit would turn "Mean (SD)" into a plain
    // mean with a unit.
    if (std::optional<ColumnName> paired = Paired(name))
        return *paired;
    ColumnName plain = Plain(name);
    // Known words and blank names stop here; only Unknown names are searched for a condition.
    if (plain.kind != Unknown)
        return plain;
    // A condition before a value's name: "Control_mean", "Treated SEM", "A:Mean", "value.mean".
    const std::string_view trimmed = WithoutUnit(name);
    // Each separator is tried as a split from the left, starting at 1 so that a leading separator
    // is never a split. "Control_mean" splits at '_' into the condition "Control" and Mean.
    // "Treated group mean" fails at the first space, because "group mean" is no word, and then
    // splits into "Treated group" and Mean.
    for (std::size_t at = 1; at < trimmed.size(); ++at) {
        const char c = trimmed[at];
        if (c != ' ' && c != '_' && c != '.' && c != ':' && c != '-' && c != '\t')
            continue;
        ColumnName suffix = Plain(trimmed.substr(at + 1));
        // A paired suffix replaces the plain reading, so "A: Mean ± SD" gives the condition "A"
        // with a paired mean and SD spread.
        if (std::optional<ColumnName> paired = Paired(trimmed.substr(at + 1)))
            suffix = *paired;
        if (suffix.kind != Value)
            continue;
        std::string_view condition = trimmed.substr(0, at);
        // Removes separators left at the end of the condition.
        while (!condition.empty() &&
               std::string_view(" _.:-\t").find(condition.back()) != std::string_view::npos)
            condition.remove_suffix(1);
        if (condition.empty())
            continue;
        suffix.condition = std::string(condition);
        return suffix;
    }
    // No split gave a value, so the name stays Unknown.
    return plain;
}

} // namespace tables
