#include "app/app.h"

#include "app/menubar1.h"
#include "app/qtdialogs.h"
#include "core/combiner.h"
#include "core/store.h"
#include "core/version.h"
#include "helpwindows/aboutwindow.h"
#include "helpwindows/combhelpwindow.h"
#include "helpwindows/ratiohelpwindow.h"
#include "helpwindows/usingtarvanexwindow.h"
#include "reports/reportcommands.h"
#include "windows/calculatorwindow.h"
#include "windows/clipboardtext.h"
#include "windows/combmeanswindow.h"
#include "windows/numbersonlyeditfield.h"
#include "windows/ratiostatswindow.h"

#include <QAction>
#include <QClipboard>
#include <QFocusEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>

#include <type_traits>
#include <vector>

namespace {
// The menu table's row of an item; null for a name that is not in it.
const MenuRow *FindRow(const QString &name)
{
    for (const MenuRow &row : kMenuRows) {
        if (name == QString::fromUtf8(row.name))
            return &row;
    }
    return nullptr;
}

// The item whose role ends the program.
QString QuitItem()
{
    for (const MenuRow &row : kMenuRows) {
        if (row.role == QAction::QuitRole)
            return QString::fromUtf8(row.name);
    }
    return {};
}

bool IsMenuMachinery(const QWidget *widget)
{
    return qobject_cast<const QMenu *>(widget) || qobject_cast<const QMenuBar *>(widget);
}
} // namespace

App::App(int &argc, char **argv, std::unique_ptr<UserDialogs> dialogs)
    : QApplication(argc, argv), m_dialogs(dialogs ? std::move(dialogs) : std::make_unique<QtDialogs>()),
      // exit(), not quit(): quit() first asks every window to close, and a calculator window answers a
      // close request with the Quit question, which would then be asked twice.
      m_quit([] { QCoreApplication::exit(0); })
{
    setApplicationName(QString::fromLatin1(core::kApplicationName));
    setApplicationVersion(QString::fromLatin1(core::kVersionText));
    // Ties the windows to the installed launcher entry and icon.
    setDesktopFileName(QString::fromLatin1(core::kAppId));
    // Calculator windows cannot be closed on their own; the program ends only through Quit.
    setQuitOnLastWindowClosed(false);
}

App::~App()
{
    // Windows go before the seam they refer to.
    delete m_combMeansWindow.data();
    delete m_ratioStatsWindow.data();
    delete m_aboutWindow.data();
    delete m_combHelpWindow.data();
    delete m_ratioHelpWindow.data();
    delete m_usingTarvaneXWindow.data();
}

App *App::instance()
{
    return qobject_cast<App *>(QCoreApplication::instance());
}

void App::Start()
{
    createMenuItems();
#ifdef Q_OS_MACOS
    // One parentless bar serves every window.
    new MenuBar1(*this);
#endif
    installEventFilter(this);
    connect(this, &QApplication::focusChanged, this, [this](QWidget *, QWidget *now) { noteFocus(now); });
    openCombMeansWindow();
    refreshCommandStates();
}

void App::createMenuItems()
{
    for (const MenuRow &row : kMenuRows) {
        if (row.isTitle)
            continue;
        auto *action = new QAction(QString::fromUtf8(row.text), this);
        action->setObjectName(QString::fromUtf8(row.name));
        if (action->text() == QLatin1String("-")) {
            // A plain line: a style would draw a separator's text beside it.
            action->setText(QString());
            action->setSeparator(true);
        } else {
            action->setShortcut(QKeySequence(QString::fromLatin1(row.shortcut), QKeySequence::PortableText));
            // Every window of the program, help windows included, reaches every command.
            action->setShortcutContext(Qt::ApplicationShortcut);
            action->setMenuRole(row.role);
            action->setEnabled(row.autoEnabled);
            // The items the menu table does not enable by themselves are the report commands, which only
            // the enabling rule turns on.
            if (!row.autoEnabled)
                m_reportItems.append(action->objectName());
        }
        m_items.insert(action->objectName(), action);
        if (row.command.handler == &App::OptionsCombineMeansSEM ||
            row.command.handler == &App::OptionsRatioProductStatistics)
            m_calculatorItems.append(action->objectName());
        const QString name = action->objectName();
        if (row.command.edit)
            connect(action, &QAction::triggered, this, [this, name] { runEditCommand(name); });
        else if (!action->isSeparator())
            connect(action, &QAction::triggered, this, [this, name] { runCommand(name); });
    }
}

