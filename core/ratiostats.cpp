#include "core/ratiostats.h"

#include "core/exactreal.h"

#include <cmath>
#include <initializer_list>
#include <limits>
#include <tuple>
#include <utility>

namespace core {

bool RatioStatsInputComplete(const RatioStatsInput &in)
{
    // Every value is tested; no early exit.
    bool complete = true;
    for (const double v : {in.Mean1, in.SEM1, in.n1, in.Mean2, in.SEM2, in.n2})
        complete = complete && !(v == 0.0);
    return complete;
}

namespace {

double Sqrt(double v)
{
    return std::sqrt(v);
}

// The three SD formulas, operation for operation, in double arithmetic: for inputs with an infinity, a
// not-a-number value or a zero, whose results are what IEEE arithmetic makes of them.
double RatioSD(double X, double sX, double nX, double Y, double sY, double nY)
{
    const double VX = sX * sX * nX;
    const double VY = sY * sY * nY;
    // Divided by |Y|: a standard deviation is never negative, whatever the sign of Y.
    return Sqrt((X * X / (Y * Y)) * VY + VX) / std::fabs(Y);
}

double ProductSD(double X, double sX, double nX, double Y, double sY, double nY)
{
    const double VX = sX * sX * nX;
    const double VY = sY * sY * nY;
    return Sqrt((X * X * VY + Y * Y * VX) + VX * VY);
}

double SumSD(double sX, double nX, double sY, double nY)
{
    // The n - 1 terms, from the SEMs squared rather than from the squared SDs.
    const double WX = sX * sX * (nX - 1);
    const double WY = sY * sY * (nY - 1);
    return Sqrt(((WX + WY) * (nX + nY)) / (nX * nY));
}

// An SD as the root of an exact quotient of sums of products of the inputs, the denominator made positive.
struct SquaredSD
{
    Dyadic numerator;
    Dyadic denominator;
};

SquaredSD Positive(Dyadic numerator, Dyadic denominator)
{
    if (Sign(denominator) < 0)
        return {Dyadic{-numerator.m, numerator.e}, Dyadic{-denominator.m, denominator.e}};
    return {std::move(numerator), std::move(denominator)};
}

// The SD and the SEM, SD / sqrt(nX + nY - 2), each rounded once from its exact value: an SEM that fits
// shows even where its SD overflows. As in IEEE arithmetic, a negative squared SD or a negative nX + nY - 2
// makes the SEM not a number, and a zero divisor an infinity, or not a number for an SD of 0.
std::pair<double, double> SdAndSem(const SquaredSD &sd, const Dyadic &divisor)
{
    const double value = RoundedSqrtOfQuotient(sd.numerator, sd.denominator);
    if (Sign(sd.numerator) < 0 || Sign(divisor) < 0)
        return {value, std::numeric_limits<double>::quiet_NaN()};
    return {value, RoundedSqrtOfQuotient(sd.numerator, sd.denominator * divisor)};
}

} // namespace

RatioStatsResult CalculateRatioStats(const RatioStatsInput &in)
{
    const double X = in.Mean1, sX = in.SEM1, nX = in.n1;
    const double Y = in.Mean2, sY = in.SEM2, nY = in.n2;

    RatioStatsResult r;
    r.Ratio = X / Y;
    r.Product = X * Y;
    r.Sum = X + Y;
    r.Difference = X - Y;

    const bool exact = std::isfinite(X) && std::isfinite(sX) && std::isfinite(nX) && std::isfinite(Y) &&
                       std::isfinite(sY) && std::isfinite(nY) && RatioStatsInputComplete(in);
    if (exact) {
        // Each SD and SEM is the root of a quotient of sums of products of the six inputs, taken exactly
        // and rounded once, so that every digit shown is right: no square leaves the range, no sum cancels,
        // and nX + nY - 2 is not rounded.
        const Dyadic eX = ExactValue(X), esX = ExactValue(sX), enX = ExactValue(nX);
        const Dyadic eY = ExactValue(Y), esY = ExactValue(sY), enY = ExactValue(nY);
        const Dyadic one = ExactValue(1.0);
        const Dyadic X2 = eX * eX, Y2 = eY * eY, sX2 = esX * esX, sY2 = esY * esY;
        const Dyadic VX = sX2 * enX, VY = sY2 * enY;
        const Dyadic divisor = enX + enY - ExactValue(2.0);

        // ((X^2 / Y^2) VY + VX) / Y^2 = (X^2 VY + Y^2 VX) / Y^4
        std::tie(r.RatioSD, r.RatioSEM) = SdAndSem(Positive(X2 * VY + Y2 * VX, Y2 * Y2), divisor);
        std::tie(r.ProductSD, r.ProductSEM) = SdAndSem(Positive((X2 * VY + Y2 * VX) + VX * VY, one), divisor);
        const Dyadic WX = sX2 * (enX - one), WY = sY2 * (enY - one);
        std::tie(r.SumSD, r.SumSEM) = SdAndSem(Positive((WX + WY) * (enX + enY), enX * enY), divisor);
    } else {
        // Infinities, not-a-number values and zeros: as IEEE arithmetic makes them, every SEM its SD over
        // the same factor.
        r.RatioSD = RatioSD(X, sX, nX, Y, sY, nY);
        r.ProductSD = ProductSD(X, sX, nX, Y, sY, nY);
        r.SumSD = SumSD(sX, nX, sY, nY);
        const double semDivisor = std::sqrt(nX + nY - 2);
        r.RatioSEM = r.RatioSD / semDivisor;
        r.ProductSEM = r.ProductSD / semDivisor;
        r.SumSEM = r.SumSD / semDivisor;
    }

    r.DifferenceSD = r.SumSD;
    r.DifferenceSEM = r.SumSEM;
    return r;
}

} // namespace core
