"""The failures a test script gathers, and its closing lines."""

failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def report():
    """The closing lines, and the exit status."""
    for f in failures:
        print("FAILED: " + f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    return 1 if failures else 0
