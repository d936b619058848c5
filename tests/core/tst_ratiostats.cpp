// Ratio, product, sum and difference of two means with their SDs and SEMs.
#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "exactreference.h"

#include <QTest>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {
// The SEM a zero divisor gives for a positive square.
constexpr double kInf = std::numeric_limits<double>::infinity();

// The arguments run in field order: mean, SEM and n of the first value, then mean, SEM and n of
// the second.
core::RatioStatsInput Input(double X, double sX, double nX, double Y, double sY, double nY)
{
    return {X, sX, nX, Y, sY, nY};
}

// Twelve texts in the order value, SD, SEM for the ratio, the product, the sum and the difference,
// each to three decimals as the worked cases list them.
QStringList AtThreeDecimals(const core::RatioStatsResult &r)
{
    QStringList out;
    for (const double v : {r.Ratio, r.RatioSD, r.RatioSEM, r.Product, r.ProductSD, r.ProductSEM, r.Sum,
                           r.SumSD, r.SumSEM, r.Difference, r.DifferenceSD, r.DifferenceSEM})
        out << QString::fromStdString(core::FormatDecimal(v, core::DecimalPattern(3)));
    return out;
}
// The SDs by the plain formulas in long double, whose range (to about 1e4932) holds every intermediate
// square of double inputs.
std::array<double, 3> WideSDs(const core::RatioStatsInput &in)
{
    const long double X = in.Mean1, sX = in.SEM1, nX = in.n1, Y = in.Mean2, sY = in.SEM2, nY = in.n2;
    // SEM² · n is a variance, the SD squared; SEM² · (n - 1) is the pooled term for the sum.
    const long double VX = sX * sX * nX, VY = sY * sY * nY;
    const long double WX = sX * sX * (nX - 1), WY = sY * sY * (nY - 1);
    // Ratio SD is sqrt(X²/Y² · VY + VX) / |Y|, product SD is sqrt(X² · VY + Y² · VX + VX · VY),
    // and sum SD is sqrt((WX + WY)(nX + nY) / (nX · nY)).
    return {static_cast<double>(std::sqrt((X * X / (Y * Y)) * VY + VX) / std::fabs(Y)),
            static_cast<double>(std::sqrt((X * X * VY + Y * Y * VX) + VX * VY)),
            static_cast<double>(std::sqrt(((WX + WY) * (nX + nY)) / (nX * nY)))};
}

// Empty when every SD and SEM is the double nearest its exact value, SD = sqrt(v) and SEM = sqrt(v / d) with
// d = nX + nY - 2, or, where there is none, what IEEE arithmetic makes of it: not a number for a negative
// v or d, an infinity for v / 0 and not a number for 0 / 0. Otherwise the first one that is wrong.
QString WrongRounding(const core::RatioStatsInput &in, const core::RatioStatsResult &r)
{
    using exactref::Exact;
    using exactref::Rational;
    // Each double becomes the rational it holds exactly, so no rounding happens before the single
    // comparison at the end.
    const Rational X = Exact(in.Mean1), sX = Exact(in.SEM1), nX = Exact(in.n1);
    const Rational Y = Exact(in.Mean2), sY = Exact(in.SEM2), nY = Exact(in.n2);
    const Rational VX = sX * sX * nX, VY = sY * sY * nY;
    const Rational WX = sX * sX * (nX - 1), WY = sY * sY * (nY - 1);
    const Rational d = nX + nY - 2;
    const struct
    {
        const char *name;
        Rational squared; // the SD squared
        double sd;
        double sem;
    } results[] = {
        {"ratio", (X * X / (Y * Y) * VY + VX) / (Y * Y), r.RatioSD, r.RatioSEM},
        {"product", X * X * VY + Y * Y * VX + VX * VY, r.ProductSD, r.ProductSEM},
        {"sum", (WX + WY) * (nX + nY) / (nX * nY), r.SumSD, r.SumSEM},
    };
    for (const auto &result : results) {
        // A negative exact square has no root, so the SD has to be NaN. Otherwise it must be the
        // double nearest the exact root.
        const bool sdRight =
            result.squared < 0 ? std::isnan(result.sd) : exactref::IsNearestRoot(result.sd, result.squared);
        bool semRight = false;
        // The cases run in order: no root or a negative divisor must give NaN. A zero divisor must
        // give +Inf over a positive square and NaN over 0. Otherwise the SEM must be the nearest
        // root of square / d.
        if (result.squared < 0 || d < 0)
            semRight = std::isnan(result.sem);
        else if (d == 0)
            semRight = result.squared > 0 ? result.sem == kInf : std::isnan(result.sem);
        else
            semRight = exactref::IsNearestRoot(result.sem, result.squared / d);
        if (!sdRight || !semRight)
            return QStringLiteral("%1 SD %2, exact %3; SEM %4, exact %5")
                .arg(QLatin1String(result.name), exactref::Text(result.sd),
                     exactref::Text(result.squared, true), exactref::Text(result.sem),
                     d > 0 && result.squared >= 0 ? exactref::Text(result.squared / d, true)
                                                  : QStringLiteral("none"));
    }
    return {};
}
} // namespace

