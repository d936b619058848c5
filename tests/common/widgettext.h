#pragma once

// Reading and typing into the calculator windows' controls as a user sees and uses them.

#include <QString>
#include <QStringList>

class QLineEdit;
class RecordList;

// The texts of the list's rows from `from` on, the heading row 0 included by default.
QStringList Rows(const RecordList *list, int from = 0);

// Replaces the field's whole text by keystrokes: focus, select all, type. The field refuses a minus after
// digits, so a negative number is typed as a user must: its digits, then Home and "-".
void TypeOver(QLineEdit *field, const QString &text);
