// The mean combiner against hand-worked cases and against pooling the raw observations.
#include "core/combiner.h"
#include "core/store.h"
#include "exactreference.h"

#include <QTest>

#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

// n is a qint64 so that pooled sums such as two entries of 1 500 000 000 each fit.
struct Entry
{
    double mean;
    double sem;
    qint64 n;
};

// Raw observations with exactly the given mean and SEM: n/2 at mean + d and n/2 at mean - d (n even),
// where d = SEM * sqrt(n - 1) makes the sample SD equal SEM * sqrt(n). Only the deviations from `origin`
// are returned, so that a large common mean costs no precision here.
std::vector<long double> Deviations(const Entry &e, double origin)
{
    // With n/2 values at each of centre ± d, the squared deviations sum to n·d², so SD² = n·d²/(n
    // − 1) = n·SEM². For example, n = 10 and SEM 1 give d = 3, squares of 90, and SD² = 90/9 = 10.
    const long double d = static_cast<long double>(e.sem) * std::sqrt(static_cast<long double>(e.n - 1));
    const long double centre = static_cast<long double>(e.mean) - origin;
    std::vector<long double> xs;
    // n/2 truncates, so an odd n loses one observation; every case passed here has an even n. A
    // negative SEM gives a negative d, which squares to the same result.
    for (qint64 k = 0; k < e.n / 2; ++k) {
        xs.push_back(centre + d);
        xs.push_back(centre - d);
    }
    return xs;
}

// SEM of all observations pooled, computed the textbook way in long double.
double PooledSem(const QList<Entry> &entries)
{
    // The first mean is the origin, so the sums below work on deviations that stay small beside a
    // common mean such as 1e9.
    const double origin = entries.first().mean;
    std::vector<long double> all;
    for (const auto &e : entries) {
        const auto xs = Deviations(e, origin);
        all.insert(all.end(), xs.begin(), xs.end());
    }
    long double sum = 0;
    for (const auto x : all)
        sum += x;
    // Two passes, mean first and then squares about it, avoid the cancellation of a one-pass
    // sum-of-squares formula.
    const long double mean = sum / all.size();
    long double squares = 0;
    for (const auto x : all)
        squares += (x - mean) * (x - mean);
    const long double n = all.size();
    // The sample SD, sqrt(S/(N − 1)), divided by sqrt(N).
    return static_cast<double>(std::sqrt(squares / (n - 1)) / std::sqrt(n));
}

// The combination of the pooled observations in exact rationals, the textbook way: the mean, and the sum of
// squares about it over N(N - 1), whose root is the SEM.
struct ExactCombination
{
    exactref::Rational mean;
    exactref::Rational semSquared;
};

// Works in exact rationals. Each entry's squares about the pooled mean are n(n − 1)·SEM² plus
// n·(mean − pooled mean)². In the worked case, N is 20 and the mean 11, with squares 90 + 10 + 360
// + 10 = 470, so SEM² = 470/380.
ExactCombination Exactly(const QList<Entry> &entries)
{
    using exactref::Exact;
    using exactref::Rational;
    Rational N = 0;
    Rational sum = 0;
    for (const auto &e : entries) {
        // N is kept as a rational, so no pooled count can overflow here.
        N += e.n;
        sum += Rational(e.n) * Exact(e.mean);
    }
    const Rational mean = sum / N;
    Rational squares = 0;
    for (const auto &e : entries) {
        const Rational dev = Exact(e.mean) - mean;
        squares +=
            Rational(e.n) * Rational(e.n - 1) * Exact(e.sem) * Exact(e.sem) + Rational(e.n) * dev * dev;
    }
    // Every caller here calls this only with N ≥ 2, where N(N − 1) is positive.
    return {mean, squares / (N * (N - 1))};
}

// Empty when the mean and the SEM are the doubles nearest the exact values; otherwise what is wrong.
QString WrongRounding(double mean, double sem, const ExactCombination &exact)
{
    QString wrong;
    // The SEM is checked against the square root of semSquared by comparing squares, so no root is
    // ever taken in rationals.
    if (!exactref::IsNearest(mean, exact.mean))
        wrong +=
            QStringLiteral("mean %1, exact %2; ").arg(exactref::Text(mean)).arg(exactref::Text(exact.mean));
    if (!exactref::IsNearestRoot(sem, exact.semSquared))
        wrong += QStringLiteral("SEM %1, exact %2")
                     .arg(exactref::Text(sem))
                     .arg(exactref::Text(exact.semSquared, true));
    return wrong;
}

} // namespace

// Registers the list type so it can be a QTest data column.
Q_DECLARE_METATYPE(QList<Entry>)

class TestCombiner : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void workedCase();
    void matchesPooledObservations_data();
    void matchesPooledObservations();
    void exactAtLargeMagnitudes_data();
    void exactAtLargeMagnitudes();
    void fractionReferences_data();
    void fractionReferences();
    void pooledSdAndLimits_data();
    void pooledSdAndLimits();
    void limitsSweepAgainstExact_data();
    void limitsSweepAgainstExact();
    void randomSweepAgainstExact_data();
    void randomSweepAgainstExact();
    void manyEntriesDoNotDrift_data();
    void manyEntriesDoNotDrift();
    void combineEntriesMatchesAddEntry();
    void runningCombinationMatchesCombineEntries_data();
    void runningCombinationMatchesCombineEntries();
    void runningCombinationOfANonFiniteEntry();
    void degenerateSampleSizes_data();
    void degenerateSampleSizes();
    void storeClosesTheDataset();
    void storeWithoutEntriesChangesNothing();
    void entryLimits();
    void pooledNLimit();
    void truncateToInteger_data();
    void truncateToInteger();

