#pragma once

// The text one two-variable calculation produces: the data line that echoes the six inputs, the twelve
// results as shown, four result lines and a closing line. The window shows these and appends them to
// grOutputString; the command line writes the same lines, so a report from either is the same.

#include "core/numbertext.h"
#include "core/ratiostats.h"
#include "core/store.h"

#include <array>
#include <cstdint>
#include <string>

namespace core {

// The four results, in RatioStatsResult order: the names the result lines and the command line's table use.
inline constexpr std::array<const char *, 4> kTwoVariableResultNames = {"X/Y", "X*Y", "X+Y", "X-Y"};

struct TwoVariableBlock
{
    std::string dataLine;                   // "1 X1= 10±1 (4) : X2= 5±0.5 (4)"
    std::array<std::string, 12> results;    // in RatioStatsResult order
    std::array<std::string, 4> resultLines; // "X/Y= 2.000 SD=0.566 SEM= 0.231", then X*Y, X+Y, X-Y
    std::string closingLine;                // "1 *****************"
};

// The inputs are echoed with RealText, as read; the results use `format`, taken once for all twelve.
TwoVariableBlock MakeTwoVariableBlock(std::int64_t number, const RatioStatsInput &input,
                                      const RatioStatsResult &result, const RealFormat &format);

// The six lines, each ended by a carriage return, that the calculation adds to the report.
std::string BlockText(const TwoVariableBlock &block);

// Records a calculation in the store: its six lines are added to grOutputString, the next calculation gets
// the following number, and the store holds entered data.
void RecordBlock(DataStore &store, const TwoVariableBlock &block);

} // namespace core
