#pragma once

#include <QAction>
#include <QKeySequence>
#include <QMenuBar>

#include <array>

class App;

// One row per menu and menu item, in menu order. The menu title rows come first in their menu.
struct MenuRow
{
    const char *menuName; // object name of the menu the item belongs to
    const char *name;     // object name: the key commands are bound to and items are found by
    const char *text;     // caption with its "&" mnemonic; "-" is a separator
    const char *shortcut; // portable text ("Ctrl+S"; Ctrl is Command on macOS); empty for none
    bool autoEnabled;     // false: only the enabling rule turns the item on
    QAction::MenuRole role;
    bool isTitle = false;
};

// clang-format off
inline const std::array kMenuRows = {
    MenuRow{"FileMenu", "FileMenu", "&File", "", true, QAction::NoRole, true},
    MenuRow{"FileMenu", "FileSaveasText", "Save as text", "Ctrl+S", false, QAction::NoRole},
    MenuRow{"FileMenu", "FilePageSetUp", "Page SetUp", "", false, QAction::NoRole},
    MenuRow{"FileMenu", "FilePrint", "Print", "Ctrl+P", false, QAction::NoRole},
    MenuRow{"FileMenu", "FileQuit", "&Quit", "Ctrl+Q", true, QAction::QuitRole},
    MenuRow{"EditMenu", "EditMenu", "&Edit", "", true, QAction::NoRole, true},
    MenuRow{"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", true, QAction::NoRole},
    MenuRow{"EditMenu", "UntitledMenu1", "-", "", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditCut", "Cu&t", "Ctrl+X", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditCopy", "&Copy", "Ctrl+C", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditPaste", "&Paste", "Ctrl+V", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditClear", "&Delete", "", true, QAction::NoRole},
    MenuRow{"EditMenu", "UntitledMenu0", "-", "", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", true, QAction::NoRole},
    MenuRow{"OptionsMenu", "OptionsMenu", "&Options", "", true, QAction::NoRole, true},
    MenuRow{"OptionsMenu", "OptionsCombineMeans\u00B1SEM", "Combine Means\u00B1SEM", "", true, QAction::NoRole},
    MenuRow{"OptionsMenu", "OptionsRatioProductStatistics", "Two variable statistics", "", true, QAction::NoRole},
    MenuRow{"DocumentationMenu", "DocumentationMenu", "&Documentation", "", true, QAction::NoRole, true},
    MenuRow{"DocumentationMenu", "FileAboutTarvane", "About Tarvane", "", true, QAction::AboutRole},
    MenuRow{"DocumentationMenu", "DocumentationUsingTarvaneX", "Using TarvaneX", "", true, QAction::NoRole},
    MenuRow{"DocumentationMenu", "DocumentationCombiningmeans", "Combining means", "", true, QAction::NoRole},
    MenuRow{"DocumentationMenu", "DocumentationRatiosandproducts", "Two variable combinations", "", true, QAction::NoRole},
};
// clang-format on

// The program's menu bar: File, Edit, Options and Documentation, built from kMenuRows over the actions the
// application owns, so every bar (one per calculator window where menus live in windows) shows the same
// items.
class MenuBar1 : public QMenuBar
{
    Q_OBJECT

public:
    explicit MenuBar1(App &app, QWidget *parent = nullptr);
};
