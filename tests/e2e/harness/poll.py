"""Polling for a state that another process reaches in its own time."""

import time


def wait_for(probe, done=bool, timeout=10.0, interval=0.05):
    """Calls probe() until done(value) holds or timeout seconds have passed; returns the last
    value either way, so that the caller's assertion shows what was there instead."""
    deadline = time.monotonic() + timeout
    while True:
        value = probe()
        if done(value) or time.monotonic() > deadline:
            return value
        time.sleep(interval)
