// Student's t quantiles against published table values.
#include "core/studentt.h"

#include <QTest>

#include <cmath>

class TestStudentT : public QObject
{
    Q_OBJECT

private slots:
    void tableValues_data();
    void tableValues();
    void outsideTheDomain_data();
    void outsideTheDomain();
};

void TestStudentT::tableValues_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("df");
    QTest::addColumn<double>("expected"); // two-sided factor, to the digits the tables give

    // The published tables' values (NIST/SEMATECH e-Handbook 1.3.6.7.2: 12.706, 2.262, 3.169 …) carried to
    // ten digits by integrating the t density in 30-digit arithmetic (mpmath's regularized incomplete beta).
    QTest::newRow("95%, 1") << 0.95 << 1.0 << 12.706204736;
    QTest::newRow("95%, 2") << 0.95 << 2.0 << 4.302652730;
    QTest::newRow("95%, 9") << 0.95 << 9.0 << 2.262157163;
    QTest::newRow("95%, 29") << 0.95 << 29.0 << 2.045229642;
    QTest::newRow("95%, 120") << 0.95 << 120.0 << 1.979930405;
    QTest::newRow("99%, 10") << 0.99 << 10.0 << 3.169272673;
    QTest::newRow("90%, 5") << 0.90 << 5.0 << 2.015048373;
    QTest::newRow("99.9%, 4") << 0.999 << 4.0 << 8.610301581;
    QTest::newRow("50%, 3") << 0.50 << 3.0 << 0.764892328;
    // Very many degrees of freedom: the normal quantile 1.959963985.
    QTest::newRow("95%, 3e9") << 0.95 << 3e9 << 1.959963985;
}

void TestStudentT::tableValues()
{
    QFETCH(double, level);
    QFETCH(double, df);
    QFETCH(double, expected);
    const double factor = core::TwoSidedTFactor(level, df);
    QVERIFY2(std::fabs(factor - expected) <= 1e-9 * expected, qPrintable(QString::number(factor, 'g', 17)));
    // The one-sided form agrees.
    const double quantile = core::StudentTQuantile(1.0 - (1.0 - level) / 2.0, df);
    QVERIFY2(std::fabs(quantile - expected) <= 1e-9 * expected,
             qPrintable(QString::number(quantile, 'g', 17)));
}

void TestStudentT::outsideTheDomain_data()
{
    QTest::addColumn<double>("level");
    QTest::addColumn<double>("df");
    const double nan = std::nan("");
    QTest::newRow("level 0") << 0.0 << 5.0;
    QTest::newRow("level 1") << 1.0 << 5.0;
    QTest::newRow("level NaN") << nan << 5.0;
    QTest::newRow("df 0") << 0.95 << 0.0;
    QTest::newRow("df negative") << 0.95 << -3.0;
    QTest::newRow("df NaN") << 0.95 << nan;
}

void TestStudentT::outsideTheDomain()
{
    QFETCH(double, level);
    QFETCH(double, df);
    QVERIFY(std::isnan(core::TwoSidedTFactor(level, df)));
    QVERIFY(std::isnan(core::StudentTQuantile(level, df)));
}

QTEST_APPLESS_MAIN(TestStudentT)
#include "tst_studentt.moc"
