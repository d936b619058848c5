#pragma once

// The application object. It owns the menu commands and their handlers, the modal-dialog seam, the
// one-instance rule for every window, and the page settings kept between Page SetUp and Print. All data of
// a run lives in core::Module1; the windows write it, the handlers here only read it (and switch
// calculators).
//
// Commands: every menu action's triggered() and shortcut go to runCommand(name), which calls the handler
// registered under the item's object name, then re-runs the enabling pass. A handler returns true when the
// command is consumed; only Quit uses that (true = the user cancelled).
//
// While a calculator reads a pasted or dropped table, the items that switch calculators are off, so that
// the table's question comes in the window it was given to; a Quit that goes ahead drops the table first.

#include "ui/userdialogs.h"

#include <QApplication>
#include <QHash>
#include <QPointer>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>

class QAction;
class QLineEdit;
class CombMeansWindow;
class RatioStatsWindow;
class AboutWindow;
class CombHelpWindow;
class RatioHelpWindow;
class UsingTarvaneXWindow;

class App : public QApplication
{
    Q_OBJECT

public:
    // dialogs: the modal-dialog seam; null means the real Qt dialogs.
    App(int &argc, char **argv, std::unique_ptr<UserDialogs> dialogs = {});
    ~App() override;

    static App *instance();

    // Builds the menu actions and opens the default window.
    void Start();

    UserDialogs &dialogs() { return *m_dialogs; }

    // The enabling rule: Save as text, Page SetUp and Print are on exactly while data has been entered.
    void EnableMenuItems();
    // The whole enabling pass: report commands off, then EnableMenuItems, the calculator items (off while a
    // table is read), then the Edit items, which follow the focused field of window (the active window when
    // null).
    void refreshCommandStates();
    void refreshCommandStatesFor(QWidget *window);
    // The enabling pass before a menu of window's menu bar is shown (null: a bar shared by all windows).
    void menuAboutToShow(QWidget *window);

    bool runCommand(const QString &name);
    QAction *menuItem(const QString &name) const;

    // The one-instance rule: the open window of the class, created (Open event run, then shown) when there
    // is none. The existing* variants never create.
    CombMeansWindow *openCombMeansWindow();
    RatioStatsWindow *openRatioStatsWindow();
    AboutWindow *openAboutWindow();
    CombHelpWindow *openCombHelpWindow();
    RatioHelpWindow *openRatioHelpWindow();
    UsingTarvaneXWindow *openUsingTarvaneXWindow();
    CombMeansWindow *existingCombMeansWindow() const;
    RatioStatsWindow *existingRatioStatsWindow() const;

    // Menu command handlers.
    bool OptionsCombineMeansSEM();
    bool OptionsRatioProductStatistics();
    bool DocumentationCombiningmeans();
    bool DocumentationRatiosandproducts();
    bool DocumentationUsingTarvaneX();
    bool FileAboutTarvane();
    bool FilePrint();
    bool FilePageSetUp();
    bool FileQuit();
    bool FileSaveasText();

    // Writes the active calculator's report to a file the user names; true when the file was written.
    bool SaveTextFile();
    // Whether the calculator (core::kProgCombiningMeans or core::kProgTwoVariable) holds data entered since
    // its report was last saved.
    bool hasUnsavedData(std::int64_t calculator) const;
    void PrintFile();

    // The confirmed page settings, in the program's own encoding; empty until the first Page SetUp.
    QString PageSetUp;

    // What ends the program when Quit is not cancelled; tests replace it to observe the decision.
    void setQuitFunction(std::function<void()> quit) { m_quit = std::move(quit); }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void createMenuItems();
    void runEditCommand(const QString &name);
    void refreshEditItems(QWidget *window);
    // The text field the Edit commands act on in window (the active window when null): the field that has
    // the window's focus, or had it before the menus took the keyboard.
    QLineEdit *editTarget(QWidget *window) const;
    void noteFocus(QWidget *now);
    // The one-instance rule for every window class; calculators also get the menu bar and their signals.
    template <typename W> W *obtainWindow(QPointer<W> &slot);
    // Saves the report of each calculator with unsaved data, in turn (the active one when none has); false
    // as soon as one is not written.
    bool saveBeforeQuit();
    // Whether a calculator window is reading a pasted or dropped table.
    bool readingTable() const;

    std::unique_ptr<UserDialogs> m_dialogs;
    QHash<QString, QAction *> m_items;
    // Save as text, Page SetUp and Print: the menu table's items that are not enabled by themselves.
    QStringList m_reportItems;
    // The items that switch calculators.
    QStringList m_calculatorItems;
    // Per window, the widget that last had the focus other than a menu or menu bar.
    QHash<const QWidget *, QPointer<QWidget>> m_lastFocus;
    // The window whose menu bar last showed a menu.
    QPointer<QWidget> m_menuWindow;
    std::function<void()> m_quit;
    // Per calculator (combining, two-variable): data entered since its report was last saved. Kept apart
    // from the data store's one "data entered" flag, which opening the two-variable window clears.
    std::array<bool, 2> m_unsaved{};
    QPointer<CombMeansWindow> m_combMeansWindow;
    QPointer<RatioStatsWindow> m_ratioStatsWindow;
    QPointer<AboutWindow> m_aboutWindow;
    QPointer<CombHelpWindow> m_combHelpWindow;
    QPointer<RatioHelpWindow> m_ratioHelpWindow;
    QPointer<UsingTarvaneXWindow> m_usingTarvaneXWindow;
};