// Lets RatioStatsInput serve as a QTest data column.
Q_DECLARE_METATYPE(core::RatioStatsInput)

class TestRatioStats : public QObject
{
    Q_OBJECT

private slots:
    void workedCases_data();
    void workedCases();
    void inputComplete_data();
    void inputComplete();
    void extremeMagnitudes_data();
    void extremeMagnitudes();
    void fractionReferences_data();
    void fractionReferences();
    void roundedToNearest_data();
    void roundedToNearest();
    void randomSweepAgainstExact_data();
    void randomSweepAgainstExact();
    void degenerateSampleSizes();
    void ratioSdIsNeverNegative();
    void differenceCopiesSum();
};

void TestRatioStats::workedCases_data()
{
    QTest::addColumn<core::RatioStatsInput>("input");
    QTest::addColumn<QStringList>("results");
    // Trace: VX = 1² · 4 = 4 and VY = 0.5² · 4 = 1. Ratio SD = sqrt(4 · 1 + 4) / 5 = 0.566, and
    // with d = 6 the SEM is 0.566 / sqrt(6) = 0.231. Product SD = sqrt(100 + 100 + 4) = 14.283.
    // Sum SD = sqrt(3.75 · 8 / 16) = 1.369.
    QTest::newRow("X=10 sX=1 nX=4, Y=5 sY=0.5 nY=4")
        << Input(10, 1, 4, 5, 0.5, 4) << QStringList{"2.000",  "0.566", "0.231", "50.000", "14.283", "5.831",
                                                     "15.000", "1.369", "0.559", "5.000",  "1.369",  "0.559"};
    QTest::newRow("X=12.5 sX=1.2 nX=6, Y=2.5 sY=0.3 nY=8")
        << Input(12.5, 1.2, 6, 2.5, 0.3, 8)
        << QStringList{"5.000",  "2.065", "0.596", "31.250", "13.142", "3.794",
                       "15.000", "1.511", "0.436", "10.000", "1.511",  "0.436"};
}

void TestRatioStats::workedCases()
{
    QFETCH(core::RatioStatsInput, input);
    QFETCH(QStringList, results);
    QVERIFY(core::RatioStatsInputComplete(input));
    QCOMPARE(AtThreeDecimals(core::CalculateRatioStats(input)), results);
}

