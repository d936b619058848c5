#pragma once

#include "app/app.h"
#include "windows/numbersonlyeditfield.h"

#include <QAction>
#include <QKeySequence>
#include <QLineEdit>
#include <QMenuBar>

#include <array>

// What an Edit command sees of the field it would act on, for its enabling rule.
struct EditState
{
    const QLineEdit *field = nullptr; // null: no text field to act on
    bool editable = false;
    bool selection = false;     // some text selected
    bool clipboardText = false; // the clipboard offers text, CSV, TSV or HTML a paste can read
};

// What an item does: an application command (its handler; true when it consumed the command, which only
// Quit's Cancel does), or an Edit command on the field (and when it is enabled). Titles and separators do
// nothing.
struct MenuCommand
{
    bool (App::*handler)() = nullptr;
    void (*edit)(QLineEdit *field) = nullptr;
    bool (*editEnabled)(const EditState &state) = nullptr;
};

namespace menucommands {
inline bool Normal(const EditState &s)
{
    return s.field && s.field->echoMode() == QLineEdit::Normal;
}
inline void Paste(QLineEdit *field)
{
    // An entry field takes a copied table as rows; other fields paste as Qt's do.
    if (auto *entry = qobject_cast<NumbersOnlyEditField *>(field))
        entry->pasteText();
    else
        field->paste();
}
inline constexpr MenuCommand kUndo{
    nullptr, [](QLineEdit *f) { f->undo(); },
    [](const EditState &s) { return s.editable && s.field->isUndoAvailable(); }};
inline constexpr MenuCommand kCut{nullptr, [](QLineEdit *f) { f->cut(); },
                                  [](const EditState &s) { return s.editable && s.selection && Normal(s); }};
inline constexpr MenuCommand kCopy{nullptr, [](QLineEdit *f) { f->copy(); },
                                   [](const EditState &s) { return s.selection && Normal(s); }};
inline constexpr MenuCommand kPaste{nullptr, Paste,
                                    [](const EditState &s) { return s.editable && s.clipboardText; }};
inline constexpr MenuCommand kClear{nullptr, [](QLineEdit *f) { f->del(); },
                                    [](const EditState &s) { return s.editable && s.selection; }};
inline constexpr MenuCommand kSelectAll{
    nullptr, [](QLineEdit *f) { f->selectAll(); },
    [](const EditState &s) { return s.field && !s.field->text().isEmpty(); }};
} // namespace menucommands

// One row per menu and menu item, in menu order. The menu title rows come first in their menu.
struct MenuRow
{
    const char *menuName; // object name of the menu the item belongs to
    const char *name;     // object name: the key commands are bound to and items are found by
    const char *text;     // caption with its "&" mnemonic; "-" is a separator
    const char *shortcut; // portable text ("Ctrl+S"; Ctrl is Command on macOS); empty for none
    bool autoEnabled;     // false: only the enabling rule turns the item on
    QAction::MenuRole role;
    MenuCommand command = {};
    bool isTitle = false;
};

// clang-format off
inline const std::array kMenuRows = {
    MenuRow{"FileMenu", "FileMenu", "&File", "", true, QAction::NoRole, {}, true},
    MenuRow{"FileMenu", "FileSaveasText", "Save as text", "Ctrl+S", false, QAction::NoRole, {&App::FileSaveasText}},
    MenuRow{"FileMenu", "FilePageSetUp", "Page SetUp", "", false, QAction::NoRole, {&App::FilePageSetUp}},
    MenuRow{"FileMenu", "FilePrint", "Print", "Ctrl+P", false, QAction::NoRole, {&App::FilePrint}},
    MenuRow{"FileMenu", "FileQuit", "&Quit", "Ctrl+Q", true, QAction::QuitRole, {&App::FileQuit}},
    MenuRow{"EditMenu", "EditMenu", "&Edit", "", true, QAction::NoRole, {}, true},
    MenuRow{"EditMenu", "EditUndo", "&Undo", "Ctrl+Z", true, QAction::NoRole, menucommands::kUndo},
    MenuRow{"EditMenu", "UntitledMenu1", "-", "", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditCut", "Cu&t", "Ctrl+X", true, QAction::NoRole, menucommands::kCut},
    MenuRow{"EditMenu", "EditCopy", "&Copy", "Ctrl+C", true, QAction::NoRole, menucommands::kCopy},
    MenuRow{"EditMenu", "EditPaste", "&Paste", "Ctrl+V", true, QAction::NoRole, menucommands::kPaste},
    MenuRow{"EditMenu", "EditClear", "&Delete", "", true, QAction::NoRole, menucommands::kClear},
    MenuRow{"EditMenu", "UntitledMenu0", "-", "", true, QAction::NoRole},
    MenuRow{"EditMenu", "EditSelectAll", "Select &All", "Ctrl+A", true, QAction::NoRole, menucommands::kSelectAll},
    MenuRow{"OptionsMenu", "OptionsMenu", "&Options", "", true, QAction::NoRole, {}, true},
    MenuRow{"OptionsMenu", "OptionsCombineMeans\u00B1SEM", "Combine Means\u00B1SEM", "", true, QAction::NoRole, {&App::OptionsCombineMeansSEM}},
    MenuRow{"OptionsMenu", "OptionsRatioProductStatistics", "Two variable statistics", "", true, QAction::NoRole, {&App::OptionsRatioProductStatistics}},
    MenuRow{"DocumentationMenu", "DocumentationMenu", "&Documentation", "", true, QAction::NoRole, {}, true},
    MenuRow{"DocumentationMenu", "FileAboutTarvane", "About Tarvane", "", true, QAction::AboutRole, {&App::FileAboutTarvane}},
    MenuRow{"DocumentationMenu", "DocumentationUsingTarvaneX", "Using TarvaneX", "", true, QAction::NoRole, {&App::DocumentationUsingTarvaneX}},
    MenuRow{"DocumentationMenu", "DocumentationCombiningmeans", "Combining means", "", true, QAction::NoRole, {&App::DocumentationCombiningmeans}},
    MenuRow{"DocumentationMenu", "DocumentationRatiosandproducts", "Two variable combinations", "", true, QAction::NoRole, {&App::DocumentationRatiosandproducts}},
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
