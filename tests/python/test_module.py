import pickle
import subprocess
import threading
import warnings

import numpy as np
import pytest

import veltrix

NAN, INF = float("nan"), float("inf")
INVALID = "Invalid floating point operation"
OVERFLOW = "Floating point overflow"
BEYOND_DOUBLE = "1" + "0" * 400  # a literal past the double range


# ---------------------------------------------------------------- scalars

@pytest.mark.parametrize("text, kwargs, values, by_letter, expected", [
    ("x^2 + y", {"letters": "xy"}, (3,), {"y": 1}, (10.0, 0, None, None)),
    ("x - 2*y + 3*z", {}, (), {"z": 1, "x": 5}, (8.0, 0, None, None)),
    ("x - 2*y + 3*z", {}, (1, 2, 3), {}, (6.0, 0, None, None)),
    ("a*b", {"letters": "AB"}, (), {"a": 2, "B": 4}, (8.0, 0, None, None)),   # letters in either case
    ("x + 1", {"letters": ""}, (), {}, None),                                 # no variables: x is unknown
    ("1/x", {}, (), {}, (0.0, 1, "Division by zero", None)),                  # a missing value is 0
    ("ln(x) + sqrt(x)", {}, (-1,), {}, (0.0, 1, "Negative Argument", None)),  # the last error is kept
    ("x*x", {}, (1e200,), {}, (0.0, 4, None, OVERFLOW)),
    ("round(x)", {}, (1e10,), {}, (0.0, 4, None, INVALID)),
    ("x + y", {}, (1, NAN), {}, (0.0, 4, None, INVALID)),                     # values that are not finite
    ("x + y", {}, (-INF,), {}, (0.0, 4, None, INVALID)),
    (BEYOND_DOUBLE + " + x", {}, (1,), {}, (0.0, 4, None, OVERFLOW)),
    ("x*i + y", {"complex": True}, (2, 1 + 1j), {}, (1 + 3j, 0, None, None)),
    ("ln(x)", {"complex": True}, (0,), {}, (0j, 1, "Overflow (Ln)", None)),
    ("x*x", {"complex": True}, (1e200j,), {}, (0j, 4, None, OVERFLOW)),
])
def test_scalar_results(text, kwargs, values, by_letter, expected):
    if expected is None:
        with pytest.raises(veltrix.ParseError):
            veltrix.Expression(text, **kwargs)
        return
    e = veltrix.Expression(text, **kwargs)
    r = e.evaluate(*values, **by_letter)
    assert isinstance(r, veltrix.Result) and r == expected
    assert type(r.value) is (complex if e.complex else float)
    assert type(r.status) is int


def test_scalars_of_every_kind_are_accepted():
    real = veltrix.Expression("x + y + z")
    for value in (2, 2.0, True, np.float32(2), np.int64(2), np.uint8(2), np.float64(2)):
        assert real.evaluate(value, 0).value == float(value)
    assert real.evaluate(2**60).value == float(2**60)
    cplx = veltrix.Expression("x", complex=True)
    for value in (1 + 2j, np.complex64(1 + 2j), np.complex128(1 + 2j)):
        assert cplx.evaluate(value).value == 1 + 2j
    assert cplx.evaluate(3).value == 3 + 0j


@pytest.mark.parametrize("call, error", [
    (lambda e: e.evaluate(1, 2, 3, 4), TypeError),        # three variables at most
    (lambda e: e.evaluate(w=1), TypeError),               # not a letter of the expression
    (lambda e: e.evaluate(xy=1), TypeError),
    (lambda e: e.evaluate(1, x=2), TypeError),            # given twice
    (lambda e: e.evaluate(x=1, X=2), TypeError),
    (lambda e: e.evaluate(1 + 2j), TypeError),            # a complex value in Real mode
    (lambda e: e.evaluate(np.complex128(1)), TypeError),  # which float() would quietly cut
    (lambda e: e.evaluate("1"), TypeError),
    (lambda e: e.evaluate(None), TypeError),
    (lambda e: e.evaluate(10**400), OverflowError),
    (lambda e: e.evaluate(1, jobs=0), ValueError),
    (lambda e: e.evaluate([1], jobs=1025), ValueError),
    (lambda e: e.evaluate([1], jobs=2**70), ValueError),
    (lambda e: e.evaluate([1], jobs=2.0), TypeError),
    (lambda e: e.evaluate([1], jobs=True), TypeError),
    (lambda e: e.evaluate([[1, 2], [3]]), ValueError),    # ragged
    (lambda e: e.evaluate([1, 2], [1, 2, 3]), ValueError),  # shapes that do not broadcast
    (lambda e: e.evaluate(np.array([1j])), TypeError),
    (lambda e: e.evaluate(np.array(["1"])), TypeError),
    (lambda e: e(1, 2, 3, 4), TypeError),
    (lambda e: veltrix.Expression("x", letters="x\0y"), ValueError),
])
def test_bad_values_are_refused(call, error):
    e = veltrix.Expression("x + y", letters="xy")
    with pytest.raises(error):
        call(e)


