#include "core/ratiostats.h"

#include "core/exactreal.h"

#include <array>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <optional>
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

// The three SD formulas, operation for operation, in double arithmetic: for inputs with an infinity, a
// not-a-number value or a zero, whose results are what IEEE arithmetic makes of them.
double RatioSD(double X, double sX, double nX, double Y, double sY, double nY)
{
    const double VX = sX * sX * nX;
    const double VY = sY * sY * nY;
    // Divided by |Y|: a standard deviation is never negative, whatever the sign of Y.
    return std::sqrt((X * X / (Y * Y)) * VY + VX) / std::fabs(Y);
}

double ProductSD(double X, double sX, double nX, double Y, double sY, double nY)
{
    const double VX = sX * sX * nX;
    const double VY = sY * sY * nY;
    return std::sqrt((X * X * VY + Y * Y * VX) + VX * VY);
}

double SumSD(double sX, double nX, double sY, double nY)
{
    // The n - 1 terms, from the SEMs squared rather than from the squared SDs.
    const double WX = sX * sX * (nX - 1);
    const double WY = sY * sY * (nY - 1);
    return std::sqrt(((WX + WY) * (nX + nY)) / (nX * nY));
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

// The exact inputs and the three squared SDs as exact quotients.
struct ExactInputs
{
    explicit ExactInputs(const RatioStatsInput &in)
        : X(ExactValue(in.Mean1)), sX(ExactValue(in.SEM1)), nX(ExactValue(in.n1)), Y(ExactValue(in.Mean2)),
          sY(ExactValue(in.SEM2)), nY(ExactValue(in.n2)), one(ExactValue(1.0)),
          divisor(nX + nY - ExactValue(2.0))
    {
    }

    SquaredSD squared(int k) const
    {
        const Dyadic X2 = X * X, Y2 = Y * Y, sX2 = sX * sX, sY2 = sY * sY;
        const Dyadic VX = sX2 * nX, VY = sY2 * nY;
        switch (k) {
        case 0: // ((X^2 / Y^2) VY + VX) / Y^2 = (X^2 VY + Y^2 VX) / Y^4
            return Positive(X2 * VY + Y2 * VX, Y2 * Y2);
        case 1:
            return Positive((X2 * VY + Y2 * VX) + VX * VY, one);
        default:
            return Positive((sX2 * (nX - one) + sY2 * (nY - one)) * (nX + nY), nX * nY);
        }
    }

    Dyadic X, sX, nX, Y, sY, nY, one, divisor;
};

// A long double with the x87 or quad exponent range holds every value below without overflow or
// underflow: products of up to five doubles, over Y^4 and nX + nY - 2 (at least 2^-52 here), stay between
// 2^-9500 and 2^9500. With at least 64 bits its rounding error u is at most 2^-64.
using Long = long double;
constexpr bool kLongIsWide = std::numeric_limits<Long>::digits >= 64 &&
                             std::numeric_limits<Long>::max_exponent >= 16384 &&
                             std::numeric_limits<Long>::min_exponent <= -16381;

// The double nearest the exact value that `estimate` stands for, when the estimate is within 2^-60 of it,
// relatively, and that much is enough to decide the rounding; otherwise nothing.
std::optional<double> NearestTo(Long estimate)
{
    return NearestDouble(estimate, std::fabs(estimate) * 0x1p-59L);
}

// The three squared SDs and their SEMs' squares, in long double, for nX and nY of at least 1 and not both
// 1: then every sum adds values of one sign, so each operation adds at most u to the relative error of its
// result (a product or quotient the errors of both operands). The longest chain, the ratio's SEM, reaches
// 12u before and 7u after its root, which is below 2^-60.
struct Estimates
{
    std::array<Long, 3> sd;
    std::array<Long, 3> sem;
};

Estimates Estimate(const RatioStatsInput &in)
{
    const Long X = in.Mean1, sX = in.SEM1, nX = in.n1, Y = in.Mean2, sY = in.SEM2, nY = in.n2;
    const Long X2 = X * X, Y2 = Y * Y, VX = sX * sX * nX, VY = sY * sY * nY;
    const Long divisor = (nX - 1) + (nY - 1);
    const std::array<Long, 3> squared{(X2 * VY + Y2 * VX) / (Y2 * Y2), (X2 * VY + Y2 * VX) + VX * VY,
                                      ((sX * sX * (nX - 1) + sY * sY * (nY - 1)) * (nX + nY)) / (nX * nY)};
    Estimates e;
    for (std::size_t k = 0; k < 3; ++k) {
        e.sd[k] = std::sqrt(squared[k]);
        e.sem[k] = std::sqrt(squared[k] / divisor);
    }
    return e;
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
        // Each SD and SEM is the root of a quotient of sums of products of the six inputs, and its double
        // is the one nearest the exact value, so that every digit shown is right: no square leaves the range,
        // no sum cancels, and nX + nY - 2 is not rounded. A long double estimate decides nearly every case;
        // the exact quotient, the rest.
        std::array<std::optional<double>, 3> sds;
        std::array<std::optional<double>, 3> sems;
        if (kLongIsWide && nX >= 1 && nY >= 1 && !(nX == 1 && nY == 1)) {
            const Estimates estimates = Estimate(in);
            for (std::size_t k = 0; k < 3; ++k) {
                sds[k] = NearestTo(estimates.sd[k]);
                sems[k] = NearestTo(estimates.sem[k]);
            }
        }
        std::optional<ExactInputs> exactInputs;
        for (std::size_t k = 0; k < 3; ++k) {
            if (sds[k] && sems[k])
                continue;
            if (!exactInputs)
                exactInputs.emplace(in);
            std::tie(sds[k], sems[k]) =
                SdAndSem(exactInputs->squared(static_cast<int>(k)), exactInputs->divisor);
        }
        r.RatioSD = *sds[0];
        r.RatioSEM = *sems[0];
        r.ProductSD = *sds[1];
        r.ProductSEM = *sems[1];
        r.SumSD = *sds[2];
        r.SumSEM = *sems[2];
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
