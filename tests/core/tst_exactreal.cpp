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
#include <optional>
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

using Sum = core::FixedSum<-1088, 72, 2, 0>;

// Whether two dyadic values are equal, whatever their exponents.
bool Equal(const core::Dyadic &a, const core::Dyadic &b)
{
    return core::Sign(a - b) == 0;
}

// A 256-bit two's complement number as a general integer.
core::BigInt FromWords(const core::Words &words)
{
    core::BigInt value = 0;
    for (std::size_t i = 4; i-- > 0;)
        value = (value << 64) | core::BigInt(words.w[i]);
    if (words.negative())
        value -= core::BigInt(1) << 256;
    return value;
}

// A finite double added to a sum as the combiner adds its terms: its significand in one limb at its
// exponent.
void AddDouble(Sum &sum, double v)
{
    const core::DoubleParts parts = core::SplitDouble(v);
    sum.add(core::FromWide(parts.significand), parts.negative, parts.e);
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
    void wordsAgainstGeneralIntegers_data();
    void wordsAgainstGeneralIntegers();
    void fixedSums_data();
    void fixedSums();
    void fixedSumsAgainstGeneralIntegers();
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

void TestExactReal::wordsAgainstGeneralIntegers_data()
{
    QTest::addColumn<int>("lowestPlace");
    QTest::addColumn<int>("highestPlace");
    QTest::addRow("decimals") << -4 << 0;
    QTest::addRow("significant digits of large and small values") << -40 << 40;
}

// A double's value rounded at a place in 128-bit words (RootSum(double)), and the same value as 2x / 2, which
// takes the estimate or the exact bounds: the two paths agree on random doubles of every size, and on
// doubles with few significant digits, which often sit on a halfway point.
void TestExactReal::wordsAgainstGeneralIntegers()
{
    QFETCH(int, lowestPlace);
    QFETCH(int, highestPlace);
    std::mt19937_64 rng(9100 + lowestPlace);
    std::uniform_int_distribution<int> places(lowestPlace, highestPlace);
    std::uniform_int_distribution<int> exponent(-60, 60);
    std::uniform_int_distribution<std::int64_t> digits(-99999, 99999);
    int wrong = 0;
    QString first;
    for (int k = 0; k < 4000; ++k) {
        const int place = places(rng);
        const double value = (k % 2 == 0) ? std::ldexp(static_cast<double>(rng() >> 11), exponent(rng)) *
                                                (rng() % 2 == 0 ? 1.0 : -1.0)
                                          : static_cast<double>(digits(rng)) / 16.0 * std::pow(10.0, place);
        const core::BigInt words = core::RootSum(value).roundedAt(place);
        const core::RootSum twice(core::ExactValue(2.0 * value), 1, core::Dyadic{}, core::BigInt(1),
                                  core::BigInt(2));
        const core::BigInt general = twice.roundedAt(place);
        if (words != general && wrong++ == 0)
            first = QStringLiteral("%1 at 1e%2: %3 and %4")
                        .arg(exactref::Text(value))
                        .arg(place)
                        .arg(QString::fromStdString(words.str()), QString::fromStdString(general.str()));
    }
    QVERIFY2(wrong == 0, qPrintable(QStringLiteral("%1 differ; first: %2").arg(wrong).arg(first)));
}

void TestExactReal::fixedSums_data()
{
    QTest::addColumn<QList<double>>("terms");
    QTest::addColumn<double>("expected");
    const double tiny = std::numeric_limits<double>::denorm_min();
    const double largest = std::numeric_limits<double>::max();
    QTest::newRow("nothing") << QList<double>{} << 0.0;
    QTest::newRow("cancelling to nothing") << QList<double>{0.1, 0.2, -0.1, -0.2} << 0.0;
    QTest::newRow("the largest doubles cancel around the smallest")
        << QList<double>{largest, tiny, largest, -largest, -largest} << tiny;
    QTest::newRow("1e300 and 1e-300 apart and back") << QList<double>{1e300, 1e-300, -1e300} << 1e-300;
    QTest::newRow("subnormals add up to a normal")
        << QList<double>{std::numeric_limits<double>::min() / 2, std::numeric_limits<double>::min() / 2}
        << std::numeric_limits<double>::min();
    QTest::newRow("2^53 + 1 - 2^53 keeps the 1") << QList<double>{0x1p53, 1.0, -0x1p53} << 1.0;
}

// Exact sums against values known exactly: whatever cancels, nothing is lost.
void TestExactReal::fixedSums()
{
    QFETCH(QList<double>, terms);
    QFETCH(double, expected);
    Sum sum;
    for (const double term : terms)
        AddDouble(sum, term);
    const Sum::Merged merged = sum.merged();
    QVERIFY(Equal(merged.value<core::BigInt>(), core::ExactValue(expected)));
    QVERIFY(Equal(core::Dyadic{core::BigInt(merged.value<core::FixedInt>().m), merged.exponent()},
                  core::ExactValue(expected)));
}

// Random terms of every size and sign, up to two limbs, among them runs that share an exponent as a data
// set's do, and enough of them to empty the buckets into the digits: the sum's general integer against the
// terms added as general integers, and its words, where it has them, against both.
void TestExactReal::fixedSumsAgainstGeneralIntegers()
{
    std::mt19937_64 rng(4242);
    std::uniform_int_distribution<std::int64_t> exponent(-1074, 860);
    std::uniform_int_distribution<int> terms(1, 300);
    int wrong = 0;
    int withWords = 0;
    for (int round = 0; round < 300; ++round) {
        Sum sum;
        core::Dyadic reference;
        // Narrow rounds keep their exponents near one another, as one data set's are, so that the words
        // hold the sum.
        const bool narrow = round % 2 == 0;
        const std::int64_t centre = exponent(rng);
        for (int k = terms(rng); k > 0; --k) {
            const std::int64_t e = narrow ? centre + static_cast<std::int64_t>(rng() % 8) : exponent(rng);
            const core::U128 magnitude = (core::U128{rng() >> (rng() % 64)} << (rng() % 52)) | rng();
            const bool negative = rng() % 2 == 0;
            sum.add(core::FromWide(magnitude), negative, e);
            const core::BigInt m = (core::BigInt(static_cast<std::uint64_t>(magnitude >> 64)) << 64) |
                                   core::BigInt(static_cast<std::uint64_t>(magnitude));
            reference = reference + core::Dyadic{negative ? core::BigInt(-m) : m, e};
        }
        const Sum::Merged merged = sum.merged();
        const core::Dyadic general = merged.value<core::BigInt>();
        bool right = Equal(general, reference);
        if (const std::optional<core::Words> words = merged.words()) {
            ++withWords;
            right = right && Equal(core::Dyadic{FromWords(*words), merged.exponent()}, reference);
        }
        if (!right)
            ++wrong;
    }
    QCOMPARE(wrong, 0);
    // Both paths were taken.
    QVERIFY(withWords > 0 && withWords < 300);
}

QTEST_APPLESS_MAIN(TestExactReal)
#include "tst_exactreal.moc"
