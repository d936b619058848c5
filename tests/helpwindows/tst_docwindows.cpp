// The About and help windows: their texts, settings, controls, placement, the user guide's anchoring, and
// the pictures, which are loaded once, shared by later windows, and tried again after a failed load.
// CTest runs this on an offscreen 1440 x 900 screen (see CMakeLists.txt).

#include "common/contrast.h"
#include "helpwindows/aboutwindow.h"
#include "helpwindows/combhelpwindow.h"
#include "helpwindows/helptexts.h"
#include "helpwindows/pictures.h"
#include "helpwindows/ratiohelpwindow.h"
#include "helpwindows/usingtarvanexwindow.h"
#include "ui/appearance.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QKeySequence>
#include <QLabel>
#include <QMenuBar>
#include <QPixmap>
#include <QPointer>
#include <QRegularExpression>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// Where pictures are normally read from. init and cleanup point the loader back here after a test
// moves it elsewhere.
const QString kResourceRoot = QStringLiteral(":/pictures/");

// Built by name so that one data table can cover all four windows.
DocWindow *MakeWindow(const QString &name)
{
    // Each branch returns a new window with no parent. The caller owns it and ends it through
    // unique_ptr, through QPointer plus close, or by an explicit delete.
    if (name == QLatin1String("AboutWindow"))
        return new AboutWindow;
    if (name == QLatin1String("CombHelpWindow"))
        return new CombHelpWindow;
    if (name == QLatin1String("RatioHelpWindow"))
        return new RatioHelpWindow;
    if (name == QLatin1String("UsingTarvaneXWindow"))
        return new UsingTarvaneXWindow;
    // An unknown name in a data table stops the whole run instead of returning null.
    qFatal("no window class %s", qPrintable(name));
}

// The picture a window shows: the About window's backdrop or the help window's image well.
QPixmap ShownPicture(QWidget *window)
{
    // The About window paints its picture as a backdrop, not in a child label, so it is read
    // through its own accessor.
    if (auto *about = qobject_cast<AboutWindow *>(window))
        return about->backdrop();
    // A window without a well, such as the user guide, yields a null pixmap.
    auto *well = window->findChild<QLabel *>(QStringLiteral("ImageWell1"));
    return well ? well->pixmap() : QPixmap();
}

// Mean difference per colour channel, 0..255, of two images of the same size.
double MeanDifference(const QImage &a, const QImage &b)
{
    // Both images are brought to one 32-bit format, so pixel() reads the same channels from each.
    const QImage x = a.convertToFormat(QImage::Format_RGB32);
    const QImage y = b.convertToFormat(QImage::Format_RGB32);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        for (int col = 0; col < x.width(); ++col) {
            const QRgb p = x.pixel(col, row);
            const QRgb q = y.pixel(col, row);
            // Sums the absolute differences over red, green and blue; alpha plays no part.
            sum += qAbs(qRed(p) - qRed(q)) + qAbs(qGreen(p) - qGreen(q)) + qAbs(qBlue(p) - qBlue(q));
        }
    }
    // Divided by three channels per pixel. For example, two images that differ by 30 in red alone
    // on every pixel give 10.
    return sum / (3.0 * x.width() * x.height());
}

} // namespace

// Each data-driven slot runs once per row of its _data function. init and cleanup run around every
// row, so each row starts from the resource pictures and the style the run started with.
class TestDocWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void texts_data();
    void texts();
    void windowSettings_data();
    void windowSettings();
    void keysThatClose_data();
    void keysThatClose();
    void controls_data();
    void controls();
    void placement_data();
    void placement();
    void userGuideKeepsItsEdges_data();
    void userGuideKeepsItsEdges();

    void picturesLoad_data();
    void picturesLoad();
    void laterWindowsShareTheLoadedPicture_data();
    void laterWindowsShareTheLoadedPicture();
    void aboutDrawsSplashAsBackdrop();
    void textKeepsItsContrast_data();
    void textKeepsItsContrast();
    void oneStyleWhateverTheDesktops_data();
    void oneStyleWhateverTheDesktops();
    void missingPictureIsTriedAgain_data();
    void missingPictureIsTriedAgain();

