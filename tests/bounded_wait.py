"""Waiting, bounded in time, for what a test expects a program to do."""
import time


def until(condition, seconds=5):
    """The first true value of `condition`, looked at every 20 ms for up to `seconds`; else its last."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return condition()
