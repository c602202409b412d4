#!/usr/bin/python3
"""Points per second of the veltrix module over a million points, on one
core and on every core, beside numexpr and plain NumPy on the same arrays in
the same rounds, for the nine real expressions of veltrix_bench; then the
cost of one scalar call over one point's evaluation.

    /usr/bin/python3 bench/python_bench.py [BUILD_DIR] [--points N] [--rounds R]

BUILD_DIR is the build whose python/ folder holds the module (build/default).
Each figure is the median over the rounds; in each round every contender
runs once, so that a change of the machine's pace tilts no ratio.
"""

import argparse
import math
import os
import pathlib
import statistics
import sys
import time
import timeit

import numpy as np
import numexpr as ne

ROOT = pathlib.Path(__file__).resolve().parents[1]

PI = math.pi
# name, Veltrix's text, numexpr's spelling, NumPy's
CASES = [
    ("linear", "x*100+y*10+z", "x*100+y*10+z", lambda x, y, z: x * 100 + y * 10 + z),
    ("rational", "(x+1)*(x-1)/(x*x+2)", "(x+1)*(x-1)/(x*x+2)",
     lambda x, y, z: (x + 1) * (x - 1) / (x * x + 2)),
    ("trig", "sin(x)*cos(x)+x^2", "sin(x)*cos(x)+x**2",
     lambda x, y, z: np.sin(x) * np.cos(x) + x ** 2),
    ("hypot", "sqrt(x*x+y*y)", "sqrt(x*x+y*y)", lambda x, y, z: np.sqrt(x * x + y * y)),
    ("gauss", "exp(-x*x/2)/sqrt(2*pi)", "exp(-x*x/2)/sqrt(2*%r)" % PI,
     lambda x, y, z: np.exp(-x * x / 2) / np.sqrt(2 * PI)),
    ("if", "if(x>0.5, ln(x+1), abs(x-3))", "where(x>0.5, log(x+1), abs(x-3))",
     lambda x, y, z: np.where(x > 0.5, np.log(x + 1), np.abs(x - 3))),
    ("minmax", "min(x,y)+max(y,z)", "where(x<y, x, y)+where(y>z, y, z)",
     lambda x, y, z: np.minimum(x, y) + np.maximum(y, z)),
    ("powers", "2^3^2+x^3", "2**3**2+x**3", lambda x, y, z: 2 ** 3 ** 2 + x ** 3),
    ("long", "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)",
     "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)**2+cos(y)**2-tan(z/10)",
     lambda x, y, z: ((x + y) * (x - y) + z * z) / ((x * x) + (y * y) + 1) + np.sin(x) ** 2
     + np.cos(y) ** 2 - np.tan(z / 10)),
]
GOAL_CASES = ("trig", "gauss", "long")


def timed(run):
    start = time.perf_counter()
    run()
    return time.perf_counter() - start


def geomean(values):
    return math.exp(sum(math.log(v) for v in values) / len(values))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("build", nargs="?", default=str(ROOT / "build" / "default"))
    parser.add_argument("--points", type=int, default=1_000_000)
    parser.add_argument("--rounds", type=int, default=7)
    args = parser.parse_args()
    sys.path.insert(0, str(pathlib.Path(args.build) / "python"))
    import veltrix

    cores = os.cpu_count() or 1
    rng = np.random.default_rng(1)
    # The same three arrays for everyone: values where every expression has
    # its value, so that no contender takes a slow path for a fault.
    x, y, z = (rng.uniform(0.1, 2.0, args.points) for _ in range(3))
    arrays = {"x": x, "y": y, "z": z}

    def numexpr_on(threads):
        def run(e, ne_text, f):
            ne.set_num_threads(threads)
            return ne.evaluate(ne_text, local_dict=arrays)
        return run

    contenders = {
        "veltrix 1": lambda e, ne_text, f: e.evaluate(x, y, z, jobs=1),
        "veltrix all": lambda e, ne_text, f: e.evaluate(x, y, z, jobs=None),
        "numexpr 1": numexpr_on(1),
        "numexpr all": numexpr_on(cores),
        "numpy": lambda e, ne_text, f: f(x, y, z),
    }
    names = list(contenders)
    rate = {}  # (case, contender) -> points per second, the median round
    for name, text, ne_text, f in CASES:
        e = veltrix.Expression(text)
        times = {c: [] for c in names}
        for _ in range(args.rounds):
            for c in names:
                times[c].append(timed(lambda: contenders[c](e, ne_text, f)))
        for c in names:
            rate[name, c] = args.points / statistics.median(times[c])

    print("Points per second over %d points, median of %d rounds, %d hardware threads"
          % (args.points, args.rounds, cores))
    print("%-9s" % "" + "".join("%14s" % c for c in names)
          + "%12s%12s" % ("1 core /", "all /"))
    print("%-9s" % "" + " " * 14 * len(names) + "%12s%12s" % ("numexpr 1", "numexpr 1"))
    per_core, all_over_one = {}, {}
    for name, *_ in CASES:
        per_core[name] = rate[name, "numexpr 1"] / rate[name, "veltrix 1"]
        all_over_one[name] = rate[name, "veltrix all"] / rate[name, "numexpr 1"]
        print("%-9s" % name + "".join("%14.3g" % rate[name, c] for c in names)
              + "%11.2fx%11.2fx" % (per_core[name], all_over_one[name]))
    print()
    print("Veltrix on one core takes %.2fx numexpr's time on one core in geometric mean over %s "
          "(goal: at most 3x)" % (geomean([per_core[n] for n in GOAL_CASES]), ", ".join(GOAL_CASES)))
    print("Veltrix on every core is %.2fx as fast as numexpr on one core in geometric mean over the "
          "nine (goal: above 1x); slowest %s at %.2fx"
          % (geomean(list(all_over_one.values())), min(all_over_one, key=all_over_one.get),
             min(all_over_one.values())))

    # One scalar call against one point of a one-job array evaluation.
    print()
    print("Scalar calls, the median of %d rounds of 100000 calls:" % args.rounds)
    for name in ("linear", "trig", "long"):
        text = next(t for n, t, *_ in CASES if n == name)
        e = veltrix.Expression(text)
        point = min(timed(lambda: e.evaluate(x, y, z, jobs=1)) for _ in range(3)) / args.points
        for form, stmt in (("e.evaluate(x, y, z)", "e.evaluate(0.7, 1.3, 2.1)"),
                           ("e(x, y, z)", "e(0.7, 1.3, 2.1)"),
                           ("e(x=.., y=.., z=..)", "e(x=0.7, y=1.3, z=2.1)")):
            call = statistics.median(timeit.repeat(stmt, globals={"e": e}, number=100_000,
                                                   repeat=args.rounds)) / 100_000
            print("  %-8s %-22s %7.0f ns per call, %5.0f ns per array point: %5.0f ns overhead "
                  "(goal: at most 1000)" % (name, form, call * 1e9, point * 1e9, (call - point) * 1e9))


if __name__ == "__main__":
    main()
