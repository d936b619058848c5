// Every window of the running program lies wholly on a screen too small for the centring rule: CTest runs
// this on a 1024 x 600 screen, and at twice the scale on 1920 x 1080 and 1440 x 900, each with a frame
// round the windows (see CMakeLists.txt). Where the rule's place fits, the window is there.
#include "apptest.h"

#include "core/placement.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>

namespace {
QWidget *VisibleWindowTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

// Whether the span lies inside the area's span; where it cannot, it starts where the area does.
bool InsideOrAtStart(int start, int extent, int areaStart, int areaExtent)
{
    if (extent > areaExtent)
        return start == areaStart;
    return start >= areaStart && start + extent <= areaStart + areaExtent;
}
} // namespace

class TestAppPlacement : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void wholeWindowOnScreen_data();
    void wholeWindowOnScreen();
};

void TestAppPlacement::init()
{
    QTest::failOnWarning(QRegularExpression("^unexpected"));
}

void TestAppPlacement::cleanup()
{
    gDialogs->clear();
    App::instance()->runCommand(QString::fromUtf8("OptionsCombineMeans\u00B1SEM"));
}

void TestAppPlacement::wholeWindowOnScreen_data()
{
    QTest::addColumn<QString>("command"); // empty: the window open since start-up
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("centredAs"); // the rule's constants; invalid: the window's own size
    QTest::newRow("combining calculator")
        << QString() << QString::fromUtf8("Combining Means\u00B1SEM") << QSize(400, 300);
    QTest::newRow("two-variable calculator")
        << "OptionsRatioProductStatistics"
        << "Statistics of ratios, products, sums and differences" << QSize(400, 300);
    QTest::newRow("About") << "FileAboutTarvane"
                           << "About TarvaneX" << QSize(268, 157);
    QTest::newRow("Combining means") << "DocumentationCombiningmeans"
                                     << "Combining means and SEMs" << QSize();
    QTest::newRow("Two variable combinations") << "DocumentationRatiosandproducts"
                                               << "SEMs of ratios, products, sums & differences" << QSize();
    QTest::newRow("Using TarvaneX") << "DocumentationUsingTarvaneX"
                                    << "Using TarvaneX" << QSize();
}

void TestAppPlacement::wholeWindowOnScreen()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    QFETCH(QSize, centredAs);

    if (!command.isEmpty())
        QVERIFY(!App::instance()->runCommand(command));
    QWidget *window = VisibleWindowTitled(title);
    QVERIFY2(window, qPrintable(title));
    QVERIFY(QTest::qWaitForWindowExposed(window));

    const QScreen *screen = QGuiApplication::primaryScreen();
    const QRect area = screen->availableGeometry();
    const QRect frame = window->frameGeometry();
    QVERIFY(!window->windowHandle()->frameMargins().isNull()); // the frame counts
    const QString where = QStringLiteral("frame (%1, %2) %3 x %4 on %5 x %6")
                              .arg(frame.x())
                              .arg(frame.y())
                              .arg(frame.width())
                              .arg(frame.height())
                              .arg(area.width())
                              .arg(area.height());
    QVERIFY2(InsideOrAtStart(frame.x(), frame.width(), area.x(), area.width()), qPrintable(where));
    QVERIFY2(InsideOrAtStart(frame.y(), frame.height(), area.y(), area.height()), qPrintable(where));

    // The rule's place, where the whole frame fits there.
    const QSize by = centredAs.isValid() ? centredAs : window->size();
    const QPoint rule(int(core::CentredOffset(screen->geometry().width(), by.width())),
                      int(core::CentredOffset(screen->geometry().height(), by.height())));
    if (area.contains(QRect(rule, frame.size())))
        QCOMPARE(window->pos(), rule);
    if (title != QString::fromUtf8("Combining Means\u00B1SEM") &&
        title != QStringLiteral("Statistics of ratios, products, sums and differences"))
        window->close();
}

TARVANE_APP_TEST_MAIN(TestAppPlacement)
#include "tst_app_placement.moc"
