#!/usr/bin/python3
"""Computes the constant tables of engine/FastFunctions.h with mpmath.

  scripts/fast-tables.py                  prints the tables as C++
  scripts/fast-tables.py --check HEADER   compares them with HEADER's; exit 1
                                          on any difference

Runs with Debian's python3 (/usr/bin/python3, python3-mpmath from
scripts/setup.sh): another python3 earlier on PATH may lack mpmath.
"""

import re
import sys
from fractions import Fraction

from mpmath import mp, mpf

mp.prec = 256  # far beyond the 64 bits of an extended significand


def nearest_extended(value):
    """The x87 extended value nearest, as an exact fraction."""
    if value == 0:
        return Fraction(0)
    exponent = int(mp.floor(mp.log(abs(value), 2)))
    scaled = abs(value) * mpf(2) ** (63 - exponent)
    significand = int(mp.nint(scaled))
    if significand == 2**64:  # rounded up to the next power of two
        significand, exponent = 2**63, exponent + 1
    return Fraction(significand) * Fraction(2) ** (exponent - 63) * (1 if value > 0 else -1)


def extended_literal(value):
    """The header's form of an extended constant: a 64-bit hex significand."""
    if value == 0:
        return "0.0L"
    magnitude = abs(value)
    exponent = 0
    while magnitude >= 2**64:
        magnitude /= 2
        exponent += 1
    while magnitude < 2**63:
        magnitude *= 2
        exponent -= 1
    assert magnitude.denominator == 1
    return f"{'-' if value < 0 else ''}0x{magnitude.numerator:016x}p{exponent}L"


def two_power_thirty_seconds():
    return [extended_literal(nearest_extended(mpf(2) ** (mpf(j) / 32))) for j in range(32)]


def ln_factors():
    """c_j, the multiple of 1/1024 nearest 1 / (0.75 + j/128), j from 0 to 96."""
    return [round(Fraction(1) / (Fraction(3, 4) + Fraction(j, 128)) * 1024) / Fraction(1024)
            for j in range(97)]


def ln_factor_literals():
    return [repr(float(c)) for c in ln_factors()]


def ln_of_factor_literals():
    return [extended_literal(nearest_extended(-mp.log(mpf(c.numerator) / c.denominator)))
            for c in ln_factors()]


def arc_tan_sixty_fourths():
    return [extended_literal(nearest_extended(mp.atan(mpf(j) / 64))) for j in range(65)]


# Name, element type, values per line, values.
TABLES = [
    ("TwoPowerThirtySeconds", "TExtended", 2, two_power_thirty_seconds),
    ("LnFactor", "double", 6, ln_factor_literals),
    ("LnOfFactor", "TExtended", 3, ln_of_factor_literals),
    ("ArcTanSixtyFourths", "TExtended", 3, arc_tan_sixty_fourths),
]


def table_text(name, kind, per_line, values):
    lines = [f"inline constexpr {kind} {name}[{len(values)}] = {{"]
    for start in range(0, len(values), per_line):
        lines.append("    " + ", ".join(values[start:start + per_line]) + ",")
    lines.append("};")
    return "\n".join(lines)


def header_values(header, name):
    """The literals of the header's table of that name, in order."""
    match = re.search(r"inline constexpr \w+ " + name + r"\[(\d+)\] = \{(.*?)\};", header, re.S)
    if match is None:
        return None
    values = [v.strip() for v in match.group(2).split(",") if v.strip()]
    return values if len(values) == int(match.group(1)) else None


def main(argv):
    computed = {name: (kind, per_line, make()) for name, kind, per_line, make in TABLES}
    if len(argv) == 1:
        print("\n\n".join(table_text(name, *entry) for name, entry in computed.items()))
        return 0
    if len(argv) != 3 or argv[1] != "--check":
        print(__doc__, file=sys.stderr)
        return 2
    with open(argv[2], encoding="utf-8") as f:
        header = f.read()
    failed = False
    for name, (_, _, values) in computed.items():
        committed = header_values(header, name)
        if committed is None:
            print(f"{argv[2]}: no table {name}[{len(values)}]", file=sys.stderr)
            failed = True
            continue
        for index, (want, have) in enumerate(zip(values, committed)):
            if want != have:
                print(f"{name}[{index}]: computed {want}, committed {have}", file=sys.stderr)
                failed = True
    if not failed:
        print(f"{', '.join(computed)}: as computed")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
