// Rendering numbers as text and reading them back.
#include "core/numbertext.h"
#include "tiecases.h"

#include <QTest>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <random>

namespace {
// The non-finite inputs and results shared by the rows below.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// The core functions return std::string; this turns it into a QString so that QCOMPARE can print
// both sides.
QString Q(const std::string &s)
{
    return QString::fromStdString(s);
}

// A random double drawn from all bit patterns (so subnormals, huge and tiny values all occur).
double AnyDouble(std::mt19937_64 &rng)
{
    // Any 64 random bits are reinterpreted as a double, so NaNs and infinities occur too. A caller
    // that needs a finite value has to skip those.
    return std::bit_cast<double>(rng());
}
} // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void decimalPattern_data();
    void decimalPattern();
    void formatDecimal_data();
    void formatDecimal();
    void integerText_data();
    void integerText();
    void realText_data();
    void realText();
    void numberFromText_data();
    void numberFromText();
    void classifyNumberText_data();
    void classifyNumberText();
    void classifyCommas_data();
    void classifyCommas();
    void realTextReadsBackExactly();
    void formatDecimalReadsBackWithinHalfADecimal();
    void numberFromTextOnArbitraryBytes();
};

// The pattern is six '#' characters, then a point and one '0' for each decimal. With 0 places
// there is no point.
void TestNumberText::decimalPattern_data()
{
    QTest::addColumn<qint64>("places");
    QTest::addColumn<QString>("pattern");
    QTest::newRow("0") << qint64(0) << "######";
    QTest::newRow("1") << qint64(1) << "######.0";
    QTest::newRow("2") << qint64(2) << "######.00";
    QTest::newRow("3") << qint64(3) << "######.000";
    QTest::newRow("4") << qint64(4) << "######.0000";
}

void TestNumberText::decimalPattern()
{
    QFETCH(qint64, places);
    QFETCH(QString, pattern);
    QCOMPARE(Q(core::DecimalPattern(places)), pattern);
}

void TestNumberText::formatDecimal_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<int>("places");
    QTest::addColumn<QString>("text");
    QTest::newRow("integer gets zero decimals") << 11.0 << 3 << "11.000";
    QTest::newRow("combined SEM of the worked case") << 1.1121340320587 << 3 << "1.112";
    QTest::newRow("no point for 0 decimals") << 10.4 << 0 << "10";
    // Ties at the decimal being kept round away from zero, on both signs.
    QTest::newRow("halfway 2.5 rounds away from zero") << 2.5 << 0 << "3";
    QTest::newRow("halfway -2.5 rounds away from zero") << -2.5 << 0 << "-3";
    QTest::newRow("halfway 0.125 at 2 decimals") << 0.125 << 2 << "0.13";
    // Rounding works on the stored binary value, not on the decimal that was typed. 2.675 is held
    // just below the tie and rounds down, while 0.0005 is held just above and rounds up.
    QTest::newRow("2.675 is stored below halfway") << 2.675 << 2 << "2.67";
    QTest::newRow("1.0005 is stored below halfway") << 1.0005 << 3 << "1.000";
    QTest::newRow("0.0005 is stored above halfway") << 0.0005 << 3 << "0.001";
    QTest::newRow("leading zero below 1") << 0.5 << 3 << "0.500";
    QTest::newRow("negative below 1") << -0.25 << 1 << "-0.3";
    // A value that rounds to zero loses its minus sign, and so does -0.0 below.
    QTest::newRow("rounds to zero: no minus") << -0.0004 << 3 << "0.000";
    QTest::newRow("negative zero") << -0.0 << 2 << "0.00";
    QTest::newRow("zero, 0 decimals") << 0.0 << 0 << "0";
    // The carry runs through every digit and adds one in front: 9.9996 becomes 10.000.
    QTest::newRow("carry into a new digit") << 9.9996 << 3 << "10.000";
    QTest::newRow("carry at 0 decimals") << 99.5 << 0 << "100";
    QTest::newRow("more than six integer digits") << 123456789.125 << 2 << "123456789.13";
    QTest::newRow("1e20") << 1e20 << 2 << "100000000000000000000.00";
    // Even the smallest subnormal prints as zeros at the given decimals, with no exponent form.
    QTest::newRow("tiny") << 1e-300 << 4 << "0.0000";
    QTest::newRow("smallest subnormal, negative") << -4.9e-324 << 4 << "0.0000";
    QTest::newRow("NaN") << kNaN << 3 << "NaN";
    QTest::newRow("Inf") << kInf << 3 << "Inf";
    QTest::newRow("-Inf") << -kInf << 0 << "-Inf";
    // The halfway points and their neighbours that significant digits are checked on too.
    for (const tiecases::TieCase &c : tiecases::kTieCases) {
        // Only tie cases whose place is 0 or negative are used. Its negation is the number of
        // decimals: place -2 becomes 2 decimals, with the expected text from PlainDecimal.
        if (c.place <= 0)
            QTest::addRow("shared: %s", c.name) << c.value << -c.place << Q(tiecases::PlainDecimal(c));
    }
}

