// Report-ready figures at significant digits. The expected texts were made with Python's decimal module
// from the exact decimal value of each double (Decimal(float)), quantized with ROUND_HALF_UP at the
// place the digits ask for, and written with the same plain/exponent rule.
#include "core/combiner.h"
#include "core/significantformat.h"
#include "tiecases.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <string>

namespace {

struct Entry
{
    double mean;
    double sem;
    qint64 n;
};

} // namespace

Q_DECLARE_METATYPE(QList<Entry>)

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
    void figureInterval_data();
    void figureInterval();
    void smallFigures_data();
    void smallFigures();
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
    // Rounded at the tens or above, a plain figure would end in zeros that are not significant.
    QTest::newRow("123456 at 2, exponent form: no zero that is not significant") << 123456.0 << 2 << "1.2e+5";
    QTest::newRow("5987 at 1") << 5987.0 << 1 << "6e+3";
    QTest::newRow("41234 at 2") << 41234.0 << 2 << "4.1e+4";
    QTest::newRow("12345 at 4, rounded at the tens") << 12345.0 << 4 << "1.235e+4";
    QTest::newRow("1234.5 at 4, rounded at the units, plain") << 1234.5 << 4 << "1235";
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
    // Without an uncertainty the value is written exactly, as its shortest round-trip text.
    QTest::newRow("zero uncertainty: the value exactly") << 123.456 << 0.0 << 3 << "123.456";
    QTest::newRow("zero uncertainty, 4 digits asked") << 123456.789 << 0.0 << 4 << "123456.789";
    QTest::newRow("no uncertainty (one observation): exactly") << 7.25 << std::nan("") << 2 << "7.25";
    QTest::newRow("at the thousands, exponent form") << 123456.0 << 5987.0 << 1 << "1.23e+5";
    QTest::newRow("zero at the thousands") << 100.0 << 5987.0 << 1 << "0e+3";
    QTest::newRow("NaN value") << std::nan("") << 0.5 << 2 << "NaN";
    // The halfway points and their neighbours that fixed decimals are checked on too: the value rounded at
    // the last place of an uncertainty 1.00000 10^(place + 5), plain at these places (and a zero too).
    for (const tiecases::TieCase &c : tiecases::kTieCases) {
        if (c.place >= -6 && c.place <= 0) {
            const double uncertainty = std::stod("1e" + std::to_string(c.place + 5));
            QTest::addRow("shared: %s", c.name)
                << c.value << uncertainty << 6 << QString::fromStdString(tiecases::PlainDecimal(c));
        }
    }
}

void TestSignificantFormat::value()
{
    QFETCH(double, value);
    QFETCH(double, uncertainty);
    QFETCH(int, digits);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(core::SignificantFormat(digits).value(value, uncertainty)), expected);
}

// The limits of mean ± t SEM, exact from the entries' sums, rounded at the place of the written mean (the
// last place of the SEM at the digits). Expected texts from tests/core/exactreferences.py (LIMITS): the
// pooled mean and SEM^2 as Python fractions of the entered doubles, the limit mean ± sqrt(t^2 SEM^2) bounded
// with integer square roots until both bounds round alike, rounded half up at that place. The factors are
// doubles near t(0.975, N - 1) from mpmath's regularized incomplete beta; "README" is limits.csv's group A,
// its SEMs those of the limits 8 to 12 (n 10) and 9 to 13 (n 12).
void TestSignificantFormat::interval_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("digits");
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");

    const QList<Entry> readme = {{10, 0.8841118702495777, 10}, {11, 0.9086840003576981, 12}};
    QTest::newRow("README at 2: at the mean's hundredths, not the half-width's tenths")
        << readme << 2.07961384472768 << 2 << "9.23"
        << "11.86";
    QTest::newRow("README at 1") << readme << 2.07961384472768 << 1 << "9.2"
                                 << "11.9";
    QTest::newRow("worked case at 3")
        << QList<Entry>{{10, 1, 10}, {12, 2, 10}} << 2.093024054408309 << 3 << "8.67"
        << "13.33";
    QTest::newRow("exponent form") << QList<Entry>{{2.3e-6, 4e-7, 10}, {2.32e-6, 4.1e-7, 12}}
                                   << 2.07961384472768 << 2 << "1.73e-6"
                                   << "2.90e-6";
    QTest::newRow("at the thousands, no zero that is not significant")
        << QList<Entry>{{123456, 5987, 4}} << 3.182446305284263 << 1 << "1.04e+5"
        << "1.43e+5";
    QTest::newRow("across zero") << QList<Entry>{{4e-5, 1e-5, 3}} << 4.302652729749464 << 2 << "-3e-6"
                                 << "8.3e-5";
    // t SEM is beyond the largest double; the upper limit too, and it is written all the same.
    QTest::newRow("t SEM beyond the largest double")
        << QList<Entry>{{1.5e308, 1.574e307, 2}} << 12.706204736174694 << 2 << "-5.0e+307"
        << "3.50e+308";
    // The SEM, 9.12871e-318, is subnormal; the limits keep the digits its double has lost.
    QTest::newRow("subnormal SEM") << QList<Entry>{{0, 0, 1500000000}, {1e-312, 0, 1500000000}}
                                   << 1.9599639853308108 << 3 << "4.9998211e-313"
                                   << "5.0001789e-313";
    // Without a spread the limits are the mean, written as it is.
    QTest::newRow("SEM 0: the mean exactly")
        << QList<Entry>{{123456.789, 0, 4}} << 3.182446305284263 << 4 << "123456.789"
        << "123456.789";
}

