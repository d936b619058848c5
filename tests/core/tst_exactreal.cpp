// The exact arithmetic of core/exactreal.h checked against exact rationals: RootSum's roundings, whichever
// of its paths decides them (128-bit words for doubles, the long double estimate, the exact bounds), on
// values put next to the halfway points where the paths part.
#include "core/exactreal.h"
#include "exactreference.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace {

using exactref::Exact;
using exactref::Integer;
using exactref::Rational;

Rational PowerOfTen(std::int64_t k)
{
    const Integer power = boost::multiprecision::pow(Integer(10), static_cast<unsigned>(k < 0 ? -k : k));
    return k >= 0 ? Rational(power) : Rational(1, power);
}

// The exact real (a + sign sqrt(r)) / d of a RootSum, r = b / c.
struct Real
{
    Rational a;
    int sign = 1;
    Rational r;
    Rational d = 1;
};

// The sign of sqrt(r) - u.
int CompareRoot(const Rational &r, const Rational &u)
{
    if (u < 0)
        return 1;
    const Rational difference = r - u * u;
    return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
}

// The sign of x - bound, with no rounding: moved to the root's side and compared as squares.
int Compare(const Real &x, const Rational &bound)
{
    const Rational scaled = bound * x.d;
    if (x.r == 0) {
        const Rational difference = x.a - scaled;
        return difference > 0 ? 1 : (difference < 0 ? -1 : 0);
    }
    return x.sign > 0 ? CompareRoot(x.r, scaled - x.a) : -CompareRoot(x.r, x.a - scaled);
}

// Whether `rounded` units of 10^place is x rounded half away from zero.
bool IsRoundedAt(const Real &x, const Integer &rounded, std::int64_t place)
{
    const Rational unit = PowerOfTen(place);
    const Rational low = (Rational(rounded) - Rational(1, 2)) * unit;
    const Rational high = (Rational(rounded) + Rational(1, 2)) * unit;
    const int fromLow = Compare(x, low);
    const int fromHigh = Compare(x, high);
    if (rounded > 0)
        return fromLow >= 0 && fromHigh < 0;
    if (rounded < 0)
        return fromLow > 0 && fromHigh <= 0;
    return fromLow > 0 && fromHigh < 0;
}

// Whether d is the double nearest x, ties to even.
bool IsNearest(const Real &x, double d)
{
    if (!std::isfinite(d))
        return false;
    const double below = std::nextafter(d, -std::numeric_limits<double>::infinity());
    const double above = std::nextafter(d, std::numeric_limits<double>::infinity());
    const int fromLow = Compare(x, (Exact(d) + Exact(below)) / 2);
    const int fromHigh = Compare(x, (Exact(d) + Exact(above)) / 2);
    const bool even = exactref::EvenSignificand(d);
    return (fromLow > 0 || (fromLow == 0 && even)) && (fromHigh < 0 || (fromHigh == 0 && even));
}

int ExactSign(const Real &x)
{
    return Compare(x, 0);
}

} // namespace

class TestExactReal : public QObject
{
    Q_OBJECT

private slots:
    void doubleRoundedAt_data();
    void doubleRoundedAt();
    void rootSumNearTies_data();
    void rootSumNearTies();
};

void TestExactReal::doubleRoundedAt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("place");
    QTest::addColumn<QString>("expected");

    QTest::newRow("an exact tie goes up") << 2.5 << 0 << "3";
    QTest::newRow("a negative tie goes down") << -2.5 << 0 << "-3";
    QTest::newRow("0.125 at 1e-2") << 0.125 << -2 << "13";
    // The double 0.995 lies just below the halfway point.
    QTest::newRow("0.995 at 1e-2") << 0.995 << -2 << "99";
    QTest::newRow("one ulp above 0.5") << std::nextafter(0.5, 1.0) << 0 << "1";
    QTest::newRow("one ulp below 0.5") << std::nextafter(0.5, 0.0) << 0 << "0";
    QTest::newRow("9.9995 at 1e-3 lies just below half") << 9.9995 << -3 << "9999";
    QTest::newRow("9.99951 at 1e-3 carries") << 9.99951 << -3 << "10000";
    QTest::newRow("1234.5 at the tens") << 1234.5 << 1 << "123";
    QTest::newRow("1250 at the hundreds") << 1250.0 << 2 << "13";
    QTest::newRow("-0 is 0") << -0.0 << -3 << "0";
    QTest::newRow("the smallest subnormal at 1e-300")
        << std::numeric_limits<double>::denorm_min() << -300 << "0";
    QTest::newRow("1e300 at 1e290") << 1e300 << 290 << "10000000000";
    QTest::newRow("2^60 at 1e-19") << 0x1p60 << -19 << "11529215046068469760000000000000000000";
    QTest::newRow("the largest double at 1e308") << std::numeric_limits<double>::max() << 308 << "2";
}