private:
    std::unique_ptr<core::DataStore> m_store; // each test's own, large for the stack
};

void TestCombiner::init()
{
    // Each test function gets a fresh store, reset through the combiner, so no entries carry over
    // between tests.
    m_store = std::make_unique<core::DataStore>();
    core::ResetCombiner(*m_store);
}

void TestCombiner::workedCase()
{
    // Entry numbers start at 1, and a first entry comes back unchanged.
    const auto first = core::AddEntry(*m_store, 10, 1, 10);
    QCOMPARE(first.entryNumber, 1);
    QCOMPARE(first.mean, 10.0);
    QCOMPARE(first.sem, 1.0);
    QCOMPARE(first.n, 10);

    // The mean is (10·10 + 12·10)/20 = 11, and the SEM is sqrt(470/380) ≈ 1.11213, matching the
    // example given for Exactly.
    const auto second = core::AddEntry(*m_store, 12, 2, 10);
    QCOMPARE(second.entryNumber, 2);
    QCOMPARE(second.mean, 11.0);
    QVERIFY(std::fabs(second.sem - 1.1121340320587) < 1e-12);
    QCOMPARE(second.n, 20);

    const auto &s = *m_store;
    // The running sums: gSigmaMean = 100 + 120 = 220, and gSigmaSem = 10·(1·9 + 100) + 10·(4·9 +
    // 144) = 1090 + 1800 = 2890.
    QCOMPARE(s.gSigmaN, 20);
    QCOMPARE(s.gSigmaMean, 220.0);
    QCOMPARE(s.gSigmaSem, 2890.0);
    // The counter is the next entry's number, so it is 3 after two entries.
    QCOMPARE(s.gcDataCounter, 3);
    // Entry data are indexed [dataset][entry] from 1; [1][2] is the second entry of dataset 1.
    QCOMPARE(s.gcMeanData[1][2], 12.0);
    QCOMPARE(s.gcSemData[1][2], 2.0);
    QCOMPARE(s.gcNData[1][2], 10);
    QCOMPARE(s.gcMeanValue[1], 11.0);
    QCOMPARE(s.gcSemValue[1], second.sem);
    QCOMPARE(s.gcNValue[1], 20);
    QVERIFY(s.gDataHasBeenEntered);
}

void TestCombiner::matchesPooledObservations_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::newRow("worked case") << QList<Entry>{{10, 1, 10}, {12, 2, 10}};
    QTest::newRow("large means, small SEMs (cancels in the running sums)")
        << QList<Entry>{{10000000, 0.01, 10}, {10000000, 0.02, 10}};
    QTest::newRow("large means that differ")
        << QList<Entry>{{1e9, 0.5, 4}, {1e9 + 1, 0.25, 6}, {1e9 - 2, 1, 8}};
    QTest::newRow("negative means, negative SEM")
        << QList<Entry>{{-5, -0.3, 12}, {-4, 0.2, 2}, {-6.5, 0.7, 30}};
    QTest::newRow("one entry") << QList<Entry>{{3.5, 0.25, 16}};
}

void TestCombiner::matchesPooledObservations()
{
    QFETCH(QList<Entry>, entries);
    core::CombinedValues result;
    double weighted = 0;
    qint64 total = 0;
    for (const auto &e : entries) {
        result = core::AddEntry(*m_store, e.mean, e.sem, e.n);
        weighted += e.mean * e.n;
        total += e.n;
    }
    // The mean is compared with the plain weighted average through QCOMPARE, which compares
    // doubles with a small relative tolerance.
    QCOMPARE(result.n, total);
    QCOMPARE(result.mean, weighted / total);
    const double expected = PooledSem(entries);
    // The tolerance is relative, 1e-12 of the long double reference, so it scales with the SEM's
    // magnitude.
    QVERIFY2(std::fabs(result.sem - expected) <= 1e-12 * expected,
             qPrintable(
                 QStringLiteral("SEM %1, pooled %2").arg(result.sem, 0, 'g', 17).arg(expected, 0, 'g', 17)));
}