def test_calling_gives_the_value_raises_faults_and_warns_of_errors():
    e = veltrix.Expression("1/x + y", letters="xy")
    with warnings.catch_warnings():
        warnings.simplefilter("error")
        assert e(0.5, 1) == 3.0
    with pytest.warns(veltrix.EvaluationWarning, match="^Division by zero$"):
        assert e(0, 2) == 2.0
    with pytest.raises(veltrix.FaultError, match="^Invalid floating point operation$"):
        e(1, NAN)
    assert issubclass(veltrix.FaultError, ArithmeticError)
    assert issubclass(veltrix.EvaluationWarning, Warning)
    assert veltrix.Expression("x*i", complex=True)(2) == 2j


def test_calling_over_arrays_raises_the_first_fault_with_every_result():
    e = veltrix.Expression("1/x + x*x")
    with pytest.warns(veltrix.EvaluationWarning, match="^Division by zero$"):
        assert e([1, 0, 2]).tolist() == [2.0, 0.0, 4.5]
    with pytest.raises(veltrix.FaultError, match="^Floating point overflow$") as raised:
        e([1, 1e200, NAN])
    assert raised.value.results.status.tolist() == [0, 4, 4]
    assert raised.value.results.fault.tolist() == [0, 3, 2]


# ---------------------------------------------------------------- parsing

@pytest.mark.parametrize("text, kwargs, messages", [
    ("(1", {}, [("Expected : )", 2)]),
    ("sin(", {}, [("Factor expected", 4), ("Expected : )", 4)]),
    ("x+(é", {}, [("Unknown Symbol", 3), ("Factor expected", 4), ("Expected : )", 4),
                  ("Expected : )", 4)]),                                # characters, not bytes
    ("1+\x00", {}, [("Unknown Symbol", 2), ("Factor expected", 3)]),  # a NUL is a character
    ("x", {"letters": "xe"}, [("Preasigned Constant (e)", None)]),
    ("1+", {"letters": "x1"}, [("Invalid variable Invalida ( 1 )", None), ("Factor expected", 2)]),
    ("x", {"letters": "x\udcff"}, [("Invalid variable Invalida ( \udcff )", None)]),  # a byte not UTF-8
])
def test_parse_errors_carry_messages_and_positions(text, kwargs, messages):
    with pytest.raises(veltrix.ParseError) as raised:
        veltrix.Expression(text, **kwargs)
    error = raised.value
    assert isinstance(error, ValueError)
    assert error.messages == messages
    assert str(error) == "; ".join(m for m, _ in messages)
    copy = pickle.loads(pickle.dumps(error))
    assert type(copy) is veltrix.ParseError and copy.messages == messages and str(copy) == str(error)


def test_parse_errors_stop_at_four_and_a_title():
    with pytest.raises(veltrix.ParseError) as raised:
        veltrix.Expression("(((((")
    texts = [m for m, _ in raised.value.messages]
    assert len(texts) == 5 and texts[4] == "Too many Parsing Errors"
    assert raised.value.messages[4][1] == raised.value.messages[3][1] == 5


def test_a_literal_beyond_the_double_range_parses_and_always_faults():
    e = veltrix.Expression(BEYOND_DOUBLE + "*x")
    r = e.evaluate(np.array([0.0, 1.0]))
    assert r.status.tolist() == [4, 4] and r.fault.tolist() == [3, 3] and r.value.tolist() == [0, 0]


# ---------------------------------------------------------------- arrays

