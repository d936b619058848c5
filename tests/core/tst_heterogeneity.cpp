// Cochran's Q, its p value and I^2 of a data set's entries against reference values: R's metafor (rma with
// method "FE", Q as QE, p as QEp, I2; tests/core/heterogeneityreferences.R) and, at the ends of the double
// range, exact fractions with mpmath's incomplete gamma (tests/core/exactreferences.py, HETEROGENEITY).
#include "core/heterogeneity.h"

#include <QTest>

#include <cmath>

namespace {

// One entry of a data set as the rows feed it to RunningHeterogeneity::add: a mean and its SEM. An
// SEM of 0 makes the entry count as left out.
struct Entry
{
    double mean;
    double sem;
};

// Within `relative` of the reference, or both zero.
bool Near(double value, double reference, double relative)
{
    // The exact check comes first because a relative bound around a reference of 0 allows nothing
    // else. Rows that expect p 0.0 or I2 0.0 therefore need exactly 0. Otherwise the gap is
    // relative: for the reference 0.8 at 1e-9, at most 8e-10.
    return value == reference || std::fabs(value - reference) <= relative * std::fabs(reference);
}

} // namespace

// Registers the type so that QList<Entry> can serve as a QTest data column.
Q_DECLARE_METATYPE(QList<Entry>)

class TestHeterogeneity : public QObject
{
    Q_OBJECT

private slots:
    void references_data();
    void references();
    void tooFewToCompare_data();
    void tooFewToCompare();
};

void TestHeterogeneity::references_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<double>("q");
    QTest::addColumn<double>("p");
    QTest::addColumn<double>("i2"); // a fraction
    // Counts the entries that result() should report as left out, each with an SEM of 0.
    QTest::addColumn<qint64>("leftOut");

    // metafor, to the ten digits it was printed with.
    QTest::newRow("worked case") << QList<Entry>{{10, 1}, {12, 2}} << 0.8 << 0.3710933695 << 0.0 << qint64(0);
    // With weights 1/SEM², here 1 and 0.25, the weighted mean is (10 - 3) / 1.25 = 5.6. Q is 1 ·
    // 4.4² + 0.25 · 17.6² = 96.8, and I2 is (96.8 - 1) / 96.8 = 0.98967.
    QTest::newRow("means of opposite sign")
        << QList<Entry>{{10, 1}, {-12, 2}} << 96.8 << 7.669610519e-23 << 0.9896694215 << qint64(0);
    QTest::newRow("small means and SEMs") << QList<Entry>{{2.3e-6, 4e-7}, {2.32e-6, 4.1e-7}} << 0.001219140506
                                          << 0.9721465687 << 0.0 << qint64(0);
    // The reference p of 0.0 only passes Near when the computed p is exactly 0.
    QTest::newRow("four, two far apart")
        << QList<Entry>{{10.5, 1.25}, {12.25, 0.75}, {1234.5, 5.5}, {1100.25, 4}} << 118791.3245 << 0.0
        << 0.9999747456 << qint64(0);
    QTest::newRow("p far below a double's epsilon")
        << QList<Entry>{{1234.5, 5.5}, {1100.25, 4}} << 389.6878378 << 9.679109654e-87 << 0.9974338434
        << qint64(0);
    QTest::newRow("three, one far off") << QList<Entry>{{10, 1}, {10.5, 1.5}, {30, 2}} << 84.01639344
                                        << 5.70258765e-19 << 0.976195122 << qint64(0);
    // Four degrees of freedom: I2 = (5.782392692 - 4) / 5.782392692 = 0.3082.
    QTest::newRow("five, I2 below one half")
        << QList<Entry>{{5.1, 0.3}, {4.8, 0.25}, {5.6, 0.4}, {5.0, 0.2}, {4.4, 0.35}} << 5.782392692
        << 0.2159993908 << 0.3082448368 << qint64(0);
    // Exact fractions and mpmath.
    QTest::newRow("means 1e300, SEMs 1e299")
        << QList<Entry>{{1e300, 1e299}, {1.5e300, 2e299}, {0.8e300, 1.5e299}} << 7.950819672131147
        << 0.018771606636568492 << 0.7484536082474227 << qint64(0);
    // Weights near 1e639, beyond the double range.
    QTest::newRow("subnormal SEMs") << QList<Entry>{{1e-310, 3e-320}, {1.00001e-310, 4e-320}}
                                    << 400008905.18790334 << 0.0 << 0.9999999975000556 << qint64(0);
    // Only the first two entries are kept. With weights 1 and 0.25 the weighted mean is 10.4, so Q
    // = 0.4² + 0.25 · 1.6² = 0.8. That is below the one degree of freedom, so I2 is 0.
    QTest::newRow("a SEM of 0 left out")
        << QList<Entry>{{10, 1}, {12, 2}, {50, 0}} << 0.8 << 0.37109336952269756 << 0.0 << qint64(1);
    // Q is exactly 0 here, and the row expects p 1 and I2 0 rather than anything from a division
    // by Q.
    QTest::newRow("means equal: Q 0, no heterogeneity")
        << QList<Entry>{{3, 1}, {3, 0.5}, {3, 2}} << 0.0 << 1.0 << 0.0 << qint64(0);
}

