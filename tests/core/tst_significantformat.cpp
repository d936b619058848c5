// Report-ready figures at significant digits. The expected texts were made with Python's decimal module
// from the exact decimal value of each double (Decimal(float)), quantized with ROUND_HALF_UP at the
// place the digits ask for, and written with the same plain/exponent rule.
#include "core/significantformat.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestSignificantFormat : public QObject
{
    Q_OBJECT

private slots:
    void uncertainty_data();
    void uncertainty();
    void value_data();
    void value();
    void interval_data();
    void interval();
};

void TestSignificantFormat::uncertainty_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");

    const double inf = std::numeric_limits<double>::infinity();
    QTest::newRow("0.664 at 2") << 0.664 << 2 << "0.66";
    QTest::newRow("0.95 at 2 keeps both digits") << 0.95 << 2 << "0.95";
    // The double 0.95 is 0.94999999999999995559…, below the halfway point.
    QTest::newRow("0.95 at 1, exact value below half") << 0.95 << 1 << "0.9";
    QTest::newRow("0.996 at 2 rounds up to a new digit") << 0.996 << 2 << "1.0";
    // The double 0.995 is 0.99499999999999999555…
    QTest::newRow("0.995 at 2, exact value below half") << 0.995 << 2 << "0.99";
    QTest::newRow("0.125 at 2, an exact tie goes up") << 0.125 << 2 << "0.13";
    QTest::newRow("2.5 at 1, an exact tie goes up") << 2.5 << 1 << "3";
    QTest::newRow("0.0625 at 1") << 0.0625 << 1 << "0.06";
    QTest::newRow("9.96 at 2 becomes 10") << 9.96 << 2 << "10";
    QTest::newRow("99.96 at 3 becomes 100") << 99.96 << 3 << "100";
    QTest::newRow("4e-7 at 2, exponent form") << 4e-7 << 2 << "4.0e-7";
    QTest::newRow("4.03e-7 at 2") << 4.03e-7 << 2 << "4.0e-7";
    QTest::newRow("0.00012345 at 3, still plain") << 0.00012345 << 3 << "0.000123";
    QTest::newRow("0.000012345 at 3, exponent form") << 0.000012345 << 3 << "1.23e-5";
    QTest::newRow("123456 at 2, plain") << 123456.0 << 2 << "120000";
    QTest::newRow("1234567 at 2, exponent form") << 1234567.0 << 2 << "1.2e+6";
    QTest::newRow("999999.5 at 6 carries into a seventh digit") << 999999.5 << 6 << "1.00000e+6";
    QTest::newRow("1234.5 at 6 keeps a trailing zero") << 1234.5 << 6 << "1234.50";
    QTest::newRow("the smallest subnormal") << 5e-324 << 2 << "4.9e-324";
    QTest::newRow("the largest double") << 1.7976931348623157e308 << 3 << "1.80e+308";
    QTest::newRow("negative") << -0.664 << 2 << "-0.66";
    QTest::newRow("zero") << 0.0 << 2 << "0";
    QTest::newRow("NaN") << std::nan("") << 2 << "NaN";
    QTest::newRow("Inf") << inf << 2 << "Inf";
}

void TestSignificantFormat::uncertainty()
{
    QFETCH(double, value);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(core::SignificantFormat(digits).uncertainty(value)), expected);
}

void TestSignificantFormat::value_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<double>("uncertainty");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("expected");

    QTest::newRow("11 ± 0.664 at 2") << 11.0 << 0.664 << 2 << "11.00";
    QTest::newRow("exponent form") << 2.3125e-6 << 4.03e-7 << 2 << "2.31e-6";
    QTest::newRow("rounds to zero, no minus sign") << -0.004 << 0.5 << 2 << "0.00";
    // A value is plain when its uncertainty is, however large, and plain when it is not itself large or
    // small.
    QTest::newRow("large against its uncertainty") << 1000000.25 << 0.5 << 2 << "1000000.25";
    QTest::newRow("plain against an uncertainty with exponent") << 0.5 << 4e-7 << 2 << "0.50000000";
    QTest::newRow("large with a large uncertainty") << 123456789.0 << 2e6 << 2 << "1.235e+8";
    QTest::newRow("uncertainty rounded up to a new digit") << 0.5 << 0.996 << 2 << "0.5";
    QTest::newRow("negative") << -1234.5678 << 0.0123 << 1 << "-1234.57";
    QTest::newRow("many digits") << 1e20 << 1e-5 << 1 << "1.0000000000000000000000000e+20";
    QTest::newRow("near the bottom of the range") << -2.5e-300 << 1.5e-301 << 2 << "-2.50e-300";
    QTest::newRow("zero uncertainty: the value's own digits") << 123.456 << 0.0 << 3 << "123";
    QTest::newRow("no uncertainty: the value's own digits, a tie up") << 7.25 << std::nan("") << 2 << "7.3";
    QTest::newRow("NaN value") << std::nan("") << 0.5 << 2 << "NaN";
}

void TestSignificantFormat::value()
{
    QFETCH(double, value);
    QFETCH(double, uncertainty);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(core::SignificantFormat(digits).value(value, uncertainty)), expected);
}

void TestSignificantFormat::interval_data()
{
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("halfWidth");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");

    QTest::newRow("11 ± 1.43 at 2") << 11.0 << 1.43 << 2 << "9.6"
                                    << "12.4";
    QTest::newRow("across zero") << 0.3 << 1.26 << 2 << "-1.0"
                                 << "1.6";
    QTest::newRow("up to zero exactly") << -0.05 << 0.05 << 1 << "-0.10"
                                        << "0.00";
    QTest::newRow("exponent form") << 2.3125e-6 << 9.1e-7 << 2 << "1.40e-6"
                                   << "3.22e-6";
    QTest::newRow("limits either side of a million, both plain") << 999999.9 << 0.25 << 2 << "999999.65"
                                                                 << "1000000.15";
    QTest::newRow("limits with exponent, from a large half-width") << 3e7 << 2.5e6 << 2 << "2.75e+7"
                                                                   << "3.25e+7";
    QTest::newRow("near the bottom of the range") << 1e-300 << 3e-301 << 1 << "7e-301"
                                                  << "1.3e-300";
    QTest::newRow("no half-width") << 7.25 << std::nan("") << 2 << "NaN"
                                   << "NaN";
}

void TestSignificantFormat::interval()
{
    QFETCH(double, mean);
    QFETCH(double, halfWidth);
    QFETCH(int, digits);
    QFETCH(QString, low);
    QFETCH(QString, high);
    const auto [shownLow, shownHigh] = core::SignificantFormat(digits).interval(mean, halfWidth);
    QCOMPARE(QString::fromStdString(shownLow), low);
    QCOMPARE(QString::fromStdString(shownHigh), high);
}

QTEST_APPLESS_MAIN(TestSignificantFormat)
#include "tst_significantformat.moc"
