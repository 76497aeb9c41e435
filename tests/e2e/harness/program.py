# SPDX-License-Identifier: GPL-3.0-or-later
"""The kronalo binary in a folder of its own, and its windows as the X server sees them."""

from __future__ import annotations

import os
import re
import shutil
import signal
import subprocess
import time
from dataclasses import dataclass
from pathlib import Path

from .common import HarnessError, remove_dir, stop_process, temp_dir, wait_until
from .display import Display
from .sound import SoundServer


@dataclass(frozen=True)
class Rect:
    x: int
    y: int
    width: int
    height: int

    @property
    def right(self) -> int:
        return self.x + self.width

    @property
    def bottom(self) -> int:
        return self.y + self.height



def _unescape_xprop(text: str) -> str:
    """Undoes xprop's quoting of a string value: \\" \\\\ \\n and \\ooo octal bytes."""
    out = bytearray()
    i = 0
    raw = text.encode("utf-8", "surrogateescape")
    while i < len(raw):
        c = raw[i]
        if c == ord("\\") and i + 1 < len(raw):
            nxt = raw[i + 1]
            if 0x30 <= nxt <= 0x37:
                j = i + 1
                while j < len(raw) and j < i + 4 and 0x30 <= raw[j] <= 0x37:
                    j += 1
                out.append(int(raw[i + 1 : j], 8) & 0xFF)
                i = j
                continue
            out.append({ord("n"): 10, ord("t"): 9}.get(nxt, nxt))
            i += 2
            continue
        out.append(c)
        i += 1
    return out.decode("utf-8", "replace")



# The sound module carries the program's version in its name (kronalo-sound-1.0.0.so).
SOUND_MODULE = "kronalo-sound-*.so"


def kronalo_binary() -> Path:
    value = os.environ.get("KRONALO")
    if not value:
        raise HarnessError("KRONALO is not set to the kronalo binary")
    path = Path(value)
    if not (path.is_file() and os.access(path, os.X_OK)):
        raise HarnessError(f"KRONALO={value} is not an executable file")
    return path


