#pragma once

// A table pasted or dropped into a calculator window: read with the command line's reader (tables/), so
// header names, column order, decimal commas, quotes, labels and empty lines mean what they mean to
// "tarvane combine"; checked against the window's own rules and limits on a copy of the data store as the
// rows come, so that reading stops at the first row refused; then, once the user agrees, entered step by step
// through the window's own Enter, Store and Calculate, so that everything ends as if the rows had been typed.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace core {
struct DataStore;
enum class EntryCheck;
} // namespace core

// Whether pasted text is a table rather than one value: several fields on a line, or several lines.
bool IsTableText(const QString &text);

struct TableStep
{
    enum class Kind { Entry, Store, Calculate };
    Kind kind = Kind::Entry;
    QStringList texts; // the entry fields' texts, as a user would type them
};

struct TablePlan
{
    QList<TableStep> steps;
    QString question; // "Enter 12 rows as entries of data set 3?", "Calculate 5 rows?"
    QString refusal;  // when not empty, nothing is entered and this says why
};

enum class TableTarget { Combining, TwoVariable };

// A table larger than this is not one a window could take (100 data sets of 100 entries); pasted or dropped,
// it is refused before it is read.
inline constexpr qsizetype kLargestTable = 16 * 1024 * 1024;

// The refusal of a table over kLargestTable: `source` names a dropped file; empty for pasted text.
QString TableTooLargeText(TableTarget target, const QString &source);

// What entering `bytes` would do in the calculator, given the data store as it is. `source` names a
// dropped file in messages; empty for pasted text.
TablePlan PlanTable(const QByteArray &bytes, TableTarget target, const core::DataStore &store,
                    const QString &source = {});

// Why the combining calculator refuses an entry, in its own words.
QString EntryRefusalText(core::EntryCheck check);
