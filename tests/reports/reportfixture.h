#pragma once

// Fills a data store the way the calculator windows do, for the report tests.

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

// The store as the combining window leaves it right after opening, with the given datasets stored and
// `open` entered into the next one without storing it.
inline void FillCombiner(core::DataStore &s, const QList<Dataset> &stored, const Dataset &open = {})
{
    s = core::DataStore{};
    core::ResetCombiner(s);
    s.gProgFlag = core::kProgCombiningMeans;
    s.gDecimalPlaces = 3;
    for (const Dataset &set : stored) {
        for (const Entry &e : set)
            core::AddEntry(s, e.mean, e.sem, e.n);
        core::StoreDataset(s);
    }
    for (const Entry &e : open)
        core::AddEntry(s, e.mean, e.sem, e.n);
}

// A new store, as the combining window leaves it right after opening.
inline std::unique_ptr<core::DataStore> OpenedCombinerStore()
{
    auto store = std::make_unique<core::DataStore>();
    FillCombiner(*store, {});
    return store;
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

inline void FillTwoVariable(core::DataStore &s, int decimalPlaces)
{
    s = core::DataStore{};
    s.gProgFlag = core::kProgTwoVariable;
    s.gDecimalPlaces = decimalPlaces;
    s.grDataSetNumber = 3;
    s.grOutputString = kTwoCalculations;
    s.gDataHasBeenEntered = true;
}

} // namespace reportfixture
