// The program by keyboard: menus opened with Alt and their mnemonics, the Edit menu however it is reached,
// and the Decimal places pop-ups showing the one shared setting in whichever calculator is shown.
#include "apptest.h"

#include "common/calculators.h"
#include "common/widgettext.h"
#include "windows/combmeanswindow.h"
#include "windows/ratiostatswindow.h"

#include <QClipboard>
#include <QComboBox>
#include <QMenu>
#include <QMenuBar>
#include <QRegularExpression>

namespace {
CombMeansWindow *combWindow()
{
    return App::instance()->existingCombMeansWindow();
}

QMenu *Menu(const QMainWindow *window, const QString &name)
{
    return window->menuBar()->findChild<QMenu *>(name);
}

QPoint TitleCentre(const QMainWindow *window, const QString &name)
{
    QMenuBar *bar = window->menuBar();
    return bar->actionGeometry(Menu(window, name)->menuAction()).center();
}

void CloseMenus()
{
    while (QWidget *popup = QApplication::activePopupWidget())
        popup->close();
}

// Makes the field the focused one of the active window, holding text, all of it selected.
void FocusField(QLineEdit *field, const QString &text)
{
    QVERIFY(QTest::qWaitForWindowActive(field->window()));
    TypeOver(field, text);
    field->selectAll();
    QCOMPARE(QApplication::focusWidget(), field);
}

// Chooses a row of a pop-up with the keyboard, as a user would.
void ChooseDecimals(QComboBox *popup, int places)
{
    popup->setFocus();
    QTest::keyClick(popup, Qt::Key_Home);
    for (int k = 0; k < places; ++k)
        QTest::keyClick(popup, Qt::Key_Down);
}
} // namespace

class TestAppKeyboard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void decimalPopupsShowTheSharedSetting();
    void altKeysOpenMenusAndNeverType_data();
    void altKeysOpenMenusAndNeverType();
    void editMenuFollowsTheWindowsField_data();
    void editMenuFollowsTheWindowsField();
    void editPasteTakesATable();
};

void TestAppKeyboard::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
    QVERIFY(QTest::qWaitForWindowActive(combWindow()));
}

void TestAppKeyboard::cleanup()
{
    CloseMenus();
    gDialogs->clear();
}

// Runs first: the two-variable window is created by the switch below.
void TestAppKeyboard::decimalPopupsShowTheSharedSetting()
{
    QVERIFY(!App::instance()->existingRatioStatsWindow());
    CombMeansWindow *comb = combWindow();
    ChooseDecimals(comb->PopupMenu1, 4);
    QCOMPARE(core::Module1.gDecimalPlaces, 4);

    // Opened for the first time, the other calculator shows the setting it will format with.
    App::instance()->runCommand(QStringLiteral("OptionsRatioProductStatistics"));
    RatioStatsWindow *ratio = App::instance()->existingRatioStatsWindow();
    QVERIFY(ratio && ratio->isVisible());
    QCOMPARE(ratio->PopupMenu1->currentText(), QStringLiteral("4"));

    // A choice there shows in the combining window when it is switched to, and back again.
    ChooseDecimals(ratio->PopupMenu1, 1);
    QCOMPARE(core::Module1.gDecimalPlaces, 1);
    const QStringList results = {comb->CombEditField[0]->text(), comb->CombEditField[1]->text()};
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
    QCOMPARE(comb->PopupMenu1->currentText(), QStringLiteral("1"));
    ChooseDecimals(comb->PopupMenu1, 0);
    App::instance()->runCommand(QStringLiteral("OptionsRatioProductStatistics"));
    QCOMPARE(ratio->PopupMenu1->currentText(), QStringLiteral("0"));

    // Being shown is no choice: the setting, the fields and the flag stay as they were.
    QCOMPARE(core::Module1.gDecimalPlaces, 0);
    QCOMPARE((QStringList{comb->CombEditField[0]->text(), comb->CombEditField[1]->text()}), results);
    QVERIFY(!core::Module1.gDataHasBeenEntered);
    QVERIFY(gDialogs->messages.isEmpty());
}

void TestAppKeyboard::altKeysOpenMenusAndNeverType_data()
{
    QTest::addColumn<int>("key");
    QTest::addColumn<int>("modifiers");
    QTest::addColumn<QString>("menu"); // the menu that opens; empty for none
    QTest::newRow("Alt+F") << int(Qt::Key_F) << int(Qt::AltModifier) << "FileMenu";
    QTest::newRow("Alt+E") << int(Qt::Key_E) << int(Qt::AltModifier) << "EditMenu";
    QTest::newRow("Alt+O") << int(Qt::Key_O) << int(Qt::AltModifier) << "OptionsMenu";
    QTest::newRow("Alt+D") << int(Qt::Key_D) << int(Qt::AltModifier) << "DocumentationMenu";
    QTest::newRow("Alt+X, no menu") << int(Qt::Key_X) << int(Qt::AltModifier) << "";
    QTest::newRow("Meta+O, no menu") << int(Qt::Key_O) << int(Qt::MetaModifier) << "";
}

