# SPDX-License-Identifier: GPL-3.0-or-later
"""A private sound server with a null sink, recordings of it, and the tones tests play into it."""

from __future__ import annotations

import os
import subprocess
import tempfile
import time
import unittest
from dataclasses import dataclass
from pathlib import Path

from .common import COMMAND_TIMEOUT, remove_dir, stop_process, temp_dir, wait_until, Service
from .display import Display

SOUND_TOOLS = ("pulseaudio", "parec", "pactl")


class SoundServer(Service):
    """A private PulseAudio with one null sink named "null"; clients reach it through env."""

    tools = SOUND_TOOLS

    def __init__(self):
        self.env: dict[str, str] = {}
        self._proc: subprocess.Popen | None = None
        self._dir: Path | None = None

    def _start(self) -> None:
        self._dir = temp_dir("kronalo-pulse-")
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
        stop_process(self._proc)
        if self._dir is not None:
            remove_dir(self._dir)

    def allow_other_users(self) -> None:
        """Lets a program run as another user (an unprivileged one, from root) play here."""
        assert self._dir is not None
        self._dir.chmod(0o755)
        (self._dir / "native").chmod(0o777)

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
        stop_process(self._proc)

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
        # From the first loud sample, which may lie in the window before the
        # first loud one: a window's start alone would place a sound up to 20 ms early.
        begin = max(0, (first - 1) * size)
        onset = next((i for i in range(begin, (first + 1) * size) if abs(samples[i]) > threshold), first * size)
        part = samples[first * size:last * size]
        ups = [i for i in range(1, len(part)) if part[i - 1] < 0 <= part[i]]
        hz = (len(ups) - 1) * rate / (ups[-1] - ups[0]) if len(ups) > 1 else 0.0
        sounds.append(Sound(onset / rate, last * size / rate, hz))
    return sounds


# How early a recording may place a sound: the recorder's clock is good to some
# 20 ms, the null sink rendering its monitor up to one 20 ms block ahead.
RECORDER_CLOCK_ERROR = 0.02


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
