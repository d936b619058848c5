// The mean combiner against hand-worked cases and against pooling the raw observations.
#include "core/combiner.h"
#include "core/numbertext.h"
#include "core/store.h"

#include <QTest>

#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <vector>

namespace {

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
    const long double d = static_cast<long double>(e.sem) * std::sqrt(static_cast<long double>(e.n - 1));
    const long double centre = static_cast<long double>(e.mean) - origin;
    std::vector<long double> xs;
    for (qint64 k = 0; k < e.n / 2; ++k) {
        xs.push_back(centre + d);
        xs.push_back(centre - d);
    }
    return xs;
}

// SEM of all observations pooled, computed the textbook way in long double.
double PooledSem(const QList<Entry> &entries)
{
    const double origin = entries.first().mean;
    std::vector<long double> all;
    for (const auto &e : entries) {
        const auto xs = Deviations(e, origin);
        all.insert(all.end(), xs.begin(), xs.end());
    }
    long double sum = 0;
    for (const auto x : all)
        sum += x;
    const long double mean = sum / all.size();
    long double squares = 0;
    for (const auto x : all)
        squares += (x - mean) * (x - mean);
    const long double n = all.size();
    return static_cast<double>(std::sqrt(squares / (n - 1)) / std::sqrt(n));
}

// 113-bit binary floating point for the exact reference: enough to hold every deviation and product of the
// cases below without rounding, and to round the quotients far below a double's last bit.
#if defined(__SIZEOF_FLOAT128__)
__extension__ typedef __float128 Quad;
#else
typedef long double Quad; // IEEE quad precision where the compiler has no __float128
#endif

Quad QuadSqrt(Quad x)
{
    if (!(x > 0))
        return x == 0 ? x : Quad(std::numeric_limits<double>::quiet_NaN());
    Quad y = std::sqrt(static_cast<double>(x));
    for (int k = 0; k < 3; ++k) // Newton steps from a double's 53 bits: 106, then full precision
        y = (y + x / y) / 2;
    return y;
}

struct Exact
{
    Quad mean;
    Quad sem;
};

// Combined mean and SEM of the pooled observations: deviations from the first mean, in quad precision.
Exact ExactCombination(const QList<Entry> &entries)
{
    const Quad origin = entries.first().mean;
    Quad N = 0;
    Quad shift = 0;
    for (const auto &e : entries) {
        N += e.n;
        shift += Quad(e.n) * (Quad(e.mean) - origin);
    }
    shift /= N;
    Quad squares = 0;
    for (const auto &e : entries) {
        const Quad dev = (Quad(e.mean) - origin) - shift;
        squares += Quad(e.n) * Quad(e.n - 1) * Quad(e.sem) * Quad(e.sem) + Quad(e.n) * dev * dev;
    }
    return {origin + shift, QuadSqrt(squares / (N * (N - 1)))};
}

QString AtFourDecimals(double value)
{
    return QString::fromStdString(core::FormatDecimal(value, core::DecimalPattern(4)));
}

// Empty when `sem` is within a few units in the last place of the exact SEM and, unless the exact value
// lies so near a rounding boundary that those few units decide it, shows the same four decimals.
QString CheckSem(double sem, Quad exact)
{
    const double nearest = static_cast<double>(exact);
    const Quad tolerance = Quad(4 * std::numeric_limits<double>::epsilon()) * exact;
    const Quad error = Quad(sem) > exact ? Quad(sem) - exact : exact - Quad(sem);
    const QString low = AtFourDecimals(static_cast<double>(exact - tolerance));
    const QString high = AtFourDecimals(static_cast<double>(exact + tolerance));
    if (error <= tolerance && (low != high || AtFourDecimals(sem) == low))
        return {};
    return QStringLiteral("SEM %1 (%2), exact %3 (%4)")
        .arg(sem, 0, 'g', 17)
        .arg(AtFourDecimals(sem))
        .arg(nearest, 0, 'g', 17)
        .arg(AtFourDecimals(nearest));
}

} // namespace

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
    void randomSweepAgainstExact_data();
    void randomSweepAgainstExact();
    void combineEntriesMatchesAddEntry();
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
    m_store = std::make_unique<core::DataStore>();
    core::ResetCombiner(*m_store);
}

