#include "windows/tablepaste.h"

#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/store.h"
#include "tables/fieldexcerpt.h"
#include "tables/fieldsplitter.h"
#include "tables/tablereader.h"
#include "tables/textlines.h"

#include <algorithm>
#include <array>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace {

// In a window no option can be given: the reader's advice is put in words that work here.
QString AdviceWords(const tables::Advice &advice)
{
    using enum tables::Advice::Kind;
    const QString column = QString::fromStdString(advice.column);
    switch (advice.kind) {
    case None:
        return {};
    case HeaderOrNot:
        return QStringLiteral("give the table a header line with the column names");
    case DecimalMark:
        return QStringLiteral("copy the numbers without thousands separators");
    case ChooseColumn:
        return QStringLiteral("rename one of them");
    case NameColumn:
        return QStringLiteral("name a column %1").arg(QString::fromStdString(advice.key));
    case ByOrIgnore:
        return QStringLiteral("name it group to keep its rows apart, or leave the column out of the copy");
    case EveryRowOwnLabel:
        return QStringLiteral("name it group to keep the rows apart, or leave the column out of the copy to "
                              "pool them");
    case ChooseLabel:
        return QStringLiteral("keep only the one that labels the rows");
    case Columns:
        return QStringLiteral("name the columns mean, sem and n");
    case CiLevel:
        return QStringLiteral("copy limits of one level only");
    case NotRowNumbers:
    case Ignore:
        return QStringLiteral("leave that column out of the copy");
    }
    return {};
}

QString WindowAdvice(const char *problem, const tables::Advice &advice)
{
    const QString what = QString::fromStdString(problem);
    const QString fix = AdviceWords(advice);
    return fix.isEmpty() ? what : what + QStringLiteral("; ") + fix;
}

QString Where(std::int64_t line, std::size_t field, const QString &text)
{
    QString where;
    if (line > 0)
        where += QStringLiteral("line %1").arg(line);
    if (field > 0)
        where += QStringLiteral(", field %1 (\u201C%2\u201D)")
                     .arg(field)
                     .arg(QString::fromStdString(tables::FieldExcerpt(text.toStdString())));
    return where.isEmpty() ? where : where + QLatin1Char(' ');
}

// How a message names the table: the dropped file's name in quotes, or `unnamed` for a pasted one.
QString TableName(const QString &source, const QString &unnamed)
{
    return source.isEmpty() ? unnamed : QStringLiteral("\u201C%1\u201D").arg(source);
}

