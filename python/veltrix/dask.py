"""Veltrix over Dask arrays: the same evaluation as Expression.evaluate, block
by block on the workers of a Dask cluster, to the same bytes.

>>> import dask.array as da
>>> from dask.distributed import Client
>>> client = Client("tcp://HOST:8786")          # a running scheduler
>>> e = veltrix.Expression("sin(x)*y", letters="xy")
>>> x = da.linspace(0, 1, 100_000, chunks=10_000)[:, None]
>>> y = da.linspace(0, 1, 100_000, chunks=10_000)[None, :]
>>> r = veltrix.dask.evaluate(e, x, y)
>>> bad = (r.status == 4).sum().compute()

This module imports without Dask; evaluate says so when Dask is missing.
"""

import numpy as _np

import veltrix as _veltrix


def _import_dask_array():
    try:
        import dask.array as da
    except ImportError as error:
        raise ImportError(
            "veltrix.dask.evaluate needs Dask: install python3-dask "
            "(and python3-distributed to use a cluster)") from error
    return da


def _record_dtype(complex_mode):
    return _np.dtype([("value", _np.complex128 if complex_mode else _np.float64),
                      ("status", _np.uint8), ("error", _np.int8), ("fault", _np.uint8)])


def _evaluate_block(e, jobs, *blocks):
    # One block on a worker: the four fields in one record array, so that a
    # block is evaluated once for all four.
    results = e.evaluate(*blocks, jobs=jobs)
    out = _np.empty(results.status.shape, _record_dtype(e.complex))
    for name in results._fields:
        out[name] = getattr(results, name)
    return out


def evaluate(e, *values, jobs=1, **by_letter):
    """Evaluates the expression e over Dask arrays (NumPy arrays and scalars
    may be among them) as e.evaluate does over NumPy arrays, and gives a
    veltrix.Results whose fields are Dask arrays of the broadcast shape.

    Values are given by position (first, second, third variable) or by
    letter; a missing one is 0. Each block is evaluated on a worker with jobs
    threads (1, as Dask runs a block per worker thread; None: every hardware
    thread). Compute the fields together (dask.compute(*results)) so that
    each block is evaluated once."""
    da = _import_dask_array()
    if not isinstance(e, _veltrix.Expression):
        raise TypeError("evaluate needs a veltrix.Expression, not %s" % type(e).__name__)
    if len(values) > 3:
        raise TypeError("at most three values (the first, second and third variable), "
                        "%d given" % len(values))
    given = list(values) + [None] * (3 - len(values))
    letters = e.letters.lower()[:3]
    for name, value in by_letter.items():
        place = letters.find(name.lower()) if len(name) == 1 else -1
        if place < 0:
            raise TypeError("'%s' is none of the variables (letters %r)" % (name, e.letters))
        if given[place] is not None:
            raise TypeError("the variable '%s' is given twice" % name)
        given[place] = value
    if jobs is not None and not 1 <= jobs <= 1024:
        raise ValueError("jobs must be 1 to 1024, or None for every hardware thread")
    arrays = [da.asarray(0 if value is None else value) for value in given]
    if not e.complex and any(a.dtype.kind == "c" for a in arrays):
        raise TypeError("a complex value needs a complex expression (complex=True)")
    dtype = _np.complex128 if e.complex else _np.float64
    arrays = da.broadcast_arrays(*(a.astype(dtype) for a in arrays))
    records = da.map_blocks(_evaluate_block, e, jobs, *arrays, dtype=_record_dtype(e.complex),
                            name="veltrix-evaluate")
    return _veltrix.Results(*(records[name] for name in _veltrix.Results._fields))
