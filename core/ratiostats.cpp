#include "core/ratiostats.h"

#include <cmath>
#include <initializer_list>

namespace core {

bool RatioStatsInputComplete(const RatioStatsInput &in)
{
    // Every value is tested; no early exit.
    bool complete = true;
    for (const double v : {in.Mean1, in.SEM1, in.n1, in.Mean2, in.SEM2, in.n2})
        complete = complete && !(v == 0.0);
    return complete;
}

RatioStatsResult CalculateRatioStats(const RatioStatsInput &in)
{
    const double X = in.Mean1, sX = in.SEM1, nX = in.n1;
    const double Y = in.Mean2, sY = in.SEM2, nY = in.n2;

    RatioStatsResult r;
    r.Ratio = X / Y;
    r.Product = X * Y;
    r.Sum = X + Y;
    r.Difference = X - Y;

    // Squared SDs of x and y (SD^2 = SEM^2 * n), and the n - 1 terms that the sum and difference use.
    const double VX = sX * sX * nX;
    const double VY = sY * sY * nY;
    const double WX = sX * sX * (nX - 1);
    const double WY = sY * sY * (nY - 1);
    const double semDivisor = std::sqrt(nX + nY - 2);

    // Divided by |Y|: a standard deviation is never negative, whatever the sign of Y.
    r.RatioSD = std::sqrt((X * X / (Y * Y)) * VY + VX) / std::fabs(Y);
    r.RatioSEM = r.RatioSD / semDivisor;

    r.ProductSD = std::sqrt((X * X * VY + Y * Y * VX) + VX * VY);
    r.ProductSEM = r.ProductSD / semDivisor;

    r.SumSD = std::sqrt(((WX + WY) * (nX + nY)) / (nX * nY));
    r.SumSEM = r.SumSD / semDivisor;

    r.DifferenceSD = r.SumSD;
    r.DifferenceSEM = r.SumSEM;
    return r;
}

} // namespace core