void TestNumberText::formatDecimal()
{
    QFETCH(double, value);
    QFETCH(int, places);
    QFETCH(QString, text);
    // FormatDecimal takes a pattern rather than a count, so each row goes through DecimalPattern
    // first.
    QCOMPARE(Q(core::FormatDecimal(value, core::DecimalPattern(places))), text);
}

void TestNumberText::integerText_data()
{
    QTest::addColumn<qint64>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("positive") << qint64(20) << "20";
    QTest::newRow("negative") << qint64(-5) << "-5";
    QTest::newRow("largest") << std::numeric_limits<qint64>::max() << "9223372036854775807";
    // The smallest qint64 has no positive counterpart, so its text cannot come from negating it.
    QTest::newRow("smallest") << std::numeric_limits<qint64>::min() << "-9223372036854775808";
}

void TestNumberText::integerText()
{
    QFETCH(qint64, value);
    QFETCH(QString, text);
    QCOMPARE(Q(core::IntegerText(value)), text);
}

void TestNumberText::realText_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("12.5") << 12.5 << "12.5";
    QTest::newRow("0.1") << 0.1 << "0.1";
    QTest::newRow("integer") << 100.0 << "100";
    QTest::newRow("negative") << -3.25 << "-3.25";
    // Unlike FormatDecimal, RealText switches to exponent form for large values.
    QTest::newRow("1e20") << 1e20 << "1e+20";
    QTest::newRow("zero") << 0.0 << "0";
    QTest::newRow("NaN") << kNaN << "NaN";
    // A NaN with its sign bit set still reads "NaN", with no minus.
    QTest::newRow("negative NaN") << -kNaN << "NaN";
    QTest::newRow("Inf") << kInf << "Inf";
    QTest::newRow("-Inf") << -kInf << "-Inf";
}

void TestNumberText::realText()
{
    QFETCH(double, value);
    QFETCH(QString, text);
    QCOMPARE(Q(core::RealText(value)), text);
}

