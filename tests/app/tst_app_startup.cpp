// The program as it starts: one calculator on screen, placed, with the report commands off.
#include "apptest.h"

#include "windows/combmeanswindow.h"
#include "windows/ratiostatswindow.h"

#include <QRegularExpression>

// All slots run in one program that has just started, in the order declared. Later slots depend on
// earlier ones leaving the combining window shown.
class TestAppStartup : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void onlyTheCombiningWindowAfterStart();
    void reportShortcutsDoNothingBeforeData_data();
    void reportShortcutsDoNothingBeforeData();
    void combineMeansBeforeTwoVariableWindowExists();
    void quitWithoutDataQuitsWithoutAsking();
    void closeRequestGoesToQuit();
    void obtainingAHiddenWindowYieldsItUnchanged();
};

void TestAppStartup::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestAppStartup::onlyTheCombiningWindowAfterStart()
{
    CombMeansWindow *window = App::instance()->existingCombMeansWindow();
    QVERIFY(window);
    QWidgetList visible;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible())
            visible << w;
    }
    QCOMPARE(visible, QWidgetList{window});
    // The two-variable window is not created until its command is first run.
    QVERIFY(!App::instance()->existingRatioStatsWindow());

    // The screen size fixes the expected place. 520 = (1440 − 400) / 2 and 300 = (900 − 300) / 2,
    // so the window is centred as if it were 400 x 300, although its content is 400 x 373.
    QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1440, 900));
    QCOMPARE(window->pos(), QPoint(520, 300));
    QCOMPARE(window->centralWidget()->size(), QSize(400, 373));
    // While the application is not active, focusWidget() can be null. The window's own focus
    // widget then shows where the focus will go.
    QCOMPARE(QApplication::focusWidget() ? QApplication::focusWidget() : window->focusWidget(),
             window->NumberEditField[0]);

    QCOMPARE(core::Module1.gProgFlag, core::kProgCombiningMeans);
    QCOMPARE(core::Module1.gDecimalPlaces, 3);
    QVERIFY(!core::Module1.gDataHasBeenEntered);
    QVERIFY(!ReportItemsEnabled());
    // These commands stay enabled even before any data is entered, unlike the report items.
    for (const char *always :
         {"FileQuit", "OptionsCombineMeans\u00B1SEM", "OptionsRatioProductStatistics", "FileAboutTarvane",
          "DocumentationUsingTarvaneX", "DocumentationCombiningmeans", "DocumentationRatiosandproducts"})
        QVERIFY2(Item(always)->isEnabled(), always);
}

void TestAppStartup::reportShortcutsDoNothingBeforeData_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Ctrl+S") << int(Qt::Key_S);
    QTest::newRow("Ctrl+P") << int(Qt::Key_P);
}

void TestAppStartup::reportShortcutsDoNothingBeforeData()
{
    QFETCH(int, key);
    CombMeansWindow *window = App::instance()->existingCombMeansWindow();
    window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(window)); // Qt acts on no shortcut while no window is active
    // The report items are disabled, so Ctrl+S and Ctrl+P must open no save, print or message
    // dialog.
    QTest::keyClick(window->NumberEditField[0], Qt::Key(key), Qt::ControlModifier);
    // Any dialog would have been recorded (and warned about as unexpected).
    QVERIFY(gDialogs->reportFileDefaults.isEmpty());
    QVERIFY(gDialogs->printLayoutsSeen.isEmpty());
    QVERIFY(gDialogs->messages.isEmpty());
}

void TestAppStartup::combineMeansBeforeTwoVariableWindowExists()
{
    // Choosing the calculator that is already shown creates no two-variable window.
    App::instance()->runCommand(QStringLiteral("OptionsCombineMeans\u00B1SEM"));
    QCOMPARE(core::Module1.gProgFlag, core::kProgCombiningMeans);
    QVERIFY(!App::instance()->existingRatioStatsWindow());
    CombMeansWindow *window = App::instance()->existingCombMeansWindow();
    QVERIFY(window->isVisible());
    QVERIFY(QTest::qWaitForWindowActive(window));
}

void TestAppStartup::quitWithoutDataQuitsWithoutAsking()
{
    const int before = gQuitRequests;
    // With nothing entered, Quit asks no question and requests the quit at once. The count is
    // compared with its value before, since init does not reset it.
    App::instance()->runCommand(QStringLiteral("FileQuit"));
    QCOMPARE(gQuitRequests, before + 1);
    QCOMPARE(gDialogs->saveQuestions, 0);
}

void TestAppStartup::closeRequestGoesToQuit()
{
    CombMeansWindow *window = App::instance()->existingCombMeansWindow();
    const int before = gQuitRequests;
    // Closing is turned into a quit request. The same window remains the existing one.
    QVERIFY(!window->close()); // the window itself never accepts
    QCOMPARE(gQuitRequests, before + 1);
    QVERIFY(window->isVisible());
    QCOMPARE(App::instance()->existingCombMeansWindow(), window);
}

void TestAppStartup::obtainingAHiddenWindowYieldsItUnchanged()
{
    CombMeansWindow *window = App::instance()->existingCombMeansWindow();
    window->NumberEditField[0]->setText(QStringLiteral("42"));
    window->move(10, 20);
    window->hide();
    // Opening a hidden window returns the same object and does not reset its place, its typed text
    // or the store.
    QCOMPARE(App::instance()->openCombMeansWindow(), window);
    QCOMPARE(window->pos(), QPoint(10, 20));
    QCOMPARE(window->NumberEditField[0]->text(), QStringLiteral("42"));
    QCOMPARE(core::Module1.gcDataCounter, 1);
    // The window is shown again so that the program is left as it was at start-up.
    window->show();
}

TARVANE_APP_TEST_MAIN(TestAppStartup)
#include "tst_app_startup.moc"
