/*
 * The TARVANE_APP_TEST_MAIN macro builds main(): the App takes ownership of the ScriptedDialogs,
 * whose raw pointer is kept in gDialogs, then the App is started, and only after that is the test
 * object made and run by QTest::qExec. Tests reach the menu through Item() and
 * ReportItemsEnabled().
 */
#pragma once

// A main() for tests of the whole application: one App per process (a process has one QApplication),
// started as the program starts, with scripted dialogs and a quit function that only counts.

#include "app/app.h"
#include "common/scripteddialogs.h"
#include "core/store.h"
#include "windows/numbersonlyeditfield.h"

#include <QAction>
#include <QTest>

#include <memory>

// Copied from the unique_ptr before it is moved into App, because the moved-from pointer is null
// afterwards.
inline ScriptedDialogs *gDialogs = nullptr;
// Counts the calls of the quit function that the macro installs, so a test can read it to see
// whether a quit was requested.
inline int gQuitRequests = 0;

inline QAction *Item(const char *name)
{
    return App::instance()->menuItem(QString::fromUtf8(name));
}

// A mismatch only warns, and the warning's "unexpected" prefix lets tests that call
// QTest::failOnWarning with that pattern fail on it.
inline bool ReportItemsEnabled()
{
    const bool save = Item("FileSaveasText")->isEnabled();
    const bool setup = Item("FilePageSetUp")->isEnabled();
    const bool print = Item("FilePrint")->isEnabled();
    if (save != setup || save != print)
        qWarning("unexpected: the three report items disagree");
    return save;
}

#define TARVANE_APP_TEST_MAIN(TestObject)                                                                    \
    int main(int argc, char **argv)                                                                          \
    {                                                                                                        \
        auto dialogs = std::make_unique<ScriptedDialogs>();                                                  \
        gDialogs = dialogs.get();                                                                            \
        App app(argc, argv, std::move(dialogs));                                                             \
        app.setQuitFunction([] { ++gQuitRequests; });                                                        \
        app.Start();                                                                                         \
        TestObject tc;                                                                                       \
        QTEST_SET_MAIN_SOURCE_PATH                                                                           \
        return QTest::qExec(&tc, argc, argv);                                                                \
    }
