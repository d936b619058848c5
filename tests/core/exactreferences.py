#!/usr/bin/env python3
"""Prints the expected doubles of the exact-reference tables in tst_combiner.cpp and tst_ratiostats.cpp,
and the rounded limits of tst_significantformat.cpp's interval tables.

Each result is worked out with Python's exact fractions from the exact values of the entered doubles and
rounded once to the nearest double (float() of a Fraction rounds correctly; a root is taken as an integer
square root with enough bits and a sticky bit). A confidence limit, mean +- t SEM = mean +- sqrt(t^2 SEM^2),
is bounded by integer roots of ever more bits until both bounds round alike. The t factors are doubles
given in the tables, near t(0.975, N - 1) from mpmath. Run it to check or extend the tables:
python3 exactreferences.py
"""
from fractions import Fraction as F
from math import floor, isqrt


def nearest(x):
    try:
        return float(x)
    except OverflowError:
        return float('inf') if x > 0 else float('-inf')


def nearest_root(x):
    """The double nearest to sqrt(x), x >= 0."""
    if x == 0:
        return 0.0
    # 4^k x has an integer root of at least 70 bits; the sticky half keeps inexact roots off the midpoints.
    k = max(0, (140 - (x.numerator.bit_length() - x.denominator.bit_length())) // 2 + 1)
    scaled = x * 4**k
    t = scaled.numerator // scaled.denominator
    r = isqrt(t)
    inexact = r * r != scaled
    return nearest(F(2 * r + (1 if inexact else 0), 2) / 2**k)


def combine(entries):
    N = sum(n for _, _, n in entries)
    mean = sum(n * F(m) for m, _, n in entries) / N
    squares = sum(n * (n - 1) * F(s) ** 2 + n * (F(m) - mean) ** 2 for m, s, n in entries)
    return nearest(mean), nearest_root(squares / (N * (N - 1)))


def two_variable(X, sX, nX, Y, sY, nY):
    X, sX, nX, Y, sY, nY = map(F, (X, sX, nX, Y, sY, nY))
    VX, VY = sX * sX * nX, sY * sY * nY
    divisor = nX + nY - 2
    ratio = (X * X * VY + Y * Y * VX) / Y**4
    product = X * X * VY + Y * Y * VX + VX * VY
    total = (sX * sX * (nX - 1) + sY * sY * (nY - 1)) * (nX + nY) / (nX * nY)
    return [(nearest_root(v), nearest_root(v / divisor)) for v in (ratio, product, total)]


def pooled(entries):
    """N, the sum of n mean, and N * (sum of n(n - 1) SEM^2 + n mean^2) - sum^2 = N^2 (N - 1) SEM^2."""
    N = sum(n for _, _, n in entries)
    S = sum(n * F(m) for m, _, n in entries)
    SS = sum(n * (n - 1) * F(s) ** 2 + n * F(m) ** 2 for m, s, n in entries)
    return N, S, N * SS - S * S


def pooled_sd(entries):
    N, _, num = pooled(entries)
    return nearest_root(num / (N * (N - 1)))


def limit_bounds(a, sign, R, k):
    """a + sign sqrt(R) lies in [low, high], from the integer root of R 4^k and whether it was exact."""
    scaled = R * 4**k
    r = isqrt(scaled.numerator // scaled.denominator)
    exact = r * r == scaled
    low, high = F(r, 2**k), F(r + (0 if exact else 1), 2**k)
    return (a + low, a + high) if sign > 0 else (a - high, a - low)


def rounded_limit(entries, t, sign, rounding):
    """mean + sign t SEM, rounded by `rounding` once both bounds agree."""
    N, S, num = pooled(entries)
    R = F(t) ** 2 * num / (N - 1) / (N * N)
    for k in (200, 800, 3200, 12800):
        low, high = limit_bounds(S / N, sign, R, k)
        if rounding(low) == rounding(high):
            return rounding(low)
    raise SystemExit("undecided")


def half_up(place):
    """Rounding to a multiple of 10^place, halves away from zero, as the integer multiple."""
    def rounding(x):
        n = floor(abs(x) / F(10) ** place + F(1, 2))
        return -n if x < 0 else n
    return rounding


def heterogeneity(entries):
    """Cochran's Q with weights 1/SEM^2 in exact fractions (entries with SEM 0 left out), its p value on the
    chi-square distribution with k - 1 degrees of freedom (mpmath's regularized upper incomplete gamma, 40
    digits) and I^2 = max(0, (Q - df) / Q)."""
    import mpmath
    mpmath.mp.dps = 40
    used = [(F(m), 1 / F(s) ** 2) for m, s in entries if s != 0]
    W = sum(w for _, w in used)
    mean = sum(w * m for m, w in used) / W
    Q = sum(w * (m - mean) ** 2 for m, w in used)
    df = len(used) - 1
    q = mpmath.mpf(Q.numerator) / Q.denominator
    p = mpmath.gammainc(mpmath.mpf(df) / 2, q / 2, mpmath.inf, regularized=True)
    i2 = max(F(0), (Q - df) / Q) if Q != 0 else F(0)
    return float(Q), float(p), float(i2)


def hexfloat(d):
    return d.hex() if d not in (float('inf'), float('-inf')) else repr(d)


COMBINE = {
    "two entries at 1e300": [(1e300, 3e299, 5), (1.5e300, 2e299, 7)],
    "two entries at 1e-300": [(1e-300, 3e-301, 5), (1.5e-300, 2e-301, 7)],
    "means 1e16 times the SEMs": [(12345678901234568.0, 1.0, 3), (12345678901234572.0, 0.5, 4),
                                  (12345678901234560.0, 2.0, 9)],
    "SEMs near the largest double": [(1e308, 1.797e308, 2), (-1e308, 1.797e308, 2)],
    "subnormal SEMs": [(3e-310, 2e-315, 6), (3.0000001e-310, 5e-316, 3)],
}

# Means and SEMs of a data set's entries.
HETEROGENEITY = {
    "means 1e300, SEMs 1e299": [(1e300, 1e299), (1.5e300, 2e299), (0.8e300, 1.5e299)],
    "subnormal SEMs": [(1e-310, 3e-320), (1.00001e-310, 4e-320)],
    "a SEM of 0 left out": [(10.0, 1.0), (12.0, 2.0), (50.0, 0.0)],
    "means equal": [(3.0, 1.0), (3.0, 0.5), (3.0, 2.0)],
}

# Entries, t factor, and the decimal places at which the limits are also rounded.
LIMITS = {
    "worked case": ([(10.0, 1.0, 10), (12.0, 2.0, 10)], 2.093024054408309, (-2, -3, -4)),
    "limits.csv, group A": ([(10.0, 0.8841118702495777, 10), (11.0, 0.9086840003576981, 12)],
                            2.07961384472768, (-1, -2)),
    "exponent form": ([(2.3e-6, 4e-7, 10), (2.32e-6, 4.1e-7, 12)], 2.07961384472768, (-8,)),
    "at the thousands": ([(123456.0, 5987.0, 4)], 3.182446305284263, (3,)),
    "across zero": ([(4e-5, 1e-5, 3)], 4.302652729749464, (-6, -7, -8)),
    "t SEM beyond the largest double": ([(1.5e308, 1.574e307, 2)], 12.706204736174694, (306,)),
    "subnormal SEM": ([(0.0, 0.0, 1500000000), (1e-312, 0.0, 1500000000)], 1.9599639853308108, (-320,)),
}

TWO_VARIABLE = {
    "sum SEM at four decimals": (-57376200464.1739, 573762004.641739, 5, 82961450874.53654, 829614508.7453655,
                                 1000),
    "every value 1.797e308, n 2": (1.797e308, 1.797e308, 2, 1.797e308, 1.797e308, 2),
}

if __name__ == "__main__":
    for name, entries in COMBINE.items():
        mean, sem = combine(entries)
        print(f'combine "{name}": mean {hexfloat(mean)} ({mean!r}), SEM {hexfloat(sem)} ({sem!r})')
    for name, (entries, t, places) in LIMITS.items():
        sd = pooled_sd(entries)
        low, high = (rounded_limit(entries, t, sign, nearest) for sign in (-1, 1))
        print(f'limits "{name}": SD {hexfloat(sd)} ({sd!r}), low {hexfloat(low)} ({low!r}), '
              f'high {hexfloat(high)} ({high!r})')
        for place in places:
            print(f'    at 10^{place}: {rounded_limit(entries, t, -1, half_up(place))}, '
                  f'{rounded_limit(entries, t, 1, half_up(place))}')
    for name, entries in HETEROGENEITY.items():
        Q, p, i2 = heterogeneity(entries)
        print(f'heterogeneity "{name}": Q {Q!r}, p {p!r}, I2 {i2!r}')
    for name, values in TWO_VARIABLE.items():
        for what, (sd, sem) in zip(("ratio", "product", "sum"), two_variable(*values)):
            print(f'two-variable "{name}" {what}: SD {hexfloat(sd)} ({sd!r}), SEM {hexfloat(sem)} ({sem!r})')
