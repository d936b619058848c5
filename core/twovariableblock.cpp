/*
 * Builds the six-line text of one two-variable calculation and adds it to a store. The twelve
 * results are formatted once and then combined, three at a time, into the four result lines.
 */
#include "core/twovariableblock.h"

namespace core {

TwoVariableBlock MakeTwoVariableBlock(std::int64_t number, const RatioStatsInput &input,
                                      const RatioStatsResult &result, const RealFormat &format)
{
    TwoVariableBlock block;
    // The same counter text opens the data line and the closing line, so the two always match.
    const std::string counter = IntegerText(number);
    block.dataLine = counter + " X1= " + RealText(input.Mean1) + "±" + RealText(input.SEM1) + " (" +
                     RealText(input.n1) + ")" + " : X2= " + RealText(input.Mean2) + "±" +
                     RealText(input.SEM2) + " (" + RealText(input.n2) + ")";

    const std::array<double, 12> values = {
        result.Ratio,     result.RatioSD,    result.RatioSEM,     result.Product,
        result.ProductSD, result.ProductSEM, result.Sum,          result.SumSD,
        result.SumSEM,    result.Difference, result.DifferenceSD, result.DifferenceSEM,
    };
    for (std::size_t k = 0; k < values.size(); ++k)
        block.results[k] = format(values[k]);

    for (std::size_t row = 0; row < kTwoVariableResultNames.size(); ++row) {
        // Row k takes results 3k, 3k+1 and 3k+2, which are the value, SD and SEM. For example, row
        // 1 uses Product, ProductSD and ProductSEM, which depends on the values array following
        // kTwoVariableResultNames.
        block.resultLines[row] = std::string(kTwoVariableResultNames[row]) + "= " + block.results[3 * row] +
                                 " SD=" + block.results[3 * row + 1] + " SEM= " + block.results[3 * row + 2];
    }
    block.closingLine = counter + " *****************";
    return block;
}

std::string BlockText(const TwoVariableBlock &block)
{
    // Every line, the last included, ends in a carriage return, so successive blocks concatenate
    // in grOutputString without a separator.
    std::string text = block.dataLine + '\r';
    for (const std::string &line : block.resultLines)
        text += line + '\r';
    text += block.closingLine + '\r';
    return text;
}

void RecordBlock(DataStore &store, const TwoVariableBlock &block)
{
    store.grOutputString += BlockText(block);
    // The counter is advanced only after the text is appended.
    store.grDataSetNumber += 1;
    store.gDataHasBeenEntered = true;
}

} // namespace core