private:
    // Style and palette as the run started. cleanup puts them back after any test that switches
    // the application style.
    QString m_desktopStyle;
    QPalette m_desktopPalette;
};

void TestDocWindows::initTestCase()
{
    // The placement expectations are worked out for this screen. Any other geometry fails here,
    // not as puzzling position mismatches later.
    const QScreen *screen = QGuiApplication::primaryScreen();
    QVERIFY(screen);
    QVERIFY2(screen->geometry() == QRect(0, 0, 1440, 900),
             "needs the 1440 x 900 offscreen screen that CTest sets up (QT_QPA_PLATFORM in CMakeLists.txt)");
    // Recorded once, before any test can change them.
    m_desktopStyle = QApplication::style()->name();
    m_desktopPalette = QApplication::palette();
}

void TestDocWindows::init()
{
    // Any warning whose text starts with "unexpected" fails the running test.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("^unexpected")));
    SetPictureRoot(kResourceRoot);
}

void TestDocWindows::cleanup()
{
    // Undoes a test that pointed the loader at a temporary folder, which is gone once that test
    // ends.
    SetPictureRoot(kResourceRoot);
    // Deletes any window still alive, such as one that a failing check left behind before its test
    // could delete it.
    qDeleteAll(QApplication::topLevelWidgets());
    // The palette is restored only together with the style; textKeepsItsContrast restores its own
    // palette.
    if (QApplication::style()->name() != m_desktopStyle) {
        QApplication::setStyle(m_desktopStyle);
        QApplication::setPalette(m_desktopPalette);
    }
}

void TestDocWindows::texts_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");

    // Written out here on purpose, not taken from the program: double spaces, the space before the first
    // paragraph break and the missing full stop are all part of the texts.
    QTest::newRow("combining means: two paragraphs, the first ending in a space")
        << "CombHelpWindow" << CombHelpText()
        << QStringLiteral(
               "If you repeat an experiment several times you will obtain a set of mean±SEM values for "
               "the variable you are measuring. It can be useful to combine these individual mean±SEM "
               "values into an overall mean±SEM. \r\rTarvaneX calculates this for you as follows:");
    QTest::newRow("two variables: one paragraph, no full stop")
        << "RatioHelpWindow" << RatioHelpText()
        << QStringLiteral("If you measure the means and standard errors of two variables, x and y, TarvaneX "
                          "calculates the standard deviations (SD) and standard errors (SE) of the ratios, "
                          "products, sums and differences of the mean values of x and y");
    // clang-format off
    QTest::newRow("user guide: seven paragraphs ending in the address")
        << "UsingTarvaneXWindow" << UserGuideText()
        << QStringLiteral(
               "TarvaneX is a programme that lets you carry out two useful statistical procedures. "
               "Firstly, you can combine several Mean±SEM values into an overall Mean±SEM. "
               "Secondly, you can calculate the Standard error (SE) and Standard deviation (SD) of the ratio (X/Y), product (X*Y), sum  (X+Y), and difference (X-Y) of the mean values (X and Y) of two independent variables, x and y, each with an associated SEM.\r\r"
               "When the programme opens you are presented with the Combining Means±SEM window. "
               "Enter the values for Mean, SEM, and n in the Input boxes and click Add to enter the first set of values. "
               "These are shown in the Data summary box. "
               "Continue entering more values for the first dataset. "
               "The combined mean, SEM and n values are shown in the Combined values boxes which are updated after each set of values. "
               "When all the values for the first dataset are entered, clicking Store saves the data values and displays the combined values in the Results summary box. "
               "Further datasets can then be entered.\r\r"
               "From the Options menu you can select the Two Variable Statistics  mode. "
               "Given two independent variables, x (with a mean value of X) and y (with a mean value of Y), each with an associated SEM, this option calculates the SE and SD of the ratio (X/Y), product (X*Y), sum (X+Y) and difference (X-Y). "
               "Enter the appropriate values for X and Y into the  boxes and click Calculate to get the values of X/Y, X*Y, X+Y, and X-Y, and the associated SEs and SDs which are displayed in the Results summary box. "
               "Further data can be entered and saved similarly.\r\r"
               "In either mode, the number of decimal places used for the calculations can be selected from the Decimal places pop-up menu. "
               "The default value is 3.\r\r"
               "From the File  menu you can Print the entered data and the results summary. "
               "You can also Save the entered and calculated values to a file for editing. "
               "The file is saved as a TEXT file which can be opened in any word processor.\r\r"
               "The mathematical basis for TarvaneX's calculations can be found under the Documentation menu.\r\r"
               "Please send any bug reports or suggestions for improvement to "
               TARVANE_CONTACT_EMAIL);
    // clang-format on
}