def test_arrays_broadcast_and_each_point_is_its_scalar_evaluation():
    e = veltrix.Expression("ln(x) + 1/y + round(x*y*10^9)", letters="xy")
    x = np.array([[-1.0], [0.0], [0.5], [2.0]])
    y = np.array([-2.0, 0.0, 1e-3, 3.0, NAN])
    r = e.evaluate(x, y=y)
    assert isinstance(r, veltrix.Results)
    for field, dtype in zip(r, (np.float64, np.uint8, np.int8, np.uint8)):
        assert field.shape == (4, 5) and field.dtype == dtype and field.flags.c_contiguous
    assert set(r.status.flat) == {0, 1, 4}
    for (i, j), status in np.ndenumerate(r.status):
        s = e.evaluate(x[i, 0], y[j])
        assert (r.value[i, j], status) == (s.value, s.status)
        assert veltrix.error_text(int(r.error[i, j])) == s.error
        assert veltrix.fault_text(int(r.fault[i, j])) == s.fault
        if status == 4:
            assert r.value[i, j] == 0 and r.error[i, j] == -1


@pytest.mark.parametrize("make", [
    lambda a: a[::-1, ::2],          # strided
    lambda a: a.T.copy().T,          # Fortran order
    lambda a: a.astype(np.float32),  # other dtypes are converted
    lambda a: a.tolist(),            # array-likes
])
def test_any_layout_gives_the_same_results(make):
    e = veltrix.Expression("sin(x)*y", letters="xy")
    base = np.linspace(-3, 3, 60).reshape(6, 10)
    expected = e.evaluate(np.ascontiguousarray(make(base), dtype=np.float64), 2.0)
    got = e.evaluate(make(base), 2.0)
    for a, b in zip(got, expected):
        assert a.tobytes() == b.tobytes()


@pytest.mark.parametrize("complex_mode", [False, True])
def test_contiguous_and_strided_walks_agree_over_many_blocks(complex_mode):
    e = veltrix.Expression("x*10 + 1/y + z", complex=complex_mode)
    rng = np.random.default_rng(7)
    dtype = np.complex128 if complex_mode else np.float64
    wide = rng.uniform(-2, 2, (3, 2 * 7001)).astype(dtype)
    if complex_mode:
        wide += 1j * rng.uniform(-2, 2, wide.shape)
    # Errors and faults among answers, from block to block.
    wide[0, ::89] = 1e308
    wide[1, ::97] = 0
    strided = [row[::2] for row in wide]
    contiguous = [row.copy() for row in strided]
    for jobs in (1, 3):
        got = e.evaluate(*contiguous, jobs=jobs)
        expected = e.evaluate(*strided, jobs=jobs)
        assert set(got.status.flat) == {0, 1, 4}
        for a, b in zip(got, expected):
            assert a.tobytes() == b.tobytes()
    # One value broadcast along every point walks at no step.
    got = e.evaluate(contiguous[0], np.array(0.5, dtype=dtype), contiguous[2])
    expected = e.evaluate(strided[0], np.full(7001, 0.5, dtype=dtype)[::-1], strided[2])
    for a, b in zip(got, expected):
        assert a.tobytes() == b.tobytes()


def test_shapes_at_the_edges():
    e = veltrix.Expression("x + 1")
    assert e.evaluate(np.float64(1.0)) == (2.0, 0, None, None)     # a NumPy scalar is a scalar
    zero_d = e.evaluate(np.array(1.0))
    assert zero_d.value.shape == () and zero_d.value == 2.0
    empty = e.evaluate(np.zeros((0, 3)), jobs=4)
    assert all(field.shape == (0, 3) for field in empty)
    c = veltrix.Expression("x*i", complex=True).evaluate([1, 2j])
    assert c.value.dtype == np.complex128 and c.value.tolist() == [1j, -2 + 0j]


def test_error_and_fault_texts():
    assert veltrix.error_text(-1) is None and veltrix.fault_text(0) is None
    assert veltrix.error_text(4) == "Division by zero"
    assert veltrix.error_text(np.int8(18)) == "Invalid Base : b<=0"
    assert [veltrix.fault_text(f) for f in (1, 2, 3)] == [
        "Floating point division by zero", INVALID, OVERFLOW]
    for bad in (-2, 19):
        with pytest.raises(ValueError):
            veltrix.error_text(bad)
    for bad in (-1, 4):
        with pytest.raises(ValueError):
            veltrix.fault_text(bad)


