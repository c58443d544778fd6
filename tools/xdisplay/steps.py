"""Running tools and waiting for things, each within a bound, failing with Failure."""

import subprocess
import sys
import time
import traceback


class Failure(Exception):
    """A tool that failed, or a wait that gave up."""


def report_failure(failure):
    """Says why a test script failed: a Failure by its message, anything else (a fault
    of the script itself) with its traceback too."""
    if not isinstance(failure, Failure):
        traceback.print_exc()
    print(f"FAIL: {failure}", file=sys.stderr)


def expect(condition, message):
    if not condition:
        raise Failure(message)


def run(args, env=None, timeout=20):
    """Runs a tool to its end and returns what it printed; fails on a non-zero status."""
    try:
        done = subprocess.run(args, env=env, capture_output=True, text=True, timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Failure(f"{args[0]} did not finish within {timeout} s") from None
    if done.returncode != 0:
        raise Failure(f"{' '.join(args)} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def wait_for(what, probe, timeout, interval=0.05):
    """Calls probe until it returns something true, and returns that."""
    deadline = time.monotonic() + timeout
    while True:
        result = probe()
        if result:
            return result
        if time.monotonic() > deadline:
            raise Failure(f"gave up after {timeout} s waiting for {what}")
        time.sleep(interval)


def stop(process, timeout=5):
    """Ends a child with SIGTERM, and with SIGKILL if that does not end it in time."""
    if process.poll() is None:
        process.terminate()
        try:
            process.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            process.kill()
            process.wait(timeout=timeout)
