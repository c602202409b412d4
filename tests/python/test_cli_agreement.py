# The module against veltrix-cli's one-shot form: the same text, mode,
# letters and values give the same answer text, status, messages and
# positions.
import json
import subprocess

import pytest

import veltrix

E300 = "1" + "0" * 300  # 10^300 as a literal: x*E300*E300 overflows unguarded
LONG = "((x+y)*(x-y)+z*z)/((x*x)+(y*y)+1)+sin(x)^2+cos(y)^2-tan(z/10)"

REAL = [
    # text, letters, values, decimals
    ("x^2 + y", "xy", (3.0, 1.0), 3),
    ("sin(pi/6)^2", "x", (), 9),
    ("x - 2*y + 3*z", "zyx", (1.5, -2.0, 0.25), 5),
    (LONG, "xyz", (0.7, 1.3, 2.1), 9),
    ("if(x>0.5, ln(x+1), abs(x-3))", "x", (0.75,), 6),
    ("min(x,y)+max(y,z)", "xyz", (3.0, -1.0, 2.0), 3),
    ("2^3^2+x^3", "x", (1.5,), 0),
    ("exp(-x*x/2)/sqrt(2*pi)", "x", (0.3,), 9),
    ("simpson(t^2, 0, x, 100, t)", "xt", (1.0,), 6),
    ("1/x", "x", (0.0,), 3),                    # an evaluation error
    ("ln(x) + sqrt(x)", "x", (-1.0,), 3),       # two, the last one kept
    ("asinh(x)", "x", (-5000000000.0,), 3),     # a division by zero no guard catches
    ("x*" + E300 + "*" + E300, "x", (100.0,), 3),
    ("round(x*10000000000)", "x", (1.0,), 3),   # beyond 32 bits: invalid operation
    ("1" + "0" * 400 + " + x", "x", (1.0,), 3),  # a literal beyond the double range
    ("(1", "x", (), 3),
    ("sin(", "x", (), 3),
    ("x+(é", "x", (), 3),
    ("(((((", "x", (), 3),
    ("x", "xe", (), 3),                         # letters that are not valid
    ("x+(", "x1", (), 3),
]

COMPLEX = [
    ("x*i + y", "xy", (2.0, 1 + 1j), 3),
    ("exp(i*x)", "x", (3.141592653589793,), 9),
    ("sqrt(x*x+1)/(x+i)", "x", (0.5 - 0.25j,), 6),
    (LONG, "xyz", (0.7 + 0.1j, 1.3, 2.1 - 1j), 9),
    ("re(x)*im(x) + arg(x)", "x", (-1 + 2j,), 4),
    ("ln(x)", "x", (0j,), 3),
    ("x/y", "xy", (1j, 0j), 3),
    ("x*" + E300 + "*" + E300, "x", (100j,), 3),
    ("i+", "x", (), 3),
    ("simpson(exp(i*t), 0, x, 50, t)", "xt", (1 + 1j,), 7),
]


def spelled(value):
    """A value as a value field writes it (the language has no exponents)."""
    if isinstance(value, complex):
        return "(%r)+(%r)*i" % (value.real, value.imag)
    return repr(value)


def run_cli(cli, text, complex_mode, letters, values, decimals):
    command = [cli, "--format", "json", "-l", letters, "-d", str(decimals)]
    if complex_mode:
        command.append("-c")
    for option, value in zip(("-1", "-2", "-3"), values):
        command += [option, spelled(value)]
    done = subprocess.run(command + ["--", text], capture_output=True, text=True)
    return json.loads(done.stdout)


@pytest.mark.parametrize("complex_mode, text, letters, values, decimals",
                         [(False,) + case for case in REAL] + [(True,) + case for case in COMPLEX])
def test_module_answers_as_the_command_line(cli, complex_mode, text, letters, values, decimals):
    shown = run_cli(cli, text, complex_mode, letters, values, decimals)
    try:
        e = veltrix.Expression(text, complex=complex_mode, letters=letters)
    except veltrix.ParseError as error:
        assert shown["status"] == 3
        # After the title line, "Parsing errors" ("Parsing Errors" in Complex mode), which
        # has no position.
        assert shown["messages"][1:] == [m for m, _ in error.messages]
        assert shown["positions"] == [None] + [p for _, p in error.messages]
        return
    r = e.evaluate(*values)
    assert r.status == shown["status"]
    if r.status == 4:
        assert shown["answer"] is None and shown["messages"] == [r.fault]
        assert e.evaluate([values[0] if values else 0]).fault[0] in (1, 2, 3)
        return
    assert veltrix.format(r.value, decimals, complex_mode) == shown["answer"]
    # The grid's title reads "Evaluation errors", or "Evaluation Errors" in Complex mode.
    assert shown["messages"][1:] == ([] if r.error is None else ["Error :  " + r.error])
    assert len(shown["messages"]) == (0 if r.error is None else 2)
    # The array form gives every point what the scalar form gives.
    arrays = e.evaluate(*([v] for v in values or (0,)), jobs=1)
    assert (arrays.value[0], arrays.status[0], veltrix.error_text(int(arrays.error[0]))) == r[:3]