// Exactly rounded, on the words' path and beyond it.
void TestExactReal::doubleRoundedAt()
{
    QFETCH(double, value);
    QFETCH(int, place);
    QFETCH(QString, expected);
    QCOMPARE(QString::fromStdString(core::RootSum(value).roundedAt(place).str()), expected);
}

void TestExactReal::rootSumNearTies_data()
{
    QTest::addColumn<int>("place");
    for (const int place : {-4, -3, 0, 2, -12, 18, -40, 40})
        QTest::addRow("at 1e%d", place) << place;
}

// Random RootSums whose values lie next to a halfway point of the place, or on one: a double a near the point
// times d, and a root that is nothing, the rest of the way to the point (so that the sum is off it by the
// last bits of a double far smaller than the value), a term of the value's size, or an exact 1/2. Each is
// rounded at the place and to the nearest double, and both and its sign checked against the exact value.
void TestExactReal::rootSumNearTies()
{
    QFETCH(int, place);
    std::mt19937_64 rng(7000 + place);
    std::uniform_int_distribution<std::int64_t> whole(-2'000'000, 2'000'000);
    std::uniform_int_distribution<std::int64_t> count(1, 5000);
    std::uniform_int_distribution<int> kind(0, 3);
    std::uniform_int_distribution<int> offset(-3, 3);
    const auto nudged = [&](double x) {
        for (int step = offset(rng); step != 0; step += step > 0 ? -1 : 1)
            x = std::nextafter(x, step > 0 ? std::numeric_limits<double>::infinity()
                                           : -std::numeric_limits<double>::infinity());
        return x;
    };
    int wrong = 0;
    QString first;
    for (int k = 0; k < 400; ++k) {
        const std::int64_t d = count(rng);
        const Rational halfway = (Rational(whole(rng)) + Rational(1, 2)) * PowerOfTen(place);
        const Rational target = halfway * d;
        double a = target.convert_to<double>();
        double root = 0.0;
        int sign = 1;
        double c = 1.0;
        switch (kind(rng)) {
        case 0:
            a = nudged(a);
            break;
        case 1: {
            const double rest = Rational(target - Exact(a)).convert_to<double>();
            sign = rest < 0 ? -1 : 1;
            root = nudged(std::fabs(rest));
            break;
        }
        case 2:
            root = std::fabs(a) * 0.25;
            sign = offset(rng) < 0 ? -1 : 1;
            c = 3.0; // b / c = root^2: an irrational root
            break;
        default:
            root = 0.5;
            sign = offset(rng) < 0 ? -1 : 1;
            break;
        }
        const core::Dyadic b = core::ExactValue(root) * core::ExactValue(root) * core::ExactValue(c);
        const core::RootSum value(core::ExactValue(a), sign, b, core::BigInt(c), core::BigInt(d));
        const Real exact{Exact(a), sign, Exact(root) * Exact(root), Rational(d)};
        const core::BigInt rounded = value.roundedAt(place);
        QString fault;
        if (!IsRoundedAt(exact, Integer(rounded.str()), place))
            fault = QStringLiteral("rounded %1").arg(QString::fromStdString(rounded.str()));
        const double nearest = value.nearest();
        if (!IsNearest(exact, nearest))
            fault += QStringLiteral(" nearest %1").arg(exactref::Text(nearest));
        if (value.sign() != ExactSign(exact))
            fault += QStringLiteral(" sign %1").arg(value.sign());
        if (!fault.isEmpty() && wrong++ == 0)
            first = QStringLiteral("a %1, root %2, d %3: %4")
                        .arg(exactref::Text(a), exactref::Text(root))
                        .arg(d)
                        .arg(fault);
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 wrong; first: %2").arg(wrong).arg(first)));
}

QTEST_APPLESS_MAIN(TestExactReal)
#include "tst_exactreal.moc"