void TestCombiner::workedCase()
{
    const auto first = core::AddEntry(*m_store, 10, 1, 10);
    QCOMPARE(first.entryNumber, 1);
    QCOMPARE(first.mean, 10.0);
    QCOMPARE(first.sem, 1.0);
    QCOMPARE(first.n, 10);

    const auto second = core::AddEntry(*m_store, 12, 2, 10);
    QCOMPARE(second.entryNumber, 2);
    QCOMPARE(second.mean, 11.0);
    QVERIFY(std::fabs(second.sem - 1.1121340320587) < 1e-12);
    QCOMPARE(second.n, 20);

    const auto &s = *m_store;
    QCOMPARE(s.gSigmaN, 20);
    QCOMPARE(s.gSigmaMean, 220.0);
    QCOMPARE(s.gSigmaSem, 2890.0);
    QCOMPARE(s.gcDataCounter, 3);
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
    QCOMPARE(result.n, total);
    QCOMPARE(result.mean, weighted / total);
    const double expected = PooledSem(entries);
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
    QTest::newRow("1e15 and 1e15 + 0.25") << QList<Entry>{{1e15, 0.001, 10}, {1e15 + 0.25, 0.001, 10}};
    QTest::newRow("three at 1e14, unequal n")
        << QList<Entry>{{1e14 + 0.5, 0.01, 3}, {1e14 + 0.125, 0.02, 7}, {1e14 - 0.375, 0.005, 11}};
    QTest::newRow("negative, 1e13 times the SEM")
        << QList<Entry>{{-4.4e12 - 0.03, 0.4, 9}, {-4.4e12 + 0.07, 0.2, 4}};
    QTest::newRow("first entry far below the others")
        << QList<Entry>{{1, 0.5, 3}, {1e15, 1, 4}, {1e15 + 2, 1, 4}};
    QTest::newRow("means that differ in sign") << QList<Entry>{{-3e-50, 1e-51, 6}, {5e-50, 2e-51, 8}};
    QTest::newRow("spread far above the SEMs") << QList<Entry>{{1e90, 1e60, 5}, {-1e90, 1e60, 5}};
}

// The digits shown must be those of the exact result: a mean that is a double comes out exactly, a single
// entry gives back its own mean and SEM, and every SEM is within a few units in the last place.
void TestCombiner::exactAtLargeMagnitudes()
{
    QFETCH(QList<Entry>, entries);
    core::CombinedValues result;
    for (const auto &e : entries)
        result = core::AddEntry(*m_store, e.mean, e.sem, e.n);
    const Exact exact = ExactCombination(entries);

    QCOMPARE(result.mean, static_cast<double>(exact.mean));
    QCOMPARE(AtFourDecimals(result.mean), AtFourDecimals(static_cast<double>(exact.mean)));
    if (entries.size() == 1) {
        QCOMPARE(result.mean, entries.first().mean);
        QCOMPARE(result.sem, std::fabs(entries.first().sem));
    }
    const QString wrong = CheckSem(result.sem, exact.sem);
    QVERIFY2(wrong.isEmpty(), qPrintable(wrong));
}

void TestCombiner::randomSweepAgainstExact_data()
{
    QTest::addColumn<int>("ratioExponent");
    for (int e = 0; e <= 15; ++e)
        QTest::addRow("mean about 1e%d times the SEM", e) << e;
}

// Random datasets whose means lie near a common value 10^ratioExponent times their SEMs, at magnitudes
// from 1e-80 to 1e80, checked after every entry against the exact combination.
void TestCombiner::randomSweepAgainstExact()
{
    QFETCH(int, ratioExponent);
    std::mt19937_64 rng(1000 + ratioExponent);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> entryCount(1, 6);
    std::uniform_int_distribution<qint64> sampleSize(1, 40);
    int wrongMeans = 0;
    int wrongSems = 0;
    QString firstWrong;
    for (int dataset = 0; dataset < 500; ++dataset) {
        *m_store = core::DataStore{};
        core::ResetCombiner(*m_store);
        const double sem = std::pow(10.0, -80.0 + 160.0 * unit(rng));
        const double sign = unit(rng) < 0.5 ? -1.0 : 1.0;
        const double centre = sign * sem * std::pow(10.0, ratioExponent + unit(rng));
        QList<Entry> entries;
        for (int k = entryCount(rng); k > 0; --k) {
            entries.append(
                {centre + sem * (6 * unit(rng) - 3), sem * (0.5 + 1.5 * unit(rng)), sampleSize(rng)});
            const auto &e = entries.constLast();
            const auto result = core::AddEntry(*m_store, e.mean, e.sem, e.n);
            const Exact exact = ExactCombination(entries);
            if (result.mean != static_cast<double>(exact.mean)) {
                ++wrongMeans;
                if (firstWrong.isEmpty())
                    firstWrong = QStringLiteral("mean %1, exact %2")
                                     .arg(result.mean, 0, 'g', 17)
                                     .arg(static_cast<double>(exact.mean), 0, 'g', 17);
            }
            if (result.n < 2)
                continue; // N = 1: the SEM is not a number
            if (const QString wrong = CheckSem(result.sem, exact.sem); !wrong.isEmpty()) {
                ++wrongSems;
                if (firstWrong.isEmpty())
                    firstWrong = wrong;
            }
        }
    }
    QVERIFY2(wrongMeans == 0 && wrongSems == 0,
             qPrintable(QStringLiteral("%1 wrong means, %2 wrong SEMs; first: %3")
                            .arg(wrongMeans)
                            .arg(wrongSems)
                            .arg(firstWrong)));
}