QString Refusal(const QString &source, const QString &where, const QString &what)
{
    const QString subject = TableName(source, QStringLiteral("The pasted table"));
    // "line 4 would be …" reads on; "line 1: no SEM column …" needs its colon.
    static const std::array kRunsOn = {QStringLiteral("would "), QStringLiteral("is "),
                                       QStringLiteral("could "), QStringLiteral("has "),
                                       QStringLiteral("holds ")};
    const bool runsOn = std::any_of(kRunsOn.begin(), kRunsOn.end(),
                                    [&what](const QString &verb) { return what.startsWith(verb); });
    const QString lead = where.isEmpty() || runsOn ? where : where.trimmed() + QStringLiteral(": ");
    QString text = subject + QStringLiteral(" cannot be entered: ") + lead + what;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

// Thrown at the first row the window refuses, so that the reader stops there: a long table is refused
// after its first rows, not read to its end first.
struct Refused
{
};

// The window's own rules, applied to each row as the reader hands it on, on a copy of the store, so that a
// table is entered whole or not at all.
class Planner : public tables::RowSink
{
public:
    Planner(TableTarget target, const core::DataStore &store, const QString &source, TablePlan &plan)
        : m_combining(target == TableTarget::Combining), m_variables(m_combining ? 1 : 2),
          m_copy(std::make_unique<core::DataStore>(store)), m_source(source), m_plan(plan)
    {
    }

    void row(const tables::TableRow &row) override
    {
        ++m_rows;
        if (m_overfullEnded)
            refuseOverfull(false);
        if (m_storedLast) {
            ++m_datasets;
            m_datasetRows = 0;
            m_storedLast = false;
        }
        ++m_datasetRows;
        // A data set of the table longer than a data set can hold: its rows are counted to its end, up to
        // what both windows could ever hold, so that the message can say how long it is; nothing of it is
        // planned.
        if (m_overfull) {
            if (m_datasetRows > kMostRowsCounted)
                refuseOverfull(m_datasets == 1);
            return;
        }
        if (!m_combining && m_rows > kMostTwoVariableRows) {
            m_plan.refusal =
                QStringLiteral("%1 has more than %2 rows; the two-variable calculator takes at most %2 rows "
                               "from one table. Split it, or compute it with tarvane two-variable.")
                    .arg(TableName(m_source, QStringLiteral("The table")))
                    .arg(kMostTwoVariableRows);
            throw Refused{};
        }
        const std::array<const tables::Measurement *, 2> variables = {&row.x, &row.y};
        for (const tables::Measurement *measured : std::span(variables).first(m_variables)) {
            for (const tables::RowValue *value : {&measured->mean, &measured->sem, &measured->n}) {
                if (value->value == 0.0)
                    refuse(
                        row.line, value->field,
                        QString::fromUtf8(value->text.data(), qsizetype(value->text.size())),
                        m_combining
                            ? QStringLiteral("is zero, which the calculator takes as not entered (Data not "
                                             "all entered!)")
                            : QStringLiteral("is zero; no value of a two-variable row may be zero"));
            }
        }
        if (m_combining) {
            const std::int64_t n = core::TruncateToInteger(row.x.n.value);
            const core::EntryCheck check = core::CheckEntry(*m_copy, n);
            if (check == core::EntryCheck::DatasetFull) {
                // Pressing Store first helps only when the table's own data set fits; which it is, the
                // data set's end tells.
                m_overfull = Refusal(m_source, Where(row.line, 0, {}),
                                     QStringLiteral("would be entry %1 of data set %2. %3")
                                         .arg(m_copy->gcDataCounter)
                                         .arg(m_copy->gcDataSetNumber)
                                         .arg(EntryRefusalText(check)));
                return;
            }
            if (check != core::EntryCheck::Accepted)
                refuse(row.line, 0, {},
                       QStringLiteral("would be entry %1 of data set %2. %3")
                           .arg(m_copy->gcDataCounter)
                           .arg(m_copy->gcDataSetNumber)
                           .arg(EntryRefusalText(check)));
            core::AddEntry(*m_copy, row.x.mean.value, row.x.sem.value, n);
            m_plan.steps.append({TableStep::Kind::Entry, texts(row)});
        } else {
            const core::RatioStatsInput input{row.x.mean.value, row.x.sem.value, row.x.n.value,
                                              row.y.mean.value, row.y.sem.value, row.y.n.value};
            if (!core::RatioStatsInputComplete(input))
                refuse(row.line, 0, {}, QStringLiteral("is not complete (Data not all entered!)"));
            m_plan.steps.append({TableStep::Kind::Calculate, texts(row)});
        }
    }

    void datasetEnd(tables::DatasetEnd why) override
    {
        if (m_overfull) {
            if (m_datasetRows <= core::kMaxIndex) {
                m_plan.refusal = *m_overfull; // the entries typed before it fill the data set
                throw Refused{};
            }
            if (why == tables::DatasetEnd::EndOfText)
                refuseOverfull(m_datasets == 1);
            // Whether this data set was the whole table, the next row tells.
            m_overfullEnded = true;
            return;
        }
        // An empty line or a new label stores the dataset, as Store does; the end of the table leaves it
        // open, as typed entries are.
        if (why != tables::DatasetEnd::EndOfText && m_combining && m_copy->gcDataCounter > 1) {
            core::StoreDataset(*m_copy);
            m_plan.steps.append({TableStep::Kind::Store, {}});
            m_storedLast = true;
        }
    }

    int rows() const { return m_rows; }
    int datasets() const { return m_datasets; }

private:
    static constexpr int kMostRowsCounted = int(core::kMaxIndex * core::kMaxIndex);

    // A data set of the table has more rows than a data set holds; `whole`: it is all of the table.
    [[noreturn]] void refuseOverfull(bool whole)
    {
        const QString table =
            TableName(m_source, whole ? QStringLiteral("The table") : QStringLiteral("the table"));
        const QString rows = m_datasetRows > kMostRowsCounted
                                 ? QStringLiteral("more than %1 rows").arg(kMostRowsCounted)
                                 : QStringLiteral("%1 rows").arg(m_datasetRows);
        m_plan.refusal =
            (whole ? QStringLiteral("%1 has %2").arg(table, rows)
                   : QStringLiteral("Data set %1 of %2 has %3").arg(m_datasets).arg(table, rows)) +
            QStringLiteral("; a data set holds at most %1 entries. Split it into data sets (an "
                           "empty line or a group column), or combine it with tarvane combine.")
                .arg(core::kMaxIndex);
        throw Refused{};
    }

    [[noreturn]] void refuse(std::int64_t line, std::size_t field, const QString &text, const QString &what)
    {
        m_plan.refusal = Refusal(m_source, Where(line, field, text), what);
        throw Refused{};
    }

    // The entry fields' texts for the row.
    QStringList texts(const tables::TableRow &row) const
    {
        QStringList out;
        const std::array<const tables::Measurement *, 2> variables = {&row.x, &row.y};
        for (const tables::Measurement *measured : std::span(variables).first(m_variables)) {
            for (const tables::RowValue *value : {&measured->mean, &measured->sem, &measured->n}) {
                // A value computed from an SD or from confidence limits has no text of its own; the others
                // keep theirs, with "." as the decimal mark and no grouping, since the fields take numbers
                // as typed here.
                const bool computed = value == &measured->sem && measured->semFrom != tables::SemSource::Sem;
                QString text = computed
                                   ? QString::fromStdString(core::RealText(value->value))
                                   : QString::fromStdString(tables::PlainNumberText(value->text, row.mark));
                if (text.startsWith(QLatin1Char('+')))
                    text.remove(0, 1);
                out << text;
            }
        }
        return out;
    }

    const bool m_combining;
    const std::size_t m_variables; // X alone when combining; X and Y for two variables
    const std::unique_ptr<core::DataStore> m_copy;
    const QString &m_source;
    TablePlan &m_plan;
    int m_rows = 0;
    int m_datasets = 1;
    int m_datasetRows = 0; // rows of the table in the data set being entered
    bool m_storedLast = false;
    std::optional<QString> m_overfull; // a data set is full; the refusal if the table's part of it fits
    bool m_overfullEnded = false;      // ... and its rows, more than a data set holds, have ended
};

} // namespace