bool App::runCommand(const QString &name)
{
    // A disabled item does nothing, also when reached some other way than its menu or shortcut.
    refreshCommandStates();
    const QAction *item = menuItem(name);
    if (!item || !item->isEnabled())
        return false;
    // Straight from the menu table: the row that made the item carries its handler.
    const MenuRow *row = FindRow(name);
    const bool consumed = row && row->command.handler && (this->*row->command.handler)();
    refreshCommandStates();
    // The quit item's own action: end the program unless the handler consumed the command. A table still
    // being read is dropped first: none of its rows were entered, so nothing is lost.
    if (item->menuRole() == QAction::QuitRole && !consumed) {
        for (CalculatorWindow *window : {static_cast<CalculatorWindow *>(m_combMeansWindow.data()),
                                         static_cast<CalculatorWindow *>(m_ratioStatsWindow.data())}) {
            if (window)
                window->cancelTableRead();
        }
        m_quit();
    }
    return consumed;
}

QAction *App::menuItem(const QString &name) const
{
    return m_items.value(name);
}

void App::EnableMenuItems()
{
    if (!core::Module1.gDataHasBeenEntered)
        return;
    for (const QString &name : m_reportItems) {
        if (QAction *item = menuItem(name))
            item->setEnabled(true);
    }
}

void App::refreshCommandStates()
{
    refreshCommandStatesFor(nullptr);
}

void App::menuAboutToShow(QWidget *window)
{
    m_menuWindow = window;
    refreshCommandStatesFor(window);
}

void App::refreshCommandStatesFor(QWidget *window)
{
    for (const QString &name : m_reportItems) {
        if (QAction *item = menuItem(name))
            item->setEnabled(false);
    }
    EnableMenuItems();
    // A switch would hide the window whose table is being read.
    const bool reading = readingTable();
    for (const QString &name : m_calculatorItems) {
        if (QAction *item = menuItem(name))
            item->setEnabled(!reading);
    }
    refreshEditItems(window);
}

bool App::readingTable() const
{
    return (m_combMeansWindow && m_combMeansWindow->readingTable()) ||
           (m_ratioStatsWindow && m_ratioStatsWindow->readingTable());
}

void App::noteFocus(QWidget *now)
{
    if (now && !IsMenuMachinery(now))
        m_lastFocus.insert(now->window(), now);
}

QLineEdit *App::editTarget(QWidget *window) const
{
    if (!window)
        window = activeWindow();
    if (!window)
        return nullptr;
    // While a menu is navigated the menu or the menu bar holds the keyboard, and the application's focus
    // widget is the menu itself; the window's own focus (or the field it had before) is what Edit means.
    QWidget *focus = window->focusWidget();
    if (!focus || IsMenuMachinery(focus)) {
        focus = m_lastFocus.value(window);
        if (focus && focus->window() != window)
            focus = nullptr;
    }
    return qobject_cast<QLineEdit *>(focus);
}

void App::refreshEditItems(QWidget *window)
{
    EditState state;
    state.field = editTarget(window);
    state.editable = state.field && !state.field->isReadOnly();
    state.selection = state.field && state.field->hasSelectedText();
    // Only Paste asks about the clipboard, and only for a field it could paste into. On X11 asking is a
    // round trip to the clipboard's owner, which the start, before any window is active, need not wait for.
    if (state.editable)
        state.clipboardText = OffersText(clipboard() ? clipboard()->mimeData() : nullptr);
    for (const MenuRow &row : kMenuRows) {
        if (!row.command.editEnabled)
            continue;
        if (QAction *item = menuItem(QString::fromUtf8(row.name)))
            item->setEnabled(row.command.editEnabled(state));
    }
}

