#pragma once

// Control builders and small helpers shared by the two calculator windows, so that both look and behave
// alike: label styles, entry and result fields, buttons, the record lists, the decimal-places pop-up, and
// how a field's text becomes a number. Positions and sizes are absolute, in points; no control is laid out.

#include <QString>
#include <QStringList>

#include <cstdint>
#include <string>

class NumbersOnlyEditField;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRect;
class RecordList;
class QWidget;
class UserDialogs;

// The one message both calculators give when a value they need reads as 0.
inline const QString kNotAllEntered = QStringLiteral("Data not all entered!");

enum class LabelStyle {
    Heading,        // column headings: red, underlined
    Caption,        // row names: blue
    TwoLineCaption, // blue, wrapped onto two lines
    TwoLinePlain,   // black, wrapped onto two lines
};

QLabel *MakeLabel(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
                  LabelStyle style);

// Entry and result fields are fitted (FieldFitter): a text set by the program shows its start.

// An entry field of the NumberEditField array. Its initial text is real content, not a hint.
NumbersOnlyEditField *MakeEntryField(QWidget *parent, UserDialogs &dialogs, const QString &name,
                                     const QString &text, const QRect &geometry,
                                     const QString &accessibleName);

// A plain single-line field for a result; editable unless the caller makes it read-only.
QLineEdit *MakeTextField(QWidget *parent, const QString &name, const QString &text, const QRect &geometry,
                         const QString &accessibleName);

// How a mean field takes a negative number: the numbers-only rule refuses a minus sign typed first.
inline const QString kNegativeNumberAdvice =
    QStringLiteral("For a negative number, type the digits first, then put the minus sign in front.");

// Gives a field a tooltip of its own; a fitted field whose text is cut shows it below the whole text.
void SetFieldAdvice(QLineEdit *field, const QString &advice);

QPushButton *MakeButton(QWidget *parent, const QString &name, const QString &text, const QRect &geometry);

// A one-column record list holding firstRow, in the calculators' type at pixelSize, with a vertical scroll
// bar always and never a horizontal one. A row wider than the list goes on over more lines, broken between
// its numbers (RecordList). Rows cannot be selected or edited: the lists only record.
RecordList *MakeList(QWidget *parent, const QString &name, const QString &firstRow, const QRect &geometry,
                     int pixelSize);

// The Decimal places pop-up: rows "0" to "4", row "3" shown. The label beside it names it, for Alt keys
// (its buddy) and for screen readers (its accessible name).
QComboBox *MakeDecimalPlacesPopup(QWidget *parent, const QRect &geometry, QLabel *label);

// The decimal places a pop-up row stands for: its text read as a number, truncated toward zero.
std::int64_t DecimalPlacesOf(const QComboBox *popup);

// A field's text read as a number; anything that is not a number reads as 0.
double NumberInField(const QLineEdit *field);

// The message that refuses a field whose text begins with a number and goes on with something that is not
// part of it ("45,25", "1,350", "3.5abc"), which would otherwise read as its first number; fieldName as in
// "The mean “45,25” is not a number.", followed by advice that fits what the text holds: a point for a
// decimal comma, no thousands separators for "1,350", only the number for "3.5abc". Empty when the field
// holds a number or no number at all.
QString MisreadNumberMessage(const QLineEdit *field, const QString &fieldName);

QString FromCore(const std::string &text);

// Sets a field's text as the program shows a value: from its start, also when the text is the same as
// before (QLineEdit then moves the cursor to the end without a signal).
void SetFieldText(QLineEdit *field, const QString &text);

// Puts the cursor in the field with its text selected, so the next keystroke replaces it.
void FocusAndSelectAll(QLineEdit *field);
