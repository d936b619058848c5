#!/usr/bin/env python3
"""Prints the expected doubles of the exact-reference tables in tst_combiner.cpp and tst_ratiostats.cpp.

Each result is worked out with Python's exact fractions from the exact values of the entered doubles and
rounded once to the nearest double (float() of a Fraction rounds correctly; a root is taken as an integer
square root with enough bits and a sticky bit). Run it to check or extend the tables: python3 exactreferences.py
"""
from fractions import Fraction as F
from math import isqrt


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

TWO_VARIABLE = {
    "sum SEM at four decimals": (-57376200464.1739, 573762004.641739, 5, 82961450874.53654, 829614508.7453655,
                                 1000),
    "every value 1.797e308, n 2": (1.797e308, 1.797e308, 2, 1.797e308, 1.797e308, 2),
}

if __name__ == "__main__":
    for name, entries in COMBINE.items():
        mean, sem = combine(entries)
        print(f'combine "{name}": mean {hexfloat(mean)} ({mean!r}), SEM {hexfloat(sem)} ({sem!r})')
    for name, values in TWO_VARIABLE.items():
        for what, (sd, sem) in zip(("ratio", "product", "sum"), two_variable(*values)):
            print(f'two-variable "{name}" {what}: SD {hexfloat(sd)} ({sd!r}), SEM {hexfloat(sem)} ({sem!r})')
