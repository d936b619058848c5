// Placement of windows on the screen and the numbers-only entry rule.
#include "core/entryrule.h"
#include "core/placement.h"

#include <QTest>

class TestRules : public QObject
{
    Q_OBJECT

private slots:
    void centredOffset_data();
    void centredOffset();
    void acceptsLastCharacter_data();
    void acceptsLastCharacter();
};

void TestRules::centredOffset_data()
{
    QTest::addColumn<qint64>("screen");
    QTest::addColumn<qint64>("window");
    QTest::addColumn<qint64>("expected");
    QTest::newRow("calculator left, 1440 wide") << qint64(1440) << qint64(400) << qint64(520);
    QTest::newRow("calculator top, 900 high") << qint64(900) << qint64(300) << qint64(300);
    QTest::newRow("About left") << qint64(1440) << qint64(268) << qint64(586);
    QTest::newRow("About top, odd difference") << qint64(900) << qint64(157) << qint64(371);
    QTest::newRow("help window top") << qint64(900) << qint64(472) << qint64(214);
    QTest::newRow("minus half truncates to 0") << qint64(399) << qint64(400) << qint64(0);
    QTest::newRow("negative truncates toward 0") << qint64(390) << qint64(400) << qint64(-5);
    QTest::newRow("negative odd difference") << qint64(300) << qint64(472) << qint64(-86);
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
    QCOMPARE(core::AcceptsLastCharacter(char32_t(character)), accepted);
}

QTEST_APPLESS_MAIN(TestRules)
#include "tst_rules.moc"
