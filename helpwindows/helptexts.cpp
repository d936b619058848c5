/*
 * Supplies the help windows' texts as fixed strings in which carriage returns mark breaks, plus
 * the build-time contact address and the conversion DisplayText applies before a QLabel shows a
 * text. UserGuideText alone is built at run time, by appending ContactEmail() to its fixed part.
 * The #error stops the build when the address macro is undefined.
 */
#include "helpwindows/helptexts.h"

#include <QString>

#ifndef TARVANE_CONTACT_EMAIL
#error "TARVANE_CONTACT_EMAIL must be defined by the build"
#endif

// Double spaces, the space that ends the first combining paragraph and the missing full stop of the
// two-variable text are part of the texts; keep them. One sentence per source line, so that the texts can be
// proofread here; clang-format would break them into fragments.

// clang-format off
QString CombHelpText()
{
    // The "\r\r" leaves one blank line between the two paragraphs once DisplayText turns each into
    // a line feed; the closing colon leads into the Formula picture placed below this text.
    return QStringLiteral(
        "If you repeat an experiment several times you will obtain a set of mean±SEM values for the variable you are measuring. "
        "It can be useful to combine these individual mean±SEM values into an overall mean±SEM. \r\r"
        "TarvaneX calculates this for you as follows:");
}

QString RatioHelpText()
{
    // One paragraph with no carriage return, so it breaks only where the label wraps it.
    return QStringLiteral(
        "If you measure the means and standard errors of two variables, x and y, TarvaneX calculates the standard deviations (SD) and standard errors (SE) of the ratios, products, sums and differences of the mean values of x and y");
}

QString UserGuideText()
{
    // Paragraphs are separated by "\r\r"; the last sentence is left open so that the address
    // appended after the literal completes it.
    return QStringLiteral(
        "TarvaneX is a programme that lets you carry out two useful statistical procedures. "
        "Firstly, you can combine several Mean±SEM values into an overall Mean±SEM. "
        "Secondly, you can calculate the Standard error (SE) and Standard deviation (SD) of the ratio (X/Y), product (X*Y), sum  (X+Y), and difference (X-Y) of the mean values (X and Y) of two independent variables, x and y, each with an associated SEM.\r\r"
        "When the programme opens you are presented with the Combining Means±SEM window. "
        "Enter the values for Mean, SEM, and n in the Input boxes and click Add to enter the first set of values. "
        "These are shown in the Data summary box. "
        "Continue entering more values for the first dataset. "
        "The combined mean, SEM and n values are shown in the Combined values boxes which are updated after each set of values. "
        "When all the values for the first dataset are entered, clicking Store saves the data values and displays the combined values in the Results summary box. "
        "Further datasets can then be entered.\r\r"
        "From the Options menu you can select the Two Variable Statistics  mode. "
        "Given two independent variables, x (with a mean value of X) and y (with a mean value of Y), each with an associated SEM, this option calculates the SE and SD of the ratio (X/Y), product (X*Y), sum (X+Y) and difference (X-Y). "
        "Enter the appropriate values for X and Y into the  boxes and click Calculate to get the values of X/Y, X*Y, X+Y, and X-Y, and the associated SEs and SDs which are displayed in the Results summary box. "
        "Further data can be entered and saved similarly.\r\r"
        "In either mode, the number of decimal places used for the calculations can be selected from the Decimal places pop-up menu. "
        "The default value is 3.\r\r"
        "From the File  menu you can Print the entered data and the results summary. "
        "You can also Save the entered and calculated values to a file for editing. "
        "The file is saved as a TEXT file which can be opened in any word processor.\r\r"
        "The mathematical basis for TarvaneX's calculations can be found under the Documentation menu.\r\r"
        "Please send any bug reports or suggestions for improvement to ") +
           ContactEmail();
}
// clang-format on

QString ContactEmail()
{
    // fromUtf8 lets the configured address hold non-ASCII characters; the string is built from the
    // macro on each call.
    return QString::fromUtf8(TARVANE_CONTACT_EMAIL);
}

QString DisplayText(const QString &text)
{
    // A copy, because QString::replace changes the string in place and the caller's text is const.
    QString shown = text;
    // Only "\r" is replaced, so a "\r\n" pair would become two line feeds; for example "a\r\rb"
    // becomes "a\n\nb", one blank line.
    return shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
}