class Program:
    """The kronalo binary copied into a fresh folder of its own and started there.

    The folder is named kronalo and its parent is the program's XDG_CONFIG_HOME,
    so kronalo.ini and kronalo.dat beside the copy are the settings files an
    installed program uses, and the test's own.
    """

    def __init__(self, display: Display, sound: SoundServer | None = None, binary: Path | None = None,
                 folder: Path | None = None, name: str = "kronalo", extra_env: dict[str, str] | None = None,
                 user: int | None = None, without_env: tuple[str, ...] = ()):
        """user: run as this user id (and group of the same number), for tests of
        permissions, which root would ignore. without_env: variables of the
        display's environment the program does not get."""
        self.display = display
        self._sound = sound
        self._binary = binary
        self._name = name
        self._extra_env = dict(extra_env or {})
        self._without_env = without_env
        self._user = user
        self._owns_folder = folder is None
        self.folder = folder
        self.proc: subprocess.Popen | None = None

    @property
    def path(self) -> Path:
        assert self.folder is not None
        return self.folder / self._name

    @property
    def ini_path(self) -> Path:
        return self.path.with_suffix(".ini")

    @property
    def dat_path(self) -> Path:
        return self.path.with_suffix(".dat")

    def __enter__(self) -> "Program":
        binary = self._binary or kronalo_binary()
        if self.folder is None:
            self.folder = temp_dir("kronalo-run-") / "kronalo"
            self.folder.parent.chmod(0o711)  # a test's other user may reach its own folder below
            self.folder.mkdir(mode=0o700)
            self._extra_env.setdefault("XDG_CONFIG_HOME", str(self.folder.parent))
        shutil.copy2(binary, self.path)
        # The sound module goes with the program, which looks for it beside itself.
        for module in binary.parent.glob(SOUND_MODULE):
            shutil.copy2(module, self.folder / module.name)
        return self

    def env(self) -> dict[str, str]:
        env = dict(self.display.env, QT_QPA_PLATFORM="xcb", **self._extra_env)
        if self._sound is not None:
            env.update(self._sound.env)
        for name in self._without_env:
            env.pop(name, None)
        return env

    def start(self, *args: str) -> "Program":
        # A key left down by an earlier step would answer whatever window of ours
        # takes the focus first, and the test would pass or fail by chance.
        self.display.require_keys_up()
        ids = {} if self._user is None else dict(user=self._user, group=self._user, extra_groups=[])
        with open(self.folder / "program.log", "wb") as log:
            self.proc = subprocess.Popen([str(self.path), *args], cwd=self.folder, env=self.env(),
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, **ids)
        return self

    def run(self, *args: str, timeout: float = 15) -> subprocess.CompletedProcess:
        """Runs the program once more, in the same environment, and waits for it to end."""
        return subprocess.run([str(self.path), *args], cwd=self.folder, env=self.env(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def __exit__(self, *exc) -> None:
        stop_process(self.proc)
        if self._owns_folder and self.folder is not None:
            remove_dir(self.folder.parent)

    def mapped_files(self) -> set[str]:
        """The files the running program has mapped: its libraries, plugins and fonts."""
        lines = Path(f"/proc/{self.proc.pid}/maps").read_text().splitlines()
        return {fields[5] for fields in (line.split(maxsplit=5) for line in lines) if len(fields) == 6}

    def log(self) -> str:
        try:
            return (self.folder / "program.log").read_text(errors="replace")[-4000:]
        except OSError:
            return ""

    def running(self) -> bool:
        return self.proc is not None and self.proc.poll() is None

    def send_signal(self, sig: int = signal.SIGTERM) -> None:
        assert self.proc is not None
        self.proc.send_signal(sig)

    def wait_exit(self, timeout: float = 10) -> int:
        """The exit status (negative: killed by that signal); raises TimeoutError."""
        assert self.proc is not None
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise TimeoutError(f"kronalo still runs {timeout} s later; its output:\n{self.log()}") from None

    def windows(self) -> list["Window"]:
        """The program's mapped top-level windows (found by their process id)."""
        assert self.proc is not None
        out = self.display.run("xdotool", "search", "--onlyvisible", "--pid", str(self.proc.pid), check=False)
        return [Window(self.display, int(w)) for w in out.split()]

    def dialogs(self, title: str) -> list["Window"]:
        """The program's mapped dialogs of exactly that title; one that closes while
        it is looked at is left out. An error report is titled "Kronalo", and so is
        the main window until its first tick, but the main window is no dialog."""
        found = []
        for window in self.windows():
            try:
                if window.title() == title and "_NET_WM_WINDOW_TYPE_DIALOG" in window.atoms("_NET_WM_WINDOW_TYPE"):
                    found.append(window)
            except HarnessError:
                pass
        return found

    def window(self, name_pattern: str = r"^Kronalo", timeout: float = 15) -> "Window":
        """Waits for a mapped window of the program whose title matches the pattern."""
        def probe():
            if not self.running():
                raise TimeoutError(f"kronalo ended ({self.proc.returncode}) before showing a window; "
                                   f"its output:\n{self.log()}")
            for w in self.windows():
                if re.search(name_pattern, w.title()):
                    return w
            return None
        return wait_until(probe, timeout, f"a kronalo window named {name_pattern!r}")

    def settled_window(self, name_pattern: str = r"^Kronalo", timeout: float = 15) -> "Window":
        """The window once the window manager has stopped moving it, so that clicks
        at client coordinates land where they are meant."""
        window = self.window(name_pattern, timeout)
        window.settled_outer_geometry()
        return window

    def wait_closed(self, window: "Window", timeout: float = 5) -> None:
        wait_until(lambda: window.id not in [w.id for w in self.windows()], timeout, f"{window} to close")

    def write_ini(self, text: str) -> None:
        self.ini_path.write_bytes(text.encode("utf-8"))

    def read_ini(self) -> list[tuple[str, str, str]]:
        """The settings file as (section, key, value) in file order; blank lines ignored."""
        entries = []
        section = ""
        for line in self.ini_path.read_bytes().decode("utf-8", "surrogateescape").splitlines():
            if not line.strip():
                continue
            if line.startswith("[") and line.rstrip().endswith("]"):
                section = line.strip()[1:-1]
                continue
            key, sep, value = line.partition("=")
            if not sep:
                raise AssertionError(f"settings line without '=': {line!r}")
            entries.append((section, key, value))
        return entries


class Window:
    def __init__(self, display: Display, wid: int):
        self.display = display
        self.id = wid

    def __repr__(self) -> str:
        return f"Window(0x{self.id:x})"

    def _prop(self, name: str) -> str | None:
        out = self.display.run("xprop", "-id", str(self.id), name, check=False)
        m = re.match(rf"{re.escape(name)}\([^)]*\) = (.*)$", out.strip(), re.S)
        return m.group(1) if m else None

    def atoms(self, name: str) -> list[str]:
        """An ATOM-list property such as _NET_WM_STATE; empty when it is not set."""
        value = self._prop(name)
        return [a.strip() for a in value.split(",")] if value else []

    def title(self) -> str:
        return self.display.run("xdotool", "getwindowname", str(self.id)).rstrip("\n")

    def icon_name(self) -> str | None:
        """The taskbar text: _NET_WM_ICON_NAME, else WM_ICON_NAME; None when neither is set."""
        for name in ("_NET_WM_ICON_NAME", "WM_ICON_NAME"):
            value = self._prop(name)
            if value is not None and value.startswith('"') and value.endswith('"'):
                return _unescape_xprop(value[1:-1])
        return None

    def client_geometry(self) -> Rect:
        out = self.display.run("xwininfo", "-id", str(self.id))

        def field(label: str) -> int:
            m = re.search(rf"{label}:\s+(-?\d+)", out)
            if not m:
                raise HarnessError(f"xwininfo gave no {label}: {out}")
            return int(m.group(1))

        return Rect(field("Absolute upper-left X"), field("Absolute upper-left Y"), field("Width"), field("Height"))

    def frame_extents(self) -> tuple[int, int, int, int]:
        """left, right, top, bottom widths of the window manager's frame."""
        value = self._prop("_NET_FRAME_EXTENTS")
        if value is None:
            raise HarnessError(f"{self} has no frame extents yet")
        left, right, top, bottom = (int(v) for v in value.split(","))
        return left, right, top, bottom

    def outer_geometry(self) -> Rect:
        """Position and size including the frame, in screen pixels."""
        client = self.client_geometry()
        left, right, top, bottom = self.frame_extents()
        return Rect(client.x - left, client.y - top, client.width + left + right, client.height + top + bottom)

    def settled_outer_geometry(self, timeout: float = 5, steady: float = 0.4) -> Rect:
        """The outer geometry once it has not changed for `steady` seconds."""
        state = {"rect": None, "since": 0.0}

        def probe():
            rect = self.outer_geometry()
            now = time.monotonic()
            if rect != state["rect"]:
                state.update(rect=rect, since=now)
                return None
            return rect if now - state["since"] >= steady else None

        return wait_until(probe, timeout, f"{self} to stop moving")

    def click(self, x: int, y: int) -> None:
        """Left click at client coordinates."""
        self.display.run("xdotool", "mousemove", "--window", str(self.id), str(x), str(y), "click", "1")

    def close(self) -> None:
        """A close request through the window manager, as the close box sends it."""
        self.display.run("wmctrl", "-i", "-c", f"0x{self.id:x}")

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        """The colour on screen at client coordinates."""
        client = self.client_geometry()
        return self.display.pixel(client.x + x, client.y + y)
