#pragma once

// Values at and beside the halfway points of a decimal place, shared by the tests of both decimal
// formatters (fixed decimals and significant digits), which must round every one of them alike. Each
// expected result is the exact decimal value of the double rounded half away from zero, worked out with
// Python's decimal module (Decimal(float).quantize(..., ROUND_HALF_UP)).

#include <cmath>
#include <limits>
#include <string>

namespace tiecases {

struct TieCase
{
    const char *name;
    double value;
    int place;           // rounded to a multiple of 10^place
    const char *rounded; // in units of 10^place
};

inline const TieCase kTieCases[] = {
    {"0.5 is halfway: up", 0.5, 0, "1"},
    {"2.5 is halfway: up", 2.5, 0, "3"},
    {"-2.5 is halfway: away from zero", -2.5, 0, "-3"},
    {"0.125 is halfway at 2 decimals", 0.125, -2, "13"},
    {"-0.125 is halfway at 2 decimals", -0.125, -2, "-13"},
    {"1.0625 is halfway at 3 decimals", 1.0625, -3, "1063"},
    {"2^-7 is halfway at 6 decimals", 0x1p-7, -6, "7813"},
    {"2^52 - 0.5 is halfway", 4503599627370495.5, 0, "4503599627370496"},
    {"one ulp below 2.5", std::nextafter(2.5, 0.0), 0, "2"},
    {"one ulp above 2.5", std::nextafter(2.5, 3.0), 0, "3"},
    {"one ulp below -2.5", std::nextafter(-2.5, -3.0), 0, "-3"},
    {"one ulp above -2.5", std::nextafter(-2.5, 0.0), 0, "-2"},
    {"one ulp below 0.125", std::nextafter(0.125, 0.0), -2, "12"},
    {"one ulp above 0.125", std::nextafter(0.125, 1.0), -2, "13"},
    // Decimal texts whose doubles lie just off the halfway point.
    {"0.995 lies below halfway", 0.995, -2, "99"},
    {"1.005 lies below halfway", 1.005, -2, "100"},
    {"2.675 lies below halfway", 2.675, -2, "267"},
    {"0.0005 lies above halfway", 0.0005, -3, "1"},
    {"-0.0005 lies beyond halfway", -0.0005, -3, "-1"},
    {"9.9995 lies below halfway", 9.9995, -3, "9999"},
    {"9.99951 carries into a new digit", 9.99951, -3, "10000"},
    {"-9.99951 carries into a new digit", -9.99951, -3, "-10000"},
    {"0.99995 carries into the units", 0.99995, -4, "10000"},
    {"999999.5 carries at 0 decimals", 999999.5, 0, "1000000"},
    {"1e22 is exact", 1e22, -4, "100000000000000000000000000"},
    {"1e300 in full", 1e300, 0,
     "1000000000000000052504760255204420248704468581108159154915854115511802457988908195786371375080447864"
     "0437044438328838781769425232353604305756447921847867069828483872009265758037378302337947880900593689"
     "5323497079994508111903896764088007465274278014249457925878882005684283811566947219638686545940054016"
     "0"},
    {"the largest double", std::numeric_limits<double>::max(), 0,
     "1797693134862315708145274237317043567980705675258449965989174768031572607800285387605895586327668781"
     "7154045895351438246423432132688946418276846754670353751698604991057655128207624549009038932894407586"
     "8508455133942304583236903222948165808559332123348274797826204144723168738177180919299881250404026184"
     "124858368"},
    {"1e-300 is 0", 1e-300, -4, "0"},
    {"-1e-300 is 0 without a sign", -1e-300, -4, "0"},
    {"the smallest normal is 0", std::numeric_limits<double>::min(), -4, "0"},
    {"the smallest subnormal is 0", std::numeric_limits<double>::denorm_min(), -4, "0"},
    {"the smallest subnormal at 1e-324", std::numeric_limits<double>::denorm_min(), -324, "5"},
    {"minus the smallest subnormal at 1e-324", -std::numeric_limits<double>::denorm_min(), -324, "-5"},
    {"a subnormal at 1e-320", 0x1.8p-1063, -320, "2"},
    {"-0 has no sign", -0.0, -3, "0"},
    {"0", 0.0, -2, "0"},
};

// The rounded value as plain text: its digits with the point -place digits from the right (a leading 0
// below 1), or followed by place zeros.
inline std::string PlainDecimal(const TieCase &c)
{
    std::string digits = c.rounded;
    const bool negative = !digits.empty() && digits[0] == '-';
    if (negative)
        digits.erase(0, 1);
    if (c.place > 0)
        digits.append(static_cast<std::size_t>(c.place), '0');
    if (c.place < 0) {
        const auto decimals = static_cast<std::size_t>(-c.place);
        if (digits.size() <= decimals)
            digits.insert(0, decimals + 1 - digits.size(), '0');
        digits.insert(digits.size() - decimals, 1, '.');
    }
    return negative ? '-' + digits : digits;
}

} // namespace tiecases
