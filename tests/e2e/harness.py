# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real kronalo binary on a private X display.

Everything here is a context manager that cleans up its processes and folders,
also when a test fails half-way. Only the standard library is used; the X and
sound work is done by the command-line tools that scripts/deps.sh installs. A
missing tool raises an error rather than skipping: a skipped end-to-end test
would hide a broken set-up.

Environment:
  KRONALO            path of the built kronalo binary (required by Program)
  KRONALO_E2E_KEEP   when set, temporary folders are kept and their paths printed
"""

from __future__ import annotations

import os
import re
import shutil
import signal
import subprocess
import tempfile
import time
import unittest
from dataclasses import dataclass
from pathlib import Path

SCREEN_WIDTH = 1024
SCREEN_HEIGHT = 768

X_TOOLS = ("Xvfb", "openbox", "xdotool", "xprop", "xwininfo", "xdpyinfo", "wmctrl", "import")
SOUND_TOOLS = ("pulseaudio", "parec", "pactl")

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


def _temp_dir(prefix: str) -> Path:
    path = Path(tempfile.mkdtemp(prefix=prefix))
    path.chmod(0o700)
    return path


def _remove_dir(path: Path) -> None:
    if os.environ.get("KRONALO_E2E_KEEP"):
        print(f"kept {path}")
        return
    shutil.rmtree(path, ignore_errors=True)


def _stop_process(proc: subprocess.Popen | None, timeout: float = 5) -> None:
    """SIGTERM, then SIGKILL when it does not end in time."""
    if proc is None or proc.poll() is not None:
        return
    proc.terminate()
    try:
        proc.wait(timeout)
    except subprocess.TimeoutExpired:
        proc.kill()
        proc.wait(timeout)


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


class Display:
    """Xvfb on a free display number, with openbox managing its windows."""

    def __init__(self, width: int = SCREEN_WIDTH, height: int = SCREEN_HEIGHT):
        self.width = width
        self.height = height
        self.name = ""
        self.env: dict[str, str] = {}
        self._xvfb: subprocess.Popen | None = None
        self._wm: subprocess.Popen | None = None
        self._dir: Path | None = None

    def __enter__(self) -> "Display":
        require_tools(*X_TOOLS)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self) -> None:
        self._dir = _temp_dir("kronalo-x-")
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
        _stop_process(self._wm)
        _stop_process(self._xvfb)
        if self._dir is not None:
            _remove_dir(self._dir)

    def run(self, *args: str, check: bool = True) -> str:
        """Runs an X tool on this display and returns its standard output."""
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=COMMAND_TIMEOUT,
                                stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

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


class SoundServer:
    """A private PulseAudio with one null sink named "null"; clients reach it through env."""

    def __init__(self):
        self.env: dict[str, str] = {}
        self._proc: subprocess.Popen | None = None
        self._dir: Path | None = None

    def __enter__(self) -> "SoundServer":
        require_tools(*SOUND_TOOLS)
        try:
            self._start()
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def _start(self) -> None:
        self._dir = _temp_dir("kronalo-pulse-")
        socket = self._dir / "native"
        home = dict(os.environ, HOME=str(self._dir), XDG_RUNTIME_DIR=str(self._dir),
                    XDG_CONFIG_HOME=str(self._dir / "config"))
        home.pop("PULSE_SERVER", None)
        home.pop("DISPLAY", None)  # no X11 bell or session modules
        # -n skips the default configuration; as root PulseAudio only warns when
        # --system=false is explicit. Anonymous auth spares a cookie file.
        with open(self._dir / "pulseaudio.log", "wb") as log:
            self._proc = subprocess.Popen(
                ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--system=false",
                 "--disallow-exit", "--use-pid-file=no", "--disable-shm=yes",
                 "--load=module-null-sink sink_name=null",
                 f"--load=module-native-protocol-unix auth-anonymous=1 socket={socket}"],
                env=home, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
        self.env = {"PULSE_SERVER": f"unix:{socket}"}
        client_env = dict(home, **self.env)

        def ready():
            if self._proc.poll() is not None:
                raise TimeoutError(f"pulseaudio ended: {(self._dir / 'pulseaudio.log').read_text()[-2000:]}")
            return subprocess.run(["pactl", "info"], env=client_env, capture_output=True,
                                  timeout=COMMAND_TIMEOUT).returncode == 0

        wait_until(ready, 15, "the sound server to accept clients")

    def __exit__(self, *exc) -> None:
        _stop_process(self._proc)
        if self._dir is not None:
            _remove_dir(self._dir)

    def record(self, rate: int = 16000) -> "Recording":
        """Records what is played into the null sink, mono signed 16-bit, until stopped."""
        assert self._dir is not None
        return Recording(dict(os.environ, **self.env), self._dir, rate)


class Recording:
    def __init__(self, env: dict[str, str], folder: Path, rate: int):
        self.rate = rate
        self._env = env
        self._path = Path(tempfile.mkstemp(prefix="rec-", suffix=".raw", dir=folder)[1])
        self._proc: subprocess.Popen | None = None

    def __enter__(self) -> "Recording":
        with open(self._path, "wb") as out:
            self._proc = subprocess.Popen(
                ["parec", "-d", "null.monitor", "--raw", "--format=s16le", f"--rate={self.rate}",
                 "--channels=1", "--latency-msec=20"],
                env=self._env, stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.DEVNULL)
        return self

    def __exit__(self, *exc) -> None:
        self.stop()

    def stop(self) -> None:
        _stop_process(self._proc)

    def samples(self) -> list[int]:
        data = self._path.read_bytes()
        return [int.from_bytes(data[i:i + 2], "little", signed=True) for i in range(0, len(data) - 1, 2)]

    def loud_seconds(self, threshold: int = 1000) -> float:
        """Seconds of the recording whose 10 ms blocks have a peak above threshold."""
        samples = self.samples()
        block = max(1, self.rate // 100)
        loud = sum(1 for i in range(0, len(samples), block)
                   if max((abs(s) for s in samples[i:i + block]), default=0) > threshold)
        return loud * block / self.rate


class SessionBus:
    """A private D-Bus session bus of the test's own; programs reach it through env."""

    def __init__(self):
        self.env: dict[str, str] = {}
        self._proc: subprocess.Popen | None = None
        self._dir: Path | None = None

    def __enter__(self) -> "SessionBus":
        require_tools("dbus-daemon")
        try:
            self._dir = _temp_dir("kronalo-bus-")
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
        _stop_process(self._proc)
        if self._proc is not None and self._proc.stdout is not None:
            self._proc.stdout.close()
        if self._dir is not None:
            _remove_dir(self._dir)


