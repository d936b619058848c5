// The Documentation menu on the running program: one window per class, placed when created, brought to the
// front when asked for again, created afresh after being closed; menu shortcuts still work from it.
#include "apptest.h"

#include "helpwindows/aboutwindow.h"
#include "helpwindows/combhelpwindow.h"
#include "helpwindows/ratiohelpwindow.h"
#include "helpwindows/usingtarvanexwindow.h"
#include "windows/combmeanswindow.h"

#include <QLabel>
#include <QPointer>
#include <QRegularExpression>

namespace {
// Returns the last visible top-level widget whose title matches exactly, or null if none does. A
// second match is reported with an "unexpected" warning, which init makes fatal, so each title
// must name exactly one shown window.
QWidget *VisibleWindowTitled(const QString &title)
{
    QWidget *found = nullptr;
    for (QWidget *w : QApplication::topLevelWidgets()) {
        if (w->isVisible() && w->windowTitle() == title) {
            if (found)
                qWarning("unexpected: two windows titled %s", qPrintable(title));
            found = w;
        }
    }
    return found;
}
} // namespace

class TestAppDocs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void oneWindowPerCommand_data();
    void oneWindowPerCommand();
    void reopenedHelpWindowKeepsItsPicture();
    void saveShortcutFromAHelpWindow();
};

void TestAppDocs::init()
{
    // Any warning beginning with "unexpected", including the duplicate-title warning from
    // VisibleWindowTitled, fails the running test function.
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestAppDocs::cleanup()
{
    gDialogs->clear();
}

// Each row pairs a command with the title of the window it opens and that window's exact position
// and size when first created, so a layout change to a help window means updating these numbers.
void TestAppDocs::oneWindowPerCommand_data()
{
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QPoint>("position");
    QTest::addColumn<QSize>("size");
    QTest::newRow("About") << "FileAboutTarvane"
                           << "About TarvaneX" << QPoint(586, 371) << QSize(200, 118);
    QTest::newRow("Combining means") << "DocumentationCombiningmeans"
                                     << "Combining means and SEMs" << QPoint(468, 214) << QSize(503, 472);
    QTest::newRow("Two variable combinations")
        << "DocumentationRatiosandproducts"
        << "SEMs of ratios, products, sums & differences" << QPoint(408, 217) << QSize(624, 465);
    QTest::newRow("Using TarvaneX") << "DocumentationUsingTarvaneX"
                                    << "Using TarvaneX" << QPoint(470, 110) << QSize(500, 679);
}

void TestAppDocs::oneWindowPerCommand()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QPoint, position);
    QFETCH(QSize, size);

    // The flag is recorded before any command, so the end of the test can show that the help
    // windows leave it alone.
    const qint64 flag = core::Module1.gProgFlag;
    // The test requires runCommand to return false for these commands; the later calls ignore its
    // result.
    QVERIFY(!App::instance()->runCommand(command));
    QPointer<QWidget> window = VisibleWindowTitled(title);
    QVERIFY(window);
    QCOMPARE(window->pos(), position);
    QCOMPARE(window->size(), size);
    // The new window must be made active, not only shown.
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Asked for again while open: the same window, to the front, neither moved nor resized.
    window->move(position + QPoint(15, 25));
    // Activating the combining window first means the next wait can pass only if the repeated
    // command raised and activated the help window.
    App::instance()->existingCombMeansWindow()->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(App::instance()->existingCombMeansWindow()));
    App::instance()->runCommand(command);
    QCOMPARE(VisibleWindowTitled(title), window.data());
    QCOMPARE(window->pos(), position + QPoint(15, 25));
    QVERIFY(QTest::qWaitForWindowActive(window));

    // Closed, then asked for: a new window at the initial place.
    window->close();
    // QTRY_VERIFY keeps processing events until the guarded pointer turns null, which happens only
    // when the window is destroyed, not merely hidden.
    QTRY_VERIFY(!window); // deleted on close
    App::instance()->runCommand(command);
    QWidget *fresh = VisibleWindowTitled(title);
    QVERIFY(fresh);
    // A fresh window returns to the table position, not to the moved one offset by 15 and 25.
    QCOMPARE(fresh->pos(), position);
    QCOMPARE(core::Module1.gProgFlag, flag);
    fresh->close();
}

void TestAppDocs::reopenedHelpWindowKeepsItsPicture()
{
    App::instance()->runCommand(QStringLiteral("DocumentationCombiningmeans"));
    QPointer<CombHelpWindow> first = App::instance()->openCombHelpWindow();
    const auto *well = first->findChild<QLabel *>(QStringLiteral("ImageWell1"));
    QVERIFY(well && !well->pixmap().isNull());
    // After reopening, the new window's ImageWell1 label must show a pixmap with the same cache
    // key, meaning it shares the first window's image data.
    const qint64 key = well->pixmap().cacheKey();
    first->close();
    QTRY_VERIFY(!first);

    App::instance()->runCommand(QStringLiteral("DocumentationCombiningmeans"));
    const auto *again =
        App::instance()->openCombHelpWindow()->findChild<QLabel *>(QStringLiteral("ImageWell1"));
    QCOMPARE(again->pixmap().cacheKey(), key);
    App::instance()->openCombHelpWindow()->close();
}

void TestAppDocs::saveShortcutFromAHelpWindow()
{
    // One entry, so that the report commands are on.
    CombMeansWindow *comb = App::instance()->existingCombMeansWindow();
    // Filling the three number fields and pressing the first button enters one record.
    // gDataHasBeenEntered then turns the report commands on, so Ctrl+S has something to save.
    comb->NumberEditField[0]->setText("10");
    comb->NumberEditField[1]->setText("1");
    comb->NumberEditField[2]->setText("10");
    comb->PushButton1_Action();
    QVERIFY(core::Module1.gDataHasBeenEntered);

    App::instance()->runCommand(QStringLiteral("DocumentationUsingTarvaneX"));
    QWidget *guide = App::instance()->openUsingTarvaneXWindow();
    QVERIFY(QTest::qWaitForWindowActive(guide));
    // The queued answer is used by the save prompt; only the default name it offers is checked
    // afterwards.
    gDialogs->reportFiles << std::nullopt;
    // Ctrl+S is sent to the help window, which has no menu bar, so the save has to come from the
    // application-wide shortcut.
    QTest::keyClick(guide, Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(gDialogs->reportFileDefaults, QStringList{"Combined Means"});
    guide->close();
}

TARVANE_APP_TEST_MAIN(TestAppDocs)
#include "tst_app_docs.moc"
