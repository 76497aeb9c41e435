# SPDX-License-Identifier: GPL-3.0-or-later
"""A private X display: Xvfb with openbox managing its windows, and its screen's pixels."""

from __future__ import annotations

import ctypes
import ctypes.util
import os
import subprocess
import time
from pathlib import Path

from .common import COMMAND_TIMEOUT, HarnessError, remove_dir, stop_process, temp_dir, wait_until, Service

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768

X_TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xdpyinfo", "wmctrl", "import")


class Display(Service):
    """Xvfb on a free display number, with openbox managing its windows."""

    tools = X_TOOLS

    def __init__(self, width: int = SCREEN_WIDTH, height: int = SCREEN_HEIGHT):
        self.width = width
        self.height = height
        self.name = ""
        self.env: dict[str, str] = {}
        self._xvfb: subprocess.Popen | None = None
        self._wm: subprocess.Popen | None = None
        self._dir: Path | None = None
        # Keys a test holds down on purpose (steps.hold_key); any other key found
        # down refuses the next program start.
        self.held_keys: set[str] = set()

    def _start(self) -> None:
        self._dir = temp_dir("kronalo-x-")
        # -displayfd lets Xvfb pick a free display number itself, which avoids races
        # between tests started in parallel; it writes the number once it listens.
        read_fd, write_fd = os.pipe()
        try:
            with open(self._dir / "xvfb.log", "wb") as log:
                self._xvfb = subprocess.Popen(
                    ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", f"{self.width}x{self.height}x24",
                     "-nolisten", "tcp", "-noreset"],
                    pass_fds=(write_fd,), stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        finally:
            os.close(write_fd)
        number = b""
        deadline = time.monotonic() + 20
        with os.fdopen(read_fd, "rb", buffering=0) as pipe:
            while not number.endswith(b"\n") and time.monotonic() < deadline:
                chunk = pipe.read(16)
                if not chunk:
                    break
                number += chunk
        if not number.strip().isdigit():
            raise HarnessError(f"Xvfb gave no display number: {self._log('xvfb.log')}")
        self.name = ":" + number.decode().strip()
        self.env = self._base_env()
        wait_until(lambda: subprocess.run(["xdpyinfo"], env=self.env, capture_output=True,
                                          timeout=COMMAND_TIMEOUT).returncode == 0,
                   10, f"X display {self.name} to accept connections")
        with open(self._dir / "openbox.log", "wb") as log:
            self._wm = subprocess.Popen(["openbox", "--sm-disable"], env=self.env, stdin=subprocess.DEVNULL,
                                        stdout=subprocess.DEVNULL, stderr=log)
        wait_until(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK"),
                   10, "openbox to manage the display")

    def _base_env(self) -> dict[str, str]:
        # No session bus unless a test brings its own (SessionBus): one shared by
        # tests would let a program hand itself over to another test's.
        env = {k: v for k, v in os.environ.items()
               if k not in ("WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XAUTHORITY", "PULSE_SERVER",
                            "DBUS_SESSION_BUS_ADDRESS", "DESKTOP_STARTUP_ID")}
        assert self._dir is not None
        runtime = self._dir / "runtime"
        runtime.mkdir(mode=0o700, exist_ok=True)
        env.update(DISPLAY=self.name, HOME=str(self._dir), XDG_RUNTIME_DIR=str(runtime),
                   XDG_CONFIG_HOME=str(self._dir / "config"), XDG_CACHE_HOME=str(self._dir / "cache"),
                   LANG="C.UTF-8", LC_ALL="C.UTF-8")
        return env

    def _log(self, name: str) -> str:
        try:
            return (self._dir / name).read_text(errors="replace")[-2000:]
        except OSError:
            return ""

    def __exit__(self, *exc) -> None:
        stop_process(self._wm)
        stop_process(self._xvfb)
        if self._dir is not None:
            remove_dir(self._dir)

    def run(self, *args: str, check: bool = True) -> str:
        """Runs an X tool on this display and returns its standard output."""
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=COMMAND_TIMEOUT,
                                stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

    def set_dpi(self, dpi: int) -> None:
        """Xft.dpi as a desktop's settings daemon publishes it, read by programs when they start."""
        text = f"Xft.dpi:\t{dpi}\n"
        self.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER", text)
        out = self.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8x", "RESOURCE_MANAGER")
        published = bytes(int(v, 16) for v in out.partition("=")[2].split(","))
        if published != text.encode():
            raise HarnessError(f"RESOURCE_MANAGER holds {published!r}, not {text!r}")

    def keys_down(self) -> list[str]:
        """The keys the X server holds down now, by their names (Return, space, ...).

        A key pressed through XTest stays down until XTest releases it; xdotool
        sends the release by XSendEvent instead when the window it aimed at lost
        the focus in between (`key --window W` on a report that closes on the
        press), and the server then repeats the key into every window that
        takes the focus.
        """
        x11 = _xlib()
        handle = x11.XOpenDisplay(self.name.encode())
        if not handle:
            raise HarnessError(f"cannot open display {self.name}")
        try:
            state = (ctypes.c_char * 32)()
            x11.XQueryKeymap(handle, state)
            names = []
            for code in range(8, 256):
                if state.raw[code // 8] >> (code % 8) & 1:
                    name = x11.XKeysymToString(x11.XKeycodeToKeysym(handle, code, 0))
                    names.append(name.decode() if name else f"keycode {code}")
            return names
        finally:
            x11.XCloseDisplay(handle)

    def require_keys_up(self) -> None:
        """Refuses a display on which a key is held down that no test holds on purpose:
        whatever the program does next would depend on the server's key repeat."""
        stray = [name for name in self.keys_down() if name not in self.held_keys]
        if stray:
            raise HarnessError(f"keys held down on {self.name}: {', '.join(stray)} (a key press whose release "
                               "never reached the X server, such as xdotool key --window on a window that "
                               "closes on the press)")

    def screenshot(self, path: str | os.PathLike) -> None:
        """Saves the whole screen as an image (PNG for a .png name)."""
        self.run("import", "-window", "root", "-silent", str(path))

    def pixels(self) -> "Screenshot":
        result = subprocess.run(["import", "-window", "root", "-silent", "ppm:-"],
                                env=self.env, capture_output=True, timeout=COMMAND_TIMEOUT,
                                stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise HarnessError(f"screen capture failed: {result.stderr.decode(errors='replace')}")
        return Screenshot.from_ppm(result.stdout)

    def pixel(self, x: int, y: int) -> tuple[int, int, int]:
        """The colour (r, g, b) of one screen pixel."""
        return self.pixels().at(x, y)


_x11 = None


def _xlib():
    global _x11
    if _x11 is None:
        x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        x11.XOpenDisplay.restype = ctypes.c_void_p
        x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        x11.XQueryKeymap.argtypes = [ctypes.c_void_p, ctypes.c_char * 32]
        x11.XKeycodeToKeysym.restype = ctypes.c_ulong
        x11.XKeycodeToKeysym.argtypes = [ctypes.c_void_p, ctypes.c_ubyte, ctypes.c_int]
        x11.XKeysymToString.restype = ctypes.c_char_p
        x11.XKeysymToString.argtypes = [ctypes.c_ulong]
        _x11 = x11
    return _x11


class Screenshot:
    def __init__(self, width: int, height: int, data: bytes):
        self.width = width
        self.height = height
        self._data = data

    @classmethod
    def from_ppm(cls, blob: bytes) -> "Screenshot":
        # Binary P6 header: magic, width, height, maxval, each separated by blanks
        # (comments are not written by ImageMagick).
        fields = []
        pos = 0
        while len(fields) < 4:
            while blob[pos:pos + 1].isspace():
                pos += 1
            start = pos
            while not blob[pos:pos + 1].isspace():
                pos += 1
            fields.append(blob[start:pos])
        if fields[0] != b"P6" or int(fields[3]) not in (255, 65535):
            raise HarnessError(f"unexpected screen capture format {fields!r}")
        width, height = int(fields[1]), int(fields[2])
        data = blob[pos + 1:]
        if int(fields[3]) == 65535:
            data = data[0::2]  # big-endian 16-bit samples: keep the high bytes
        if len(data) < width * height * 3:
            raise HarnessError("screen capture is cut short")
        return cls(width, height, data)

    def at(self, x: int, y: int) -> tuple[int, int, int]:
        if not (0 <= x < self.width and 0 <= y < self.height):
            raise HarnessError(f"pixel {x},{y} is off the {self.width}x{self.height} screen")
        i = (y * self.width + x) * 3
        return self._data[i], self._data[i + 1], self._data[i + 2]
