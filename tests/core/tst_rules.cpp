// Placement of windows on the screen and the numbers-only entry rule.
#include "core/entryrule.h"
#include "core/placement.h"

#include <QTest>

// Declaring the point and rectangle types as metatypes lets addColumn and QFETCH carry them as
// test data.
Q_DECLARE_METATYPE(core::ScreenPoint)
Q_DECLARE_METATYPE(core::ScreenRect)

class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void centredOffset_data();
    void centredOffset();
    void keptInside_data();
    void keptInside();
    void acceptsLastCharacter_data();
    void acceptsLastCharacter();
};

// Each row gives one axis: the screen extent, the window extent and the expected offset of the
// window's near edge, half the difference, so 1440 and 400 give 1040 / 2 = 520.
void TestRules::centredOffset_data()
{
    QTest::addColumn<qint64>("screen");
    QTest::addColumn<qint64>("window");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("calculator left, 1440 wide") << qint64(1440) << qint64(400) << qint64(520);
    QTest::newRow("calculator top, 900 high") << qint64(900) << qint64(300) << qint64(300);
    QTest::newRow("About left") << qint64(1440) << qint64(268) << qint64(586);
    // 900 - 157 = 743, and its half 371.5 loses the fraction to give 371.
    QTest::newRow("About top, odd difference") << qint64(900) << qint64(157) << qint64(371);
    QTest::newRow("help window top") << qint64(900) << qint64(472) << qint64(214);
    // 399 - 400 = -1; halving truncates toward zero and gives 0, where flooring would give -1.
    QTest::newRow("minus half truncates to 0") << qint64(399) << qint64(400) << qint64(0);
    QTest::newRow("negative truncates toward 0") << qint64(390) << qint64(400) << qint64(-5);
    QTest::newRow("negative odd difference") << qint64(300) << qint64(472) << qint64(-86);
    // The difference 10 000 000 001 does not fit in 32 bits, so this row checks that the
    // arithmetic stays 64-bit; its half truncates to 5 000 000 000.
    QTest::newRow("difference beyond 32 bits")
        << qint64(10'000'000'001) << qint64(0) << qint64(5'000'000'000);
}

void TestRules::centredOffset()
{
    QFETCH(qint64, screen);
    QFETCH(qint64, window);
    QFETCH(qint64, expected);
    QCOMPARE(core::CentredOffset(screen, window), expected);
}

