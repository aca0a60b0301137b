"""How the end-to-end tests wait: they poll for the thing they check, with one upper bound."""

import time


def wait_until(condition, timeout, step=0.05):
    """Polls `condition` until it returns something true, which is returned; None on timeout."""
    deadline = time.monotonic() + timeout
    while True:
        value = condition()
        if value:
            return value
        if time.monotonic() > deadline:
            return None
        time.sleep(step)