void TestSignificantFormat::interval()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(double, factor);
    QFETCH(int, digits);
    QFETCH(QString, low);
    QFETCH(QString, high);
    core::RunningCombination sums;
    for (const Entry &e : entries)
        sums.add(e.mean, e.sem, e.n);
    const core::Combination combined = sums.combination();
    const auto [lower, upper] = sums.limits(factor);
    const auto [shownLow, shownHigh] =
        core::SignificantFormat(digits).interval(combined.mean, combined.sem, lower, upper);
    QCOMPARE(QString::fromStdString(shownLow), low);
    QCOMPARE(QString::fromStdString(shownHigh), high);
}

// At fixed decimals each limit is its exact value rounded to them (the same references as above, at the
// places the decimals give); at all decimals the double nearest it.
void TestSignificantFormat::figureInterval_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("factor");
    QTest::addColumn<int>("decimals"); // -1: all
    QTest::addColumn<QString>("low");
    QTest::addColumn<QString>("high");

    QTest::newRow("worked case at 3")
        << QList<Entry>{{10, 1, 10}, {12, 2, 10}} << 2.093024054408309 << 3 << "8.672"
        << "13.328";
    QTest::newRow("worked case at 4")
        << QList<Entry>{{10, 1, 10}, {12, 2, 10}} << 2.093024054408309 << 4 << "8.6723"
        << "13.3277";
    QTest::newRow("worked case, all decimals")
        << QList<Entry>{{10, 1, 10}, {12, 2, 10}} << 2.093024054408309 << -1 << "8.672276719175024"
        << "13.327723280824976";
    // The double arithmetic's t SEM overflows, and made the lower limit -Inf.
    QTest::newRow("t SEM beyond the largest double, all decimals")
        << QList<Entry>{{1.5e308, 1.574e307, 2}} << 12.706204736174694 << -1 << "-4.999566254738967e+307"
        << "Inf";
    QTest::newRow("subnormal SEM, all decimals") << QList<Entry>{{0, 0, 1500000000}, {1e-312, 0, 1500000000}}
                                                 << 1.9599639853308108 << -1 << "4.99982108057e-313"
                                                 << "5.0001789194e-313";
}

void TestSignificantFormat::figureInterval()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(double, factor);
    QFETCH(int, decimals);
    QFETCH(QString, low);
    QFETCH(QString, high);
    core::RunningCombination sums;
    for (const Entry &e : entries)
        sums.add(e.mean, e.sem, e.n);
    const core::Combination combined = sums.combination();
    const auto [lower, upper] = sums.limits(factor);
    const core::FigureFormat figures(
        decimals < 0 ? core::RealFormat::Shortest() : core::RealFormat::Decimals(decimals), std::nullopt);
    const auto [shownLow, shownHigh] = figures.interval(combined.mean, combined.sem, lower, upper);
    QCOMPARE(QString::fromStdString(shownLow), low);
    QCOMPARE(QString::fromStdString(shownHigh), high);
}

// A figure that is not zero but that 3 decimals write as zero is written to 3 significant digits where
// small figures are kept, and the format says it did. Expected texts as for uncertainty() above; the
// limits of 4e-5 ± t(0.975, 2) 1e-5 from the interval references.
void TestSignificantFormat::smallFigures_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("rewritten");

    QTest::newRow("4e-5") << 4e-5 << true << "4.00e-5" << true;
    QTest::newRow("negative, plain") << -0.00012345 << true << "-0.000123" << true;
    QTest::newRow("4e-5, decimals asked for") << 4e-5 << false << "0.000" << false;
    // The double 0.0005 lies just above 0.0005.
    QTest::newRow("0.0005 rounds to 0.001") << 0.0005 << true << "0.001" << false;
    QTest::newRow("zero stays 0.000") << 0.0 << true << "0.000" << false;
    QTest::newRow("the smallest subnormal") << 5e-324 << true << "4.94e-324" << true;
}

void TestSignificantFormat::smallFigures()
{
    QFETCH(double, value);
    QFETCH(bool, keep);
    QFETCH(QString, expected);
    QFETCH(bool, rewritten);
    const core::FigureFormat figures(core::RealFormat::Decimals(3), std::nullopt, keep);
    QCOMPARE(QString::fromStdString(figures.spread(value)), expected);
    QCOMPARE(figures.wroteSmallFigures(), rewritten);

    // A limit goes the same way, from its exact value.
    core::RunningCombination sums;
    sums.add(4e-5, 1e-5, 3);
    const core::Combination combined = sums.combination();
    const auto [lower, upper] = sums.limits(4.302652729749464);
    const auto [low, high] = figures.interval(combined.mean, combined.sem, lower, upper);
    QCOMPARE(QString::fromStdString(low), keep ? QString("-3.03e-6") : QString("0.000"));
    QCOMPARE(QString::fromStdString(high), keep ? QString("8.30e-5") : QString("0.000"));
}

QTEST_APPLESS_MAIN(TestSignificantFormat)
#include "tst_significantformat.moc"
