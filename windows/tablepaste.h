#pragma once

// A table pasted or dropped into a calculator window: read with the command line's reader (tables/), so
// header names, column order, decimal commas, quotes, labels and empty lines mean what they mean to
// "tarvane combine"; checked against the window's own rules and limits on a copy of the data store as the
// rows come, so that reading stops at the first row refused; then, once the user agrees, entered step by step
// through the window's own Enter, Store and Calculate, so that everything ends as if the rows had been typed.
// The reading and checking (PlanTable) runs on a thread of its own (TableRead); the question and the
// entering on the window's.

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <atomic>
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

// The most rows one table enters in the two-variable calculator, as many as the combining calculator holds
// entries: each is a calculation that the lists show and the report keeps, and a longer table belongs on
// the command line. The row after them is refused as it is read.
inline constexpr int kMostTwoVariableRows = 10'000;

// The refusal of a table pasted or dropped while another one is still being read.
inline const QString kStillReadingText =
    QStringLiteral("Another table is still being read; paste or drop this one when that one is done.");

// The refusal of a table over kLargestTable: `source` names a dropped file; empty for pasted text.
QString TableTooLargeText(TableTarget target, const QString &source);

// What entering `bytes` would do in the calculator, given the data store as it is. `source` names a
// dropped file in messages; empty for pasted text. Once `cancel` is set (from another thread), the reading
// stops at its next line or row and the plan is empty: no steps, no question, no refusal.
TablePlan PlanTable(const QByteArray &bytes, TableTarget target, const core::DataStore &store,
                    const QString &source = {}, const std::atomic<bool> *cancel = nullptr);

// Why the combining calculator refuses an entry, in its own words.
QString EntryRefusalText(core::EntryCheck check);
