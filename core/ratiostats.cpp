#include "core/ratiostats.h"

#include <algorithm>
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

// A real as a significand in [0.5, 1) and a binary exponent of its own, whose range holds any product of a
// few doubles: the squares in the SD formulas of values near either end of the double range (X = 7e302 over
// Y = 0.26, SEMs of 1e-300) neither overflow nor underflow. Each operation rounds its significands exactly as
// the same operation on doubles rounds, since both are scaled by powers of two only; so wherever the plain
// double computation stays in the normal range, the result is the same to the last bit.
struct Wide
{
    double m = 0.0; // 0, or 0.5 <= |m| < 1; infinities and not-a-number values are kept as they are
    long long e = 0;
};

Wide Normalised(double m, long long e)
{
    if (m == 0.0 || !std::isfinite(m))
        return {m, 0};
    int k = 0;
    const double significand = std::frexp(m, &k);
    return {significand, e + k};
}

Wide ToWide(double v)
{
    return Normalised(v, 0);
}

// 2^e for the alignment of sums and the final conversion, within the range ldexp takes.
int ClampedExponent(long long e)
{
    return static_cast<int>(std::clamp<long long>(e, -100000, 100000));
}

Wide operator*(Wide a, Wide b)
{
    return Normalised(a.m * b.m, a.e + b.e);
}

Wide operator/(Wide a, Wide b)
{
    return Normalised(a.m / b.m, a.e - b.e);
}

Wide operator+(Wide a, Wide b)
{
    if (a.m == 0.0)
        return b;
    if (b.m == 0.0)
        return a;
    const long long e = std::max(a.e, b.e);
    return Normalised(std::ldexp(a.m, ClampedExponent(a.e - e)) + std::ldexp(b.m, ClampedExponent(b.e - e)),
                      e);
}

Wide Sqrt(Wide a)
{
    if (a.e % 2 != 0) {
        a.m *= 2.0; // exact
        a.e -= 1;
    }
    return Normalised(std::sqrt(a.m), a.e / 2);
}

double ToDouble(Wide a)
{
    // One rounding: to infinity beyond the double range, to a subnormal or 0 below it.
    return std::ldexp(a.m, ClampedExponent(a.e));
}

double Sqrt(double v)
{
    return std::sqrt(v);
}

// The three SD formulas, operation for operation, for a real type T (double or Wide).
template <typename T> T RatioSD(T X, T sX, T nX, T Y, T sY, T nY, T absY)
{
    const T VX = sX * sX * nX;
    const T VY = sY * sY * nY;
    // Divided by |Y|: a standard deviation is never negative, whatever the sign of Y.
    return Sqrt((X * X / (Y * Y)) * VY + VX) / absY;
}

template <typename T> T ProductSD(T X, T sX, T nX, T Y, T sY, T nY)
{
    const T VX = sX * sX * nX;
    const T VY = sY * sY * nY;
    return Sqrt((X * X * VY + Y * Y * VX) + VX * VY);
}

// nX - 1 and nX + nY are the doubles the formula uses.
template <typename T> T SumSD(T sX, T nX, T nXLess1, T sY, T nY, T nYLess1, T nSum)
{
    // The n - 1 terms, from the SEMs squared rather than from the squared SDs.
    const T WX = sX * sX * nXLess1;
    const T WY = sY * sY * nYLess1;
    return Sqrt(((WX + WY) * nSum) / (nX * nY));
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

    const double nXLess1 = nX - 1, nYLess1 = nY - 1, nSum = nX + nY;
    const bool finite = std::isfinite(X) && std::isfinite(sX) && std::isfinite(nX) && std::isfinite(Y) &&
                        std::isfinite(sY) && std::isfinite(nY) && std::isfinite(nSum);
    if (finite) {
        // Finite inputs: in the wide exponent range, so that an SD which is an ordinary number shows even
        // where its squares leave the double range.
        const Wide wX = ToWide(X), wsX = ToWide(sX), wnX = ToWide(nX);
        const Wide wY = ToWide(Y), wsY = ToWide(sY), wnY = ToWide(nY);
        r.RatioSD = ToDouble(RatioSD(wX, wsX, wnX, wY, wsY, wnY, ToWide(std::fabs(Y))));
        r.ProductSD = ToDouble(ProductSD(wX, wsX, wnX, wY, wsY, wnY));
        r.SumSD = ToDouble(SumSD(wsX, wnX, ToWide(nXLess1), wsY, wnY, ToWide(nYLess1), ToWide(nSum)));
    } else {
        // Infinities and not-a-number values: as IEEE arithmetic makes them.
        r.RatioSD = RatioSD(X, sX, nX, Y, sY, nY, std::fabs(Y));
        r.ProductSD = ProductSD(X, sX, nX, Y, sY, nY);
        r.SumSD = SumSD(sX, nX, nXLess1, sY, nY, nYLess1, nSum);
    }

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
