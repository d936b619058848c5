#pragma once

// Scripted answers for the program's modal questions, so tests drive the real windows headless.
// Answers are used in order; a question with no answer left warns "unexpected ..." and gives the
// cautious answer. Pair with QTest::failOnWarning(QRegularExpression("^unexpected")) in init().

#include "ui/userdialogs.h"

#include <QList>
#include <QPrinter>
#include <QString>
#include <QStringList>
#include <QtDebug>

#include <functional>
#include <optional>

struct ScriptedDialogs final : UserDialogs
{
    QStringList messages;                      // every showMessage() text, in order
    QList<SaveChoice> saveChoices;             // answers to the Quit question
    int saveQuestions = 0;                     // how often the Quit question was asked
    QStringList unstoredNotes;                 // what each Quit question said was not stored
    QList<std::optional<QString>> reportFiles; // answers to the save-file dialog (nullopt = Cancel)
    QStringList reportFileDefaults;            // default names the save-file dialog was given
    QStringList tableQuestions;                // every table question asked, in order
    QList<bool> tableAnswers;                  // answers to them: true = Enter (or Calculate)
    QList<bool> pageSetupAnswers;              // page-setup dialog: true = OK
    QList<bool> printAnswers;                  // print dialog: true = Print
    // Called with the printer when a dialog is answered OK, to change settings as a user would.
    std::function<void(QPrinter &)> onPageSetup;
    std::function<void(QPrinter &)> onPrint;
    // Called when either dialog is answered Cancel: a user who changed settings and then cancelled.
    std::function<void(QPrinter &)> onCancel;
    QList<QPageLayout> pageSetupLayoutsSeen; // the layout each page-setup dialog started from
    QList<QPageLayout> printLayoutsSeen;     // the layout each print dialog started from

    void clear() { *this = ScriptedDialogs{}; }

    void showMessage(const QString &text) override { messages << text; }

    SaveChoice askToSaveBeforeQuit(const QString &unstored) override
    {
        ++saveQuestions;
        unstoredNotes << unstored;
        if (saveChoices.isEmpty()) {
            qWarning("unexpected save question");
            return SaveChoice::Cancel;
        }
        return saveChoices.takeFirst();
    }

    std::optional<QString> chooseReportFile(const QString &defaultName) override
    {
        reportFileDefaults << defaultName;
        if (reportFiles.isEmpty()) {
            qWarning("unexpected save-file dialog");
            return std::nullopt;
        }
        return reportFiles.takeFirst();
    }

    bool confirmTable(const QString &question, const QString &) override
    {
        tableQuestions << question;
        if (tableAnswers.isEmpty()) {
            qWarning("unexpected table question");
            return false;
        }
        return tableAnswers.takeFirst();
    }

    bool runPageSetupDialog(QPrinter &printer) override
    {
        pageSetupLayoutsSeen << printer.pageLayout();
        if (pageSetupAnswers.isEmpty()) {
            qWarning("unexpected page-setup dialog");
            return false;
        }
        const bool ok = pageSetupAnswers.takeFirst();
        if (ok && onPageSetup)
            onPageSetup(printer);
        if (!ok && onCancel)
            onCancel(printer);
        return ok;
    }

    bool runPrintDialog(QPrinter &printer) override
    {
        printLayoutsSeen << printer.pageLayout();
        if (printAnswers.isEmpty()) {
            qWarning("unexpected print dialog");
            return false;
        }
        const bool ok = printAnswers.takeFirst();
        if (ok && onPrint)
            onPrint(printer);
        if (!ok && onCancel)
            onCancel(printer);
        return ok;
    }
};