void TestDocWindows::texts()
{
    QFETCH(QString, window);
    QFETCH(QString, text);
    QFETCH(QString, expected);

    // Checks the text functions themselves against the literal expectations, character by
    // character.
    QCOMPARE(text, expected);

    // The label shows each carriage return as a line break and changes nothing else.
    std::unique_ptr<DocWindow> w(MakeWindow(window));
    auto *label = w->findChild<QLabel *>(QStringLiteral("StaticText1"));
    QVERIFY(label);
    // So the combining text's "\r\r" shows as two line breaks, which leaves an empty line between
    // its paragraphs.
    QCOMPARE(label->text(), QString(expected).replace(QLatin1Char('\r'), QLatin1Char('\n')));
}

void TestDocWindows::windowSettings_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<bool>("minimisable");
    QTest::addColumn<bool>("resizable");

    // Only the About window lacks a minimise button, and only the user guide can be resized.
    QTest::newRow("about") << "AboutWindow"
                           << "About TarvaneX" << QSize(200, 118) << false << false;
    QTest::newRow("combining means help") << "CombHelpWindow"
                                          << "Combining means and SEMs" << QSize(503, 472) << true << false;
    QTest::newRow("two-variable help")
        << "RatioHelpWindow"
        << "SEMs of ratios, products, sums & differences" << QSize(624, 465) << true << false;
    QTest::newRow("user guide") << "UsingTarvaneXWindow"
                                << "Using TarvaneX" << QSize(500, 679) << true << true;
}

void TestDocWindows::windowSettings()
{
    QFETCH(QString, window);
    QFETCH(QString, title);
    QFETCH(QSize, size);
    QFETCH(bool, minimisable);
    QFETCH(bool, resizable);

    // QPointer turns null when the window deletes itself after close, which the end of this test
    // waits for.
    QPointer<DocWindow> w = MakeWindow(window);
    w->show();
    // Size and flags are read only after the platform has actually shown the window.
    QVERIFY(QTest::qWaitForWindowExposed(w));

    QVERIFY(w->isWindow());
    QCOMPARE(w->objectName(), window);
    QCOMPARE(w->windowTitle(), title);
    QCOMPARE(w->size(), size);

    const Qt::WindowFlags flags = w->windowFlags();
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint)); // without it the hints below are not honoured
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QCOMPARE(flags.testFlag(Qt::WindowMinimizeButtonHint), minimisable);
    // Neither maximise nor full screen is offered, whether or not the window is resizable.
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowFullscreenButtonHint));
    QVERIFY(w->findChildren<QMenuBar *>().isEmpty());

    if (resizable) {
        // The resizable window keeps the wide limits of 64 x 64 to 32000 x 32000; a fixed window
        // has both limits equal to its size.
        QCOMPARE(w->minimumSize(), QSize(64, 64));
        QCOMPARE(w->maximumSize(), QSize(32000, 32000));
    } else {
        QCOMPARE(w->minimumSize(), size);
        QCOMPARE(w->maximumSize(), size);
    }

    // Closing ends the window, so the next request builds a fresh one.
    QVERIFY(w->testAttribute(Qt::WA_DeleteOnClose));
    w->close();
    // Deletion goes through a deferred delete, so QTRY keeps the event loop running until it has
    // happened.
    QTRY_VERIFY(w.isNull());
}