// The reader takes the longest number at the start of the text, after leading spaces, and gives 0
// when there is none. Placeholder words, letters first and a lone sign or point all read as 0.
void TestNumberText::numberFromText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");
    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("placeholder Mean") << "Mean" << 0.0;
    QTest::newRow("placeholder SEM") << "SEM" << 0.0;
    QTest::newRow("placeholder n") << "n" << 0.0;
    QTest::newRow("initial text Mean1") << "Mean1" << 0.0;
    QTest::newRow("pop-up row 0") << "0" << 0.0;
    QTest::newRow("pop-up row 4") << "4" << 4.0;
    QTest::newRow("decimal") << "12.5" << 12.5;
    QTest::newRow("leading point") << ".5" << 0.5;
    QTest::newRow("trailing point") << "5." << 5.0;
    QTest::newRow("exponent") << "1e5" << 1e5;
    QTest::newRow("exponent with sign") << "2.5E-3" << 2.5e-3;
    // An exponent marker with no digits after it is not part of the number, so only the mantissa
    // before it is read.
    QTest::newRow("dangling e reads the mantissa") << "1e" << 1.0;
    QTest::newRow("dangling e and sign") << "1e+" << 1.0;
    QTest::newRow("leading spaces") << "   7" << 7.0;
    QTest::newRow("minus") << "-3" << -3.0;
    QTest::newRow("plus") << "+3" << 3.0;
    QTest::newRow("sign alone") << "-" << 0.0;
    QTest::newRow("point alone") << "." << 0.0;
    QTest::newRow("trailing text ignored") << "12.5abc" << 12.5;
    // The comma ends the number: "1,5" reads as 1.
    QTest::newRow("comma is no decimal point") << "1,5" << 1.0;
    QTest::newRow("letters first") << "abc5" << 0.0;
    QTest::newRow("placeholder then digit") << "Mean5" << 0.0;
    QTest::newRow("no hexadecimal") << "0x10" << 0.0;
    // A carriage return after the digits ends the number like any other character.
    QTest::newRow("carriage return ends the number") << "3\r" << 3.0;
    QTest::newRow("NaN") << "NaN" << kNaN;
    QTest::newRow("nan, lower case") << "nan" << kNaN;
    QTest::newRow("Inf") << "Inf" << kInf;
    QTest::newRow("-inf") << "-inf" << -kInf;
    QTest::newRow("Infinity") << "INFINITY" << kInf;
    QTest::newRow("overflow") << "1e400" << kInf;
    QTest::newRow("negative overflow") << "-1e400" << -kInf;
    // A 1 followed by 400 zeros overflows through its digits alone, with no exponent.
    QTest::newRow("overflow by digits") << ("1" + QString(400, '0')) << kInf;
    QTest::newRow("underflow") << "1e-400" << 0.0;
    // The exponent has more digits than a 64-bit integer holds, yet a zero mantissa still gives 0.
    QTest::newRow("huge exponent of zero") << "0e99999999999999999999" << 0.0;
    // The exponent alone is beyond the double range, but together with the small mantissa the
    // value is 1e304. The two must be combined before range is judged.
    QTest::newRow("small mantissa, large exponent") << "0.000001e310" << 1e304;
    QTest::newRow("largest double") << "1.7976931348623157e308" << std::numeric_limits<double>::max();
    QTest::newRow("smallest subnormal")
        << "4.9406564584124654e-324" << std::numeric_limits<double>::denorm_min();
}

void TestNumberText::numberFromText()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    const double read = core::NumberFromText(text.toStdString());
    // NaN never equals itself, so it is checked by kind only. Other values are compared bit by
    // bit, which also tells +0.0 from -0.0, as in the underflow row.
    if (std::isnan(value)) {
        QVERIFY(std::isnan(read));
    } else {
        QCOMPARE(std::bit_cast<quint64>(read), std::bit_cast<quint64>(value));
    }
}

