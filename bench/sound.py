# SPDX-License-Identifier: GPL-3.0-or-later
"""What a chime sound costs by its size: a 1 s WAV against a 2 GB one (a second of
tone, then silence the file system does not store; made here in an instant and
removed afterwards). For each, kronalo runs on a private display with its own
session bus and sound server, and the chime is due a few seconds after start.

Reported per file:
  first sound   from the chime's due time to its onset in a recording of the
                server (one heartbeat is 100 ms; the server adds its buffering)
  RSS / peak    resident memory once the sound is heard, and the process's peak
  close         from a close request made 1 s after the chime (the 2 GB file
                still playing, or still being read) to the process's end
  next start    whether a kronalo started half a second after that close got a
                window of its own, rather than handing over to the closing one

usage: sound.py KRONALO [WAIT-SECONDS]   (how long to wait for a sound, default 90)
"""

from __future__ import annotations

import datetime
import struct
import sys
import tempfile
import threading
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from harness.bus import SessionBus  # noqa: E402
from harness.common import HarnessError  # noqa: E402
from harness.display import Display  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.sound import find_sounds, recording_clock, SoundServer  # noqa: E402

RATE = 44100
LEAD = 6  # seconds from launch to the chime; start-up must be over by then
HUGE_BYTES = 2 * 1024 ** 3


def write_wav(path: Path, data_bytes: int) -> None:
    """16-bit mono PCM: one second of 440 Hz, then zeros up to data_bytes, left as a hole."""
    import math
    tone = struct.pack(f"<{RATE}h", *(round(12000 * math.sin(2 * math.pi * 440 * i / RATE)) for i in range(RATE)))
    header = b"RIFF" + struct.pack("<I", 36 + data_bytes) + b"WAVEfmt " + struct.pack(
        "<IHHIIHH", 16, 1, 1, RATE, RATE * 2, 2, 16) + b"data" + struct.pack("<I", data_bytes)
    with open(path, "wb") as out:
        out.write(header + tone[:data_bytes])
        out.truncate(len(header) + data_bytes)


def status_kib(pid: int, field: str) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(f"{field}:"):
            return int(line.split()[1])
    raise HarnessError(f"no {field} in /proc status")


def chime_at(lead: float) -> datetime.datetime:
    while True:
        now = datetime.datetime.now()
        at = (now + datetime.timedelta(seconds=lead)).replace(microsecond=0)
        if (at + datetime.timedelta(seconds=5)).date() == now.date():
            return at
        time.sleep(0.5)


def start_with_chime(program: Program, wav: Path) -> float:
    due = chime_at(LEAD)
    later = due + datetime.timedelta(hours=2)
    program.write_ini(f"[Data]\nFile=\n[Wave]\nChime={wav}\n")
    program.dat_path.write_bytes(f"{due:%H:%M:%S}=bench\r\n{later:%H:%M:%S}=later\r\n".encode())
    program.start()
    program.window()
    return due.timestamp()


def first_sound(display, sound, bus, binary: Path, wav: Path, wait: float) -> dict:
    with Program(display, sound=sound, binary=binary, extra_env=bus.env) as program:
        with sound.record() as recording:
            recorded_from = recording_clock(recording)
            chime = start_with_chime(program, wav)
            pid = program.proc.pid
            heard = None
            deadline = chime + wait
            while heard is None and time.time() < deadline:
                time.sleep(0.2)
                found = find_sounds(recording.samples(), recording.rate)
                heard = next((s for s in found if recorded_from + s.start > chime - 0.5), None)
            rss = status_kib(pid, "VmRSS")
            peak = status_kib(pid, "VmHWM")
        return {"onset": None if heard is None else recorded_from + heard.start - chime, "rss": rss, "peak": peak}


def close_while_playing(display, sound, bus, binary: Path, wav: Path) -> dict:
    with Program(display, sound=sound, binary=binary, extra_env=bus.env) as program:
        chime = start_with_chime(program, wav)
        window = program.settled_window()
        time.sleep(max(0.0, chime + 1.0 - time.time()))
        ended: list[float] = []
        waiter = threading.Thread(target=lambda: (program.proc.wait(120), ended.append(time.monotonic())),
                                  daemon=True)
        asked = time.monotonic()
        window.close()
        waiter.start()
        # A user who starts it again at once: half a second after the close.
        time.sleep(max(0.0, asked + 0.5 - time.monotonic()))
        with Program(display, sound=sound, binary=binary, extra_env=bus.env) as again:
            again.start()
            try:
                again.window(timeout=10)
                next_start = "own window"
            except TimeoutError:
                next_start = f"no window (exit {again.proc.poll()})"
            waiter.join(125)
            closed = ended[0] - asked if ended else None
    return {"close": closed, "next": next_start}


def main() -> int:
    binary = Path(sys.argv[1]).resolve()
    wait = float(sys.argv[2]) if len(sys.argv) > 2 else 90
    with tempfile.TemporaryDirectory(prefix="kronalo-bench-wav-") as folder:
        files = {"1 s WAV": Path(folder) / "second.wav", "2 GB WAV": Path(folder) / "huge.wav"}
        write_wav(files["1 s WAV"], RATE * 2)
        write_wav(files["2 GB WAV"], HUGE_BYTES - 44)
        rows = {}
        with Display() as display, SoundServer() as sound, SessionBus() as bus:
            for name, wav in files.items():
                rows[name] = first_sound(display, sound, bus, binary, wav, wait)
                rows[name].update(close_while_playing(display, sound, bus, binary, wav))
    print(f"\n{binary}")
    print(f"{'sound':<9} {'first sound ms':>15} {'RSS MiB':>8} {'peak RSS MiB':>13} {'close ms':>9}  next start")
    for name, r in rows.items():
        onset = "none" if r["onset"] is None else f"{r['onset'] * 1000:.0f}"
        close = "> 120 s" if r["close"] is None else f"{r['close'] * 1000:.0f}"
        print(f"{name:<9} {onset:>15} {r['rss'] / 1024:>8.1f} {r['peak'] / 1024:>13.1f} {close:>9}  {r['next']}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