void App::runEditCommand(const QString &name)
{
    // Chosen from a menu, the item acts in the window of that menu's bar, also when no window counts as
    // active while the menu closes.
    QLineEdit *field = editTarget(activeWindow() ? nullptr : m_menuWindow.data());
    if (!field)
        return;
    if (const MenuRow *row = FindRow(name); row && row->command.edit)
        row->command.edit(field);
    refreshCommandStates();
}

bool App::eventFilter(QObject *watched, QEvent *event)
{
    // Qt offers a shortcut to the focus object first: the last moment before it acts on the shortcut.
    if (event->type() == QEvent::ShortcutOverride)
        refreshCommandStates();
    // Alt or F10 gives the menu bar the keyboard with MenuBarFocusReason, and a text field drops its
    // selection for that reason; the Edit commands chosen from the keyboard must act on that selection, as
    // they do when the menu is opened with the mouse (PopupFocusReason, which keeps it).
    if (event->type() == QEvent::FocusOut && qobject_cast<QLineEdit *>(watched) &&
        static_cast<QFocusEvent *>(event)->reason() == Qt::MenuBarFocusReason) {
        QFocusEvent keepSelection(QEvent::FocusOut, Qt::PopupFocusReason);
        QCoreApplication::sendEvent(watched, &keepSelection);
        return true;
    }
    return QApplication::eventFilter(watched, event);
}

template <typename W> W *App::obtainWindow(QPointer<W> &slot)
{
    if (slot)
        return slot;
    if constexpr (std::is_base_of_v<CalculatorWindow, W>) {
        slot = new W(*m_dialogs, core::Module1);
#ifndef Q_OS_MACOS
        slot->setMenuBar(new MenuBar1(*this)); // menus live in each calculator window here
#endif
        connect(slot, &CalculatorWindow::dataChanged, this, &App::refreshCommandStates);
        connect(slot, &CalculatorWindow::tableReadingChanged, this, &App::refreshCommandStates);
        constexpr std::size_t calculator = std::is_same_v<W, CombMeansWindow> ? 0 : 1;
        connect(slot, &CalculatorWindow::dataEntered, this, [this] { m_unsaved[calculator] = true; });
        connect(slot, &CalculatorWindow::closeRequested, this, [this] { runCommand(QuitItem()); });
    } else {
        slot = new W;
    }
    slot->Open();
    slot->show();
    return slot;
}

CombMeansWindow *App::openCombMeansWindow()
{
    return obtainWindow(m_combMeansWindow);
}

RatioStatsWindow *App::openRatioStatsWindow()
{
    return obtainWindow(m_ratioStatsWindow);
}

CombMeansWindow *App::existingCombMeansWindow() const
{
    return m_combMeansWindow;
}

RatioStatsWindow *App::existingRatioStatsWindow() const
{
    return m_ratioStatsWindow;
}

AboutWindow *App::openAboutWindow()
{
    return obtainWindow(m_aboutWindow);
}

CombHelpWindow *App::openCombHelpWindow()
{
    return obtainWindow(m_combHelpWindow);
}

RatioHelpWindow *App::openRatioHelpWindow()
{
    return obtainWindow(m_ratioHelpWindow);
}

UsingTarvaneXWindow *App::openUsingTarvaneXWindow()
{
    return obtainWindow(m_usingTarvaneXWindow);
}

namespace {
void BringToFront(QWidget *window)
{
    window->show();
    window->raise();
    window->activateWindow();
}
} // namespace

bool App::OptionsCombineMeansSEM()
{
    core::Module1.gProgFlag = core::kProgCombiningMeans;
    BringToFront(openCombMeansWindow());
    // Only an existing two-variable window needs hiding: creating one here would run its Open event and
    // undo the switch.
    if (m_ratioStatsWindow)
        m_ratioStatsWindow->hide();
    return false;
}