void TestDocWindows::keysThatClose_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QKeySequence>("key");
    QTest::addColumn<bool>("closes");

    // Four keys for each of four windows gives sixteen rows, and in half of them the window must
    // close.
    for (const char *window : {"AboutWindow", "CombHelpWindow", "RatioHelpWindow", "UsingTarvaneXWindow"}) {
        const QString name = QString::fromLatin1(window);
        QTest::addRow("%s: Esc", window) << name << QKeySequence(Qt::Key_Escape) << true;
        QTest::addRow("%s: Ctrl+W", window) << name << QKeySequence(Qt::CTRL | Qt::Key_W) << true;
        QTest::addRow("%s: W alone stays", window) << name << QKeySequence(Qt::Key_W) << false;
        QTest::addRow("%s: Return stays", window) << name << QKeySequence(Qt::Key_Return) << false;
    }
}

void TestDocWindows::keysThatClose()
{
    QFETCH(QString, window);
    QFETCH(QKeySequence, key);
    QFETCH(bool, closes);

    QPointer<DocWindow> w = MakeWindow(window);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    // Made active by hand: on a real display without a window manager nobody else does it.
    QApplication::setActiveWindow(w);
    // QTRY is needed because activation may arrive through events after the call.
    QTRY_COMPARE(QApplication::activeWindow(), w.data());

    // Where the keys go: the window itself, since nothing in it takes the keyboard focus.
    QWidget *target = QApplication::focusWidget() ? QApplication::focusWidget() : w.data();
    // A key that closes the window also deletes it, so afterwards the window is read only through
    // the QPointer.
    QTest::keySequence(target, key);
    if (closes) {
        QTRY_VERIFY(w.isNull()); // closed, and so deleted
    } else {
        // Lets any close the key might have queued run first, before checking that the window is
        // still there.
        QCoreApplication::processEvents();
        QVERIFY(!w.isNull());
        QVERIFY(w->isVisible());
        // A window that stayed open was never deleted on close, so it is deleted here by hand.
        delete w.data();
    }
}

void TestDocWindows::controls_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("names"); // in creation order, which is also the tab order
    QTest::addColumn<QList<QRect>>("geometries");

    // The About window has no child widgets, because the window paints its picture itself.
    QTest::newRow("about: backdrop only") << "AboutWindow" << QStringList() << QList<QRect>();
    QTest::newRow("combining means help: text above the well")
        << "CombHelpWindow" << QStringList{"StaticText1", "ImageWell1"}
        << QList<QRect>{QRect(15, 7, 473, 93), QRect(10, 106, 468, 346)};
    // Creation order decides the list, so here the well comes first although it sits below the
    // text.
    QTest::newRow("two-variable help: well created first")
        << "RatioHelpWindow" << QStringList{"ImageWell1", "StaticText1"}
        << QList<QRect>{QRect(10, 106, 468, 346), QRect(11, 8, 593, 74)};
    // The label's bottom is at 14 + 700 = 714, which is 35 below the window's height of 679.
    QTest::newRow("user guide: label reaching 35 below the window")
        << "UsingTarvaneXWindow" << QStringList{"StaticText1"} << QList<QRect>{QRect(20, 14, 480, 700)};
}