// An input counts as incomplete when any field is exactly zero, -0.0 included. NaN and the
// smallest subnormal are non-zero, so they count as entered.
void TestRatioStats::inputComplete_data()
{
    QTest::addColumn<core::RatioStatsInput>("input");
    QTest::addColumn<bool>("complete");
    QTest::newRow("all entered") << Input(1, 2, 3, 4, 5, 6) << true;
    QTest::newRow("Mean1 zero") << Input(0, 2, 3, 4, 5, 6) << false;
    QTest::newRow("SEM1 zero") << Input(1, 0, 3, 4, 5, 6) << false;
    QTest::newRow("n1 zero") << Input(1, 2, 0, 4, 5, 6) << false;
    QTest::newRow("Y zero") << Input(1, 2, 3, 0, 5, 6) << false;
    QTest::newRow("SEM2 zero") << Input(1, 2, 3, 4, 0, 6) << false;
    QTest::newRow("n2 negative zero") << Input(1, 2, 3, 4, 5, -0.0) << false;
    QTest::newRow("not a number counts as entered")
        << Input(std::numeric_limits<double>::quiet_NaN(), 2, 3, 4, 5, 6) << true;
    QTest::newRow("smallest subnormal counts as entered") << Input(1, 2, 3, 4, 5, 4.9e-324) << true;
}

void TestRatioStats::inputComplete()
{
    QFETCH(core::RatioStatsInput, input);
    QFETCH(bool, complete);
    QCOMPARE(core::RatioStatsInputComplete(input), complete);
}

void TestRatioStats::extremeMagnitudes_data()
{
    QTest::addColumn<core::RatioStatsInput>("input");
    QTest::newRow("X = Y = 1e200") << Input(1e200, 1e199, 4, 1e200, 2e199, 6);
    QTest::newRow("X = Y = 1e-200") << Input(1e-200, 1e-201, 4, 1e-200, 3e-201, 5);
    QTest::newRow("X = 1e200, Y = 1e-200") << Input(1e200, 1e199, 4, 1e-200, 1e-201, 4);
    QTest::newRow("X = 1e-200, Y = 1e200") << Input(-1e-200, 1e-201, 9, 1e200, 5e199, 3);
    QTest::newRow("SEMs of 1e170") << Input(3, 1e170, 4, 5, 2e170, 8);
    QTest::newRow("SEMs of 1e-170") << Input(3, 1e-170, 4, -5, 2e-170, 8);
    // A quotient near the top of the double range, where squaring X or X/Y overflows on the way.
    QTest::newRow("X/Y near 3e303, SD of X/Y 3e306") << Input(7.31e302, 6.19, 120.5, 0.26, 99, 8);
    QTest::newRow("SEM of Y 1e300, SD of X/Y 2e299") << Input(3, 6960002, 16, 9.544, 1e300, 28);
    QTest::newRow("ordinary values") << Input(12.5, 1.2, 6, 2.5, 0.3, 8);
}

// Where an intermediate square leaves the double range but the SD does not, the SD and its SEM still
// show; an SD that is itself out of range comes out infinite or 0, as it is. Every SD and SEM is the double
// nearest its exact value.
void TestRatioStats::extremeMagnitudes()
{
    QFETCH(core::RatioStatsInput, input);
    const auto r = core::CalculateRatioStats(input);
    // Wide SDs that overflow or underflow in double must come out exactly as infinity or 0. All
    // others must agree to a relative 1e-15.
    const auto wide = WideSDs(input);
    const std::array<double, 3> sds{r.RatioSD, r.ProductSD, r.SumSD};
    for (std::size_t k = 0; k < sds.size(); ++k) {
        const double sd = sds[k];
        const double expected = wide[k];
        if (std::isinf(expected) || expected == 0.0) {
            QCOMPARE(sd, expected);
            continue;
        }
        QVERIFY2(std::fabs(sd - expected) <= 1e-15 * expected,
                 qPrintable(QStringLiteral("SD %1: %2, expected %3").arg(k).arg(sd).arg(expected)));
    }
    const QString wrong = WrongRounding(input, r);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
    // The difference shares the sum's SD and SEM exactly.
    QCOMPARE(r.DifferenceSD, r.SumSD);
    QCOMPARE(r.DifferenceSEM, r.SumSEM);
}

