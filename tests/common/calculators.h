#pragma once

// Either calculator window by name, for tests that run once per window.

#include "core/store.h"
#include "windows/calculatorwindow.h"

#include <QByteArray>
#include <QString>

#include <memory>

class UserDialogs;

// "combining" or "two-variable" on the given store, not yet opened; with a menu bar of four menus, as the
// application gives it, when withMenuBar is set.
std::unique_ptr<CalculatorWindow> MakeCalculator(const QString &which, UserDialogs &dialogs,
                                                 core::DataStore &store, bool withMenuBar);

// The window's own Open, as the application calls it when switching calculators.
void OpenCalculator(CalculatorWindow &window);

// 16 MiB of combining entries whose labels alternate, A, B, A, B … after a header line: both data sets stay
// open to the end, so the table is read whole before its first row can be checked; A's 101st entry is on
// line 202.
QByteArray AlternatingLabels();

// Runs the event loop until the window is no longer reading a pasted or dropped table, as a user waits
// for its question or message; false when that takes more than five minutes.
bool WaitForTable(const CalculatorWindow &window);
