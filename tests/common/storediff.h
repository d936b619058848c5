#pragma once

// One comparison of whole data stores for every test: it names the first member (and element) that
// differs, so a failure says what changed rather than only that something did.

#include "core/store.h"

#include <QString>

// The first difference between two stores, named after the member, its indexes and the two values; empty
// when they are equal. Doubles are compared bit for bit, so a not-a-number value equals itself and -0
// differs from 0.
QString FirstStoreDifference(const core::DataStore &actual, const core::DataStore &expected);
