#pragma once

// Either calculator window by name, for tests that run once per window.

#include "core/store.h"
#include "windows/calculatorwindow.h"

#include <QString>

#include <memory>

class UserDialogs;

// "combining" or "two-variable" on the given store, not yet opened; with a menu bar of four menus, as the
// application gives it, when withMenuBar is set.
std::unique_ptr<CalculatorWindow> MakeCalculator(const QString &which, UserDialogs &dialogs,
                                                 core::DataStore &store, bool withMenuBar);

// The window's own Open, as the application calls it when switching calculators.
void OpenCalculator(CalculatorWindow &window);
