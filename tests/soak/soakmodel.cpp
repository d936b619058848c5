/*
 * Builds the expected results that the soak checks compare against, using the data store and
 * report code. BuildExpectedStore copies a Model into a zeroed DataStore with 1-based rows.
 * ExpectedReportFile renders that store as report-file bytes. CheckCombinedValues recomputes the
 * combined mean and SEM in long double and allows a tolerance sized to the data. RatioReference
 * and CheckShownResult do the same for the twelve two-sample results and their rounded text. Each
 * check returns an empty string on a pass and a message otherwise.
 */
#include "soakmodel.h"

#include "common/widgettext.h"
#include "core/numbertext.h"
#include "reporttext/reporttext.h"

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>

namespace soak {

[[noreturn]] void Fail(const QString &what)
{
    throw SoakFailure{what};
}

QString Num(double value)
{
    // Seventeen significant digits, enough to tell any two different doubles apart in a failure
    // message.
    return QString::number(value, 'g', 17);
}

QString Quoted(const QString &text)
{
    QString shown = text;
    // Carriage returns become a visible backslash-r so that a mismatch in line ends shows in the
    // message.
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

double Read(const QString &text)
{
    return core::NumberFromText(text.toStdString());
}

QString MisreadMessage(const QString &fieldName, const QString &text)
{
    // Only text that starts with a number and then has something else gets a message; anything
    // else gives an empty string.
    if (core::ClassifyNumberText(text.toStdString()) != core::NumberTextKind::NumberThenOther)
        return {};
    // The model's own reading of the commas, by pattern: groups of thousands after 1 to 3 leading digits
    // (not starting with 0) and no other comma before a digit; else any comma before a digit is decimal.
    static const QRegularExpression grouped(
        QStringLiteral("^[ \t]*[+-]?[1-9][0-9]{0,2}(,[0-9]{3})+(?![0-9])"));
    static const QRegularExpression commaDigit(QStringLiteral(",[0-9]"));
    const QRegularExpressionMatch groups = grouped.match(text);
    QString advice = QStringLiteral("Type only the number.");
    // "1,234,567" takes the thousands advice. "1,5" fails the group pattern and gets the decimal
    // advice. "1,234,5" matches "1,234", but ",5" follows, so it also gets the decimal advice.
    if (groups.hasMatch() && !text.mid(groups.capturedEnd()).contains(commaDigit))
        advice = QStringLiteral("Type it without thousands separators.");
    else if (text.contains(commaDigit))
        advice = QStringLiteral("Use a point as the decimal separator.");
    return MisreadNumberText(fieldName, text, advice);
}

std::int64_t SampleSize(double value)
{
    // Not-a-number counts as zero. Other values are truncated toward zero, so 3.9 gives 3 and -2.7
    // gives -2.
    if (std::isnan(value))
        return 0;
    const double t = std::trunc(value);
    // The bound of 9e18 lies below the int64 limit of about 9.22e18, so the cast below cannot
    // overflow; anything beyond it clamps.
    if (t >= 9.0e18)
        return INT64_MAX;
    if (t <= -9.0e18)
        return INT64_MIN;
    return static_cast<std::int64_t>(t);
}

bool AcceptedLast(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'.' || u == u'\r' || (u >= u'0' && u <= u'9');
}

QString FromStd(const std::string &text)
{
    return QString::fromStdString(text);
}

void BuildExpectedStore(const Model &m, core::DataStore &e)
{
    // Every array is zeroed first, so cells that no dataset fills match a fresh store.
    for (auto *grid : {&e.gcMeanData, &e.gcSemData})
        for (auto &r : *grid)
            r.fill(0.0);
    for (auto &r : e.gcNData)
        r.fill(0);
    e.gcMeanValue.fill(0.0);
    e.gcSemValue.fill(0.0);
    e.gcNValue.fill(0);
    e.gcNumberInSet.fill(0);

    const auto putEntries = [&e](std::size_t i, const Dataset &d) {
        // Rows and entries are 1-based; index 0 of each array stays zero.
        for (std::size_t j = 1; j <= d.entries.size(); ++j) {
            e.gcMeanData[i][j] = d.entries[j - 1].mean;
            e.gcSemData[i][j] = d.entries[j - 1].sem;
            e.gcNData[i][j] = d.entries[j - 1].n;
        }
        e.gcMeanValue[i] = d.mean;
        e.gcSemValue[i] = d.sem;
        e.gcNValue[i] = d.n;
    };
    for (std::size_t i = 1; i <= m.stored.size(); ++i) {
        putEntries(i, m.stored[i - 1]);
        // The count stored is one past the number of entries, the same one-past form as
        // gcDataCounter below.
        e.gcNumberInSet[i] = static_cast<std::int64_t>(m.stored[i - 1].entries.size()) + 1;
    }
    // The open dataset takes the row after the stored ones, and only when it holds entries.
    if (!m.current.entries.empty())
        putEntries(m.stored.size() + 1, m.current);

    e.gcDataCounter = static_cast<std::int64_t>(m.current.entries.size()) + 1;
    e.gcDataSetNumber = static_cast<std::int64_t>(m.stored.size()) + 1;
    e.gSigmaN = m.sigmaN;
    e.gSigmaMean = m.sigmaMean;
    e.gSigmaSem = m.sigmaSem;
    e.gDecimalPlaces = m.decimals;
    e.gProgFlag = m.progFlag;
    e.gDataHasBeenEntered = m.dataEntered;
    e.grDataSetNumber = m.calculationNumber;
    e.grOutputString = m.output;
}

QByteArray ExpectedReportFile(const Model &m)
{
    // The store is put on the heap, as in the report tests, because it is large.
    const auto expected = std::make_unique<core::DataStore>();
    BuildExpectedStore(m, *expected);
    const reports::ReportText report = reports::TextReport(*expected);
    return QByteArray::fromStdString(reports::FileHead(report.title) + report.body);
}

bool ReferenceApplies(const std::vector<Entry> &entries)
{
    for (const Entry &e : entries) {
        // Means or SEMs beyond 1e100, or non-finite ones, are left unchecked by the reference.
        if (!std::isfinite(e.mean) || !std::isfinite(e.sem) || std::fabs(e.mean) > 1e100 ||
            std::fabs(e.sem) > 1e100)
            return false;
    }
    return true;
}

QString CheckCombinedValues(const Model &m, double mean, double sem)
{
    const std::int64_t N = m.sigmaN;
    const double refMean = m.sigmaMean / static_cast<double>(N);
    // When N is 0, sigmaMean / 0 is already infinite or not-a-number, so this branch also covers
    // an empty dataset. The shown mean must then be the same kind of value.
    if (!std::isfinite(refMean) || N == 0) {
        const bool sameKind =
            (std::isnan(refMean) && std::isnan(mean)) || (std::isinf(refMean) && refMean == mean);
        if (!sameKind)
            return QStringLiteral("combined mean is %1, expected %2 (N = %3)")
                .arg(Num(mean), Num(refMean))
                .arg(N);
    } else {
        long double magnitude = 0.0L;
        for (const Entry &e : m.current.entries)
            magnitude += std::fabs(static_cast<long double>(e.n) * e.mean);
        // The tolerance scales with the sum of |n·mean| over N, so cancellation in the running sum
        // cannot fail a correct result.
        magnitude /= std::fabs(static_cast<long double>(N));
        if (!(std::fabs(static_cast<long double>(mean) - refMean) <= 1e-12L * magnitude))
            return QStringLiteral("combined mean is %1, expected %2").arg(Num(mean), Num(refMean));
    }

    // N(N - 1) is zero here, so only an infinite or not-a-number SEM passes.
    if (N == 0 || N == 1) {
        // N(N - 1) = 0: the SEM is a division by zero.
        if (std::isfinite(sem))
            return QStringLiteral("combined SEM with N = %1 is %2, expected infinite or not a number")
                .arg(N)
                .arg(Num(sem));
        return {};
    }

    // Two passes: the pooled mean first, then squares about it. For (10, 1, 10) and (12, 2, 10), N
    // = 20 and the mean is 11. Squares are 90 + 360 + 10 + 10 = 470, the denominator is 380, and
    // the SEM is √1.2368 ≈ 1.11.
    long double sum = 0.0L;
    for (const Entry &e : m.current.entries)
        sum += static_cast<long double>(e.n) * e.mean;
    const long double pooledMean = sum / static_cast<long double>(N);
    long double squares = 0.0L;
    long double magnitude = 0.0L; // size of the pooled sum of squares, which bounds any rounding in it
    for (const Entry &e : m.current.entries) {
        const long double n = static_cast<long double>(e.n);
        const long double mean = e.mean;
        const long double within = n * (n - 1.0L) * static_cast<long double>(e.sem) * e.sem;
        const long double dev = mean - pooledMean;
        squares += within + n * dev * dev;
        magnitude += std::fabs(within) + std::fabs(n) * mean * mean;
    }
    const long double denominator = static_cast<long double>(N) * static_cast<long double>(N - 1);
    const long double variance = squares / denominator;
    // Taken from the running sums, as defined, the variance loses up to about 1e-14 of the pooled sum of
    // squares to cancellation; by two passes far less. Either passes; a wrong formula is off by much more.
    const long double tolerance = 1e-12L * magnitude / std::fabs(denominator);
    const long double shown = static_cast<long double>(sem) * sem;
    // A not-a-number SEM passes only when the reference variance is negative or within rounding of
    // zero, where a square root of a running-sum result can fail.
    if (std::isnan(sem) ? variance < tolerance : std::fabs(shown - variance) <= tolerance)
        return {};
    return QStringLiteral("combined SEM is %1, expected %2 (N = %3)")
        .arg(Num(sem),
             variance < 0.0L ? QStringLiteral("not a number") : Num(static_cast<double>(std::sqrt(variance))))
        .arg(N);
}

std::array<long double, 12> RatioReference(const std::array<double, 6> &inputs)
{
    const long double X = inputs[0], sX = inputs[1], nX = inputs[2];
    const long double Y = inputs[3], sY = inputs[4], nY = inputs[5];
    // The inputs are mean, SEM and n for X, then for Y.
    const long double VX = sX * sX * nX; // variances: SD = SEM * sqrt(n)
    const long double VY = sY * sY * nY;
    const long double ratioSD = std::sqrt(X * X / (Y * Y) * VY + VX) / std::fabs(Y);
    const long double productSD = std::sqrt(X * X * VY + Y * Y * VX + VX * VY);
    const long double sumSD = std::sqrt((sX * sX * (nX - 1) + sY * sY * (nY - 1)) * (nX + nY) / (nX * nY));
    const long double semDivisor = std::sqrt(nX + nY - 2);
    // The result comes in four triples, in the order quotient, product, sum, difference: value,
    // SD, then SD divided by √(nX + nY - 2). The sum and difference share one SD.
    return {X / Y, ratioSD, ratioSD / semDivisor, X * Y, productSD, productSD / semDivisor,
            X + Y, sumSD,   sumSD / semDivisor,   X - Y, sumSD,     sumSD / semDivisor};
}

bool RatioReferenceApplies(const std::array<double, 6> &inputs)
{
    // The long double reference holds every intermediate of finite inputs; infinities and not-a-number
    // values are left to IEEE arithmetic and not checked.
    return std::all_of(inputs.begin(), inputs.end(), [](double v) { return std::isfinite(v); });
}

QString CheckShownResult(const QString &shown, long double reference, std::int64_t decimals)
{
    const double rounded = static_cast<double>(reference);
    // Exact equality with the formatted reference passes even when both are not-a-number or
    // infinite text.
    const QString expected = FromStd(core::FormatDecimal(rounded, core::DecimalPattern(decimals)));
    if (shown == expected)
        return {};
    const double value = Read(shown);
    if (std::isfinite(rounded) && std::isfinite(value)) {
        // Otherwise a finite reading may be off by half a unit in the last place. With 2 decimals
        // a reference of 1.125 accepts both "1.12" and "1.13", since each is 0.005 away.
        const long double halfUnit = 0.5L * std::pow(10.0L, -static_cast<long double>(decimals));
        if (std::fabs(value - reference) <= halfUnit * (1 + 1e-9L) + 1e-12L * std::fabs(reference))
            return {};
    }
    return QStringLiteral("shows %1, expected %2 (%3 unrounded)")
        .arg(Quoted(shown), Quoted(expected), Num(rounded));
}

} // namespace soak
