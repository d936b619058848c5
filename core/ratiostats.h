#pragma once

// Error propagation for two independent variables x and y, each known by mean, SEM and n: the ratio,
// product, sum and difference of the means, each with an SD and an SEM. A pure computation; infinities
// and not-a-number values are ordinary results. For finite inputs none of which is zero, every SD and SEM
// is the double nearest its exact value over the whole double range (an SEM that fits shows even where its
// SD overflows), so every decimal shown is right.

namespace core {

struct RatioStatsInput
{
    double Mean1 = 0.0; // X
    double SEM1 = 0.0;
    double n1 = 0.0;    // sample sizes stay doubles: never rounded
    double Mean2 = 0.0; // Y
    double SEM2 = 0.0;
    double n2 = 0.0;
};

struct RatioStatsResult
{
    double Ratio = 0.0;
    double RatioSD = 0.0;
    double RatioSEM = 0.0;
    double Product = 0.0;
    double ProductSD = 0.0;
    double ProductSEM = 0.0;
    double Sum = 0.0;
    double SumSD = 0.0;
    double SumSEM = 0.0;
    double Difference = 0.0;
    double DifferenceSD = 0.0;  // always SumSD
    double DifferenceSEM = 0.0; // always SumSEM
};

// True when none of the six values equals zero (-0 counts as zero, not-a-number as entered).
bool RatioStatsInputComplete(const RatioStatsInput &in);

RatioStatsResult CalculateRatioStats(const RatioStatsInput &in);

} // namespace core