// WholeNumber when the whole text, apart from surrounding whitespace, is one number.
// NumberThenOther when a number starts the text but more follows. NotANumber when the text does
// not start with a number at all.
void TestNumberText::classifyNumberText_data()
{
    using Kind = core::NumberTextKind;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    // The enum is stored as int because the data column is declared int.
    const auto row = [](const char *name, const char *text, Kind kind) {
        QTest::newRow(name) << QString::fromUtf8(text) << int(kind);
    };
    row("plain number", "12.5", Kind::WholeNumber);
    row("spaces around", "  12.5  ", Kind::WholeNumber);
    // Tabs, carriage returns and line feeds after the number still count as a whole number.
    row("tab and line end after", "7\t\r\n", Kind::WholeNumber);
    row("trailing point", "5.", Kind::WholeNumber);
    row("leading point", ".5", Kind::WholeNumber);
    row("exponent", "-2.5E-3", Kind::WholeNumber);
    row("Infinity", "-Infinity", Kind::WholeNumber);
    row("NaN", "NaN", Kind::WholeNumber);
    row("decimal comma", "45,25", Kind::NumberThenOther);
    row("thousands comma", "1,350", Kind::NumberThenOther);
    row("letters after", "3.5abc", Kind::NumberThenOther);
    row("second point", "1.2.3", Kind::NumberThenOther);
    row("two numbers", "12 34", Kind::NumberThenOther);
    row("dangling exponent", "1e", Kind::NumberThenOther);
    row("dangling exponent sign", "1e+", Kind::NumberThenOther);
    // "Infinit" starts with "Inf", which reads as a number, so the leftover letters make it
    // NumberThenOther.
    row("Inf with more letters", "Infinit", Kind::NumberThenOther);
    row("hexadecimal", "0x10", Kind::NumberThenOther);
    row("empty", "", Kind::NotANumber);
    row("only spaces", "   ", Kind::NotANumber);
    row("placeholder Mean", "Mean", Kind::NotANumber);
    row("placeholder SEM", "SEM", Kind::NotANumber);
    row("placeholder n", "n", Kind::NotANumber);
    row("placeholder then digit", "Mean5", Kind::NotANumber);
    row("point alone", ".", Kind::NotANumber);
    row("sign alone", "-", Kind::NotANumber);
    row("comma first", ",5", Kind::NotANumber);
    // Whitespace after the number is allowed, but a line end before it is not skipped. The text
    // then does not start with a number.
    row("line end first", "\r5", Kind::NotANumber);
}

void TestNumberText::classifyNumberText()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QCOMPARE(int(core::ClassifyNumberText(text.toStdString())), kind);
}

// The rows expect ThousandsGroups when the digits before the first comma are 1 to 3 and do not
// start with 0, and every comma is followed by exactly three digits. Other commas that are
// followed by a digit give DecimalComma. A comma followed by no digit, or no comma at all, gives
// None.
void TestNumberText::classifyCommas_data()
{
    using Kind = core::CommaKind;
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("kind");
    const auto row = [](const char *name, const char *text, Kind kind) {
        QTest::newRow(name) << QString::fromUtf8(text) << int(kind);
    };
    row("one group", "1,000", Kind::ThousandsGroups);
    row("three digits before the group", "350,000", Kind::ThousandsGroups);
    row("two groups", "12,345,678", Kind::ThousandsGroups);
    row("groups then decimals", "1,000.5", Kind::ThousandsGroups);
    row("groups then letters", "1,000abc", Kind::ThousandsGroups);
    row("signed and spaced", " -1,000", Kind::ThousandsGroups);
    row("comma then one digit", "1,5", Kind::DecimalComma);
    row("comma then two digits", "45,25", Kind::DecimalComma);
    row("comma then four digits", "1,2345", Kind::DecimalComma);
    row("four digits before three", "1234,567", Kind::DecimalComma);
    row("zero before three digits", "0,500", Kind::DecimalComma);
    // A later comma followed by only one digit turns the whole text into a decimal comma, even
    // after a valid group.
    row("group then a short one", "1,000,5", Kind::DecimalComma);
    row("group then a long one", "1,000,0000", Kind::DecimalComma);
    row("points group, comma decimal", "1.234,5", Kind::DecimalComma);
    row("decimals then three after a comma", "1.5,000", Kind::DecimalComma);
    row("comma after letters", "3x,5", Kind::DecimalComma);
    row("group then a decimal comma after letters", "1,000 2,5", Kind::DecimalComma);
    row("letters", "3.5abc", Kind::None);
    row("second point", "1.2.3", Kind::None);
    row("two numbers", "10 5", Kind::None);
    row("comma before no digit", "5,x5", Kind::None);
    row("plain number", "12.5", Kind::None);
}

