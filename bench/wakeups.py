# SPDX-License-Identifier: GPL-3.0-or-later
"""Wake-ups and the display's cost, kronalo against the floor, on one private
display under openbox with a session bus and a sound server, in rounds that
alternate the two programs (the machine may be shared).

For each state (idle, timing, minimised while timing, a chime sound playing)
and program: wake-ups a second (context switches summed over all threads,
/proc/PID/task/*/status), and the CPU seconds per 30 s of the program, the X
server and the window manager (/proc/PID/schedstat). Then the caption's delay
after the true second, median and worst, over the run.

usage: wakeups.py KRONALO FLOOR SECONDS [ROUNDS]
"""

from __future__ import annotations

import statistics
import subprocess
import sys
import time
import wave
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from harness.bus import SessionBus  # noqa: E402
from harness.common import wait_until  # noqa: E402
from harness.display import Display  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.sound import SoundServer  # noqa: E402
from harness.steps import START_BUTTON  # noqa: E402


def switches(pid: int) -> int:
    total = 0
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            for line in (task / "status").read_text().splitlines():
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    total += int(line.split()[1])
        except OSError:
            pass
    return total


def cpu(pid: int) -> float:
    return int(Path(f"/proc/{pid}/schedstat").read_text().split()[0]) / 1e9


def long_wav(path: Path, seconds: int) -> None:
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(44100)
        w.writeframes(b"\x10\x00\xf0\xff" * 22050 * seconds)


def measure(display: Display, bus: SessionBus, sound: SoundServer, binary: Path, kronalo: bool, state: str,
            seconds: float, wav: Path) -> dict:
    env = dict(bus.env)
    if not kronalo:
        env["BASELINE_JA"] = "1"
    with Program(display, sound, binary=binary, name="kronalo" if kronalo else "kronalo_floor",
                 extra_env=env) as program:
        if kronalo and state == "sound":
            # A chime every second from now on, its sound longer than the run.
            now = time.localtime(time.time() + 3)
            program.write_ini(f"[Wave]\nChime={wav}\n")
            program.dat_path.write_text(f"{now.tm_hour:02}:{now.tm_min:02}:{now.tm_sec:02}=bench\n")
        program.start()
        window = wait_until(lambda: program.windows() or None, 30, "the first window", interval=0.05)[0]
        window.settled_outer_geometry()
        if kronalo and state in ("timing", "minimised"):
            window.click(*START_BUTTON)
            wait_until(lambda: (window.icon_name() or "").startswith("KRN:"), 5, "timing to run")
        if state == "minimised":
            display.run("xdotool", "windowminimize", "--sync", str(window.id))
        time.sleep(4 if state == "sound" else 1.5)
        pids = (program.proc.pid, display._xvfb.pid, display._wm.pid)
        before = (switches(pids[0]), *(cpu(p) for p in pids))
        time.sleep(seconds)
        after = (switches(pids[0]), *(cpu(p) for p in pids))
        return {"wakeups": (after[0] - before[0]) / seconds,
                "cpu": [(a - b) * 30 / seconds for a, b in zip(after[1:], before[1:])]}


def caption_delays(display: Display, bus: SessionBus, binary: Path, seconds: float) -> list[float]:
    """Milliseconds from each true second to the caption showing it, watched with xprop -spy."""
    with Program(display, binary=binary, extra_env=bus.env) as program:
        program.start()
        window = program.settled_window(r"^Kronalo\[")
        spy = subprocess.Popen(["xprop", "-spy", "-id", str(window.id), "_NET_WM_NAME"], env=display.env,
                               stdout=subprocess.PIPE, text=True)
        delays = []
        end = time.time() + seconds
        try:
            while time.time() < end:
                line = spy.stdout.readline()
                seen = time.time()
                if "Kronalo[" not in line:
                    continue
                shown = line.split("Kronalo[")[1].split("]")[0]
                second = int(shown.split(":")[-1])
                delay = (seen - int(seen)) * 1000 if int(seen) % 60 == second else None
                if delay is not None:
                    delays.append(delay)
        finally:
            spy.terminate()
            spy.wait()
        return delays[1:]


def main() -> int:
    kronalo, floor, seconds = Path(sys.argv[1]), Path(sys.argv[2]), float(sys.argv[3])
    rounds = int(sys.argv[4]) if len(sys.argv) > 4 else 3
    states = ("idle", "timing", "minimised", "sound")
    results = {(who, state): [] for who in ("kronalo", "floor") for state in states}
    with Display() as display, SessionBus() as bus, SoundServer() as sound:
        wav = Path(display.env["HOME"]) / "long.wav"
        long_wav(wav, 120)
        for _ in range(rounds):
            for state in states:
                for who, binary in (("kronalo", kronalo), ("floor", floor)):
                    if who == "floor" and state in ("idle", "sound"):
                        continue  # the floor always times, and plays nothing
                    results[who, state].append(measure(display, bus, sound, binary, who == "kronalo", state,
                                                       seconds, wav))
        delays = caption_delays(display, bus, kronalo, max(seconds, 20))
    print(f"\nWake-ups a second and CPU s per 30 s (program / X server / window manager), median of {rounds} "
          f"rounds of {seconds:g} s, programs alternating; load average {Path('/proc/loadavg').read_text().split()[0]}")
    print(f"{'state':<10} {'kronalo':>9} {'floor':>9} {'ratio':>6}   {'kronalo CPU':>22} {'floor CPU':>22}")
    floor_timing = statistics.median(r["wakeups"] for r in results["floor", "timing"])
    for state in states:
        k = results["kronalo", state]
        f = results["floor", state] or results["floor", "timing"]
        kw = statistics.median(r["wakeups"] for r in k)
        fw = statistics.median(r["wakeups"] for r in f) if results["floor", state] else floor_timing
        kc = [statistics.median(r["cpu"][i] for r in k) for i in range(3)]
        fc = [statistics.median(r["cpu"][i] for r in f) for i in range(3)]
        print(f"{state:<10} {kw:>9.1f} {fw:>9.1f} {kw / fw:>6.2f}   "
              f"{' / '.join(f'{c:.3f}' for c in kc):>22} {' / '.join(f'{c:.3f}' for c in fc):>22}")
    print("(idle and sound: the floor times and plays nothing; its timing figures stand beside them)")
    if delays:
        print(f"caption after the true second: median {statistics.median(delays):.1f} ms, "
              f"worst {max(delays):.1f} ms, over {len(delays)} seconds")
    return 0


if __name__ == "__main__":
    sys.exit(main())
