# SPDX-License-Identifier: GPL-3.0-or-later
"""A private AT-SPI accessibility bus, switched on the way a screen reader does it.

AccessibilityBus starts a session bus of its own, at-spi-bus-launcher on it
(which starts the accessibility bus and its registry) and sets org.a11y.Status
IsEnabled and ScreenReaderEnabled to true. Programs started with `env` join it.
A test reads their tree with pyatspi, Debian's system module, found by the
/usr/bin/python3 the e2e tests run with. Every process is ended by its own id.
"""

from __future__ import annotations

import os
import signal
import subprocess
import time
from pathlib import Path

from .bus import SessionBus
from .common import COMMAND_TIMEOUT, HarnessError, remove_dir, stop_process, temp_dir, wait_until, Service
from .display import Display

BUS_LAUNCHER = "/usr/libexec/at-spi-bus-launcher"


def _children(pid: int) -> list[int]:
    """The ids of a process's children."""
    try:
        return [int(p) for p in Path(f"/proc/{pid}/task/{pid}/children").read_text().split()]
    except OSError:
        return []


def _end_pid(pid: int, timeout: float = 5) -> None:
    """SIGTERM to one process, SIGKILL when it lingers. Not our child: wait until it is gone or a zombie."""
    def gone() -> bool:
        try:
            state = Path(f"/proc/{pid}/stat").read_text(errors="replace").rsplit(")", 1)[1].split()[0]
        except OSError:
            return True
        return state == "Z"

    for sig in (signal.SIGTERM, signal.SIGKILL):
        try:
            os.kill(pid, sig)
        except ProcessLookupError:
            return
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if gone():
                return
            time.sleep(0.05)


class AccessibilityBus(Service):
    """A session bus and an accessibility bus of the test's own, with a screen reader announced."""

    tools = ("dbus-send", BUS_LAUNCHER)

    def __init__(self, display: Display):
        self.display = display
        self.env: dict[str, str] = {}
        self._session: SessionBus | None = None
        self._launcher: subprocess.Popen | None = None
        self._dir: Path | None = None

    def _start(self) -> None:
        self._dir = temp_dir("kronalo-a11y-")
        self._session = SessionBus().__enter__()
        # No desktop settings service here: keep GLib from looking for one.
        self.env = dict(self._session.env, GSETTINGS_BACKEND="memory")
        with open(self._dir / "bus-launcher.log", "wb") as log:
            self._launcher = subprocess.Popen(
                [BUS_LAUNCHER, "--launch-immediately", "--a11y=1", "--screen-reader=1"],
                env=dict(self.display.env, **self.env), stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT)
        wait_until(self._accessibility_address, 15, "the accessibility bus to start")
        # What a screen reader sets when it starts; programs switch their bridges on from it.
        for prop in ("IsEnabled", "ScreenReaderEnabled"):
            self._send("org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties.Set",
                       "string:org.a11y.Status", f"string:{prop}", "variant:boolean:true")

    def _send(self, dest: str, path: str, method: str, *args: str) -> str:
        result = subprocess.run(["dbus-send", "--session", "--print-reply", f"--dest={dest}", path, method, *args],
                                env=dict(os.environ, **self.env), capture_output=True, timeout=COMMAND_TIMEOUT,
                                stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise HarnessError(f"{method} on {dest} failed: {result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode(errors="replace")

    def _accessibility_address(self) -> str | None:
        if self._launcher.poll() is not None:
            raise TimeoutError(f"at-spi-bus-launcher ended: {(self._dir / 'bus-launcher.log').read_text()[-2000:]}")
        # Asked only once the launcher owns its name: asking earlier would make the
        # session bus start a launcher of its own.
        owned = self._send("org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner",
                           "string:org.a11y.Bus")
        if "boolean true" not in owned:
            return None
        reply = self._send("org.a11y.Bus", "/org/a11y/bus", "org.a11y.Bus.GetAddress")
        start = reply.find('"')
        return reply[start + 1:reply.rfind('"')] if start >= 0 else None

    def __exit__(self, *exc) -> None:
        # The launcher's bus daemon and the registry that daemon started go first, by id.
        if self._launcher is not None:
            for child in _children(self._launcher.pid):
                for grandchild in _children(child):
                    _end_pid(grandchild)
                _end_pid(child)
        stop_process(self._launcher)
        if self._session is not None:
            if self._session._proc is not None:
                for child in _children(self._session._proc.pid):
                    _end_pid(child)
            self._session.__exit__(None, None, None)
        if self._dir is not None:
            remove_dir(self._dir)