SOUND_MODULE = "kronalo-sound.so"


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

    The copy makes kronalo.ini and kronalo.dat beside it the test's own files.
    """

    def __init__(self, display: Display, sound: SoundServer | None = None, binary: Path | None = None,
                 folder: Path | None = None, name: str = "kronalo", extra_env: dict[str, str] | None = None):
        self.display = display
        self._sound = sound
        self._binary = binary
        self._name = name
        self._extra_env = extra_env or {}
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
            self.folder = _temp_dir("kronalo-run-")
        shutil.copy2(binary, self.path)
        # The sound module goes with the program, which looks for it beside itself.
        module = binary.parent / SOUND_MODULE
        if module.is_file():
            shutil.copy2(module, self.folder / SOUND_MODULE)
        return self

    def env(self) -> dict[str, str]:
        env = dict(self.display.env, QT_QPA_PLATFORM="xcb", **self._extra_env)
        if self._sound is not None:
            env.update(self._sound.env)
        return env

    def start(self, *args: str) -> "Program":
        with open(self.folder / "program.log", "wb") as log:
            self.proc = subprocess.Popen([str(self.path), *args], cwd=self.folder, env=self.env(),
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        return self

    def run(self, *args: str, timeout: float = 15) -> subprocess.CompletedProcess:
        """Runs the program once more, in the same environment, and waits for it to end."""
        return subprocess.run([str(self.path), *args], cwd=self.folder, env=self.env(), stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def __exit__(self, *exc) -> None:
        _stop_process(self.proc)
        if self._owns_folder and self.folder is not None:
            _remove_dir(self.folder)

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


# Sound files for the program to play, and what a recording holds.

class SoundTestCase(unittest.TestCase):
    """A test class with one display and one sound server for all its tests."""
    display: "Display"
    sound: "SoundServer"

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())
        cls.sound = cls.enterClassContext(SoundServer())

    @classmethod
    def tone_file(cls, name: str, hz: float, seconds: float) -> Path:
        """A WAV file of one tone, in a folder removed after the class's tests."""
        folder = tempfile.TemporaryDirectory(prefix="kronalo-wav-")
        cls.addClassCleanup(folder.cleanup)
        path = Path(folder.name) / name
        write_tone_wav(path, hz, seconds)
        return path


