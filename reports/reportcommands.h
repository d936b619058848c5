#pragma once

// The three report commands of the File menu: Save as text, Page SetUp and Print. They read the data store
// and change none of it; every dialog and message goes through UserDialogs.

#include "core/store.h"

#include <QList>
#include <QStringList>

class QPrinter;
class QString;
class UserDialogs;

// Asks for a file (offering the report's default name, no filter, no extension added) and writes the text
// report of the active calculator to it. A failure shows one message naming the file and the reason.
// Returns true only when the file was written; false when the user cancelled or the save failed.
bool SaveTextFile(UserDialogs &dialogs, const core::DataStore &store);

// Runs the page-setup dialog, starting from the layout pageSetUp holds (the platform's defaults when it is
// empty or unreadable). On OK, pageSetUp becomes the confirmed layout, keeping a paper size without a
// standard name that the user left alone (RestoreCustomPageSize); on Cancel it keeps its value.
void RunPageSetUp(UserDialogs &dialogs, QString &pageSetUp);

// Runs the print dialog, starting from the layout pageSetUp holds, and on OK prints the printed report of
// the active calculator, only the pages chosen in the dialog when a page range was chosen. A printer that
// cannot be started, or a range that holds none of the report's pages, is reported. A paper size without a
// standard name that the user left alone is printed as kept. Changes in the print dialog are not kept.
void PrintFile(UserDialogs &dialogs, const core::DataStore &store, const QString &pageSetUp);

// The text (lines separated by CR) laid out on the printer's pages in a monospaced font at the printer's
// default size, 50 points in from the left and top of the printable area; lines that do not fit go on
// further pages, each starting 50 points in again. Always at least one page.
QList<QStringList> PrintedPages(QPrinter &printer, const QString &text);

// The page numbers (from 1) among pageCount pages that the printer's page range asks for; every page when
// no range was chosen.
QList<int> PagesToPrint(const QPrinter &printer, int pageCount);

// Draws the pages of the text that the printer's page range asks for, as PrintedPages lays them out.
// Returns the number of pages drawn, 0 when the printer could not be opened or no page was asked for.
int DrawPrintedReport(QPrinter &printer, const QString &text);