void TestHeterogeneity::references()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(double, q);
    QFETCH(double, p);
    QFETCH(double, i2);
    QFETCH(qint64, leftOut);
    // Entries are added one at a time and read back once through result(), so the same object can
    // be cleared and reused further down.
    core::RunningHeterogeneity running;
    for (const Entry &e : entries)
        running.add(e.mean, e.sem);
    const core::Heterogeneity h = running.result();
    QVERIFY(h.defined());
    QCOMPARE(h.leftOut, leftOut);
    // entries counts only the kept entries: three given with one left out gives 2.
    QCOMPARE(h.entries, entries.size() - leftOut);
    QCOMPARE(h.degreesOfFreedom, double(h.entries - 1));
    // On failure the message prints the computed value to 17 significant digits, enough to tell
    // neighbouring doubles apart. p gets the looser 1e-8 bound.
    QVERIFY2(Near(h.q, q, 1e-9), qPrintable(QString::number(h.q, 'g', 17)));
    QVERIFY2(Near(h.p, p, 1e-8), qPrintable(QString::number(h.p, 'g', 17)));
    QVERIFY2(Near(h.i2, i2, 1e-9), qPrintable(QString::number(h.i2, 'g', 17)));

    // The same after clear(): nothing of an entry before stays.
    running.clear();
    // This weight of 1e6 would dominate every row's Q if clear() kept any of it.
    running.add(1e6, 1e-3);
    running.clear();
    for (const Entry &e : entries)
        running.add(e.mean, e.sem);
    // The comparison is exact: the same entries in the same order after clear() must give the same
    // bits of Q.
    QCOMPARE(running.result().q, h.q);
}

// Rows where fewer than two entries are kept, so there is nothing to compare. This includes the
// case where every SEM is 0.
void TestHeterogeneity::tooFewToCompare_data()
{
    QTest::addColumn<QList<Entry>>("entries");
    QTest::addColumn<qint64>("leftOut");
    QTest::newRow("one entry") << QList<Entry>{{10, 1}} << qint64(0);
    QTest::newRow("two, one with SEM 0") << QList<Entry>{{10, 1}, {12, 0}} << qint64(1);
    QTest::newRow("every SEM 0") << QList<Entry>{{10, 0}, {12, 0}, {14, 0}} << qint64(3);
}

void TestHeterogeneity::tooFewToCompare()
{
    QFETCH(QList<Entry>, entries);
    QFETCH(qint64, leftOut);
    core::RunningHeterogeneity running;
    for (const Entry &e : entries)
        running.add(e.mean, e.sem);
    const core::Heterogeneity h = running.result();
    QVERIFY(!h.defined());
    // leftOut is still reported when the result is not defined.
    QCOMPARE(h.leftOut, leftOut);
}

// No QApplication is created; the checks need no event loop.
QTEST_APPLESS_MAIN(TestHeterogeneity)
#include "tst_heterogeneity.moc"
