# SPDX-License-Identifier: GPL-3.0-or-later
"""A private D-Bus session bus."""

from __future__ import annotations

import subprocess
from pathlib import Path

from .common import HarnessError, remove_dir, stop_process, temp_dir, require_tools


class SessionBus:
    """A private D-Bus session bus of the test's own; programs reach it through env."""

    def __init__(self):
        self.env: dict[str, str] = {}
        self._proc: subprocess.Popen | None = None
        self._dir: Path | None = None

    def __enter__(self) -> "SessionBus":
        require_tools("dbus-daemon")
        try:
            self._dir = temp_dir("kronalo-bus-")
            self._proc = subprocess.Popen(
                ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                 f"--address=unix:path={self._dir / 'bus'}"],
                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            address = self._proc.stdout.readline().decode().strip()
            if not address:
                raise HarnessError("dbus-daemon gave no address")
            self.env = {"DBUS_SESSION_BUS_ADDRESS": address}
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def __exit__(self, *exc) -> None:
        stop_process(self._proc)
        if self._proc is not None and self._proc.stdout is not None:
            self._proc.stdout.close()
        if self._dir is not None:
            remove_dir(self._dir)
