// The menu bar, the enabling rule, calculator switching and the Edit commands, on the running program.
#include "apptest.h"

#include "app/menubar1.h"

#include "common/widgettext.h"
#include "windows/combmeanswindow.h"
#include "windows/ratiostatswindow.h"
#include "windows/recordlist.h"

#include <QClipboard>
#include <QFile>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>
#include <QTemporaryDir>

namespace {
} // namespace

// QtTest runs the private slots in declaration order and does not restart the program in between.
// So later tests start with whatever data and windows earlier ones left, and enablingAndSwitching
// relies on no entry having been made before it.
class TestAppMenus : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void menuTable_data();
    void menuTable();
    void everyItemDoesSomething();
    void editItemsActOnTheFocusedField();
    void enablingAndSwitching();
    void bothCalculatorsShowTheSameItems();
    void shortcutFromAPlainWindowReachesTheApp();

private:
    // Holds the saved report file; QTemporaryDir deletes the directory and its contents when the
    // test object is destroyed.
    QTemporaryDir m_dir;
};

void TestAppMenus::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestAppMenus::cleanup()
{
    gDialogs->clear();
}

void TestAppMenus::menuTable_data()
{
    QTest::addColumn<QString>("menu");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shortcut");
    QTest::addColumn<int>("role");
    // Each row is named after the action's object name, so a failure points to the item. The role
    // defaults to NoRole and is stored as an int.
    const auto row = [](const char *menu, int position, const char *name, const char *text,
                        const char *shortcut, QAction::MenuRole role = QAction::NoRole) {
        QTest::newRow(name) << QString::fromUtf8(menu) << position << QString::fromUtf8(name)
                            << QString::fromUtf8(text) << QString::fromLatin1(shortcut) << int(role);
    };
    row("FileMenu", 0, "FileSaveasText", "Save as text", "Ctrl+S");
    row("FileMenu", 1, "FilePageSetUp", "Page SetUp", "");
    row("FileMenu", 2, "FilePrint", "Print", "Ctrl+P");
    // Only Quit and About have special menu roles; every other row keeps NoRole.
    row("FileMenu", 3, "FileQuit", "&Quit", "Ctrl+Q", QAction::QuitRole);
    row("EditMenu", 0, "EditUndo", "&Undo", "Ctrl+Z");
    // Separators count as positions, with "-" as their text, so Cut is at 2 because Undo and a
    // separator come before it.
    row("EditMenu", 1, "UntitledMenu1", "-", "");
    row("EditMenu", 2, "EditCut", "Cu&t", "Ctrl+X");
    row("EditMenu", 3, "EditCopy", "&Copy", "Ctrl+C");
    row("EditMenu", 4, "EditPaste", "&Paste", "Ctrl+V");
    row("EditMenu", 5, "EditClear", "&Delete", "");
    row("EditMenu", 6, "UntitledMenu0", "-", "");
    row("EditMenu", 7, "EditSelectAll", "Select &All", "Ctrl+A");
    // The object name includes the plus-minus sign, and runCommand calls elsewhere must use the
    // same string.
    row("OptionsMenu", 0, "OptionsCombineMeans\u00B1SEM", "Combine Means\u00B1SEM", "");
    row("OptionsMenu", 1, "OptionsRatioProductStatistics", "Two variable statistics", "");
    row("DocumentationMenu", 0, "FileAboutTarvane", "About Tarvane", "", QAction::AboutRole);
    row("DocumentationMenu", 1, "DocumentationUsingTarvaneX", "Using TarvaneX", "");
    row("DocumentationMenu", 2, "DocumentationCombiningmeans", "Combining means", "");
    row("DocumentationMenu", 3, "DocumentationRatiosandproducts", "Two variable combinations", "");
}

void TestAppMenus::menuTable()
{
    QFETCH(QString, menu);
    QFETCH(int, position);
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(QString, shortcut);
    QFETCH(int, role);

    // The bar is read from the combining window; bothCalculatorsShowTheSameItems checks that the
    // other window matches it.
    QMenuBar *bar = App::instance()->existingCombMeansWindow()->menuBar();
    QStringList menus;
    QStringList titles;
    // Every top-level action on the bar must carry a menu, because its object name is read here
    // without a null check.
    for (QAction *entry : bar->actions()) {
        menus << entry->menu()->objectName();
        titles << entry->text();
    }
    QCOMPARE(menus, (QStringList{"FileMenu", "EditMenu", "OptionsMenu", "DocumentationMenu"}));
    QCOMPARE(titles, (QStringList{"&File", "&Edit", "&Options", "&Documentation"}));

    const auto *m = bar->findChild<QMenu *>(menu);
    QVERIFY(m);
    QVERIFY(position < m->actions().size());
    const QAction *item = m->actions().at(position);
    QCOMPARE(item->objectName(), name);
    // The action found by position must be the same object Item returns for the name, so position
    // and name lookups agree.
    QCOMPARE(item, Item(name.toUtf8().constData()));
    // Separator rows end here; their shortcut, role and shortcut context are not compared.
    if (text == QLatin1String("-")) {
        QVERIFY(item->isSeparator());
        QCOMPARE(item->text(), QString()); // a style draws a separator's text beside its line
        return;
    }
    QCOMPARE(item->text(), text);
    // PortableText parses the "Ctrl+S" form. An empty string gives an empty sequence, so items
    // without a shortcut in the table must have none.
    QCOMPARE(item->shortcut(), QKeySequence(shortcut, QKeySequence::PortableText));
    QCOMPARE(int(item->menuRole()), role);
    // Application context lets a shortcut fire from any window of the program, including help
    // windows without a menu bar.
    QCOMPARE(item->shortcutContext(), Qt::ApplicationShortcut);
}