bool App::OptionsRatioProductStatistics()
{
    core::Module1.gProgFlag = core::kProgTwoVariable;
    openCombMeansWindow()->hide();
    BringToFront(openRatioStatsWindow());
    return false;
}

bool App::DocumentationCombiningmeans()
{
    BringToFront(openCombHelpWindow());
    return false;
}

bool App::DocumentationRatiosandproducts()
{
    BringToFront(openRatioHelpWindow());
    return false;
}

bool App::DocumentationUsingTarvaneX()
{
    BringToFront(openUsingTarvaneXWindow());
    return false;
}

bool App::FileAboutTarvane()
{
    BringToFront(openAboutWindow());
    return false;
}

bool App::FilePrint()
{
    PrintFile();
    return false;
}

bool App::FilePageSetUp()
{
    ::RunPageSetUp(*m_dialogs, PageSetUp);
    return false;
}

namespace {

// Entries of the combining calculator's open data set: typed, but in no report until stored.
std::int64_t UnstoredEntries(const core::DataStore &store)
{
    return store.gcDataCounter > 1 ? store.gcDataCounter - 1 : 0;
}

} // namespace

bool App::FileQuit()
{
    // Either calculator may hold unsaved data, also when the other one is active.
    const std::int64_t unstored = UnstoredEntries(core::Module1);
    if (!core::Module1.gDataHasBeenEntered && !m_unsaved[0] && !m_unsaved[1] && unstored == 0)
        return false;
    QString note;
    if (unstored > 0) {
        const QString held = unstored == 1 ? QStringLiteral("1 entry that has")
                                           : QStringLiteral("%1 entries that have").arg(unstored);
        note = QStringLiteral("The open data set %1 holds %2 not been stored. Save stores it first.")
                   .arg(QString::number(core::Module1.gcDataSetNumber), held);
    }
    switch (m_dialogs->askToSaveBeforeQuit(note)) {
    case UserDialogs::SaveChoice::Save:
        // Quit only once every report is really written; a cancelled or failed save keeps the data.
        return !saveBeforeQuit();
    case UserDialogs::SaveChoice::DontSave:
        return false;
    case UserDialogs::SaveChoice::Cancel:
        return true;
    }
    return false;
}

bool App::saveBeforeQuit()
{
    std::vector<std::int64_t> calculators;
    for (const std::int64_t calculator : {core::kProgCombiningMeans, core::kProgTwoVariable}) {
        if (hasUnsavedData(calculator) ||
            (calculator == core::kProgCombiningMeans && UnstoredEntries(core::Module1) > 0))
            calculators.push_back(calculator);
    }
    if (calculators.empty())
        calculators.push_back(core::Module1.gProgFlag);
    for (const std::int64_t calculator : calculators) {
        // The report follows the store's active calculator; a copy names the one to save, so the active
        // calculator stays as it is whatever the answers.
        auto store = std::make_unique<core::DataStore>(core::Module1);
        store->gProgFlag = calculator;
        // The open data set goes in as Store would put it, on the copy only: a cancelled save leaves the
        // window as it was, and after a save the program ends.
        if (calculator == core::kProgCombiningMeans)
            core::StoreDataset(*store);
        if (!::SaveTextFile(*m_dialogs, *store))
            return false;
        m_unsaved[calculator == core::kProgCombiningMeans ? 0 : 1] = false;
    }
    return true;
}

bool App::hasUnsavedData(std::int64_t calculator) const
{
    return m_unsaved[calculator == core::kProgCombiningMeans ? 0 : 1];
}

bool App::FileSaveasText()
{
    SaveTextFile();
    return false;
}

bool App::SaveTextFile()
{
    const bool saved = ::SaveTextFile(*m_dialogs, core::Module1);
    if (saved)
        m_unsaved[core::Module1.gProgFlag == core::kProgCombiningMeans ? 0 : 1] = false;
    return saved;
}

void App::PrintFile()
{
    ::PrintFile(*m_dialogs, core::Module1, PageSetUp);
}
