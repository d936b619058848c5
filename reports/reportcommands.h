#pragma once

// The three report commands of the File menu: Save as text, Page SetUp and Print. They read the data store
// and change none of it; every dialog and message goes through UserDialogs.

#include "core/store.h"

class QPrinter;
class QString;
class UserDialogs;

// Asks for a file (offering the report's default name, no filter, no extension added) and writes the text
// report of the active calculator to it. A failure shows one message naming the file and the reason.
// Returns true only when the file was written; false when the user cancelled or the save failed.
bool SaveTextFile(UserDialogs &dialogs, const core::DataStore &store);

// Runs the page-setup dialog, starting from the layout pageSetUp holds (the platform's defaults when it is
// empty or unreadable). On OK, pageSetUp becomes the confirmed layout; on Cancel it keeps its value.
void RunPageSetUp(UserDialogs &dialogs, QString &pageSetUp);

// Runs the print dialog, starting from the layout pageSetUp holds, and on OK prints the printed report of
// the active calculator; a printer that cannot be started is reported. Changes in the print dialog are
// not kept.
void PrintFile(UserDialogs &dialogs, const core::DataStore &store, const QString &pageSetUp);

// Draws the text (lines separated by CR) in a monospaced font at the printer's default size, 50 points
// in from the left and top of the printable area; lines that do not fit go on further pages, each starting
// 50 points in again. Returns the number of pages drawn, 0 when the printer could not be opened.
int DrawPrintedReport(QPrinter &printer, const QString &text);
