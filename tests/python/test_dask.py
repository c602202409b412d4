import os
import subprocess
import sys

import dask
import dask.array as da
import numpy as np
import pytest

import veltrix

GRID_TEXT = "ln(x) + round(x*y*10^9) + sin(x)/y"  # status 0, 1 (ln, 1/0) and 4 (round)


def grid(n):
    x = np.linspace(-2, 2, n)[:, None]
    y = np.linspace(-2, 2, n + 1)[None, :-1]  # 0 is among them, and so a division by zero
    return x, y


def assert_same_bytes(got, expected):
    assert type(got) is veltrix.Results
    for name, a, b in zip(veltrix.Results._fields, got, expected):
        assert a.dtype == b.dtype and a.shape == b.shape, name
        assert a.tobytes() == b.tobytes(), name


def test_a_cluster_of_two_worker_processes_gives_the_local_bytes():
    from distributed import Client, LocalCluster

    e = veltrix.Expression(GRID_TEXT, letters="xy")
    x, y = grid(1000)
    expected = e.evaluate(x, y)
    assert set(expected.status.flat) == {0, 1, 4}
    with LocalCluster(n_workers=2, threads_per_worker=1, processes=True, host="127.0.0.1",
                      protocol="tcp", dashboard_address=None, worker_dashboard_address=None) as cluster, \
            Client(cluster) as client:
        addresses = [cluster.scheduler_address] + list(client.scheduler_info()["workers"])
        assert all(a.startswith("tcp://127.0.0.1:") for a in addresses) and len(addresses) == 3
        r = veltrix.dask.evaluate(e, da.from_array(x, chunks=(250, 1)), y=da.from_array(y, chunks=(1, 500)))
        assert all(field.chunks == ((250,) * 4, (500,) * 2) for field in r)
        got = veltrix.Results(*dask.compute(*r))
        # Each worker process evaluated blocks with the module.
        loaded = client.run(lambda: "veltrix._veltrix" in sys.modules)
        assert list(loaded.values()) == [True, True]
    assert_same_bytes(got, expected)


def test_dask_arrays_numpy_arrays_and_scalars_mix():
    e = veltrix.Expression("x*i + y - z", complex=True)
    x = np.linspace(-1, 1, 30).reshape(5, 6)
    z = np.array([1j, 2, -3 + 0.5j, 0, 1, float("nan")])
    with dask.config.set(scheduler="threads"):
        r = veltrix.dask.evaluate(e, da.from_array(x, chunks=(2, 4)), z=z, y=2.5, jobs=None)
        got = veltrix.Results(*dask.compute(*r))
    assert_same_bytes(got, e.evaluate(x, 2.5, z))


@pytest.mark.parametrize("call, error", [
    (lambda e: veltrix.dask.evaluate("x", 1), TypeError),
    (lambda e: veltrix.dask.evaluate(e, 1, 2, 3, 4), TypeError),
    (lambda e: veltrix.dask.evaluate(e, w=1), TypeError),
    (lambda e: veltrix.dask.evaluate(e, 1, x=2), TypeError),
    (lambda e: veltrix.dask.evaluate(e, da.ones(3) * 1j), TypeError),
    (lambda e: veltrix.dask.evaluate(e, 1, jobs=0), ValueError),
])
def test_dask_evaluate_refuses_what_evaluate_refuses(call, error):
    with pytest.raises(error):
        call(veltrix.Expression("x + y", letters="xy"))


def run_python(code):
    return subprocess.run([sys.executable, "-c", code], capture_output=True, text=True,
                          env=dict(os.environ), timeout=60)


def test_the_module_imports_without_dask_and_says_what_is_missing():
    done = run_python(
        "import sys\n"
        "sys.modules['dask'] = None  # as if python3-dask were not installed\n"
        "import veltrix\n"
        "assert veltrix.Expression('x+1')(1) == 2\n"
        "try:\n"
        "    veltrix.dask.evaluate(veltrix.Expression('x'), [1])\n"
        "except ImportError as error:\n"
        "    print(error)\n")
    assert done.returncode == 0, done.stderr
    assert "veltrix.dask.evaluate needs Dask: install python3-dask" in done.stdout


def test_a_plain_import_reaches_veltrix_dask_and_loads_no_dask():
    done = run_python("import sys, veltrix\n"
                      "print(callable(veltrix.dask.evaluate), 'dask' in sys.modules)\n")
    assert done.returncode == 0, done.stderr
    assert done.stdout.split() == ["True", "False"]