void TestDocWindows::controls()
{
    QFETCH(QString, window);
    QFETCH(QStringList, names);
    QFETCH(QList<QRect>, geometries);

    std::unique_ptr<DocWindow> w(MakeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));

    // Direct children only, in the order they were created, which the expected names follow.
    const auto children = w->findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    QStringList shownNames;
    for (const QWidget *child : children)
        shownNames << child->objectName();
    QCOMPARE(shownNames, names);

    for (int i = 0; i < children.size(); ++i) {
        auto *label = qobject_cast<QLabel *>(children.at(i));
        QVERIFY2(label, qPrintable(names.at(i)));
        QCOMPARE(label->geometry(), geometries.at(i));
        // No label takes focus, which is why keysThatClose may send its keys to the window itself.
        QCOMPARE(label->focusPolicy(), Qt::NoFocus); // display only: nothing to tab to

        if (names.at(i) == QLatin1String("ImageWell1")) {
            QVERIFY(!label->pixmap().isNull());
            // At a device ratio of 2 the pixmap fills the well exactly: 936 x 692 pixels shown as
            // 468 x 346.
            QCOMPARE(label->pixmap().deviceIndependentSize(), QSizeF(geometries.at(i).size()));
            continue;
        }
        QVERIFY(label->wordWrap());
        QCOMPARE(label->textFormat(), Qt::PlainText);
        QCOMPARE(label->textInteractionFlags(), Qt::NoTextInteraction);
        QCOMPARE(label->alignment(), Qt::AlignLeft | Qt::AlignTop);
        QVERIFY(!label->autoFillBackground());
        // Black is set for active and inactive windows alike, so the text looks the same when the
        // window loses focus.
        QCOMPARE(label->palette().color(QPalette::Active, QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(label->palette().color(QPalette::Inactive, QPalette::WindowText), QColor(Qt::black));
        QCOMPARE(label->font(), QApplication::font());
        QVERIFY(!label->font().bold());
        QVERIFY(!label->font().italic());
        QVERIFY(!label->font().underline());
    }
}

void TestDocWindows::placement_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("resizeTo"); // invalid: opened at its initial size
    QTest::addColumn<QPoint>("expected");

    // Windows open centred on the 1440 x 900 screen, with halves dropped. The About window is
    // centred as 268 x 157, not as its 200 x 118: (1440 - 268) / 2 = 586, and (900 - 157) / 2 =
    // 371.5, which gives 371.
    QTest::newRow("about: by 268 x 157, not its size") << "AboutWindow" << QSize() << QPoint(586, 371);
    QTest::newRow("combining means help") << "CombHelpWindow" << QSize() << QPoint(468, 214);
    QTest::newRow("two-variable help") << "RatioHelpWindow" << QSize() << QPoint(408, 217);
    QTest::newRow("user guide") << "UsingTarvaneXWindow" << QSize() << QPoint(470, 110);
    // Resized to 600 x 500 before Open, the guide is centred by that size: (1440 - 600) / 2 = 420
    // and (900 - 500) / 2 = 200.
    QTest::newRow("user guide: by its current size")
        << "UsingTarvaneXWindow" << QSize(600, 500) << QPoint(420, 200);
}

void TestDocWindows::placement()
{
    QFETCH(QString, window);
    QFETCH(QSize, resizeTo);
    QFETCH(QPoint, expected);

    std::unique_ptr<DocWindow> w(MakeWindow(window));
    // The resize must come before Open, because the expected position follows the size the window
    // has when Open runs.
    if (resizeTo.isValid())
        w->resize(resizeTo);
    w->Open();
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QCOMPARE(w->pos(), expected);
}

void TestDocWindows::userGuideKeepsItsEdges_data()
{
    QTest::addColumn<QSize>("size");

    QTest::newRow("wider and shorter") << QSize(800, 400);
    QTest::newRow("narrower and taller") << QSize(300, 1000);
    // At 64 x 64 the label is 64 - 20 = 44 wide and 64 + 35 - 14 = 85 tall.
    QTest::newRow("smallest allowed") << QSize(64, 64);
}

void TestDocWindows::userGuideKeepsItsEdges()
{
    QFETCH(QSize, size);

    UsingTarvaneXWindow w;
    w.Open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const auto *label = w.findChild<QLabel *>(QStringLiteral("StaticText1"));
    QVERIFY(label);

    w.resize(size);
    // The resize reaches the offscreen window through events, so both the size and the label's new
    // geometry are waited for.
    QTRY_COMPARE(w.size(), size);
    // 20 from the left, 14 from the top, flush with the right edge, bottom 35 below the window's.
    QTRY_COMPARE(label->geometry(), QRect(20, 14, size.width() - 20, size.height() + 35 - 14));
}

void TestDocWindows::picturesLoad_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QSize>("points");

    QTest::newRow("About backdrop") << "Splash.jpg" << QSize(200, 118);
    QTest::newRow("combining formulas") << "Formula.jpg" << QSize(468, 346);
    QTest::newRow("two-variable formulas") << "formula2.jpg" << QSize(468, 346);
}