bool IsTableText(const QString &text)
{
    // A view, not a copy: the text may be a table of 16 MiB, and the window waits for this.
    const QStringView trimmed = QStringView(text).trimmed();
    if (trimmed.contains(u'\n') || trimmed.contains(u'\r'))
        return true;
    // One line: cells copied side by side are separated by tabs (semicolons in some exports); a row typed
    // or exported with commas or spaces holds at least the three values of an entry. "45,25", "10 5" and
    // "1,234,567" are single numbers, pasted into the field as before (and refused there if need be).
    const std::string line = trimmed.toString().toStdString();
    const char separator = tables::FieldSplitter::FindSeparator(line);
    if (separator == '\t' || separator == ';')
        return true;
    tables::FieldSplitter splitter;
    splitter.setSeparator(separator);
    if (!splitter.split(line) || splitter.count() < 3)
        return false;
    if (separator == ',') {
        bool grouped = true;
        for (std::size_t k = 1; k < splitter.count() && grouped; ++k) {
            const std::string_view field = splitter[k];
            grouped = field.size() == 3 &&
                      std::all_of(field.begin(), field.end(), [](char c) { return c >= '0' && c <= '9'; });
        }
        if (grouped)
            return false;
    }
    return true;
}

QString EntryRefusalText(core::EntryCheck check)
{
    switch (check) {
    case core::EntryCheck::Accepted:
        break;
    case core::EntryCheck::DatasetFull:
        return QStringLiteral("This data set already holds %1 entries. Press Store before entering more.")
            .arg(core::kMaxIndex);
    case core::EntryCheck::StoreFull:
        return QStringLiteral(
                   "%1 data sets are stored, which is the most Tarvane can hold. Save your data as text.")
            .arg(core::kMaxIndex);
    case core::EntryCheck::NTooLarge:
        return QStringLiteral("The combined n of this data set would be too large.");
    }
    return {};
}

