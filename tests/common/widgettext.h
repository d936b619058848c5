#pragma once

// Reading and typing into the calculator windows' controls as a user sees and uses them.

#include <QString>
#include <QStringList>

class CombMeansWindow;
class QLineEdit;
class RatioStatsWindow;
class RecordList;

// The texts of the list's rows from `from` on, the heading row 0 included by default.
QStringList Rows(const RecordList *list, int from = 0);

// Replaces the field's whole text by keystrokes: focus, select all, type. The field refuses a minus after
// digits, so a negative number is typed as a user must: its digits, then Home and "-".
void TypeOver(QLineEdit *field, const QString &text);

// Types an entry's mean, SEM and n into the combining window and presses Return in the n field.
void EnterCombiningEntry(CombMeansWindow *window, const QString &mean, const QString &sem, const QString &n);

// Types X's mean, SEM and n, then Y's, into the two-variable window and presses Return in the last field.
void EnterTwoVariableData(RatioStatsWindow *window, const QStringList &values);

// What a person sees of the combining window: every field's text, then every row of both lists.
QStringList Shown(const CombMeansWindow *window);

// The refusal of a field whose text starts with a number and goes on ("The mean “45,25” is not a number.
// Use a point as the decimal separator.").
QString MisreadNumberText(const QString &fieldName, const QString &text, const QString &advice);