void TestRatioStats::fractionReferences_data()
{
    // Expected doubles from tests/core/exactreferences.py (exact fractions, rounded once), in the order
    // ratio SD, ratio SEM, product SD, product SEM, sum SD, sum SEM; the sum SEM's text as Python's exact
    // decimal formatting gives it.
    QTest::addColumn<core::RatioStatsInput>("input");
    // Hexadecimal float literals fix each expected double to the bit, with no decimal rounding in
    // between.
    QTest::addColumn<QList<double>>("expected");
    QTest::addColumn<QString>("sumSemAtFourDecimals");
    QTest::newRow("sum SEM at four decimals")
        << Input(-57376200464.1739, 573762004.641739, 5, 82961450874.53654, 829614508.7453655, 1000)
        << QList<double>{0x1.c105d8aabf6e7p-3,  0x1.c5b2f9d9d2f4cp-8,  0x1.474b880defcb5p+70,
                         0x1.4ab42018892fap+65, 0x1.5eb07f6fa7eb4p+33, 0x1.6257768671413p+28}
        << QStringLiteral("371554152.4027");
    // With every value s and n of 2, d is 2. Ratio SD = sqrt((2s² + 2s²) / s²) = 2 and its SEM is
    // sqrt(2). The sum SD, sqrt(2s²), overflows, while its SEM, sqrt(2s² / 2) = s, fits.
    QTest::newRow("every value 1.797e308, n 2: SEM fits where its SD overflows")
        << Input(1.797e308, 1.797e308, 2, 1.797e308, 1.797e308, 2)
        << QList<double>{0x1p+1, 0x1.6a09e667f3bcdp+0, kInf, kInf, kInf, 0x1.ffcd7672f2096p+1023}
        << QStringLiteral(
               "179699999999999995905583193224901611072291632858140147022196965453183254804882333283158350"
               "892704195965340850558876415698952989333541237197049756210812543716071112914325883132079"
               "881143218860183987564403694835026082366930530891133544472016095261267320024522778316642"
               "355122561812896796181678766044130382320762880.0000");
}

void TestRatioStats::fractionReferences()
{
    QFETCH(core::RatioStatsInput, input);
    QFETCH(QList<double>, expected);
    QFETCH(QString, sumSemAtFourDecimals);
    const auto r = core::CalculateRatioStats(input);
    const QList<double> results{r.RatioSD, r.RatioSEM, r.ProductSD, r.ProductSEM, r.SumSD, r.SumSEM};
    for (qsizetype k = 0; k < results.size(); ++k)
        QVERIFY2(std::bit_cast<quint64>(results[k]) == std::bit_cast<quint64>(expected[k]),
                 qPrintable(QStringLiteral("result %1: %2, expected %3")
                                .arg(k)
                                .arg(exactref::Text(results[k]), exactref::Text(expected[k]))));
    // The SEM's text at four decimals: every integer digit of a value near the top of the range is
    // written out, with no exponent.
    QCOMPARE(QString::fromStdString(core::FormatDecimal(r.SumSEM, core::DecimalPattern(4))),
             sumSemAtFourDecimals);
}