void TestAppMenus::bothCalculatorsShowTheSameItems()
{
    App::instance()->runCommand(QStringLiteral("OptionsRatioProductStatistics"));
    // Collects every menu's actions in bar order. Comparing the pointers shows both windows' bars
    // hold the very same QAction objects.
    const auto itemsOf = [](QMenuBar *bar) {
        QList<QAction *> items;
        for (QAction *entry : bar->actions())
            items << entry->menu()->actions();
        return items;
    };
    QCOMPARE(itemsOf(App::instance()->existingRatioStatsWindow()->menuBar()),
             itemsOf(App::instance()->existingCombMeansWindow()->menuBar()));
    // Switches back so later tests find the combining window shown.
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
}

void TestAppMenus::editItemsActOnTheFocusedField()
{
    CombMeansWindow *w = App::instance()->existingCombMeansWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QLineEdit *field = w->NumberEditField[1];
    TypeOver(field, QStringLiteral("12.5"));
    field->deselect();

    // Each enabling check follows refreshCommandStates, so the states match the field's selection
    // at that moment.
    App::instance()->refreshCommandStates();
    QVERIFY(!Item("EditCut")->isEnabled()); // nothing selected
    Item("EditSelectAll")->trigger();
    QCOMPARE(field->selectedText(), QStringLiteral("12.5"));
    App::instance()->refreshCommandStates();
    QVERIFY(Item("EditCut")->isEnabled());
    Item("EditCopy")->trigger();
    QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("12.5"));
    // Delete empties the field but leaves the clipboard holding "12.5", which Paste then puts
    // back.
    Item("EditClear")->trigger();
    QCOMPARE(field->text(), QString());
    App::instance()->refreshCommandStates();
    QVERIFY(Item("EditPaste")->isEnabled());
    Item("EditPaste")->trigger();
    QCOMPARE(field->text(), QStringLiteral("12.5"));
    Item("EditSelectAll")->trigger();
    Item("EditCut")->trigger();
    QCOMPARE(field->text(), QString());
    // Undo after Cut brings the text back, showing it reaches the field's own undo history.
    Item("EditUndo")->trigger();
    QCOMPARE(field->text(), QStringLiteral("12.5"));

    // A read-only result field can be copied from but not changed.
    QLineEdit *result = w->CombEditField[0];
    result->setFocus();
    result->selectAll();
    App::instance()->refreshCommandStates();
    QVERIFY(Item("EditCopy")->isEnabled());
    QVERIFY(!Item("EditCut")->isEnabled());
    QVERIFY(!Item("EditPaste")->isEnabled());
    QVERIFY(!Item("EditClear")->isEnabled());
    // Leaves the entry field empty for the tests that follow.
    field->clear();
}

