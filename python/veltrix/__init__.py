"""Veltrix's expressions in Python: exact 80-bit evaluation with a named
reason for every point that has no value, at scalars or over NumPy arrays on
every core.

>>> import veltrix
>>> e = veltrix.Expression("x^2 + y", letters="xy")
>>> e(3, y=1)
10.0
>>> e.evaluate(1, y=float("nan"))
Result(value=0.0, status=4, error=None, fault='Invalid floating point operation')
>>> e.evaluate([0, 1, 2]).value
array([0., 1., 4.])
>>> veltrix.format(2/3)
'0.667'

veltrix.dask evaluates a Dask array block by block on a cluster's workers.
"""

import collections as _collections


class ParseError(ValueError):
    """The text does not parse. .messages lists (text, position) tuples:
    position counts characters of the text from 0, and is None for a message
    about the letters, which are not in the text."""

    def __init__(self, messages):
        self.messages = [(str(text), position) for text, position in messages]
        super().__init__("; ".join(text for text, _ in self.messages))

    def __reduce__(self):
        return (type(self), (self.messages,))


class FaultError(ArithmeticError):
    """A floating-point fault ended the evaluation: no value (status 4)."""


class EvaluationWarning(RuntimeWarning):
    """The evaluation raised an error and gave a value all the same (status 1)."""


Result = _collections.namedtuple("Result", "value status error fault")
Result.__doc__ = """One point's evaluation: value (a float, or a complex in
Complex mode; 0 when status is 4), status (0 an answer, 1 an answer and an
evaluation error, 4 a fault ended it), error (the evaluation error's message
or None) and fault (the fault's message or None)."""

Results = _collections.namedtuple("Results", "value status error fault")
Results.__doc__ = """The evaluation of an array of points, each field an
array of the broadcast shape: value (float64, complex128 in Complex mode; 0
where status is 4), status (uint8: 0, 1 or 4), error (int8: the evaluation
error's code, -1 for none; see error_text) and fault (uint8: 0 none, 1
division by zero, 2 invalid operation, 3 overflow; see fault_text)."""

from . import _veltrix  # noqa: E402  (needs the types above)

_veltrix._bind(Result, Results, ParseError, FaultError, EvaluationWarning)

Expression = _veltrix.Expression
Expression.__module__ = __name__

error_text = _veltrix.error_text
fault_text = _veltrix.fault_text
format = _veltrix.format  # noqa: A001  (the answer text, as veltrix-cli prints it)

__version__ = _veltrix.version()

from . import dask  # noqa: E402,F401  (imports without Dask)

__all__ = [
    "Expression", "Result", "Results", "ParseError", "FaultError", "EvaluationWarning",
    "error_text", "fault_text", "format", "dask", "__version__",
]
