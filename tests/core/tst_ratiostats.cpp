// Ratio, product, sum and difference of two means with their SDs and SEMs.
#include "core/numbertext.h"
#include "core/ratiostats.h"

#include <QTest>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace {
constexpr double kInf = std::numeric_limits<double>::infinity();

core::RatioStatsInput Input(double X, double sX, double nX, double Y, double sY, double nY)
{
    return {X, sX, nX, Y, sY, nY};
}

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
    const long double VX = sX * sX * nX, VY = sY * sY * nY;
    const long double WX = sX * sX * (nX - 1), WY = sY * sY * (nY - 1);
    return {static_cast<double>(std::sqrt((X * X / (Y * Y)) * VY + VX) / std::fabs(Y)),
            static_cast<double>(std::sqrt((X * X * VY + Y * Y * VX) + VX * VY)),
            static_cast<double>(std::sqrt(((WX + WY) * (nX + nY)) / (nX * nY)))};
}
} // namespace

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
    void degenerateSampleSizes();
    void ratioSdIsNeverNegative();
    void differenceCopiesSum();
};

void TestRatioStats::workedCases_data()
{
    QTest::addColumn<core::RatioStatsInput>("input");
    QTest::addColumn<QStringList>("results");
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
    QTest::newRow("X/Y near 3e303, SD of X/Y 3e306") << Input(7.31e302, 6.19, 120.5, 0.26, 99, 8);
    QTest::newRow("SEM of Y 1e300, SD of X/Y 2e299") << Input(3, 6960002, 16, 9.544, 1e300, 28);
    QTest::newRow("ordinary values") << Input(12.5, 1.2, 6, 2.5, 0.3, 8);
}

// Where an intermediate square leaves the double range but the SD does not, the SD and its SEM still
// show; an SD that is itself out of range comes out infinite or 0, as it is.
void TestRatioStats::extremeMagnitudes()
{
    QFETCH(core::RatioStatsInput, input);
    const auto r = core::CalculateRatioStats(input);
    const auto wide = WideSDs(input);
    const double divisor = std::sqrt(input.n1 + input.n2 - 2);
    const std::array<std::pair<double, double>, 3> sds{
        {{r.RatioSD, r.RatioSEM}, {r.ProductSD, r.ProductSEM}, {r.SumSD, r.SumSEM}}};
    for (std::size_t k = 0; k < sds.size(); ++k) {
        const auto [sd, sem] = sds[k];
        const double expected = wide[k];
        if (std::isinf(expected) || expected == 0.0) {
            QCOMPARE(sd, expected);
            continue;
        }
        QVERIFY2(std::fabs(sd - expected) <= 1e-15 * expected,
                 qPrintable(QStringLiteral("SD %1: %2, expected %3").arg(k).arg(sd).arg(expected)));
        QCOMPARE(sem, sd / divisor);
    }
    QCOMPARE(r.DifferenceSD, r.SumSD);
    QCOMPARE(r.DifferenceSEM, r.SumSEM);
}

void TestRatioStats::degenerateSampleSizes()
{
    // nX = nY = 1: the SEM divisor sqrt(nX + nY - 2) is 0.
    const auto one = core::CalculateRatioStats(Input(10, 1, 1, 5, 0.5, 1));
    QCOMPARE(one.RatioSEM, kInf);
    QCOMPARE(one.ProductSEM, kInf);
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
    const auto positive = core::CalculateRatioStats(Input(10, 1, 4, 5, 0.5, 4));
    const auto negativeY = core::CalculateRatioStats(Input(10, 1, 4, -5, 0.5, 4));
    const auto negativeX = core::CalculateRatioStats(Input(-10, 1, 4, 5, 0.5, 4));
    QCOMPARE(negativeY.Ratio, -2.0);
    QCOMPARE(negativeY.RatioSD, positive.RatioSD);
    QCOMPARE(negativeY.RatioSEM, positive.RatioSEM);
    QCOMPARE(negativeX.RatioSD, positive.RatioSD);
    QCOMPARE(negativeX.ProductSD, positive.ProductSD);

    const auto single = core::CalculateRatioStats(Input(10, 1, 1, -5, 0.5, 1));
    QCOMPARE(single.RatioSEM, kInf);
}

void TestRatioStats::differenceCopiesSum()
{
    std::mt19937_64 rng(3);
    std::uniform_real_distribution<double> any(-50, 50);
    for (int k = 0; k < 1000; ++k) {
        const auto r =
            core::CalculateRatioStats(Input(any(rng), any(rng), any(rng), any(rng), any(rng), any(rng)));
        QCOMPARE(std::bit_cast<quint64>(r.DifferenceSD), std::bit_cast<quint64>(r.SumSD));
        QCOMPARE(std::bit_cast<quint64>(r.DifferenceSEM), std::bit_cast<quint64>(r.SumSEM));
    }
}

QTEST_APPLESS_MAIN(TestRatioStats)
#include "tst_ratiostats.moc"