def write_tone_wav(path: str | os.PathLike, hz: float, seconds: float, rate: int = 22050,
                   amplitude: float = 0.5) -> None:
    """A 16-bit mono PCM WAV file holding one sine tone."""
    import math
    import struct
    import wave
    count = round(rate * seconds)
    peak = amplitude * 32767
    frames = struct.pack(f"<{count}h", *(round(peak * math.sin(2 * math.pi * hz * i / rate))
                                         for i in range(count)))
    with wave.open(str(path), "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(rate)
        out.writeframes(frames)


@dataclass(frozen=True)
class Sound:
    """One loud stretch of a recording; times in seconds from its first sample."""
    start: float
    end: float
    hz: float

    @property
    def duration(self) -> float:
        return self.end - self.start


def find_sounds(samples: list[int], rate: int, threshold: float = 1000, window: float = 0.02,
                gap: float = 0.1) -> list[Sound]:
    """The stretches whose 20 ms windows have an RMS above threshold.

    Stretches closer than `gap` are one sound (a looped file's seams). The
    frequency comes from the upward zero crossings inside the stretch, which is
    exact enough for the single tones the tests play.
    """
    size = max(1, round(rate * window))
    loud = []
    for i in range(0, len(samples) - size + 1, size):
        block = samples[i:i + size]
        loud.append((sum(s * s for s in block) / size) ** 0.5 > threshold)
    runs: list[list[int]] = []
    for index, on in enumerate(loud):
        if not on:
            continue
        if runs and (index - runs[-1][1]) * size <= gap * rate:
            runs[-1][1] = index + 1
        else:
            runs.append([index, index + 1])
    sounds = []
    for first, last in runs:
        part = samples[first * size:last * size]
        ups = [i for i in range(1, len(part)) if part[i - 1] < 0 <= part[i]]
        hz = (len(ups) - 1) * rate / (ups[-1] - ups[0]) if len(ups) > 1 else 0.0
        sounds.append(Sound(first * size / rate, last * size / rate, hz))
    return sounds


def recording_clock(recording: Recording, timeout: float = 15) -> float:
    """Waits until the recorder delivers samples; the wall-clock time (time.time()) of its first one.

    parec takes up to a few seconds to connect on a loaded machine; from then on
    it writes at the sample rate, so sample i was heard at this time + i / rate.
    The smallest of a few readings is taken: each lags by what is still buffered.
    """
    def started():
        size = recording._path.stat().st_size
        return size >= 2 * recording.rate // 50 or None  # 20 ms in hand

    wait_until(started, timeout, "the recorder to deliver samples", interval=0.02)
    readings = []
    for _ in range(6):
        size = recording._path.stat().st_size
        readings.append(time.time() - size // 2 / recording.rate)
        time.sleep(0.05)
    return min(readings)


# The settings dialog, driven as a user would: the main window's settings button,
# then keys along the dialog's tab order, which starts at its OK button.

MAIN_BORDER = 5  # the main window's own border around the form's client area
SETTINGS_BUTTON = (MAIN_BORDER + 128 + 16, MAIN_BORDER + 104 + 16)
SETTINGS_OK = (144 + 36, 352 + 12)
SETTINGS_ALARM_SOUND_TEST = (10 + 16 + 184 + 16, 25 + 21 + 152 + 16)  # BitBtn2 on the first page
SETTINGS_TITLE = r"^各種設定$"


def keys(display: Display, *names: str) -> None:
    """Key presses for the window that has the input focus."""
    for name in names:
        display.run("xdotool", "key", name)


def type_text(display: Display, text: str) -> None:
    display.run("xdotool", "type", "--delay", "20", text)


def wait_active(window: Window, timeout: float = 5) -> None:
    wait_until(lambda: window.display.run("xdotool", "getactivewindow").strip() == str(window.id),
               timeout, f"{window} to take the input focus")


def open_settings(program: Program, main: Window) -> Window:
    """Clicks the settings button; the dialog once it has the input focus."""
    main.click(*SETTINGS_BUTTON)
    dialog = program.window(SETTINGS_TITLE, timeout=10)
    wait_active(dialog)
    return dialog


def fill_alarm(display: Display, seconds: int, force_stop: bool, wave: str) -> None:
    """On a dialog just opened for the first time: alarm on, 0 h 0 min `seconds` s, the sound file."""
    keys(display, "Tab", "Tab", "Tab", "space")                # Cancel, the pages, CheckBox1
    keys(display, "Tab", "Tab", "ctrl+a")                      # SpinEdit1, SpinEdit2
    type_text(display, "0")
    keys(display, "Tab", "ctrl+a")                             # SpinEdit3
    type_text(display, str(seconds))
    keys(display, "Tab", *(["space"] if force_stop else []))   # CheckBox2
    keys(display, "Tab", "ctrl+a")                             # ED_Alarm
    if wave:
        type_text(display, wave)
