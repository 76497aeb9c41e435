# SPDX-License-Identifier: GPL-3.0-or-later
"""What every part of the harness shares: errors, tool checks, waiting, scratch folders, ending processes."""

from __future__ import annotations

import os
import shutil
import struct
import subprocess
import tempfile
import time
from pathlib import Path

COMMAND_TIMEOUT = 15  # seconds any one helper command may take


class HarnessError(RuntimeError):
    """The test environment could not be set up or a helper command failed."""


def require_tools(*names: str) -> None:
    missing = [n for n in names if shutil.which(n) is None]
    if missing:
        raise HarnessError(f"missing tools: {', '.join(missing)} (scripts/deps.sh installs them)")


def wait_until(probe, timeout: float, what: str, interval: float = 0.05):
    """Calls probe() until it returns something truthy; returns that value.

    probe may raise HarnessError while the thing it waits for is not there yet.
    On timeout the last value (or error) is named in the TimeoutError.
    """
    deadline = time.monotonic() + timeout
    last = None
    while True:
        try:
            value = probe()
            if value:
                return value
            last = value
        except HarnessError as error:
            last = error
        if time.monotonic() >= deadline:
            raise TimeoutError(f"timed out after {timeout:.1f} s waiting for {what}; last seen: {last!r}")
        time.sleep(interval)


def png_size(path: Path) -> tuple[int, int]:
    """The width and height of a PNG file; an AssertionError when it is none."""
    data = path.read_bytes()[:24]
    if data[:8] != b"\x89PNG\r\n\x1a\n" or data[12:16] != b"IHDR":
        raise AssertionError(f"{path} is not a PNG image")
    return struct.unpack(">II", data[16:24])


def temp_dir(prefix: str) -> Path:
    path = Path(tempfile.mkdtemp(prefix=prefix))
    path.chmod(0o700)
    return path


def remove_dir(path: Path) -> None:
    if os.environ.get("KRONALO_E2E_KEEP"):
        print(f"kept {path}")
        return
    shutil.rmtree(path, ignore_errors=True)


def stop_process(proc: subprocess.Popen | None, timeout: float = 5) -> None:
    """SIGTERM, then SIGKILL when it does not end in time."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout)


class Service:
    """A helper process the test owns: started on entry, ended on exit, also half-way.

    A subclass names the tools it needs and starts itself in _start(); its
    __exit__ must cope with a start that stopped part of the way.
    """

    tools: tuple[str, ...] = ()

    def __enter__(self):
        require_tools(*self.tools)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self) -> None:
        raise NotImplementedError