void TestCombiner::exactAtLargeMagnitudes_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::newRow("one entry, mean 1e15 times its SEM") << QList<Entry>{{98765432109876.9, 0.1, 3}};
    QTest::newRow("one entry at 1e100") << QList<Entry>{{1.2345678901234567e100, 3e99, 5}};
    QTest::newRow("one entry at 1e-100") << QList<Entry>{{-7.25e-100, 1.5e-101, 40}};
    QTest::newRow("one entry, n = 2") << QList<Entry>{{123456789.123, 0.333, 2}};
    QTest::newRow("one entry at 1e300") << QList<Entry>{{-6.02e300, 1.7e299, 12}};
    QTest::newRow("one entry at 1e-300") << QList<Entry>{{4.4e-300, 3.3e-301, 7}};
    QTest::newRow("one entry, mean 1e16 times its SEM") << QList<Entry>{{31415926535897932.0, 3.1, 25}};
    QTest::newRow("one entry, subnormal SEM") << QList<Entry>{{1e-300, 4.9e-324, 9}};
    QTest::newRow("one entry, SEM the largest double")
        << QList<Entry>{{1, std::numeric_limits<double>::max(), 2}};
    QTest::newRow("1e15 and 1e15 + 0.25") << QList<Entry>{{1e15, 0.001, 10}, {1e15 + 0.25, 0.001, 10}};
    QTest::newRow("three at 1e14, unequal n")
        << QList<Entry>{{1e14 + 0.5, 0.01, 3}, {1e14 + 0.125, 0.02, 7}, {1e14 - 0.375, 0.005, 11}};
    QTest::newRow("negative, 1e13 times the SEM")
        << QList<Entry>{{-4.4e12 - 0.03, 0.4, 9}, {-4.4e12 + 0.07, 0.2, 4}};
    QTest::newRow("first entry far below the others")
        << QList<Entry>{{1, 0.5, 3}, {1e15, 1, 4}, {1e15 + 2, 1, 4}};
    QTest::newRow("means that differ in sign") << QList<Entry>{{-3e-50, 1e-51, 6}, {5e-50, 2e-51, 8}};
    QTest::newRow("spread far above the SEMs") << QList<Entry>{{1e90, 1e60, 5}, {-1e90, 1e60, 5}};
    QTest::newRow("squares beyond the double range") << QList<Entry>{{1e300, 3e299, 5}, {1.5e300, 2e299, 7}};
    QTest::newRow("squares below the double range")
        << QList<Entry>{{1e-300, 3e-301, 5}, {1.5e-300, 2e-301, 7}};
    QTest::newRow("means 1e16 times the SEMs") << QList<Entry>{
        {12345678901234568.0, 1, 3}, {12345678901234572.0, 0.5, 4}, {12345678901234560.0, 2, 9}};
    QTest::newRow("entries from 1e-300 to 1e300")
        << QList<Entry>{{1e-300, 1e-301, 4}, {1e300, 1e299, 3}, {-5e150, 1e-300, 8}};
    QTest::newRow("pooled N near its limit")
        << QList<Entry>{{1, 0.5, 1'500'000'000}, {1 + std::ldexp(1.0, -30), 0.25, 1'499'999'999}};
    QTest::newRow("combined SEM beyond the largest double")
        << QList<Entry>{{1e308, 1.797e308, 2}, {-1e308, 1.797e308, 2}, {0, 1.797e308, 2}};
}

// The digits shown must be those of the exact result: the mean and the SEM are the doubles nearest the
// exact values, and a single entry gives back its own mean and SEM to the last bit.
void TestCombiner::exactAtLargeMagnitudes()
{
    QFETCH(QList<Entry>, entries);
    core::CombinedValues result;
    for (const auto &e : entries)
        result = core::AddEntry(*m_store, e.mean, e.sem, e.n);
    // A single entry must come back bit for bit. The SEM is compared with the magnitude of the
    // entered one.
    if (entries.size() == 1) {
        QCOMPARE(std::bit_cast<quint64>(result.mean), std::bit_cast<quint64>(entries.first().mean));
        QCOMPARE(std::bit_cast<quint64>(result.sem), std::bit_cast<quint64>(std::fabs(entries.first().sem)));
    }
    const QString wrong = WrongRounding(result.mean, result.sem, Exactly(entries));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestCombiner::fractionReferences_data()
{
    // Expected doubles from tests/core/exactreferences.py (exact fractions, rounded once).
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("mean");
    QTest::addColumn<double>("sem");
    QTest::newRow("two entries at 1e300") << QList<Entry>{{1e300, 3e299, 5}, {1.5e300, 2e299, 7}}
                                          << 0x1.edc23850097eap+996 << 0x1.110bb434fb8f9p+994;
    QTest::newRow("two entries at 1e-300") << QList<Entry>{{1e-300, 3e-301, 5}, {1.5e-300, 2e-301, 7}}
                                           << 0x1.bae3e5bd6e4fep-997 << 0x1.e9d4de4548156p-1000;
    QTest::newRow("means 1e16 times the SEMs") << QList<Entry>{{12345678901234568.0, 1, 3},
                                                               {12345678901234572.0, 0.5, 4},
                                                               {12345678901234560.0, 2, 9}}
                                               << 0x1.5ee2a2eb5a5c2p+53 << 0x1.c1d329af39cdbp+0;
    QTest::newRow("SEMs near the largest double")
        << QList<Entry>{{1e308, 1.797e308, 2}, {-1e308, 1.797e308, 2}} << 0.0 << 0x1.52292e8ae78a3p+1023;
    QTest::newRow("subnormal SEMs") << QList<Entry>{{3e-310, 2e-315, 6}, {3.0000001e-310, 5e-316, 3}}
                                    << 0x0.03739a25cfdf3p-1022 << 0x0.000000fabf848p-1022;
}

// The same values from the windows' entry by entry path and from the list the command line combines.
void TestCombiner::fractionReferences()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(double, mean);
    QFETCH(double, sem);
    core::CombinedValues added;
    std::vector<double> means;
    std::vector<double> sems;
    std::vector<std::int64_t> ns;
    for (const auto &e : entries) {
        added = core::AddEntry(*m_store, e.mean, e.sem, e.n);
        means.push_back(e.mean);
        sems.push_back(e.sem);
        ns.push_back(e.n);
    }
    // CombineEntries takes the whole list at once; both paths must give the expected bits.
    const auto combined = core::CombineEntries(means, sems, ns);
    // Comparing bits instead of using QCOMPARE means a one-ulp difference, or -0 against 0, fails.
    for (const double shown : {added.mean, combined.mean})
        QVERIFY2(
            std::bit_cast<quint64>(shown) == std::bit_cast<quint64>(mean),
            qPrintable(
                QStringLiteral("mean %1, expected %2").arg(exactref::Text(shown), exactref::Text(mean))));
    for (const double shown : {added.sem, combined.sem})
        QVERIFY2(std::bit_cast<quint64>(shown) == std::bit_cast<quint64>(sem),
                 qPrintable(
                     QStringLiteral("SEM %1, expected %2").arg(exactref::Text(shown), exactref::Text(sem))));
}

