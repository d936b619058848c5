// The mean combiner against hand-worked cases and against pooling the raw observations.
#include "core/combiner.h"
#include "core/store.h"

#include <QTest>

#include <cmath>
#include <limits>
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
    void degenerateSampleSizes_data();
    void degenerateSampleSizes();
    void storeClosesTheDataset();
    void storeWithoutEntriesChangesNothing();
    void entryLimits();
    void pooledNLimit();
    void truncateToInteger_data();
    void truncateToInteger();
};

void TestCombiner::init()
{
    core::Module1 = core::DataStore{};
    core::ResetCombiner();
}

void TestCombiner::workedCase()
{
    const auto first = core::AddEntry(10, 1, 10);
    QCOMPARE(first.entryNumber, 1);
    QCOMPARE(first.mean, 10.0);
    QCOMPARE(first.sem, 1.0);
    QCOMPARE(first.n, 10);

    const auto second = core::AddEntry(12, 2, 10);
    QCOMPARE(second.entryNumber, 2);
    QCOMPARE(second.mean, 11.0);
    QVERIFY(std::fabs(second.sem - 1.1121340320587) < 1e-12);
    QCOMPARE(second.n, 20);

    const auto &s = core::Module1;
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
        result = core::AddEntry(e.mean, e.sem, e.n);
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
        result = core::AddEntry(e.mean, e.sem, e.n);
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
    core::AddEntry(10, 1, 10);
    core::AddEntry(12, 2, 10);
    const auto third = core::AddEntry(14, 1, 5);
    QCOMPARE(core::StoreDataset(), 1);

    const auto &s = core::Module1;
    QCOMPARE(s.gcNumberInSet[1], 4);
    QCOMPARE(s.gcDataCounter, 1);
    QCOMPARE(s.gcDataSetNumber, 2);
    QCOMPARE(s.gSigmaN, 0);
    QCOMPARE(s.gSigmaMean, 0.0);
    QCOMPARE(s.gSigmaSem, 0.0);
    QCOMPARE(s.gcMeanValue[1], third.mean);
    QCOMPARE(s.gcSemValue[1], third.sem);
    QCOMPARE(s.gcNValue[1], third.n);

    const auto next = core::AddEntry(3, 0.5, 4);
    QCOMPARE(next.entryNumber, 1);
    QCOMPARE(next.mean, 3.0);
    QCOMPARE(next.n, 4);
    QCOMPARE(s.gcMeanData[2][1], 3.0);
    QCOMPARE(s.gcMeanValue[1], third.mean); // the stored dataset is untouched
}

void TestCombiner::storeWithoutEntriesChangesNothing()
{
    core::AddEntry(10, 1, 10);
    core::StoreDataset();
    const auto before = core::Module1;
    QCOMPARE(core::StoreDataset(), 0);
    QCOMPARE(core::Module1.gcDataSetNumber, before.gcDataSetNumber);
    QCOMPARE(core::Module1.gcNumberInSet, before.gcNumberInSet);
}

void TestCombiner::entryLimits()
{
    auto &s = core::Module1;
    for (int j = 1; j <= 100; ++j) {
        QCOMPARE(core::CheckEntry(1), core::EntryCheck::Accepted);
        core::AddEntry(j, 1, 2);
    }
    QCOMPARE(core::CheckEntry(2), core::EntryCheck::DatasetFull);
    const auto before = s;
    QCOMPARE(core::AddEntry(5, 1, 2).entryNumber, 0);
    QCOMPARE(s.gcDataCounter, before.gcDataCounter);
    QCOMPARE(s.gSigmaN, before.gSigmaN);
    QCOMPARE(s.gcMeanValue, before.gcMeanValue);

    QCOMPARE(core::StoreDataset(), 1);
    QCOMPARE(s.gcNumberInSet[1], 101);
    for (int i = 2; i <= 100; ++i) {
        core::AddEntry(i, 1, 2);
        QCOMPARE(core::StoreDataset(), i);
    }
    QCOMPARE(s.gcDataSetNumber, 101);
    QCOMPARE(core::CheckEntry(2), core::EntryCheck::StoreFull);
    QCOMPARE(core::AddEntry(5, 1, 2).entryNumber, 0);
    QCOMPARE(core::StoreDataset(), 0);
    QCOMPARE(s.gcDataSetNumber, 101);
    QCOMPARE(s.gcDataCounter, 1);
}

void TestCombiner::pooledNLimit()
{
    QCOMPARE(core::CheckEntry(core::kMaxPooledN + 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(-core::kMaxPooledN - 1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(core::kMaxPooledN), core::EntryCheck::Accepted);
    const auto big = core::AddEntry(1, 1, core::kMaxPooledN);
    QCOMPARE(big.n, core::kMaxPooledN);
    QVERIFY(std::isfinite(big.sem));
    QCOMPARE(core::CheckEntry(1), core::EntryCheck::NTooLarge);
    QCOMPARE(core::CheckEntry(-1), core::EntryCheck::Accepted);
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