void TestAppKeyboard::altKeysOpenMenusAndNeverType()
{
    QFETCH(int, key);
    QFETCH(int, modifiers);
    QFETCH(QString, menu);
    QLineEdit *field = combWindow()->NumberEditField[0];
    FocusField(field, QStringLiteral("12"));
    field->end(false);

    QTest::keyClick(field, Qt::Key(key), Qt::KeyboardModifiers(modifiers));

    if (menu.isEmpty()) {
        QVERIFY(!QApplication::activePopupWidget());
    } else {
        QMenu *opened = Menu(combWindow(), menu);
        QVERIFY(opened);
        QTRY_VERIFY(opened->isVisible());
    }
    QCOMPARE(field->text(), QStringLiteral("12"));
    QCOMPARE(gDialogs->messages, QStringList());
}

void TestAppKeyboard::editMenuFollowsTheWindowsField_data()
{
    QTest::addColumn<QString>("route");
    QTest::addColumn<QStringList>("enabled");
    QTest::addColumn<QString>("afterPaste");
    const QStringList all = {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"};
    QTest::newRow("clicked") << "click" << all << "7";
    QTest::newRow("slid over from File") << "slide" << all << "7";
    QTest::newRow("Alt+E") << "mnemonic" << all << "7";
    // The menu bar takes the keyboard from the field, which keeps its selection for the Edit commands.
    QTest::newRow("Alt, then E") << "alt then e" << all << "7";
    QTest::newRow("arrow key from File") << "arrow" << all << "7";
}

void TestAppKeyboard::editMenuFollowsTheWindowsField()
{
    QFETCH(QString, route);
    QFETCH(QStringList, enabled);
    QFETCH(QString, afterPaste);
    CombMeansWindow *w = combWindow();
    QLineEdit *field = w->NumberEditField[1];
    FocusField(field, QStringLiteral("12.5"));
    QGuiApplication::clipboard()->setText(QStringLiteral("7"));
    QMenu *edit = Menu(w, QStringLiteral("EditMenu"));
    QMenuBar *bar = w->menuBar();

    // Everything greyed out beforehand, so that only the pass run as the menu opens can turn items on.
    for (const char *name : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"})
        Item(name)->setEnabled(false);

    if (route == QLatin1String("click")) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, TitleCentre(w, QStringLiteral("EditMenu")));
    } else if (route == QLatin1String("slide")) {
        QTest::mouseClick(bar, Qt::LeftButton, {}, TitleCentre(w, QStringLiteral("FileMenu")));
        QTRY_VERIFY(Menu(w, QStringLiteral("FileMenu"))->isVisible());
        // The open menu has the mouse, as the window system delivers it; it hands a move over the bar on
        // to the bar.
        QMenu *file = Menu(w, QStringLiteral("FileMenu"));
        const QPoint overEdit = bar->mapToGlobal(TitleCentre(w, QStringLiteral("EditMenu")));
        QMouseEvent move(QEvent::MouseMove, file->mapFromGlobal(overEdit), overEdit, Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(file, &move);
    } else if (route == QLatin1String("mnemonic")) {
        QTest::keyClick(field, Qt::Key_E, Qt::AltModifier);
    } else if (route == QLatin1String("alt then e")) {
        QTest::keyClick(field, Qt::Key_Alt, Qt::AltModifier);
        if (QApplication::focusWidget() != bar)
            QSKIP("this style does not take the menu bar to the keyboard with a lone Alt");
        QTest::keyClick(bar, Qt::Key_E);
    } else {
        QTest::keyClick(field, Qt::Key_F, Qt::AltModifier);
        QTRY_VERIFY(Menu(w, QStringLiteral("FileMenu"))->isVisible());
        QTest::keyClick(QApplication::activePopupWidget(), Qt::Key_Right);
    }
    QTRY_VERIFY(edit->isVisible());

    QStringList on;
    for (const char *name : {"EditCut", "EditCopy", "EditPaste", "EditClear", "EditSelectAll"}) {
        if (Item(name)->isEnabled())
            on << QString::fromLatin1(name);
    }
    QCOMPARE(on, enabled);

    // Chosen from the open menu, an item acts on that field.
    QTest::mouseClick(edit, Qt::LeftButton, {}, edit->actionGeometry(Item("EditPaste")).center());
    QTRY_VERIFY(!edit->isVisible());
    QCOMPARE(field->text(), afterPaste);
    QCOMPARE(gDialogs->messages, QStringList());
}

// Edit > Paste with a copied block of cells asks to enter it as rows, as Ctrl+V does; the field keeps its
// text.
void TestAppKeyboard::editPasteTakesATable()
{
    QLineEdit *field = combWindow()->NumberEditField[0];
    FocusField(field, QStringLiteral("12.5"));
    QGuiApplication::clipboard()->setText(QStringLiteral("mean\tsem\tn\n10\t1\t10\n12\t2\t10\n"));
    gDialogs->tableAnswers << false;
    Item("EditPaste")->trigger();
    QVERIFY(WaitForTable(*combWindow()));
    QCOMPARE(gDialogs->tableQuestions, QStringList{"Enter 2 rows as entries of data set 1?"});
    QCOMPARE(field->text(), QStringLiteral("12.5"));
}

TARVANE_APP_TEST_MAIN(TestAppKeyboard)
#include "tst_app_keyboard.moc"