void TestRules::keptInside_data()
{
    // Frame sizes are outer sizes: a 30 px title bar is included where a row names one.
    QTest::addColumn<core::ScreenPoint>("placed");
    QTest::addColumn<core::ScreenPoint>("frame"); // width, height
    QTest::addColumn<core::ScreenRect>("area");
    QTest::addColumn<core::ScreenPoint>("expected");

    // Areas are x, y, width, height, as the panel rows show: a 32 px panel at the top of a 600 px
    // screen leaves {0, 32, 1024, 568}.
    const core::ScreenRect screen1440{0, 0, 1440, 900};
    const core::ScreenRect screen1024{0, 0, 1024, 600};
    // 1920 x 1080 and 1440 x 900 at twice the scale, in the device-independent pixels windows are placed in.
    const core::ScreenRect scaled1920{0, 0, 960, 540};
    const core::ScreenRect scaled1440{0, 0, 720, 450};
    // Wraps newRow so that each case is one call with braced points and rectangles.
    const auto row = [](const char *name, core::ScreenPoint placed, core::ScreenPoint frame,
                        core::ScreenRect area, core::ScreenPoint expected) {
        QTest::newRow(name) << placed << frame << area << expected;
    };

    row("calculator fits: the rule stands", {520, 300}, {400, 425}, screen1440, {520, 300});
    row("user guide fits on 1440 x 900", {470, 110}, {500, 709}, screen1440, {470, 110});
    row("frame exactly as large as the area", {0, 0}, {1024, 600}, screen1024, {0, 0});
    row("user guide on 1024 x 600: title bar above the screen", {262, -39}, {500, 709}, screen1024, {262, 0});
    row("user guide at 2x on 1920 x 1080", {230, -69}, {500, 679}, scaled1920, {230, 0});
    // The bottom edge 75 + 422 = 497 passes 450, so the window moves up just enough, to 450 - 422
    // = 28.
    row("two-variable window at 2x on 1440 x 900: bottom below", {160, 75}, {400, 422}, scaled1440,
        {160, 28});
    row("two-variable with a title bar: moved up the least", {160, 75}, {400, 445}, scaled1440, {160, 5});
    // 450 - 452 = -2 would put the top above the area, so the top edge wins and is set to 0,
    // leaving the bottom cut off.
    row("taller than the area: the title bar stays on screen", {160, 75}, {400, 452}, scaled1440, {160, 0});
    row("panel at the top: below it", {262, -39}, {500, 500}, core::ScreenRect{0, 32, 1024, 568}, {262, 32});
    row("panel at the bottom: above it", {262, 100}, {500, 500}, core::ScreenRect{0, 0, 1024, 560},
        {262, 60});
    row("panel at the left", {20, 100}, {400, 300}, core::ScreenRect{48, 0, 976, 600}, {48, 100});
    // The right edge 900 + 200 = 1100 passes 1024, so x becomes 1024 - 200 = 824.
    row("past the right edge", {900, 100}, {200, 118}, screen1024, {824, 100});
    row("left of the screen, fits", {-20, 10}, {300, 200}, screen1024, {0, 10});
    // The same order on the horizontal axis: 390 - 400 = -10 is lifted back to the area's left
    // edge, 0.
    row("wider than a 390 px screen: left edge on it", {-5, 300}, {400, 300},
        core::ScreenRect{0, 0, 390, 900}, {0, 300});
    row("both axes", {-52, -86}, {503, 472}, core::ScreenRect{0, 0, 1024, 400}, {0, 0});
    row("beyond 32 bits", {5'000'000'000, 0}, {400, 300}, core::ScreenRect{0, 0, 10'000'000'000, 900},
        {5'000'000'000, 0});
}

void TestRules::keptInside()
{
    QFETCH(core::ScreenPoint, placed);
    QFETCH(core::ScreenPoint, frame);
    QFETCH(core::ScreenRect, area);
    QFETCH(core::ScreenPoint, expected);
    // frame.x and frame.y hold the outer width and height and are passed as separate arguments.
    const core::ScreenPoint kept = core::KeptInside(placed, frame.x, frame.y, area);
    // QVERIFY2 is used so that a failure prints the point actually produced.
    QVERIFY2(kept == expected, qPrintable(QStringLiteral("(%1, %2)").arg(kept.x).arg(kept.y)));
}

// Only the ASCII digits, the point and carriage return are accepted; '/' and ':' sit just outside
// the digit range, and a digit from another script such as U+0663 is refused.
void TestRules::acceptsLastCharacter_data()
{
    QTest::addColumn<uint>("character");
    QTest::addColumn<bool>("accepted");
    QTest::newRow("digit 0") << uint('0') << true;
    QTest::newRow("digit 9") << uint('9') << true;
    QTest::newRow("point") << uint('.') << true;
    QTest::newRow("carriage return") << uint('\r') << true;
    QTest::newRow("minus") << uint('-') << false;
    QTest::newRow("comma") << uint(',') << false;
    QTest::newRow("space") << uint(' ') << false;
    QTest::newRow("slash, just below 0") << uint('/') << false;
    QTest::newRow("colon, just above 9") << uint(':') << false;
    QTest::newRow("letter e") << uint('e') << false;
    QTest::newRow("line feed") << uint('\n') << false;
    QTest::newRow("plus-minus sign") << uint(0x00B1) << false;
    QTest::newRow("accented letter") << uint(0x00E9) << false;
    QTest::newRow("Arabic-Indic digit") << uint(0x0663) << false;
}

void TestRules::acceptsLastCharacter()
{
    QFETCH(uint, character);
    QFETCH(bool, accepted);
    // The column is stored as uint and cast to char32_t for the call.
    QCOMPARE(core::AcceptsLastCharacter(char32_t(character)), accepted);
}

// QTEST_APPLESS_MAIN runs the slots without creating an application object, which these
// calculations do not need.
QTEST_APPLESS_MAIN(TestRules)
#include "tst_rules.moc"