QString TableTooLargeText(TableTarget target, const QString &source)
{
    const QString subject = TableName(source, QStringLiteral("The pasted table"));
    const QString command =
        target == TableTarget::Combining ? QStringLiteral("combine") : QStringLiteral("two-variable");
    return QStringLiteral("%1 is too large for a calculator window; tarvane %2 reads it on the command line.")
        .arg(subject, command);
}

TablePlan PlanTable(const QByteArray &bytes, TableTarget target, const core::DataStore &store,
                    const QString &source, const std::atomic<bool> *cancel)
{
    TablePlan plan;
    if (bytes.size() > kLargestTable) {
        plan.refusal = TableTooLargeText(target, source);
        return plan;
    }

    const bool combining = target == TableTarget::Combining;
    const std::int64_t firstDataset = store.gcDataSetNumber;
    tables::ReadOptions options;
    options.layout = combining ? tables::Layout::Combine : tables::Layout::TwoVariable;
    options.cancel = cancel;
    Planner planner(target, store, source, plan);
    QString reading; // how the table was read, when anything was inferred
    bool report = false;
    try {
        tables::MemorySource input(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        tables::TextLines lines(input);
        const tables::TableFacts facts = tables::ReadTable(lines, options, planner);
        reading = QString::fromStdString(facts.reading);
        report = facts.savedReport;
    } catch (const tables::ReadError &error) {
        plan.steps.clear();
        plan.refusal =
            Refusal(source, Where(error.line(), error.field(), QString::fromStdString(error.fieldText())),
                    WindowAdvice(error.what(), error.advice()));
        return plan;
    } catch (const Refused &) {
        plan.steps.clear();
        return plan;
    } catch (const tables::ReadCancelled &) {
        return {};
    }

    const int rows = planner.rows();
    if (rows == 0) {
        plan.refusal = Refusal(source, {}, QStringLiteral("it holds no rows of numbers"));
        return plan;
    }
    if (report) {
        // A saved report's data sets go back whole, each stored as it was: not into an open one.
        if (combining && store.gcDataCounter > 1) {
            plan.steps.clear();
            plan.refusal =
                QStringLiteral("The report's data sets would join data set %1, which holds entries "
                               "that have not been stored. Press Store first, then paste or drop "
                               "the report again.")
                    .arg(store.gcDataSetNumber);
            return plan;
        }
        const auto count = [](int k, const QString &one, const QString &many) {
            return k == 1 ? QStringLiteral("1 ") + one : QStringLiteral("%1 ").arg(k) + many;
        };
        plan.question =
            combining
                ? QStringLiteral("Enter %1 (%2) from the report?")
                      .arg(count(planner.datasets(), QStringLiteral("data set"), QStringLiteral("data sets")),
                           count(rows, QStringLiteral("entry"), QStringLiteral("entries")))
                : QStringLiteral("Calculate %1 from the report?")
                      .arg(count(rows, QStringLiteral("row"), QStringLiteral("rows")));
        return plan;
    }
    if (!combining)
        plan.question =
            rows == 1 ? QStringLiteral("Calculate 1 row?") : QStringLiteral("Calculate %1 rows?").arg(rows);
    else if (planner.datasets() > 1)
        plan.question = QStringLiteral("Enter %1 rows as %2 data sets?").arg(rows).arg(planner.datasets());
    else if (rows == 1)
        plan.question = QStringLiteral("Enter 1 row as an entry of data set %1?").arg(firstDataset);
    else
        plan.question =
            QStringLiteral("Enter %1 rows as entries of data set %2?").arg(rows).arg(firstDataset);
    if (!reading.isEmpty())
        plan.question += QStringLiteral("\n\nRead as: %1.").arg(reading);
    return plan;
}
