"""Lets a test module skip, with a message, where a Debian package it needs
is not installed."""

import importlib
import sys
import unittest

MESSAGE = "needs Python modules missing here: {} (scripts/ensure-deps.sh train installs them)"


def modules(*names):
    missing = []
    for name in names:
        try:
            importlib.import_module(name)
        except ImportError:
            missing.append(name)
    if missing:
        message = MESSAGE.format(", ".join(missing))
        # unittest shows skip reasons only with -v. Every test module needs
        # numpy: without it nothing runs, which ctest is told by the words
        # "nothing to test" (tests/CMakeLists.txt).
        print(("nothing to test: " if "numpy" in missing else "") + message, file=sys.stderr)
        raise unittest.SkipTest(message)
