/*
 * Compares two data stores member by member in a fixed order and describes the first difference.
 * Three helper lambdas cover single values, one-dimensional arrays and two-dimensional arrays.
 * Each writes to the shared message only while it is still empty, so after the first difference
 * every later check does nothing. The output string is compared last: the first differing byte is
 * reported with up to 80 bytes of context from each side.
 */
#include "common/storediff.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>
#include <type_traits>

namespace {

// Doubles are compared by bit pattern. A NaN therefore equals a NaN with the same bits, NaNs with
// different bits differ, and -0 differs from 0.
template <typename T> bool Same(T a, T b)
{
    if constexpr (std::is_same_v<T, double>)
        return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
    else
        return a == b;
}

// Seventeen significant digits tell any two distinct finite doubles apart, so a reported
// difference never shows two equal-looking numbers. A bool prints as a word.
template <typename T> QString Shown(T value)
{
    if constexpr (std::is_same_v<T, double>)
        return QString::number(value, 'g', 17);
    else if constexpr (std::is_same_v<T, bool>)
        return value ? QStringLiteral("true") : QStringLiteral("false");
    else
        return QString::number(value);
}

// Only carriage returns are escaped, so a CRLF against LF difference becomes visible; newlines and
// all other characters stay as they are.
QString Quoted(const QString &text)
{
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return QLatin1Char('"') + shown + QLatin1Char('"');
}

} // namespace

QString FirstStoreDifference(const core::DataStore &actual, const core::DataStore &expected)
{
    QString out;
    // The meaning appears in brackets beside the name, for example "gSigmaN (sum of n over the
    // open dataset) is 30, expected 20".
    const auto scalar = [&out](const char *name, auto a, auto e, const char *meaning) {
        if (out.isEmpty() && !Same(a, e))
            out = QStringLiteral("%1 (%2) is %3, expected %4")
                      .arg(QLatin1String(name), QLatin1String(meaning), Shown(a), Shown(e));
    };
    // The loop stops at the first differing index, so the message names the lowest one, such as
    // gcNValue[3].
    const auto row = [&out](const char *name, const auto &a, const auto &e) {
        for (std::size_t i = 0; i < a.size() && out.isEmpty(); ++i) {
            if (!Same(a[i], e[i]))
                out = QStringLiteral("%1[%2] is %3, expected %4")
                          .arg(QLatin1String(name))
                          .arg(i)
                          .arg(Shown(a[i]), Shown(e[i]));
        }
    };
    // The scan goes row by row, so the reported difference has the lowest first index, then the
    // lowest second index within that row.
    const auto grid = [&out](const char *name, const auto &a, const auto &e) {
        for (std::size_t i = 0; i < a.size() && out.isEmpty(); ++i) {
            for (std::size_t j = 0; j < a[i].size() && out.isEmpty(); ++j) {
                if (!Same(a[i][j], e[i][j]))
                    out = QStringLiteral("%1[%2][%3] is %4, expected %5")
                              .arg(QLatin1String(name))
                              .arg(i)
                              .arg(j)
                              .arg(Shown(a[i][j]), Shown(e[i][j]));
            }
        }
    };

    // The order of these calls decides which member is reported when several differ: scalars
    // first, then per-dataset rows, then the entry grids, then the output text.
    scalar("gcDataSetNumber", actual.gcDataSetNumber, expected.gcDataSetNumber, "stored datasets + 1");
    scalar("gcDataCounter", actual.gcDataCounter, expected.gcDataCounter, "entries of the open dataset + 1");
    scalar("gSigmaN", actual.gSigmaN, expected.gSigmaN, "sum of n over the open dataset");
    scalar("gSigmaMean", actual.gSigmaMean, expected.gSigmaMean, "sum of n*mean over the open dataset");
    scalar("gSigmaSem", actual.gSigmaSem, expected.gSigmaSem,
           "sum of n*(SEM^2*(n-1)+mean^2) over the open dataset");
    scalar("gDecimalPlaces", actual.gDecimalPlaces, expected.gDecimalPlaces, "last decimal places chosen");
    scalar("gProgFlag", actual.gProgFlag, expected.gProgFlag, "calculator chosen last");
    scalar("gDataHasBeenEntered", actual.gDataHasBeenEntered, expected.gDataHasBeenEntered,
           "entry or calculation accepted since a calculator opened");
    scalar("grDataSetNumber", actual.grDataSetNumber, expected.grDataSetNumber,
           "calculations since the two-variable window opened + 1");
    row("gcNumberInSet", actual.gcNumberInSet, expected.gcNumberInSet);
    row("gcNValue", actual.gcNValue, expected.gcNValue);
    row("gcMeanValue", actual.gcMeanValue, expected.gcMeanValue);
    row("gcSemValue", actual.gcSemValue, expected.gcSemValue);
    grid("gcNData", actual.gcNData, expected.gcNData);
    grid("gcMeanData", actual.gcMeanData, expected.gcMeanData);
    grid("gcSemData", actual.gcSemData, expected.gcSemData);

    // The cheaper whole-string inequality check comes first, so the byte scan runs only when the
    // strings actually differ.
    if (out.isEmpty() && actual.grOutputString != expected.grOutputString) {
        const std::string &a = actual.grOutputString;
        const std::string &e = expected.grOutputString;
        std::size_t at = 0;
        // at stops at the first differing byte, or at the shorter length when one string is a
        // prefix of the other. For example, "abc" against "abd" gives 2, and "ab" against "abc"
        // also gives 2.
        while (at < a.size() && at < e.size() && a[at] == e[at])
            ++at;
        const auto around = [at](const std::string &s) {
            // The window starts up to 40 bytes before the difference; for example, at 100 it shows
            // bytes 60 to 139. Since at never exceeds either string's size, substr starts within
            // range and simply stops at the end.
            const std::size_t from = at > 40 ? at - 40 : 0;
            return Quoted(QString::fromUtf8(s.substr(from, 80)));
        };
        out = QStringLiteral("grOutputString (%1 bytes) differs from the expected %2 bytes at byte %3: %4, "
                             "expected %5")
                  .arg(a.size())
                  .arg(e.size())
                  .arg(at)
                  .arg(around(a), around(e));
    }
    // An empty result means every compared member is equal.
    return out;
}