// The advice on a refused text rests on this: a point for a decimal comma, no separators for groups.
void TestNumberText::classifyCommas()
{
    QFETCH(QString, text);
    QFETCH(int, kind);
    QCOMPARE(int(core::ClassifyCommas(text.toStdString())), kind);
}

void TestNumberText::realTextReadsBackExactly()
{
    // The fixed seed makes every run draw the same 200000 doubles, so a failure can be reproduced.
    std::mt19937_64 rng(20261212);
    for (int k = 0; k < 200000; ++k) {
        const double x = AnyDouble(rng);
        if (!std::isfinite(x))
            continue;
        const std::string text = core::RealText(x);
        const double back = core::NumberFromText(text);
        // The text must carry enough digits for the exact bits to come back, including the sign of
        // a zero.
        if (std::bit_cast<quint64>(back) != std::bit_cast<quint64>(x))
            QFAIL(qPrintable(QStringLiteral("%1 read back differently").arg(Q(text))));
    }
}

void TestNumberText::formatDecimalReadsBackWithinHalfADecimal()
{
    std::mt19937_64 rng(7);
    std::uniform_real_distribution<double> exponent(-12.0, 18.0);
    for (int k = 0; k < 100000; ++k) {
        // Magnitudes from 1e-12 to 1e18 with a random sign, spread evenly over the decades.
        const double x = (rng() % 2 ? -1.0 : 1.0) * std::pow(10.0, exponent(rng));
        const int places = int(rng() % 5);
        const std::string text = core::FormatDecimal(x, core::DecimalPattern(places));
        const double back = core::NumberFromText(text);
        const double ulp = std::nextafter(std::fabs(x), kInf) - std::fabs(x);
        // Half a unit in the last decimal shown, plus two ulps of x. For x near 1e18 the ulp is
        // 128 and dominates. At 2 decimals for small x the bound is about 0.005.
        const double allowed = 0.5 * std::pow(10.0, -places) + 2 * ulp;
        // Written as the negation of <= so that a NaN read-back fails as well.
        if (!(std::fabs(back - x) <= allowed))
            QFAIL(qPrintable(
                QStringLiteral("%1 at %2 decimals gave %3").arg(x, 0, 'g', 17).arg(places).arg(Q(text))));
    }
}

void TestNumberText::numberFromTextOnArbitraryBytes()
{
    // Each text lives in a heap block of exactly its own length, with no terminator, so that reading
    // past its end touches memory that is not the text's (and is caught by the address sanitizer).
    std::mt19937_64 rng(99);
    // Characters that number reading reacts to, plus some others. Subtracting 1 from sizeof drops
    // the array's terminator from the choice.
    const char alphabet[] = "0123456789.eE+- \tnaNiIfFty\r,x";
    for (int k = 0; k < 100000; ++k) {
        // Lengths run from 0 to 23. A length of 0 gives a valid empty block and an empty view.
        const std::size_t length = rng() % 24;
        auto bytes = std::make_unique<char[]>(length);
        for (std::size_t i = 0; i < length; ++i)
            bytes[i] = rng() % 4 ? alphabet[rng() % (sizeof alphabet - 1)] : char(rng());
        const double value = core::NumberFromText(std::string_view(bytes.get(), length));
        // The same bytes followed by more number characters: a reader that looked past the end would
        // see them and read a different value.
        const std::string followed = std::string(bytes.get(), length) + "123e5";
        // The view has the original length but lies over the longer string, so only a reader that
        // goes past the end can see "123e5".
        const double again = core::NumberFromText(std::string_view(followed.data(), length));
        if (std::bit_cast<quint64>(value) != std::bit_cast<quint64>(again) &&
            !(std::isnan(value) && std::isnan(again)))
            QFAIL(qPrintable(QStringLiteral("text of %1 bytes read past its end").arg(length)));
    }
}

QTEST_APPLESS_MAIN(TestNumberText)
#include "tst_numbertext.moc"