// The pooled SD rounded from its own exact value, not SEM sqrt(N), and the limits mean ± t SEM rounded once
// from theirs. Expected doubles from tests/core/exactreferences.py (LIMITS): Python fractions of the entered
// doubles, the SD an integer root with a sticky bit, each limit bounded by integer roots until both bounds
// round to one double; the factors are doubles near t(0.975, N - 1) from mpmath.
void TestCombiner::pooledSdAndLimits_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("factor");
    QTest::addColumn<double>("sd");
    QTest::addColumn<double>("low");
    QTest::addColumn<double>("high");
    const double inf = std::numeric_limits<double>::infinity();

    QTest::newRow("worked case") << QList<Entry>{{10, 1, 10}, {12, 2, 10}} << 2.093024054408309
                                 << 0x1.3e4fb39366f63p+2 << 0x1.15834a7757014p+3 << 0x1.aa7cb588a8fecp+3;
    // SEM sqrt(N) from the subnormal SEM gave 4.9999991e-313.
    QTest::newRow("subnormal SEM") << QList<Entry>{{0, 0, 1500000000}, {1e-312, 0, 1500000000}}
                                   << 1.9599639853308108 << 0x0.00017900ea50ep-1022 << 0x0.000178fd76304p-1022
                                   << 0x0.000179045e6f7p-1022;
    // t SEM overflows in doubles, which made the lower limit -Inf; the upper one is beyond the range.
    QTest::newRow("t SEM beyond the largest double")
        << QList<Entry>{{1.5e308, 1.574e307, 2}} << 12.706204736174694 << 0x1.fb2ead21d5667p+1020
        << -0x1.1cc8e52ce5837p+1022 << inf;
    QTest::newRow("across zero") << QList<Entry>{{4e-5, 1e-5, 3}} << 4.302652729749464
                                 << 0x1.2297040738a25p-16 << -0x1.9636afa49c9b0p-19 << 0x1.5c3d0e0b5b73fp-14;
    QTest::newRow("exponent form") << QList<Entry>{{2.3e-6, 4e-7, 10}, {2.32e-6, 4.1e-7, 12}}
                                   << 2.07961384472768 << 0x1.6256ed2060488p-20 << 0x1.cf397def228e3p-20
                                   << 0x1.84b7b7b12345bp-19;
}

void TestCombiner::pooledSdAndLimits()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(double, factor);
    QFETCH(double, sd);
    QFETCH(double, low);
    QFETCH(double, high);
    core::RunningCombination sums;
    for (const auto &e : entries)
        sums.add(e.mean, e.sem, e.n);
    // limits returns a lower and an upper bound object; nearest() rounds each to a double.
    const auto [lower, upper] = sums.limits(factor);
    const std::array<std::pair<double, double>, 3> shown = {
        {{sums.combination().sd, sd}, {lower.nearest(), low}, {upper.nearest(), high}}};
    for (const auto &[got, expected] : shown)
        QVERIFY2(
            std::bit_cast<quint64>(got) == std::bit_cast<quint64>(expected),
            qPrintable(QStringLiteral("%1, expected %2").arg(exactref::Text(got), exactref::Text(expected))));
}

// Whether x = mean - sqrt(R) (sign -1) or mean + sqrt(R) lies in [low, high]: the bounds moved to the root's
// side and compared as squares, in exact rationals.
bool RootSumWithin(const exactref::Rational &mean, int sign, const exactref::Rational &R,
                   const exactref::Rational &low, const exactref::Rational &high)
{
    // sign -1: sqrt(R) in [mean - high, mean - low]; sign 1: sqrt(R) in [low - mean, high - mean].
    const exactref::Rational below = sign < 0 ? mean - high : low - mean;
    const exactref::Rational above = sign < 0 ? mean - low : high - mean;
    // below is negative when the bound lies on the other side of the mean, and then only the upper
    // test applies. For example, mean 10, sign +1, R = 4 (x = 12), low 11.5 and high 12.5 give
    // below 1.5 and above 2.5; since 4 ≤ 6.25 and 2.25 ≤ 4, x is inside.
    return above >= 0 && R <= above * above && (below <= 0 || below * below <= R);
}

void TestCombiner::limitsSweepAgainstExact_data()
{
    QTest::addColumn<int>("ratioExponent");
    for (int e : {0, 3, 8, 16})
        QTest::addRow("mean about 1e%d times the SEM", e) << e;
}

