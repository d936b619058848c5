#pragma once

// Fills the data store the way the calculator windows do, for the report tests.

#include "core/combiner.h"
#include "core/store.h"

#include <QList>
#include <QtGlobal>

#include <memory>

namespace reportfixture {

struct Entry
{
    double mean;
    double sem;
    qint64 n;
};
using Dataset = QList<Entry>;

// A fresh store after the combining window has opened, with the given datasets stored and `open` entered
// into the next one without storing it.
inline void FillCombiner(const QList<Dataset> &stored, const Dataset &open = {})
{
    core::Module1 = core::DataStore{};
    core::ResetCombiner();
    auto &s = core::Module1;
    s.gProgFlag = 1;
    s.gDecimalPlaces = 3;
    for (const Dataset &set : stored) {
        for (const Entry &e : set)
            core::AddEntry(e.mean, e.sem, e.n);
        core::StoreDataset();
    }
    for (const Entry &e : open)
        core::AddEntry(e.mean, e.sem, e.n);
}

// The worked example: mean 11, SEM 1.1121340320587..., N 20.
inline const Dataset kWorkedExample{{10, 1, 10}, {12, 2, 10}};

// Two calculations in the block layout the two-variable window appends to grOutputString. The reports
// copy the text as it is, so the figures need not be the computed ones.
inline const char *const kTwoCalculations = "1 X1= 10\u00B11 (10) : X2= 5\u00B10.5 (8)\r"
                                            "X/Y= 2.000 SD=4.472 SEM= 1.080\r"
                                            "X*Y= 50.000 SD=22.361 SEM= 5.401\r"
                                            "X+Y= 15.000 SD=3.333 SEM= 1.118\r"
                                            "X-Y= 5.000 SD=3.333 SEM= 1.118\r"
                                            "1 *****************\r"
                                            "2 X1= 2.5\u00B10.1 (4) : X2= 1.25\u00B10.05 (4)\r"
                                            "X/Y= 2.0 SD=0.2 SEM= 0.1\r"
                                            "X*Y= 3.1 SD=0.4 SEM= 0.2\r"
                                            "X+Y= 3.8 SD=0.2 SEM= 0.1\r"
                                            "X-Y= 1.3 SD=0.2 SEM= 0.1\r"
                                            "2 *****************\r";

inline void FillTwoVariable(int decimalPlaces)
{
    core::Module1 = core::DataStore{};
    auto &s = core::Module1;
    s.gProgFlag = 2;
    s.gDecimalPlaces = decimalPlaces;
    s.grDataSetNumber = 3;
    s.grOutputString = kTwoCalculations;
    s.gDataHasBeenEntered = true;
}

// A copy of the whole store, to show that a command left it alone.
inline std::unique_ptr<core::DataStore> Snapshot()
{
    return std::make_unique<core::DataStore>(core::Module1);
}

inline bool SameStore(const core::DataStore &a, const core::DataStore &b)
{
    return a.gcMeanData == b.gcMeanData && a.gcSemData == b.gcSemData && a.gcNData == b.gcNData &&
           a.gcMeanValue == b.gcMeanValue && a.gcSemValue == b.gcSemValue && a.gcNValue == b.gcNValue &&
           a.gcNumberInSet == b.gcNumberInSet && a.gcDataCounter == b.gcDataCounter &&
           a.gcDataSetNumber == b.gcDataSetNumber && a.gSigmaN == b.gSigmaN && a.gSigmaMean == b.gSigmaMean &&
           a.gSigmaSem == b.gSigmaSem && a.gDecimalPlaces == b.gDecimalPlaces && a.gProgFlag == b.gProgFlag &&
           a.gDataHasBeenEntered == b.gDataHasBeenEntered && a.grDataSetNumber == b.grDataSetNumber &&
           a.grOutputString == b.grOutputString;
}

} // namespace reportfixture