void TestDocWindows::picturesLoad()
{
    QFETCH(QString, fileName);
    QFETCH(QSize, points);

    // Catches a missing file, a file name in the wrong case and a missing JPEG plugin alike.
    const QPixmap &picture = Picture(fileName);
    QVERIFY(!picture.isNull());
    // Pictures are held at a device ratio of 2. For example, Splash.jpg has 400 x 236 pixels and
    // measures 200 x 118 points.
    QCOMPARE(picture.devicePixelRatio(), 2.0);
    QCOMPARE(picture.size(), points * 2);
    QCOMPARE(picture.deviceIndependentSize(), QSizeF(points));
}

void TestDocWindows::laterWindowsShareTheLoadedPicture_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("fileName");

    QTest::newRow("about") << "AboutWindow"
                           << "Splash.jpg";
    QTest::newRow("combining means help") << "CombHelpWindow"
                                          << "Formula.jpg";
    QTest::newRow("two-variable help") << "RatioHelpWindow"
                                       << "formula2.jpg";
}

void TestDocWindows::laterWindowsShareTheLoadedPicture()
{
    QFETCH(QString, window);
    QFETCH(QString, fileName);

    QPointer<DocWindow> first = MakeWindow(window);
    first->Open();
    first->show();
    // The cache key names the pixmap's shared data. Equal keys mean the window shows the very
    // image Picture keeps, not a second load of it.
    const qint64 key = ShownPicture(first).cacheKey();
    QVERIFY(!ShownPicture(first).isNull());
    QCOMPARE(key, Picture(fileName).cacheKey());

    // Closed and asked for again: a new window, but the picture is the one already loaded.
    first->close();
    // Waits for the deferred deletion, so the second window cannot be the first one reused.
    QTRY_VERIFY(first.isNull());
    std::unique_ptr<DocWindow> second(MakeWindow(window));
    second->Open();
    second->show();
    QCOMPARE(ShownPicture(second.get()).cacheKey(), key);
}

void TestDocWindows::aboutDrawsSplashAsBackdrop()
{
    AboutWindow w;
    w.Open();
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));

    // The window, drawn at one pixel per point, looks like the picture scaled to 200 x 118; JPEG and scaling
    // leave small differences only, while a missing or misplaced backdrop differs by far more.
    const QImage shown = w.grab().toImage();
    // Scaled to the grab's pixel size, since the picture is stored at twice its size in points.
    const QImage splash = Picture(QStringLiteral("Splash.jpg"))
                              .toImage()
                              .scaled(shown.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QCOMPARE(shown.size(), QSize(200, 118));
    // The limit is 6 out of 255 per channel, and the measured difference is printed on failure.
    QVERIFY2(MeanDifference(shown, splash) < 6.0, qPrintable(QString::number(MeanDifference(shown, splash))));
}

void TestDocWindows::textKeepsItsContrast_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<bool>("darkDesktop");
    for (const char *window : {"CombHelpWindow", "RatioHelpWindow", "UsingTarvaneXWindow"}) {
        QTest::addRow("%s, light desktop", window) << QString::fromLatin1(window) << false;
        QTest::addRow("%s, dark desktop", window) << QString::fromLatin1(window) << true;
    }
}

void TestDocWindows::textKeepsItsContrast()
{
    QFETCH(QString, window);
    QFETCH(bool, darkDesktop);
    const QPalette desktop = QApplication::palette();
    if (darkDesktop)
        QApplication::setPalette(contrast::DarkDesktopPalette());
    std::unique_ptr<DocWindow> w(MakeWindow(window));
    w->show();
    // Results are only stored at this point. A failing check returns at once, and the window must
    // first be closed and the desktop palette restored.
    const bool exposed = QTest::qWaitForWindowExposed(w.get());
    // The label has no background: its text is measured on the window's.
    const auto *label = w->findChild<QLabel *>(QStringLiteral("StaticText1"));
    const bool found = label != nullptr;
    // Grabbed from the window over the label's area, so the window's own background lies behind
    // the text.
    const QImage text = found ? w->grab(label->geometry()).toImage() : QImage();
    // The window is destroyed and the palette restored before any check, so a failure cannot pass
    // the dark palette on to later rows. cleanup restores the palette only when the style changed.
    w.reset();
    QApplication::setPalette(desktop);

    QVERIFY(exposed);
    QVERIFY(found);
    const double ratio = contrast::TextContrast(text);
    // On failure the ratio is shown in a form such as "3.20:1".
    QVERIFY2(ratio >= 4.5, qPrintable(QStringLiteral("%1:1").arg(ratio, 0, 'f', 2)));
}

