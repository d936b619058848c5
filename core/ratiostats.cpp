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

namespace {

// A binary exponent midway between those of a and b, so that both squares stay in the double range after
// scaling by it even when a and b lie far apart (a mean of 3 with an SEM of 1e170); values that are 0 or
// not finite do not count, and 0 results when neither does.
int ScaleExponent(double a, double b)
{
    const auto usable = [](double v) { return std::isfinite(v) && v != 0.0; };
    if (usable(a) && usable(b))
        return (std::ilogb(a) + std::ilogb(b)) / 2;
    if (usable(a) || usable(b))
        return std::ilogb(usable(a) ? a : b);
    return 0;
}

// The binary exponent of the larger of |a| and |b|; 0 when neither is finite and non-zero.
int LargerExponent(double a, double b)
{
    const double larger = std::fmax(std::fabs(a), std::fabs(b));
    return std::isfinite(larger) && larger != 0.0 ? std::ilogb(larger) : 0;
}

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

// An SD whose squares overflow or underflow although the SD itself is an ordinary number (X = Y = 1e200,
// or 1e-200) comes out infinite, not a number or 0. Each SD is homogeneous in (X, sX) and in (Y, sY), so
// it is computed again from values scaled by powers of two towards 1, which changes no digit, and scaled
// back.
RatioStatsResult Rescaled(RatioStatsResult r, double X, double sX, double nX, double Y, double sY, double nY)
{
    const auto unusable = [](double sd) { return !std::isfinite(sd) || sd == 0.0; };
    const int ex = ScaleExponent(X, sX);
    const int ey = ScaleExponent(Y, sY);
    const double Xs = std::ldexp(X, -ex), sXs = std::ldexp(sX, -ex);
    const double Ys = std::ldexp(Y, -ey), sYs = std::ldexp(sY, -ey);
    if (unusable(r.RatioSD))
        r.RatioSD = std::ldexp(RatioSD(Xs, sXs, nX, Ys, sYs, nY), ex - ey);
    if (unusable(r.ProductSD))
        r.ProductSD = std::ldexp(ProductSD(Xs, sXs, nX, Ys, sYs, nY), ex + ey);
    if (unusable(r.SumSD)) {
        // Only the squares of sX and sY enter, added: the smaller may vanish without harm.
        const int es = LargerExponent(sX, sY);
        r.SumSD = std::ldexp(SumSD(std::ldexp(sX, -es), nX, std::ldexp(sY, -es), nY), es);
    }
    return r;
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

    r.RatioSD = RatioSD(X, sX, nX, Y, sY, nY);
    r.ProductSD = ProductSD(X, sX, nX, Y, sY, nY);
    r.SumSD = SumSD(sX, nX, sY, nY);
    r = Rescaled(r, X, sX, nX, Y, sY, nY);

    // Every SEM is its SD over the same factor.
    const double semDivisor = std::sqrt(nX + nY - 2);
    r.RatioSEM = r.RatioSD / semDivisor;
    r.ProductSEM = r.ProductSD / semDivisor;
    r.SumSEM = r.SumSD / semDivisor;

    r.DifferenceSD = r.SumSD;
    r.DifferenceSEM = r.SumSEM;
    return r;
}

} // namespace core