void TestRatioStats::roundedToNearest_data()
{
    QTest::addColumn<core::RatioStatsInput>("input");
    QTest::newRow("first worked case") << Input(10, 1, 4, 5, 0.5, 4);
    QTest::newRow("second worked case") << Input(12.5, 1.2, 6, 2.5, 0.3, 8);
    QTest::newRow("sum SEM at four decimals")
        << Input(-57376200464.1739, 573762004.641739, 5, 82961450874.53654, 829614508.7453655, 1000);
    QTest::newRow("every value 1.797e308, n 2") << Input(1.797e308, 1.797e308, 2, 1.797e308, 1.797e308, 2);
    // Squares near 1e-600 underflow in double, yet the results are in range.
    QTest::newRow("every value 1e-300") << Input(1e-300, 1e-300, 3, 1e-300, 1e-300, 5);
    QTest::newRow("X = 1e300, Y = 1e-300") << Input(1e300, 1e299, 4, 1e-300, 1e-301, 4);
    QTest::newRow("X = 1e-300, Y = 1e300") << Input(-1e-300, 1e-301, 9, 1e300, 5e299, 3);
    QTest::newRow("subnormal SEMs") << Input(3, 4.9e-324, 4, 5, 1e-320, 8);
    QTest::newRow("means 1e16 times the SEMs")
        << Input(31415926535897932.0, 3.1, 25, -27182818284590452.0, 2.7, 30);
    // In doubles nX + nY = 2 + 2^-53 rounds to 2, so a plain nX + nY - 2 would give 0. The exact
    // divisor is 2^-53.
    QTest::newRow("nX + nY - 2 cancels to 2^-53")
        << Input(10, 1, 0x1.0000000000001p+0, 5, 0.5, 0x1.fffffffffffffp-1);
    // nX = 2^53 - 1 makes nX + nY - 2 equal 2^53 + 1, which no double holds.
    QTest::newRow("nX + nY - 2 not a double") << Input(3, 0.5, 9007199254740991.0, 4, 0.25, 4);
    QTest::newRow("n below 1") << Input(3, 0.5, 0.75, 4, 0.25, 0.5);
    QTest::newRow("non-integer n") << Input(10, 1, 7.5, 5, 0.5, 4.25);
    QTest::newRow("negative Y") << Input(10, 1, 4, -5, 0.5, 4);
    QTest::newRow("nX = nY = 1") << Input(10, 1, 1, 5, 0.5, 1);
    QTest::newRow("n of opposite signs") << Input(10, 1, 4, 5, 0.5, -3);
    QTest::newRow("negative n, positive squares") << Input(10, 1, -4, 5, 0.5, -3);
}