// Random data sets from 1e-300 to 1e300 and t factors from 0.5 to 60: each limit's nearest double lies within
// half a unit in the last place of mean ± t SEM, and its rounding at a decimal place within half a unit of
// that place, checked in exact rationals (mean and SEM^2 from Exactly(), the limit's root by its square).
void TestCombiner::limitsSweepAgainstExact()
{
    QFETCH(int, ratioExponent);
    // A fixed seed per row draws the same data sets on every run, so a failure repeats.
    std::mt19937_64 rng(2000 + ratioExponent);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> entryCount(1, 4);
    std::uniform_int_distribution<qint64> sampleSize(1, 40);
    using exactref::Exact;
    using exactref::Rational;
    int wrongResults = 0;
    QString firstWrong;
    for (int dataset = 0; dataset < 150; ++dataset) {
        // The SEM is log-uniform from 1e-300 to 10^(299 − ratioExponent). The centre, at up to
        // 10^(ratioExponent + 1) SEMs, therefore stays within 1e300.
        const double sem = std::pow(10.0, -300.0 + (599.0 - ratioExponent) * unit(rng));
        const double centre =
            (unit(rng) < 0.5 ? -1.0 : 1.0) * sem * std::pow(10.0, ratioExponent + unit(rng));
        QList<Entry> entries;
        core::RunningCombination sums;
        // The loop goes past the drawn count while the pooled N is below 2, so the SEM and the
        // limits are defined.
        for (int k = entryCount(rng); k > 0 || sums.pooledN() < 2; --k) {
            // Each mean lies within ±3 SEM of the centre, and each SEM is between 0.5 and 2 times
            // the base SEM.
            entries.append(
                {centre + sem * (6 * unit(rng) - 3), sem * (0.5 + 1.5 * unit(rng)), sampleSize(rng)});
            sums.add(entries.constLast().mean, entries.constLast().sem, entries.constLast().n);
        }
        const double t = 0.5 + 59.5 * unit(rng);
        const ExactCombination exact = Exactly(entries);
        // R = t²·SEM² exactly, so sqrt(R) is the exact t·SEM term of each limit.
        const Rational R = Exact(t) * Exact(t) * exact.semSquared;
        const auto [lower, upper] = sums.limits(t);
        for (const auto &[limit, sign] : {std::pair{&lower, -1}, std::pair{&upper, 1}}) {
            const double d = limit->nearest();
            QString wrong;
            // An infinite limit has no finite neighbours to form midpoints from, so only finite
            // limits are checked.
            if (std::isfinite(d)) {
                const double down = std::nextafter(d, -std::numeric_limits<double>::infinity());
                const double up = std::nextafter(d, std::numeric_limits<double>::infinity());
                if (!RootSumWithin(exact.mean, sign, R, (Exact(d) + Exact(down)) / 2,
                                   (Exact(d) + Exact(up)) / 2))
                    wrong = QStringLiteral("nearest %1").arg(exactref::Text(d));
                // At the place of the third digit: within half a unit of it.
                const int place = static_cast<int>(std::floor(std::log10(std::fabs(d)))) - 2;
                const Rational unitOfPlace =
                    place >= 0 ? Rational(boost::multiprecision::pow(exactref::Integer(10), place))
                               : Rational(1, boost::multiprecision::pow(exactref::Integer(10), -place));
                // The rounded integer times 10^place gives the shown value as an exact rational.
                const Rational shown = Rational(limit->roundedAt(place)) * unitOfPlace;
                if (!RootSumWithin(exact.mean, sign, R, shown - unitOfPlace / 2, shown + unitOfPlace / 2))
                    wrong += QStringLiteral(" rounded at 1e%1: %2")
                                 .arg(place)
                                 .arg(QString::fromStdString(limit->roundedAt(place).str()));
            }
            // Every wrong limit is counted, and only the first message is kept for the failure
            // text.
            if (!wrong.isEmpty() && wrongResults++ == 0)
                firstWrong = wrong;
        }
    }
    QVERIFY2(wrongResults == 0,
             qPrintable(QStringLiteral("%1 wrong results; first: %2").arg(wrongResults).arg(firstWrong)));
}

void TestCombiner::randomSweepAgainstExact_data()
{
    QTest::addColumn<int>("ratioExponent");
    for (int e = 0; e <= 16; ++e)
        QTest::addRow("mean about 1e%d times the SEM", e) << e;
}

// Random datasets whose means lie near a common value 10^ratioExponent times their SEMs, with SEMs and
// means from 1e-300 to 1e300, checked after every entry against the exact combination.
void TestCombiner::randomSweepAgainstExact()
{
    QFETCH(int, ratioExponent);
    std::mt19937_64 rng(1000 + ratioExponent);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> entryCount(1, 6);
    std::uniform_int_distribution<qint64> sampleSize(1, 40);
    int wrongResults = 0;
    QString firstWrong;
    for (int dataset = 0; dataset < 300; ++dataset) {
        *m_store = core::DataStore{};
        core::ResetCombiner(*m_store);
        const double sem = std::pow(10.0, -300.0 + (599.0 - ratioExponent) * unit(rng));
        const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
        const double centre = sign * sem * std::pow(10.0, ratioExponent + unit(rng));
        QList<Entry> entries;
        for (int k = entryCount(rng); k > 0; --k) {
            entries.append(
                {centre + sem * (6 * unit(rng) - 3), sem * (0.5 + 1.5 * unit(rng)), sampleSize(rng)});
            const auto &e = entries.constLast();
            const auto result = core::AddEntry(*m_store, e.mean, e.sem, e.n);
            if (result.n < 2)
                continue; // N = 1: the SEM is not a number
            // The check runs after every entry, not just the last, so each intermediate state of
            // the store is tested.
            if (const QString wrong = WrongRounding(result.mean, result.sem, Exactly(entries));
                !wrong.isEmpty()) {
                ++wrongResults;
                if (firstWrong.isEmpty())
                    firstWrong = wrong;
            }
        }
    }
    QVERIFY2(wrongResults == 0,
             qPrintable(QStringLiteral("%1 wrong results; first: %2").arg(wrongResults).arg(firstWrong)));
}

