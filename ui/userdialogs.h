#pragma once

// Every modal question the program asks goes through this interface, owned by the application object:
// the program passes the real Qt dialogs, tests pass scripted answers so that the real windows can be
// driven headless.

#include <optional>

class QPrinter;
class QString;

class UserDialogs
{
public:
    enum class SaveChoice { Save, DontSave, Cancel };

    virtual ~UserDialogs() = default;

    // A modal message box with one text and an OK button ("Data not all entered!", "Numbers only please!").
    virtual void showMessage(const QString &text) = 0;
    // The three-button question asked by Quit when data has been entered. `unstored` says what Save adds
    // to the report beyond what is stored ("The open data set 3 holds 4 entries that have not been
    // stored."), empty when nothing.
    virtual SaveChoice askToSaveBeforeQuit(const QString &unstored) = 0;
    // The save-file dialog, starting from defaultName with no filter; nothing when cancelled.
    virtual std::optional<QString> chooseReportFile(const QString &defaultName) = 0;
    // Before a pasted or dropped table is entered: the question ("Enter 12 rows as entries of data set 3?")
    // with `accept` ("Enter", "Calculate") as the default button and Cancel; true for `accept`.
    virtual bool confirmTable(const QString &question, const QString &accept) = 0;
    // Qt's page-setup and print dialogs for the printer; true when the user confirmed.
    virtual bool runPageSetupDialog(QPrinter &printer) = 0;
    virtual bool runPrintDialog(QPrinter &printer) = 0;
};