def test_format_takes_python_and_numpy_scalars():
    assert veltrix.format(2 / 3) == "0.667"
    assert veltrix.format(np.float32(0.5), 1) == veltrix.format(0.5, 1)
    assert veltrix.format(np.int64(7), 0) == veltrix.format(7.0, 0) == veltrix.format(7, 0)
    assert veltrix.format(np.complex64(1 - 2j), 2, True) == veltrix.format(1 - 2j, 2, complex=True)
    assert veltrix.format(2.5, complex=True) == veltrix.format(2.5 + 0j, complex=True)
    assert "nan" not in veltrix.format(NAN).lower()
    with pytest.raises(TypeError):
        veltrix.format(1j)       # a complex value needs complex=True
    with pytest.raises(TypeError):
        veltrix.format("1")
    for decimals in (-1, 10):
        with pytest.raises(ValueError):
            veltrix.format(1.0, decimals)


# ---------------------------------------------------------------- objects

def test_expression_attributes_repr_and_pickling():
    e = veltrix.Expression("x*y", complex=True, letters="yx")
    assert (e.text, e.complex, e.letters) == ("x*y", True, "yx")
    with pytest.raises(AttributeError):
        e.text = "1"
    assert repr(e) == "veltrix.Expression('x*y', complex=True, letters='yx')"
    copy = pickle.loads(pickle.dumps(e))
    assert type(copy) is veltrix.Expression
    assert (copy.text, copy.complex, copy.letters) == (e.text, e.complex, e.letters)
    assert copy.evaluate(2, 3j) == e.evaluate(2, 3j) == (6j, 0, None, None)
    r = e.evaluate(2, 1j)
    assert pickle.loads(pickle.dumps(r)) == r
    with pytest.raises(TypeError):
        veltrix.Expression("x", False)  # complex and letters are keywords


@pytest.mark.parametrize("use", [
    lambda e: e.evaluate(1), lambda e: e(1), lambda e: e.evaluate([1]), lambda e: e.text,
    lambda e: repr(e), lambda e: pickle.dumps(e),
])
def test_an_expression_made_without_its_text_is_refused_not_read(use):
    with pytest.raises(TypeError):
        use(veltrix.Expression.__new__(veltrix.Expression))


def test_version_is_the_programs(cli):
    shown = subprocess.run([cli, "--version"],
                           capture_output=True, text=True, check=True).stdout
    assert shown.split() == ["veltrix-cli", veltrix.__version__]


# ---------------------------------------------------------------- threads

def grid_with_every_status(n):
    x = np.linspace(-2, 2, n)[:, None]
    y = np.linspace(-2, 2, n)[None, :]
    return x, y


def test_results_do_not_depend_on_the_jobs():
    e = veltrix.Expression("ln(x) + round(x*y*10^9) + simpson(t*x, 0, y, 20, t)", letters="xyt")
    x, y = grid_with_every_status(300)
    one = e.evaluate(x, y, jobs=1)
    assert set(one.status.flat) == {0, 1, 4}
    for jobs in (2, 8, None):
        many = e.evaluate(x, y, jobs=jobs)
        for a, b in zip(one, many):
            assert a.tobytes() == b.tobytes()


def test_python_threads_evaluate_one_expression_at_once():
    e = veltrix.Expression("sin(x)*cos(y) + 1/x", letters="xy")
    x, y = grid_with_every_status(200)
    expected = e.evaluate(x, y, jobs=1)
    got = [None] * 6

    def work(k):
        got[k] = e.evaluate(x, y, jobs=2) if k % 2 else [e.evaluate(a, b) for a, b in zip(x[:, 0], y[0])]

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(got))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for k, result in enumerate(got):
        if k % 2:
            assert all(a.tobytes() == b.tobytes() for a, b in zip(result, expected))
        else:
            assert [r.value for r in result] == [expected.value[i, i] for i in range(200)]


def test_the_gil_is_released_while_points_are_evaluated():
    e = veltrix.Expression("simpson(sin(t)*x, 0, 1, 20000, t)", letters="xt")
    x = np.linspace(0, 1, 400)
    ticks = []
    done = threading.Event()

    def tick():
        while not done.is_set():
            ticks.append(1)
            done.wait(0.005)

    ticker = threading.Thread(target=tick)
    ticker.start()
    try:
        e.evaluate(x, jobs=1)  # some tenths of a second on one thread
    finally:
        done.set()
        ticker.join()
    assert len(ticks) > 5