void TestRatioStats::roundedToNearest()
{
    QFETCH(core::RatioStatsInput, input);
    const QString wrong = WrongRounding(input, core::CalculateRatioStats(input));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestRatioStats::randomSweepAgainstExact_data()
{
    QTest::addColumn<int>("spread"); // decades over which each input is drawn, about 1
    QTest::addColumn<bool>("wholeN");
    QTest::newRow("ordinary values, whole n") << 6 << true;
    QTest::newRow("1e-300 to 1e300, whole n") << 300 << true;
    QTest::newRow("1e-300 to 1e300, n of any size") << 300 << false;
}

// Random inputs with a fixed seed: every SD and SEM against its exact value.
void TestRatioStats::randomSweepAgainstExact()
{
    QFETCH(int, spread);
    QFETCH(bool, wholeN);
    // Each row gets its own fixed seed, so every row is reproducible and no two rows draw the same
    // inputs.
    std::mt19937_64 rng(2100 + spread + (wholeN ? 1 : 0));
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> sampleSize(1, 1000);
    // 10 to a power spread evenly over ±spread decades: spread 6 covers 1e-6 to 1e6.
    auto magnitude = [&] { return std::pow(10.0, spread * (2 * unit(rng) - 1)); };
    auto signed_ = [&](double v) { return unit(rng) < 0.5 ? -v : v; };
    // Whole n runs from 1 to 1000. Otherwise n is 1 plus a value from 1e-4 to 1e16, so it is
    // always above 1.
    auto n = [&] { return wholeN ? double(sampleSize(rng)) : 1 + std::pow(10.0, 20 * unit(rng) - 4); };
    int wrongResults = 0;
    QString firstWrong;
    // Every wrong input is counted, but only the first is described, to keep the failure message
    // short.
    for (int k = 0; k < 2000; ++k) {
        const auto input =
            Input(signed_(magnitude()), magnitude(), n(), signed_(magnitude()), magnitude(), n());
        if (const QString wrong = WrongRounding(input, core::CalculateRatioStats(input)); !wrong.isEmpty()) {
            ++wrongResults;
            if (firstWrong.isEmpty())
                firstWrong = wrong;
        }
    }
    QVERIFY2(wrongResults == 0,
             qPrintable(QStringLiteral("%1 wrong results; first: %2").arg(wrongResults).arg(firstWrong)));
}

// The asserted values follow from the exact rules WrongRounding checks, for sample sizes that make
// d zero or negative, or the sum's square negative.
void TestRatioStats::degenerateSampleSizes()
{
    // nX = nY = 1: the SEM divisor sqrt(nX + nY - 2) is 0.
    const auto one = core::CalculateRatioStats(Input(10, 1, 1, 5, 0.5, 1));
    QCOMPARE(one.RatioSEM, kInf);
    QCOMPARE(one.ProductSEM, kInf);
    // With n of 1, WX and WY are both 0, so the sum SD is 0 and its SEM is 0/0.
    QCOMPARE(one.SumSD, 0.0);
    QVERIFY(std::isnan(one.SumSEM));
    QVERIFY(std::isnan(one.DifferenceSEM));

    // nX + nY below 2: every SEM is not a number, the SDs are still computed.
    const auto small = core::CalculateRatioStats(Input(10, 1, 0.5, 5, 0.5, 1));
    QVERIFY(std::isnan(small.RatioSEM) && std::isnan(small.ProductSEM) && std::isnan(small.SumSEM));
    QVERIFY(std::isfinite(small.RatioSD) && std::isfinite(small.ProductSD));

    // Opposite signs that make the variance of the sum negative.
    const auto opposite = core::CalculateRatioStats(Input(10, 1, 4, 5, 0.5, -3));
    QVERIFY(std::isnan(opposite.SumSD) && std::isnan(opposite.DifferenceSD));
    QVERIFY(std::isnan(opposite.SumSEM) && std::isnan(opposite.DifferenceSEM));

    // A non-integer n enters unchanged: 7.5 gives another SEM than 7 or 8.
    const double sem75 = core::CalculateRatioStats(Input(10, 1, 7.5, 5, 0.5, 4)).SumSEM;
    QVERIFY(sem75 != core::CalculateRatioStats(Input(10, 1, 7, 5, 0.5, 4)).SumSEM);
    QVERIFY(sem75 != core::CalculateRatioStats(Input(10, 1, 8, 5, 0.5, 4)).SumSEM);
}

void TestRatioStats::ratioSdIsNeverNegative()
{
    // Only squares and |Y| enter the ratio and product SDs, so flipping the sign of X or Y changes
    // the value and not its spread.
    const auto positive = core::CalculateRatioStats(Input(10, 1, 4, 5, 0.5, 4));
    const auto negativeY = core::CalculateRatioStats(Input(10, 1, 4, -5, 0.5, 4));
    const auto negativeX = core::CalculateRatioStats(Input(-10, 1, 4, 5, 0.5, 4));
    QCOMPARE(negativeY.Ratio, -2.0);
    QCOMPARE(negativeY.RatioSD, positive.RatioSD);
    QCOMPARE(negativeY.RatioSEM, positive.RatioSEM);
    QCOMPARE(negativeX.RatioSD, positive.RatioSD);
    QCOMPARE(negativeX.ProductSD, positive.ProductSD);

    // A negative Y still gives +Inf, not -Inf, for a zero divisor.
    const auto single = core::CalculateRatioStats(Input(10, 1, 1, -5, 0.5, 1));
    QCOMPARE(single.RatioSEM, kInf);
}

void TestRatioStats::differenceCopiesSum()
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> any(-50, 50);
    for (int k = 0; k < 1000; ++k) {
        // Inputs from -50 to 50 include negative and fractional n. The difference must match the
        // sum bit for bit even when both are NaN.
        const auto r =
            core::CalculateRatioStats(Input(any(rng), any(rng), any(rng), any(rng), any(rng), any(rng)));
        QCOMPARE(std::bit_cast<quint64>(r.DifferenceSD), std::bit_cast<quint64>(r.SumSD));
        QCOMPARE(std::bit_cast<quint64>(r.DifferenceSEM), std::bit_cast<quint64>(r.SumSEM));
    }
}

QTEST_APPLESS_MAIN(TestRatioStats)
#include "tst_ratiostats.moc"
