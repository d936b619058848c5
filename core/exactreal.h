#pragma once

// Exact arithmetic on the values of doubles, and the one rounding back to a double at the end. The combiner
// and the two-variable statistics build their results from sums of products of entered doubles; done here
// without any intermediate rounding, and rounded once to the nearest double, every digit the program shows
// of a result is the digit of the exact value, however the terms cancel and whatever their magnitudes.

#include <boost/multiprecision/cpp_int.hpp>

#include <cstdint>

namespace core {

using BigInt = boost::multiprecision::cpp_int;

// A dyadic rational m * 2^e: every finite double is one, and so is every sum, difference and product of them.
struct Dyadic
{
    BigInt m;
    std::int64_t e = 0;
};

// The exact value of a finite double.
Dyadic ExactValue(double v);

Dyadic operator*(const Dyadic &a, const Dyadic &b);
Dyadic operator+(const Dyadic &a, const Dyadic &b);
Dyadic operator-(const Dyadic &a, const Dyadic &b);

// -1, 0 or 1.
int Sign(const Dyadic &a);

// The double nearest to num / den * 2^e, ties to even; overflows to an infinity and underflows to a
// subnormal or a zero as a correctly rounded operation does. den must not be 0.
double RoundedQuotient(const BigInt &num, const BigInt &den, std::int64_t e);

// The double nearest to sqrt(num / den * 2^e). num >= 0 and den > 0.
double RoundedSqrtOfQuotient(const BigInt &num, const BigInt &den, std::int64_t e);

// sqrt(a / b) rounded once, with what IEEE arithmetic makes of the same quotient and root: a negative
// quotient gives not-a-number, 0 / 0 not-a-number, and a / 0 for a > 0 an infinity.
double RoundedSqrtOfQuotient(const Dyadic &a, const Dyadic &b);

} // namespace core