void TestDocWindows::oneStyleWhateverTheDesktops_data()
{
    // The application style as the desktop selects it: the one this run started with, or Qt's Windows.
    QTest::addColumn<QString>("window");
    // Each window runs under the starting style and under Qt's Windows style.
    QTest::addColumn<QString>("desktopStyle"); // empty: as started
    for (const char *window : {"AboutWindow", "CombHelpWindow", "RatioHelpWindow", "UsingTarvaneXWindow"}) {
        QTest::addRow("%s, as started", window) << QString::fromLatin1(window) << QString();
        QTest::addRow("%s, Windows", window) << QString::fromLatin1(window) << QStringLiteral("Windows");
    }
}

void TestDocWindows::oneStyleWhateverTheDesktops()
{
    QFETCH(QString, window);
    QFETCH(QString, desktopStyle);
    // Switches the application style as a desktop would; cleanup sets the recorded one back.
    if (!desktopStyle.isEmpty())
        QApplication::setStyle(desktopStyle);
    std::unique_ptr<DocWindow> w(MakeWindow(window));
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    QList<QWidget *> widgets = w->findChildren<QWidget *>();
    widgets.append(w.get());
    // The window and every descendant must use the program's own style, not the application's,
    // whichever style was set.
    for (const QWidget *widget : std::as_const(widgets))
        QVERIFY2(widget->style() == OwnStyle(),
                 qPrintable(widget->objectName() + u' ' + widget->style()->name()));
    // That own style is Qt's Fusion, so the windows look alike on every desktop.
    QCOMPARE(OwnStyle()->name(), QStringLiteral("fusion"));
}

void TestDocWindows::missingPictureIsTriedAgain_data()
{
    // Same rows as the sharing test: each window paired with the picture it shows.
    laterWindowsShareTheLoadedPicture_data();
}

void TestDocWindows::missingPictureIsTriedAgain()
{
    QFETCH(QString, window);
    QFETCH(QString, fileName);

    // An empty folder stands in for resources that lack the picture.
    QTemporaryDir folder;
    QVERIFY(folder.isValid());
    // The loader now looks only in the empty folder; cleanup points it back at the resources.
    SetPictureRoot(folder.path());

    std::unique_ptr<DocWindow> without(MakeWindow(window));
    without->Open();
    without->show();
    QVERIFY(QTest::qWaitForWindowExposed(without.get()));
    QVERIFY(without->isVisible());
    // Without the file the window still opens and shows, with a null picture.
    QVERIFY(ShownPicture(without.get()).isNull());
    // Forcing a paint checks that drawing without the picture works too.
    without->grab(); // paints without the picture

    // Once the file is there, the next window loads it, and the load is kept from then on.
    QVERIFY(QFile::copy(kResourceRoot + fileName, folder.filePath(fileName)));
    std::unique_ptr<DocWindow> with(MakeWindow(window));
    // The failed load was not remembered, so the new window finds the file. The picture is already
    // in place without Open or show, so it is set while the window is built.
    const QPixmap shown = ShownPicture(with.get());
    QVERIFY(!shown.isNull());
    QCOMPARE(shown.devicePixelRatio(), 2.0);
    // Picture now returns this same loaded pixmap rather than loading it again.
    QCOMPARE(Picture(fileName).cacheKey(), shown.cacheKey());
}

QTEST_MAIN(TestDocWindows)
#include "tst_docwindows.moc"