void TestCombiner::manyEntriesDoNotDrift_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    struct Kind
    {
        const char *name;
        double centre;
        double spread; // of the means about the centre
        double sem;
        qint64 maxN;
    };
    const Kind kinds[] = {
        {"5000 entries near 1000", 1000, 5, 0.7, 40},
        {"5000 entries, means 1e12 times the SEMs", 3.3e12, 2, 1.5, 12},
        {"5000 entries at 1e-300", 2e-300, 1e-300, 3e-301, 30},
        {"5000 entries at 1e300", -4e300, 1e300, 1e299, 30},
        {"5000 entries with n up to 500000", 0.25, 0.01, 0.001, 500000},
        // More exponents than the sums keep terms apart for: their buckets change all the time.
        {"5000 entries, means of either sign over ten powers of two", 0, 1000, 0.7, 40},
    };
    for (std::size_t k = 0; k < std::size(kinds); ++k) {
        const Kind &kind = kinds[k];
        // A separate seed per kind keeps each row's 5000 entries fixed between runs.
        std::mt19937_64 rng(77 + k);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<qint64> sampleSize(2, kind.maxN);
        QList<Entry> entries;
        for (int j = 0; j < 5000; ++j)
            entries.append({kind.centre + kind.spread * (2 * unit(rng) - 1), kind.sem * (0.5 + unit(rng)),
                            sampleSize(rng)});
        QTest::newRow(kind.name) << entries;
    }
}

// A data set of the command line may hold thousands of rows: the combined values are still the nearest
// doubles, with no error growing with the count.
void TestCombiner::manyEntriesDoNotDrift()
{
    QFETCH(QList<Entry>, entries);
    std::vector<double> means;
    std::vector<double> sems;
    std::vector<std::int64_t> ns;
    for (const auto &e : entries) {
        means.push_back(e.mean);
        sems.push_back(e.sem);
        ns.push_back(e.n);
    }
    const auto combined = core::CombineEntries(means, sems, ns);
    const QString wrong = WrongRounding(combined.mean, combined.sem, Exactly(entries));
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

// The pure function on a list gives what AddEntry shows for the same entries.
void TestCombiner::combineEntriesMatchesAddEntry()
{
    const std::vector<double> means{1e15, 1e15 + 0.25, 1e15 - 0.5};
    // A negative SEM is included; both paths must treat it alike.
    const std::vector<double> sems{0.001, 0.002, -0.003};
    const std::vector<std::int64_t> ns{10, 4, 7};
    core::CombinedValues added;
    for (std::size_t k = 0; k < means.size(); ++k)
        added = core::AddEntry(*m_store, means[k], sems[k], ns[k]);
    const auto combined = core::CombineEntries(means, sems, ns);
    QCOMPARE(combined.mean, added.mean);
    QCOMPARE(combined.sem, added.sem);
    QCOMPARE(combined.n, added.n);
    // 10 + 4 + 7 = 21.
    QCOMPARE(combined.n, 21);

    const auto single = core::CombineEntries(std::vector<double>{-2.5}, std::vector<double>{0.75},
                                             std::vector<std::int64_t>{12});
    QCOMPARE(single.mean, -2.5);
    QCOMPARE(single.sem, 0.75);
    QCOMPARE(single.n, 12);
}

void TestCombiner::runningCombinationMatchesCombineEntries_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    constexpr double largest = std::numeric_limits<double>::max();
    QTest::newRow("worked case") << QList<Entry>{{10, 1, 10}, {12, 2, 10}};
    QTest::newRow("means 1e16 times the SEMs") << QList<Entry>{
        {12345678901234568.0, 1, 3}, {12345678901234572.0, 0.5, 4}, {12345678901234560.0, 2, 9}};
    QTest::newRow("entries from 1e-300 to 1e300")
        << QList<Entry>{{1e-300, 1e-301, 4}, {1e300, 1e299, 3}, {-5e150, 1e-300, 8}};
    QTest::newRow("subnormal means and SEMs")
        << QList<Entry>{{3e-310, 2e-315, 6}, {-4.9e-324, 5e-324, 3}, {0.0, 1e-320, 2}};
    QTest::newRow("the largest doubles, SEM beyond them")
        << QList<Entry>{{largest, largest, 2}, {-largest, largest, 2}, {largest, 0, 5}};
    // Zero, one and negative n, with a pooled N of 0 after the first entry; the two paths must
    // agree even on these.
    QTest::newRow("n of 0, 1 and negative; N of 0 on the way")
        << QList<Entry>{{7, 2, 0}, {5, 1, 3}, {6, 0.5, -3}, {4, 0.25, 1}, {-2, 3, -7}, {9, 1, 20}};
    QTest::newRow("pooled N at its limit")
        << QList<Entry>{{1, 0.5, 1'500'000'000}, {1 + std::ldexp(1.0, -30), 0.25, 1'500'000'000}};
    QTest::newRow("negative zero mean and SEM") << QList<Entry>{{-0.0, -0.0, 4}, {-0.0, 1, 4}};

    // Random data sets over the whole range, with every kind of n, and long ones.
    for (int ratioExponent : {0, 8, 16}) {
        std::mt19937_64 rng(500 + ratioExponent);
        std::uniform_real_distribution<double> unit(0.0, 1.0);
        std::uniform_int_distribution<int> entryCount(1, 30);
        // Sample sizes from −3 to 40 include zero and negative n.
        std::uniform_int_distribution<qint64> sampleSize(-3, 40);
        for (int dataset = 0; dataset < 40; ++dataset) {
            const double sem = std::pow(10.0, -300.0 + (599.0 - ratioExponent) * unit(rng));
            const double centre =
                (unit(rng) < 0.5 ? -1.0 : 1.0) * sem * std::pow(10.0, ratioExponent + unit(rng));
            QList<Entry> entries;
            for (int k = entryCount(rng); k > 0; --k)
                entries.append(
                    {centre + sem * (6 * unit(rng) - 3), sem * (0.5 + 1.5 * unit(rng)), sampleSize(rng)});
            QTest::addRow("random, means about 1e%d times the SEMs, %d", ratioExponent, dataset) << entries;
        }
    }
    std::mt19937_64 rng(91);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<qint64> sampleSize(1, 500000);
    QList<Entry> many;
    for (int k = 0; k < 3000; ++k)
        many.append({-4e300 + 1e300 * unit(rng), 1e299 * (0.5 + unit(rng)), sampleSize(rng)});
    QTest::newRow("3000 entries at 1e300, n up to 500000") << many;
}

