#pragma once

#include "ui/userdialogs.h"

// The real modal dialogs: Qt's message boxes, save-file, page-setup and print dialogs.
class QtDialogs final : public UserDialogs
{
public:
    // Call it once the application object exists: it tells screen readers what each dialog shows.
    QtDialogs();

    void showMessage(const QString &text) override;
    SaveChoice askToSaveBeforeQuit(const QString &unstored) override;
    std::optional<QString> chooseReportFile(const QString &defaultName) override;
    bool confirmTable(const QString &question, const QString &accept) override;
    bool runPageSetupDialog(QPrinter &printer) override;
    bool runPrintDialog(QPrinter &printer) override;
};
