// Every window of the running program lies wholly on a screen too small for the centring rule, and all it
// shows can be reached there: CTest runs this on a 1024 x 600 screen, and at twice the scale on 1920 x 1080,
// 1440 x 900 and 1024 x 600, each with a frame round the windows (see CMakeLists.txt). Where the rule's
// place fits, the window is there. A window larger than the screen shows its content in a scroll area.
#include "apptest.h"

#include "core/placement.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>

namespace {
QWidget *VisibleWindowTitled(const QString &title)
{
    for (QWidget *w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->windowTitle() == title)
            return w;
    return nullptr;
}

// The scroll area a window shows its content in when the screen is too small for it; null otherwise.
QScrollArea *ContentScroller(QWidget *window)
{
    for (QScrollArea *scroller : window->findChildren<QScrollArea *>())
        if (scroller->widget() && !scroller->inherits("QAbstractItemView"))
            return scroller;
    return nullptr;
}

// Where the widget lies in the window, as far as it is shown: clipped by every parent on the way.
QRect ShownIn(QWidget *window, QWidget *widget)
{
    QRect shown(widget->mapTo(window, QPoint(0, 0)), widget->size());
    for (QWidget *parent = widget->parentWidget(); parent && parent != window;
         parent = parent->parentWidget())
        shown &= QRect(parent->mapTo(window, QPoint(0, 0)), parent->size());
    return shown & window->rect();
}

// The controls a person reads or uses: every widget of the window's content but containers and the parts
// of controls (a list's viewport, a scroll bar).
QList<QWidget *> Controls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        const bool control = qobject_cast<QLabel *>(widget) || qobject_cast<QLineEdit *>(widget) ||
                             qobject_cast<QAbstractButton *>(widget) || qobject_cast<QComboBox *>(widget) ||
                             qobject_cast<QAbstractItemView *>(widget);
        if (control && widget->isVisibleTo(window) && !qobject_cast<QMenuBar *>(widget->parentWidget()) &&
            !qobject_cast<QComboBox *>(widget->parentWidget()) && !widget->window()->inherits("QMenu") &&
            widget->window() == window)
            controls << widget;
    }
    return controls;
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
    void everythingReachable_data();
    void everythingReachable();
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
    QVERIFY2(area.contains(frame), qPrintable(where));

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

void TestAppPlacement::everythingReachable_data()
{
    QTest::addColumn<QString>("command"); // empty: the window open since start-up
    QTest::addColumn<QString>("title");
    QTest::newRow("combining calculator") << QString() << QString::fromUtf8("Combining Means\u00B1SEM");
    QTest::newRow("two-variable calculator") << "OptionsRatioProductStatistics"
                                             << "Statistics of ratios, products, sums and differences";
    QTest::newRow("Combining means") << "DocumentationCombiningmeans"
                                     << "Combining means and SEMs";
    QTest::newRow("Two variable combinations") << "DocumentationRatiosandproducts"
                                               << "SEMs of ratios, products, sums & differences";
    QTest::newRow("Using TarvaneX") << "DocumentationUsingTarvaneX"
                                    << "Using TarvaneX";
}

void TestAppPlacement::everythingReachable()
{
    QFETCH(QString, command);
    QFETCH(QString, title);
    if (!command.isEmpty())
        QVERIFY(!App::instance()->runCommand(command));
    QWidget *window = VisibleWindowTitled(title);
    QVERIFY2(window, qPrintable(title));
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QApplication::setActiveWindow(window);
    QTRY_COMPARE(QApplication::activeWindow(), window);
    const QList<QWidget *> controls = Controls(window);
    QVERIFY(!controls.isEmpty());

    QScrollArea *scroller = ContentScroller(window);
    const QSize room = QGuiApplication::primaryScreen()->availableGeometry().size();
    if (!scroller) {
        // Where the window fits, everything in it is in view.
        for (QWidget *control : controls)
            QVERIFY2(ShownIn(window, control).size() == control->size(), qPrintable(control->objectName()));
        QVERIFY2(room.height() >= 400, "no scroll area on a screen too small for the window");
    } else {
        QWidget *page = scroller->widget();
        // By keyboard: Tab brings each control that takes the focus wholly into view, and a page of
        // controls that take none is the scroll area's, whose keys scroll it to its end.
        QWidget *first = QApplication::focusWidget();
        QVERIFY(first);
        int visited = 0;
        if (first == scroller) {
            const int steps = scroller->verticalScrollBar()->maximum();
            for (int k = 0; k < steps && scroller->verticalScrollBar()->value() < steps; ++k)
                QTest::keyClick(scroller, Qt::Key_PageDown);
            QCOMPARE(scroller->verticalScrollBar()->value(), steps);
            const QRect bottom(0, page->height() - 1, page->width(), 1);
            QVERIFY(scroller->viewport()->rect().intersects(
                bottom.translated(page->mapTo(scroller->viewport(), QPoint(0, 0)))));
        } else {
            do {
                QWidget *focused = QApplication::focusWidget();
                QVERIFY2(ShownIn(window, focused).size() == focused->size(),
                         qPrintable(focused->objectName() + QStringLiteral(" is not wholly in view")));
                ++visited;
                QTest::keyClick(focused, Qt::Key_Tab);
            } while (QApplication::focusWidget() != first && visited < 100);
            QVERIFY(visited > 5);
        }
        // By mouse: the scroll bars take every control on the page into view.
        for (QWidget *control : controls) {
            if (!page->isAncestorOf(control))
                continue;
            const QRect at(control->mapTo(page, QPoint(0, 0)), control->size());
            scroller->horizontalScrollBar()->setValue(at.left());
            scroller->verticalScrollBar()->setValue(at.top());
            const QRect shown = ShownIn(window, control);
            QVERIFY2(!shown.isEmpty(), qPrintable(control->objectName() + QStringLiteral(" out of reach")));
        }
    }
    if (title != QString::fromUtf8("Combining Means\u00B1SEM") &&
        title != QStringLiteral("Statistics of ratios, products, sums and differences"))
        window->close();
}

TARVANE_APP_TEST_MAIN(TestAppPlacement)
#include "tst_app_placement.moc"