// The command line's running sums give, after every entry, the very bits of the list's combination; and
// cleared, they start again from nothing.
void TestCombiner::runningCombinationMatchesCombineEntries()
{
    QFETCH(QList<Entry>, entries);
    // Both doubles are shown as the 16 hex digits of their bits. Comparing these strings is exact,
    // and NaNs with equal bits compare equal, which QCOMPARE on the doubles would not give.
    const auto bits = [](const core::Combination &c) {
        return QStringLiteral("%1 %2 %3")
            .arg(std::bit_cast<quint64>(c.mean), 16, 16, QLatin1Char('0'))
            .arg(std::bit_cast<quint64>(c.sem), 16, 16, QLatin1Char('0'))
            .arg(c.n);
    };
    core::RunningCombination running;
    QVERIFY(running.empty());
    std::vector<double> means;
    std::vector<double> sems;
    std::vector<std::int64_t> ns;
    for (const Entry &e : entries) {
        running.add(e.mean, e.sem, e.n);
        means.push_back(e.mean);
        sems.push_back(e.sem);
        ns.push_back(e.n);
        // The running sums are compared with a fresh list combination after every prefix of the
        // entries.
        QCOMPARE(bits(running.combination()), bits(core::CombineEntries(means, sems, ns)));
    }
    QVERIFY(!running.empty());

    // After clear(), one entry must give exactly what a one-entry list gives.
    running.clear();
    QVERIFY(running.empty());
    const Entry &last = entries.constLast();
    running.add(last.mean, last.sem, last.n);
    QCOMPARE(bits(running.combination()),
             bits(core::CombineEntries(std::vector<double>{last.mean}, std::vector<double>{last.sem},
                                       std::vector<std::int64_t>{last.n})));
}

// Not a number once an entry is not finite, with the N still counted; cleared, finite again.
void TestCombiner::runningCombinationOfANonFiniteEntry()
{
    for (const double bad :
         {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN()}) {
        core::RunningCombination running;
        running.add(10, 1, 4);
        running.add(bad, 1, 4);
        running.add(12, 2, 4);
        QVERIFY(std::isnan(running.combination().mean));
        QVERIFY(std::isnan(running.combination().sem));
        // N = 4 + 4 + 4: the non-finite entry still counts toward the pooled size.
        QCOMPARE(running.combination().n, 12);
        // A non-finite SEM alone also makes the SEM not a number.
        running.add(1, bad, 4);
        QVERIFY(std::isnan(running.combination().sem));
        running.clear();
        running.add(10, 1, 4);
        QCOMPARE(running.combination().mean, 10.0);
        QCOMPARE(running.combination().sem, 1.0);
    }
}

void TestCombiner::degenerateSampleSizes_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("mean"); // NaN: not a number expected
    QTest::addColumn<double>("sem");
    QTest::addColumn<qint64>("n");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    // With n = 1, the mean is defined but the SEM is not a number.
    QTest::newRow("single entry with n = 1") << QList<Entry>{{7, 2, 1}} << 7.0 << nan << qint64(1);
    // With a pooled N of 0, neither the mean nor the SEM is a number.
    QTest::newRow("first entry with n = 0") << QList<Entry>{{7, 2, 0}} << nan << nan << qint64(0);
    // An entry with n = 0 adds nothing, so the result equals the second entry on its own.
    QTest::newRow("n = 0, then a real entry")
        << QList<Entry>{{7, 2, 0}, {12, 2, 10}} << 12.0 << 2.0 << qint64(10);
}

void TestCombiner::degenerateSampleSizes()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(double, mean);
    QFETCH(double, sem);
    QFETCH(qint64, n);
    core::CombinedValues result;
    for (const auto &e : entries)
        result = core::AddEntry(*m_store, e.mean, e.sem, e.n);
    QCOMPARE(result.n, n);
    QCOMPARE(std::isnan(result.mean), std::isnan(mean));
    QCOMPARE(std::isnan(result.sem), std::isnan(sem));
    if (!std::isnan(mean))
        QVERIFY(std::fabs(result.mean - mean) < 1e-12);
    if (!std::isnan(sem))
        QVERIFY(std::fabs(result.sem - sem) < 1e-12);
}