// The pure function on a list gives what AddEntry shows for the same entries.
void TestCombiner::combineEntriesMatchesAddEntry()
{
    const std::vector<double> means{1e15, 1e15 + 0.25, 1e15 - 0.5};
    const std::vector<double> sems{0.001, 0.002, -0.003};
    const std::vector<std::int64_t> ns{10, 4, 7};
    core::CombinedValues added;
    for (std::size_t k = 0; k < means.size(); ++k)
        added = core::AddEntry(*m_store, means[k], sems[k], ns[k]);
    const auto combined = core::CombineEntries(means, sems, ns);
    QCOMPARE(combined.mean, added.mean);
    QCOMPARE(combined.sem, added.sem);
    QCOMPARE(combined.n, added.n);
    QCOMPARE(combined.n, 21);

    const auto single = core::CombineEntries(std::vector<double>{-2.5}, std::vector<double>{0.75},
                                             std::vector<std::int64_t>{12});
    QCOMPARE(single.mean, -2.5);
    QCOMPARE(single.sem, 0.75);
    QCOMPARE(single.n, 12);
}

void TestCombiner::degenerateSampleSizes_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("mean"); // NaN: not a number expected
    QTest::addColumn<double>("sem");
    QTest::addColumn<qint64>("n");
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    QTest::newRow("single entry with n = 1") << QList<Entry>{{7, 2, 1}} << 7.0 << nan << qint64(1);
    QTest::newRow("first entry with n = 0") << QList<Entry>{{7, 2, 0}} << nan << nan << qint64(0);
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
    QCOMPARE(core::StoreDataset(*m_store), 1);

    const auto &s = *m_store;
    QCOMPARE(s.gcNumberInSet[1], 4);
    QCOMPARE(s.gcDataCounter, 1);
    QCOMPARE(s.gcDataSetNumber, 2);
    QCOMPARE(s.gSigmaN, 0);
    QCOMPARE(s.gSigmaMean, 0.0);
    QCOMPARE(s.gSigmaSem, 0.0);
    QCOMPARE(s.gcMeanValue[1], third.mean);
    QCOMPARE(s.gcSemValue[1], third.sem);
    QCOMPARE(s.gcNValue[1], third.n);

    const auto next = core::AddEntry(*m_store, 3, 0.5, 4);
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
    QCOMPARE(core::StoreDataset(*m_store), 0);
    QCOMPARE(m_store->gcDataSetNumber, before.gcDataSetNumber);
    QCOMPARE(m_store->gcNumberInSet, before.gcNumberInSet);
    QVERIFY(*m_store == before);
}

void TestCombiner::entryLimits()
{
    auto &s = *m_store;
    for (int j = 1; j <= 100; ++j) {
        QCOMPARE(core::CheckEntry(*m_store, 1), core::EntryCheck::Accepted);
        core::AddEntry(*m_store, j, 1, 2);
    }
    QCOMPARE(core::CheckEntry(*m_store, 2), core::EntryCheck::DatasetFull);
    const auto before = s;
    QCOMPARE(core::AddEntry(*m_store, 5, 1, 2).entryNumber, 0);
    QCOMPARE(s.gcDataCounter, before.gcDataCounter);
    QCOMPARE(s.gSigmaN, before.gSigmaN);
    QCOMPARE(s.gcMeanValue, before.gcMeanValue);

    QCOMPARE(core::StoreDataset(*m_store), 1);
    QCOMPARE(s.gcNumberInSet[1], 101);
    for (int i = 2; i <= 100; ++i) {
        core::AddEntry(*m_store, i, 1, 2);
        QCOMPARE(core::StoreDataset(*m_store), i);
    }
    QCOMPARE(s.gcDataSetNumber, 101);
    QCOMPARE(core::CheckEntry(*m_store, 2), core::EntryCheck::StoreFull);
    QCOMPARE(core::AddEntry(*m_store, 5, 1, 2).entryNumber, 0);
    QCOMPARE(core::StoreDataset(*m_store), 0);
    QCOMPARE(s.gcDataSetNumber, 101);
    QCOMPARE(s.gcDataCounter, 1);
}

void TestCombiner::pooledNLimit()
{
    QCOMPARE(core::CheckEntry(*m_store, core::kMaxPooledN + 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(*m_store, -core::kMaxPooledN - 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(*m_store, core::kMaxPooledN), core::EntryCheck::Accepted);
    const auto big = core::AddEntry(*m_store, 1, 1, core::kMaxPooledN);
    QCOMPARE(big.n, core::kMaxPooledN);
    QVERIFY(std::isfinite(big.sem));
    QCOMPARE(core::CheckEntry(*m_store, 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(*m_store, -1), core::EntryCheck::Accepted);
}

void TestCombiner::truncateToInteger_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<qint64>("integer");
    QTest::newRow("2.9 counts as 2") << 2.9 << qint64(2);
    QTest::newRow("-2.9 counts as -2") << -2.9 << qint64(-2);
    QTest::newRow("0.5 counts as 0") << 0.5 << qint64(0);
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

QTEST_APPLESS_MAIN(TestCombiner)
#include "tst_combiner.moc"
