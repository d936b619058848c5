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
#include <memory>
#include <vector>

namespace {

struct Event
{
    bool end = false;
    tables::DatasetEnd why = tables::DatasetEnd::Break;
    std::int64_t line = 0;
    std::array<double, 6> values{};
    QStringList texts;
    std::array<QString, 6> shown; // the original texts, for messages
    std::array<std::size_t, 6> fields{};
};

class Collector : public tables::RowSink
{
public:
    explicit Collector(std::size_t width) : m_width(width) {}

    void row(const tables::TableRow &row) override
    {
        Event event;
        event.line = row.line;
        event.values = row.values;
        event.fields = row.fields;
        for (std::size_t k = 0; k < m_width; ++k) {
            event.shown[k] = QString::fromUtf8(row.texts[k].data(), qsizetype(row.texts[k].size()));
            // A value computed from an SD or from confidence limits has no text of its own; the others keep
            // theirs, with "." as the decimal mark and no grouping, since the fields take numbers as typed
            // here.
            const bool computed = k % 3 == 1 && (row.semFromSd[k / 3] || row.semFromCi[k / 3]);
            QString text = computed ? QString::fromStdString(core::RealText(row.values[k]))
                                    : QString::fromStdString(tables::PlainNumberText(row.texts[k], row.mark));
            if (text.startsWith(QLatin1Char('+')))
                text.remove(0, 1);
            event.texts << text;
        }
        events.push_back(event);
    }

    void datasetEnd(tables::DatasetEnd why) override
    {
        Event event;
        event.end = true;
        event.why = why;
        events.push_back(event);
    }

    std::vector<Event> events;

private:
    std::size_t m_width;
};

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

QString Refusal(const QString &source, const QString &where, const QString &what)
{
    const QString subject =
        source.isEmpty() ? QStringLiteral("The pasted table") : QStringLiteral("\u201C%1\u201D").arg(source);
    QString text = subject + QStringLiteral(" cannot be entered: ") + where + what;
    if (!text.endsWith(QLatin1Char('.')))
        text += QLatin1Char('.');
    return text;
}

} // namespace

bool IsTableText(const QString &text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.contains(QLatin1Char('\n')) || trimmed.contains(QLatin1Char('\r')))
        return true;
    // One line: cells copied side by side are separated by tabs (semicolons in some exports); a row typed
    // or exported with commas or spaces holds at least the three values of an entry. "45,25", "10 5" and
    // "1,234,567" are single numbers, pasted into the field as before (and refused there if need be).
    const std::string line = trimmed.toStdString();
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

TablePlan PlanTable(const QByteArray &bytes, TableTarget target, const core::DataStore &store,
                    const QString &source)
{
    const bool combining = target == TableTarget::Combining;
    const std::size_t width = combining ? 3 : 6;
    TablePlan plan;

    tables::ReadOptions options;
    options.layout = combining ? tables::Layout::Combine : tables::Layout::TwoVariable;
    Collector collector(width);
    QString reading; // how the table was read, when anything was inferred
    try {
        tables::MemorySource input(std::string_view(bytes.constData(), std::size_t(bytes.size())));
        tables::TextLines lines(input);
        reading = QString::fromStdString(tables::ReadTable(lines, options, collector).reading);
    } catch (const tables::ReadError &error) {
        plan.refusal =
            Refusal(source, Where(error.line(), error.field(), QString::fromStdString(error.fieldText())),
                    WindowAdvice(error.what(), error.advice()));
        return plan;
    }

    // The window's own rules, on a copy of the store, so that a table is entered whole or not at all.
    auto copy = std::make_unique<core::DataStore>(store);
    const std::int64_t firstDataset = copy->gcDataSetNumber;
    int rows = 0;
    int datasets = 1;
    bool storedLast = false;
    for (const Event &event : collector.events) {
        if (event.end) {
            // An empty line or a new label stores the dataset, as Store does; the end of the table
            // leaves it open, as typed entries are.
            if (event.why != tables::DatasetEnd::EndOfText && combining && copy->gcDataCounter > 1) {
                core::StoreDataset(*copy);
                plan.steps.append({TableStep::Kind::Store, {}});
                storedLast = true;
            }
            continue;
        }
        ++rows;
        if (storedLast) {
            ++datasets;
            storedLast = false;
        }
        for (std::size_t k = 0; k < width; ++k) {
            if (event.values[k] == 0.0) {
                plan.refusal = Refusal(source, Where(event.line, event.fields[k], event.shown[k]),
                                       combining ? QStringLiteral("is zero, which the calculator takes as "
                                                                  "not entered (Data not all entered!)")
                                                 : QStringLiteral("is zero; no value of a two-variable row "
                                                                  "may be zero"));
                return plan;
            }
        }
        if (combining) {
            const std::int64_t n = core::TruncateToInteger(event.values[2]);
            const core::EntryCheck check = core::CheckEntry(*copy, n);
            if (check != core::EntryCheck::Accepted) {
                plan.refusal = Refusal(source, Where(event.line, 0, {}),
                                       QStringLiteral("would be entry %1 of data set %2. %3")
                                           .arg(copy->gcDataCounter)
                                           .arg(copy->gcDataSetNumber)
                                           .arg(EntryRefusalText(check)));
                return plan;
            }
            core::AddEntry(*copy, event.values[0], event.values[1], n);
            plan.steps.append({TableStep::Kind::Entry, event.texts});
        } else {
            const core::RatioStatsInput input{event.values[0], event.values[1], event.values[2],
                                              event.values[3], event.values[4], event.values[5]};
            if (!core::RatioStatsInputComplete(input)) {
                plan.refusal = Refusal(source, Where(event.line, 0, {}),
                                       QStringLiteral("is not complete (Data not all entered!)"));
                return plan;
            }
            plan.steps.append({TableStep::Kind::Calculate, event.texts});
        }
    }
    if (rows == 0) {
        plan.refusal = Refusal(source, {}, QStringLiteral("it holds no rows of numbers"));
        return plan;
    }
    if (!combining)
        plan.question =
            rows == 1 ? QStringLiteral("Calculate 1 row?") : QStringLiteral("Calculate %1 rows?").arg(rows);
    else if (datasets > 1)
        plan.question = QStringLiteral("Enter %1 rows as %2 data sets?").arg(rows).arg(datasets);
    else if (rows == 1)
        plan.question = QStringLiteral("Enter 1 row as an entry of data set %1?").arg(firstDataset);
    else
        plan.question =
            QStringLiteral("Enter %1 rows as entries of data set %2?").arg(rows).arg(firstDataset);
    if (!reading.isEmpty())
        plan.question += QStringLiteral("\n\nRead as: %1.").arg(reading);
    return plan;
}