void TestCombiner::storeClosesTheDataset()
{
    core::AddEntry(*m_store, 10, 1, 10);
    core::AddEntry(*m_store, 12, 2, 10);
    const auto third = core::AddEntry(*m_store, 14, 1, 5);
    // StoreDataset returns the number of the dataset it stored, here 1.
    QCOMPARE(core::StoreDataset(*m_store), 1);

    const auto &s = *m_store;
    // 4 is three entries plus one, the same convention as gcDataCounter.
    QCOMPARE(s.gcNumberInSet[1], 4);
    QCOMPARE(s.gcDataCounter, 1);
    QCOMPARE(s.gcDataSetNumber, 2);
    QCOMPARE(s.gSigmaN, 0);
    QCOMPARE(s.gSigmaMean, 0.0);
    QCOMPARE(s.gSigmaSem, 0.0);
    // The stored values are those of the last combination.
    QCOMPARE(s.gcMeanValue[1], third.mean);
    QCOMPARE(s.gcSemValue[1], third.sem);
    QCOMPARE(s.gcNValue[1], third.n);

    const auto next = core::AddEntry(*m_store, 3, 0.5, 4);
    // Entry numbering restarts at 1 in dataset 2.
    QCOMPARE(next.entryNumber, 1);
    QCOMPARE(next.mean, 3.0);
    QCOMPARE(next.n, 4);
    QCOMPARE(s.gcMeanData[2][1], 3.0);
    QCOMPARE(s.gcMeanValue[1], third.mean); // the stored dataset is untouched
}

void TestCombiner::storeWithoutEntriesChangesNothing()
{
    core::AddEntry(*m_store, 10, 1, 10);
    core::StoreDataset(*m_store);
    const auto before = *m_store;
    // With no open entries, StoreDataset returns 0, and the whole store compares equal to before.
    QCOMPARE(core::StoreDataset(*m_store), 0);
    QCOMPARE(m_store->gcDataSetNumber, before.gcDataSetNumber);
    QCOMPARE(m_store->gcNumberInSet, before.gcNumberInSet);
    QVERIFY(*m_store == before);
}

void TestCombiner::entryLimits()
{
    auto &s = *m_store;
    // The first 100 entries are accepted; after them CheckEntry reports DatasetFull.
    for (int j = 1; j <= 100; ++j) {
        QCOMPARE(core::CheckEntry(*m_store, 1), core::EntryCheck::Accepted);
        core::AddEntry(*m_store, j, 1, 2);
    }
    QCOMPARE(core::CheckEntry(*m_store, 2), core::EntryCheck::DatasetFull);
    const auto before = s;
    // AddEntry on a full dataset returns entry number 0 and leaves the counters and sums as they
    // were.
    QCOMPARE(core::AddEntry(*m_store, 5, 1, 2).entryNumber, 0);
    QCOMPARE(s.gcDataCounter, before.gcDataCounter);
    QCOMPARE(s.gSigmaN, before.gSigmaN);
    QCOMPARE(s.gcMeanValue, before.gcMeanValue);

    QCOMPARE(core::StoreDataset(*m_store), 1);
    // 101 is 100 entries plus one.
    QCOMPARE(s.gcNumberInSet[1], 101);
    // Datasets 2 to 100 hold one entry each, and StoreDataset returns each number in turn.
    for (int i = 2; i <= 100; ++i) {
        core::AddEntry(*m_store, i, 1, 2);
        QCOMPARE(core::StoreDataset(*m_store), i);
    }
    // 101 is 100 stored datasets plus one, at which point CheckEntry reports StoreFull.
    QCOMPARE(s.gcDataSetNumber, 101);
    QCOMPARE(core::CheckEntry(*m_store, 2), core::EntryCheck::StoreFull);
    QCOMPARE(core::AddEntry(*m_store, 5, 1, 2).entryNumber, 0);
    QCOMPARE(core::StoreDataset(*m_store), 0);
    QCOMPARE(s.gcDataSetNumber, 101);
    QCOMPARE(s.gcDataCounter, 1);
}

void TestCombiner::pooledNLimit()
{
    // The limit applies to the magnitude of n: kMaxPooledN + 1 and its negative are both refused.
    QCOMPARE(core::CheckEntry(*m_store, core::kMaxPooledN + 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(*m_store, -core::kMaxPooledN - 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(*m_store, core::kMaxPooledN), core::EntryCheck::Accepted);
    const auto big = core::AddEntry(*m_store, 1, 1, core::kMaxPooledN);
    QCOMPARE(big.n, core::kMaxPooledN);
    QVERIFY(std::isfinite(big.sem));
    // With the pooled N at the limit, +1 would exceed it and is refused, while −1 lowers it and is
    // accepted, so the check is on the pooled total.
    QCOMPARE(core::CheckEntry(*m_store, 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(*m_store, -1), core::EntryCheck::Accepted);
}

void TestCombiner::truncateToInteger_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("integer");
    // Truncation is toward zero, for both signs.
    QTest::newRow("2.9 counts as 2") << 2.9 << qint64(2);
    QTest::newRow("-2.9 counts as -2") << -2.9 << qint64(-2);
    QTest::newRow("0.5 counts as 0") << 0.5 << qint64(0);
    // NaN gives 0, and values beyond the range saturate. 2^63 exceeds qint64's maximum of 2^63 −
    // 1, while −2^63 is exactly its minimum.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    QTest::newRow("beyond 64 bits") << 1e300 << std::numeric_limits<qint64>::max();
    QTest::newRow("below 64 bits") << -1e300 << std::numeric_limits<qint64>::min();
    QTest::newRow("2^63 does not fit") << 9223372036854775808.0 << std::numeric_limits<qint64>::max();
    QTest::newRow("-2^63 fits") << -9223372036854775808.0 << std::numeric_limits<qint64>::min();
}

void TestCombiner::truncateToInteger()
{
    QFETCH(double, value);
    QFETCH(qint64, integer);
    QCOMPARE(core::TruncateToInteger(value), integer);
}

// No application object is created, since these tests use no widgets.
QTEST_APPLESS_MAIN(TestCombiner)
#include "tst_combiner.moc"
