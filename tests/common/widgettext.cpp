/*
 * Test helpers that read the calculator windows' lists and fields and type into fields with
 * simulated key events, so input goes through the same handling as a user's typing. The entry
 * helpers build on TypeOver and finish with Return in the last field they typed into.
 */
#include "common/widgettext.h"

#include "windows/combmeanswindow.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"
#include "windows/recordlist.h"

#include <QLineEdit>
#include <QTest>

QStringList Rows(const RecordList *list, int from)
{
    QStringList rows;
    // A from at or beyond rowCount gives an empty list; only column 0 is read.
    for (int r = from; r < list->rowCount(); ++r)
        rows << list->item(r, 0)->text();
    return rows;
}

void TypeOver(QLineEdit *field, const QString &text)
{
    field->setFocus();
    field->selectAll();
    if (text.startsWith(QLatin1Char('-'))) {
        // The digits replace the selection first, and Home then puts the minus in front. For
        // example, "-3.5" is typed as "3.5", Home, "-".
        QTest::keyClicks(field, text.mid(1));
        QTest::keyClick(field, Qt::Key_Home);
        QTest::keyClick(field, '-');
    } else {
        QTest::keyClicks(field, text);
    }
}

void EnterCombiningEntry(CombMeansWindow *window, const QString &mean, const QString &sem, const QString &n)
{
    TypeOver(window->NumberEditField[0], mean);
    TypeOver(window->NumberEditField[1], sem);
    TypeOver(window->NumberEditField[2], n);
    QTest::keyClick(window->NumberEditField[2], Qt::Key_Return);
}

void EnterTwoVariableData(RatioStatsWindow *window, const QStringList &values)
{
    for (int k = 0; k < 6; ++k)
        TypeOver(window->NumberEditField[k], values[k]);
    QTest::keyClick(window->NumberEditField[5], Qt::Key_Return);
}

QStringList Shown(const CombMeansWindow *window)
{
    QStringList out;
    for (const QLineEdit *field : window->NumberEditField)
        out << field->text();
    for (const QLineEdit *field : window->CombEditField)
        out << field->text();
    // Fields come first, NumberEditField before CombEditField, then both lists in full with their
    // heading rows.
    return out + Rows(window->ListBox1) + Rows(window->ListBox2);
}

QString MisreadNumberText(const QString &fieldName, const QString &text, const QString &advice)
{
    // The curly quotes around the text are part of the expected message.
    return QStringLiteral("The %1 \u201C%2\u201D is not a number. %3").arg(fieldName, text, advice);
}
