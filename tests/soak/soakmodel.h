#pragma once

// The soak test's model: what the data store, both calculator windows and a saved report should hold after
// every action of the walk, built from what the walk did, not from the program's own state.

#include "core/store.h"

#include <QByteArray>
#include <QChar>
#include <QString>
#include <QStringList>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace soak {

inline const QString kNotAllEntered = QStringLiteral("Data not all entered!");
inline const QString kNumbersOnly = QStringLiteral("Numbers only please!");

// A failed check. The walk adds the seed, the action number and the recent actions before reporting it.
struct SoakFailure
{
    QString what;
};

[[noreturn]] void Fail(const QString &what);

QString Num(double value);
QString Quoted(const QString &text);
double Read(const QString &text);
// The refusal of a field that holds a number followed by something else ("45,25"); empty for any other
// text.
QString MisreadMessage(const QString &fieldName, const QString &text);
// The sample size the combining window takes from a typed n: truncated toward zero, not-a-number as 0.
// Values past the 64-bit range only need to stay past the pooled-N limit, which any clamp does.
std::int64_t SampleSize(double value);
// The numbers-only rule, stated on its own: only the last character counts.
bool AcceptedLast(QChar c);
QString FromStd(const std::string &text);

struct Entry
{
    double mean = 0.0;
    double sem = 0.0;
    std::int64_t n = 0;
};

struct Dataset
{
    std::vector<Entry> entries;
    // Combined values after the latest entry, as the store held them once checked against the model.
    double mean = 0.0;
    double sem = 0.0;
    std::int64_t n = 0;
};

struct CombWindowModel
{
    std::array<QString, 3> input{QStringLiteral("Mean"), QStringLiteral("SEM"), QStringLiteral("n")};
    std::array<QString, 3> combined{QStringLiteral("Mean"), QStringLiteral("SEM"), QStringLiteral("n")};
    int popup = 3;
    QStringList list1{QStringLiteral("Entered data")};
    QStringList list2{QStringLiteral("Summary of combined values")};
};

struct RatioWindowModel
{
    std::array<QString, 6> input{QStringLiteral("Mean1"), QStringLiteral("SEM1"), QStringLiteral("n1"),
                                 QStringLiteral("Mean2"), QStringLiteral("SEM2"), QStringLiteral("n2")};
    std::array<QString, 12> results{
        QStringLiteral("Ratio"),      QStringLiteral("SD"), QStringLiteral("SEM"),
        QStringLiteral("Product"),    QStringLiteral("SD"), QStringLiteral("SEM"),
        QStringLiteral("Sum"),        QStringLiteral("SD"), QStringLiteral("SEM"),
        QStringLiteral("Difference"), QStringLiteral("SD"), QStringLiteral("SEM")};
    int popup = 3;
    QStringList list1{QStringLiteral("Entered data")};
    QStringList list2{QStringLiteral("Summary of statistics")};
};

// What the program should hold after the combining window's Open event, and after every action since.
struct Model
{
    std::int64_t decimals = 3;
    std::int64_t progFlag = core::kProgCombiningMeans;
    bool dataEntered = false;
    // Per calculator (combining, two-variable): data entered since its report was last saved.
    std::array<bool, 2> unsaved{};

    std::vector<Dataset> stored;
    Dataset current; // the open dataset
    std::int64_t sigmaN = 0;
    double sigmaMean = 0.0;
    double sigmaSem = 0.0;

    bool ratioOpened = false;
    std::int64_t calculationNumber = 0; // grDataSetNumber
    std::string output;                 // grOutputString

    CombWindowModel comb;
    RatioWindowModel ratio;
};

// One message an action is expected to show.
struct ExpectedMessage
{
    enum class Kind { Exact, Mentions100, NTooLarge, NamesFile };
    Kind kind;
    QString text;

    bool matches(const QString &shown) const
    {
        switch (kind) {
        case Kind::Exact:
            return shown == text;
        case Kind::Mentions100:
            return shown.contains(QStringLiteral("100"));
        case Kind::NTooLarge:
            return !shown.isEmpty() && shown != kNotAllEntered && shown != kNumbersOnly;
        case Kind::NamesFile:
            return shown.contains(text);
        }
        return false;
    }
    QString describe() const
    {
        switch (kind) {
        case Kind::Exact:
            return Quoted(text);
        case Kind::Mentions100:
            return QStringLiteral("a refusal that mentions the limit of 100");
        case Kind::NTooLarge:
            return QStringLiteral("a refusal of a too large combined n");
        case Kind::NamesFile:
            return QStringLiteral("a save failure naming ") + text;
        }
        return {};
    }
};

// The whole store as the model says it should be. Elements never written are zero: datasets are never
// reopened and entries never removed, so nothing else can be there.
void BuildExpectedStore(const Model &m, core::DataStore &e);

// The bytes Save as text should write: the report builder's file for the store the model expects.
QByteArray ExpectedReportFile(const Model &m);

// Whether long double arithmetic on these entries stays clear of overflow and non-finite values, so that a
// reference SEM can be compared with a tolerance.
bool ReferenceApplies(const std::vector<Entry> &entries);

// Compares the combined mean and SEM the store holds for the open dataset with a reference computed here
// in long double by two passes (SD of the pooled observations over sqrt(N)); empty when they agree.
QString CheckCombinedValues(const Model &m, double mean, double sem);

// X/Y, X*Y, X+Y and X-Y, each followed by its SD and SEM, from mean, SEM and n of X and of Y, by the
// textbook formulas in long double: wide enough that no square of a double overflows, so the reference
// needs none of the program's rescaling and shares none of its code.
std::array<long double, 12> RatioReference(const std::array<double, 6> &inputs);

// Whether the reference applies: every input finite.
bool RatioReferenceApplies(const std::array<double, 6> &inputs);

// Whether a result field's text is the reference rounded to the decimal places: the text the reference
// formats to, or a number within half a unit of the last place of it, since the program's double
// arithmetic and the reference may round apart at a boundary. Infinite and not-a-number results must show
// as such. Empty when it is; otherwise what is wrong.
QString CheckShownResult(const QString &shown, long double reference, std::int64_t decimals);

} // namespace soak