void TestAppMenus::enablingAndSwitching()
{
    CombMeansWindow *comb = App::instance()->existingCombMeansWindow();
    // No data has been entered by earlier tests, so the report items start disabled.
    QVERIFY(!ReportItemsEnabled());

    // A refused entry changes nothing.
    QTest::keyClick(comb->NumberEditField[0], Qt::Key_Return);
    // Return on an empty field is refused with exactly one message, and the report items stay off.
    QCOMPARE(gDialogs->messages, QStringList{"Data not all entered!"});
    QVERIFY(!ReportItemsEnabled());

    EnterCombiningEntry(comb, "10", "1", "10");
    QVERIFY(ReportItemsEnabled());
    // The row count and position are saved so that switching back can be shown to leave the window
    // untouched.
    const int combRows = comb->ListBox1->rowCount();
    const QPoint combPos = comb->pos();

    // First switch: the two-variable window opens and clears the flag.
    App::instance()->runCommand(QStringLiteral("OptionsRatioProductStatistics"));
    RatioStatsWindow *ratio = App::instance()->existingRatioStatsWindow();
    QVERIFY(ratio && ratio->isVisible());
    QVERIFY(!comb->isVisible());
    QCOMPARE(core::Module1.gProgFlag, core::kProgTwoVariable);
    QVERIFY(!ReportItemsEnabled());
    // With the report items off, Ctrl+S opens no save prompt, so no default name is recorded.
    QTest::keyClick(ratio->NumberEditField[0], Qt::Key_S, Qt::ControlModifier);
    QVERIFY(gDialogs->reportFileDefaults.isEmpty());

    EnterTwoVariableData(ratio, {"10", "1", "4", "5", "0.5", "4"});
    QVERIFY(ReportItemsEnabled());
    QCOMPARE(core::Module1.grDataSetNumber, 2);
    const QPoint ratioPos = ratio->pos();

    // Back: the combining window exactly as left, the flag kept, the dataset continuing.
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
    QVERIFY(comb->isVisible() && !ratio->isVisible());
    QCOMPARE(core::Module1.gProgFlag, core::kProgCombiningMeans);
    QVERIFY(ReportItemsEnabled());
    QCOMPARE(comb->ListBox1->rowCount(), combRows);
    QCOMPARE(comb->CombEditField[0]->text(), QStringLiteral("10.000"));
    QCOMPARE(comb->pos(), combPos);
    EnterCombiningEntry(comb, "12", "2", "10");
    // The new row starts with "2", so the combining list continues its numbering after the switch
    // instead of starting again at 1.
    QVERIFY(
        comb->ListBox1->item(comb->ListBox1->rowCount() - 1, 0)->text().startsWith(QLatin1String("2   ")));

    // Save as text with data from the other calculator writes the combining-means report.
    const QString path = m_dir.filePath("report");
    // The queued path answers the save prompt. reportFileDefaults records the name it offered, and
    // the file must begin with the report heading.
    gDialogs->reportFiles << path;
    QTest::keyClick(comb->NumberEditField[0], Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{"Combined Means"});
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QVERIFY(file.readAll().startsWith("Combined Means"));
    QVERIFY(ReportItemsEnabled()); // saving clears nothing

    // Again to the two-variable window: not created anew, not placed again, continuing its numbering.
    ratio->move(ratioPos + QPoint(7, 9));
    App::instance()->runCommand(QStringLiteral("OptionsRatioProductStatistics"));
    QCOMPARE(App::instance()->existingRatioStatsWindow(), ratio);
    QCOMPARE(ratio->pos(), ratioPos + QPoint(7, 9));
    // The row count and data set number are unchanged from before the switch to the combining
    // window.
    QCOMPARE(ratio->ListBox1->rowCount(), 2);
    QCOMPARE(core::Module1.grDataSetNumber, 2);
    QVERIFY(ReportItemsEnabled());
    QVERIFY(!comb->isVisible());
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
}

void TestAppMenus::shortcutFromAPlainWindowReachesTheApp()
{
    // An entry of its own, so that the report commands are on.
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
    EnterCombiningEntry(App::instance()->existingCombMeansWindow(), "10", "1", "10");
    QVERIFY(gDialogs->messages.isEmpty());
    QVERIFY(core::Module1.gDataHasBeenEntered);
    QWidget plain; // a window without a menu bar, as the help windows are
    plain.resize(200, 100);
    plain.show();
    plain.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&plain));

    // The null answer is consumed by the save prompt; only the default name it offered is checked.
    gDialogs->reportFiles << std::nullopt;
    QTest::keyClick(&plain, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{"Combined Means"});
}

// Each item's row says what it does, so a name cannot lose its command: every item is an application
// command or an Edit command (with its enabling rule), and exactly one ends the program.
void TestAppMenus::everyItemDoesSomething()
{
    int quitItems = 0;
    for (const MenuRow &row : kMenuRows) {
        const QString name = QString::fromUtf8(row.name);
        // Titles and separators must have neither a handler nor an edit command.
        if (row.isTitle || QString::fromUtf8(row.text) == QLatin1String("-")) {
            QVERIFY2(!row.command.handler && !row.command.edit, qPrintable(name));
            continue;
        }
        // Exactly one of handler and edit is set, so every item does something and none does two
        // things.
        QVERIFY2(bool(row.command.handler) != bool(row.command.edit), qPrintable(name));
        // An edit command must have an enabling rule, and only edit commands have one.
        QCOMPARE(bool(row.command.edit), bool(row.command.editEnabled));
        QVERIFY2(Item(row.name), qPrintable(name));
        if (row.role == QAction::QuitRole) {
            ++quitItems;
            // The single quit-role item must call App::FileQuit.
            QVERIFY(row.command.handler == &App::FileQuit);
        }
    }
    QCOMPARE(quitItems, 1);
}

TARVANE_APP_TEST_MAIN(TestAppMenus)
#include "tst_app_menus.moc"
