# Ctrl-C during an evaluation: a real SIGINT sent to the process while the
# main thread evaluates.
import os
import signal
import threading
import time

import numpy as np
import pytest

import veltrix

SLOW_POINT = "simpson(sin(t)*x, 0, 1, 1000000000, t)"  # about a minute per point
SLOW_POINTS = "simpson(sin(t)*x, 0, 1, 20000, t)"      # about a millisecond per point


@pytest.fixture(autouse=True)
def python_handles_sigint():
    # A process started in the background inherits SIGINT ignored, and Python
    # then never raises KeyboardInterrupt: these tests give it its own handler.
    previous = signal.signal(signal.SIGINT, signal.default_int_handler)
    yield
    signal.signal(signal.SIGINT, previous)


def interrupt_after(seconds):
    sent = []

    def send():
        sent.append(time.monotonic())
        os.kill(os.getpid(), signal.SIGINT)

    timer = threading.Timer(seconds, send)
    timer.start()
    return timer, sent


@pytest.mark.parametrize("text, values", [
    (SLOW_POINTS, np.linspace(0, 1, 100_000)),  # many points on two threads
    (SLOW_POINT, np.array([0.5])),              # inside one long point
    (SLOW_POINT, 0.5),                          # a scalar
])
def test_ctrl_c_stops_an_evaluation_within_half_a_second(text, values):
    e = veltrix.Expression(text, letters="xt")
    timer, sent = interrupt_after(0.3)
    try:
        with pytest.raises(KeyboardInterrupt):
            e.evaluate(values, jobs=2)
        stopped = time.monotonic()
    finally:
        timer.cancel()
    assert sent and stopped - sent[0] < 0.5
    # Nothing of the stop stays behind for the next evaluation.
    assert veltrix.Expression(SLOW_POINTS, letters="xt").evaluate([0.5, 1], jobs=2).status.tolist() == [0, 0]


def test_a_sigint_handler_that_returns_loses_no_point():
    e = veltrix.Expression(SLOW_POINTS, letters="xt")
    x = np.linspace(0, 1, 1500)  # most of a second on two threads
    expected = e.evaluate(x)
    seen = []
    previous = signal.signal(signal.SIGINT, lambda number, frame: seen.append(number))
    try:
        timer, sent = interrupt_after(0.1)
        got = e.evaluate(x, jobs=2)
        timer.join()
    finally:
        signal.signal(signal.SIGINT, previous)
    assert seen == [signal.SIGINT]
    for a, b in zip(got, expected):
        assert a.tobytes() == b.tobytes()
