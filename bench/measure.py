# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs kronalo (timing running) and the floor program on one private display, one
after the other, and reports for each the CPU seconds used, the peak resident
memory and the time from launch to the first mapped window, plus the ratios.
Both run with a session bus of their own, as on a desktop. Then it times the
round trip of `kronalo --start-stop` to the running kronalo's changed display.

usage: measure.py KRONALO FLOOR SECONDS
"""

from __future__ import annotations

import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from harness.bus import SessionBus  # noqa: E402
from harness.common import HarnessError, wait_until  # noqa: E402
from harness.display import Display  # noqa: E402
from harness.program import Program  # noqa: E402
from harness.steps import START_BUTTON  # noqa: E402

CLOCK_TICKS = os.sysconf("SC_CLK_TCK")


def cpu_seconds(pid: int) -> float:
    # Fields after the command name, which may itself hold blanks or brackets.
    fields = Path(f"/proc/{pid}/stat").read_text().rpartition(")")[2].split()
    utime, stime = int(fields[11]), int(fields[12])
    return (utime + stime) / CLOCK_TICKS


def status_kib(pid: int, field: str) -> int:
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith(f"{field}:"):
            return int(line.split()[1])
    raise HarnessError(f"no {field} in /proc status")


def measure(display: Display, bus: SessionBus, binary: Path, name: str, seconds: float,
            start_timing: bool) -> dict:
    env = dict(bus.env)
    if name == "kronalo_floor":
        env["BASELINE_JA"] = "1"  # drawn in the main window's Japanese faces: like for like
    with Program(display, binary=binary, name=name, extra_env=env) as program:
        launched = time.monotonic()
        program.start()
        # Polled as fast as the tools allow; the polling's own cost is in other processes.
        window = wait_until(lambda: program.windows() or None, 30, f"{name}'s first window",
                                    interval=0.005)[0]
        startup = time.monotonic() - launched
        if start_timing:
            window.settled_outer_geometry()
            window.click(*START_BUTTON)
            wait_until(lambda: (window.icon_name() or "").startswith("KRN:"), 5, "timing to run")
        cpu_before = cpu_seconds(program.proc.pid)
        time.sleep(seconds)
        if not program.running():
            raise HarnessError(f"{name} ended early:\n{program.log()}")
        cpu = cpu_seconds(program.proc.pid)
        return {
            "cpu": cpu,
            "run_cpu": cpu - cpu_before,
            "rss": status_kib(program.proc.pid, "VmHWM"),
            # Resident memory at the end split in two: the process's own, and
            # mapped files (libraries, fonts), which other programs share.
            "anon": status_kib(program.proc.pid, "RssAnon"),
            "file": status_kib(program.proc.pid, "RssFile"),
            "startup": startup,
        }


def round_trips(display: Display, bus: SessionBus, binary: Path, count: int) -> list[float]:
    """Seconds from launching `kronalo --start-stop` to the running kronalo's icon
    name (the elapsed time while timing runs) changing, count times."""
    with Program(display, binary=binary, extra_env=bus.env) as program:
        program.start()
        window = program.settled_window(r"^Kronalo\[")
        times = []
        for _ in range(count):
            was_timing = (window.icon_name() or "").startswith("KRN:")
            launched = time.monotonic()
            command = subprocess.Popen([str(program.path), "--start-stop"], env=program.env(),
                                       stdin=subprocess.DEVNULL)
            wait_until(lambda: (window.icon_name() or "").startswith("KRN:") != was_timing, 10,
                               "the display to change", interval=0.002)
            times.append(time.monotonic() - launched)
            if command.wait(10) != 0:
                raise HarnessError("kronalo --start-stop failed")
        return times


def main() -> int:
    kronalo, floor, seconds = Path(sys.argv[1]), Path(sys.argv[2]), float(sys.argv[3])
    with Display() as display, SessionBus() as bus:
        # One short launch of each first, so that neither pays alone for cold
        # caches (fonts, libraries) in its start-up time.
        measure(display, bus, kronalo, "kronalo", 0.5, start_timing=False)
        measure(display, bus, floor, "kronalo_floor", 0.5, start_timing=False)
        results = {
            "kronalo": measure(display, bus, kronalo, "kronalo", seconds, start_timing=True),
            "floor": measure(display, bus, floor, "kronalo_floor", seconds, start_timing=False),
        }
        trips = round_trips(display, bus, kronalo, 50)
    print(f"\nEach program ran {seconds:g} s after its window appeared (kronalo with timing running).")
    print("CPU s counts the whole life of the process; run CPU s only the timed run.")
    print("At the end, RSS splits into anonymous memory and mapped files (shared with other programs).")
    print(f"{'program':<10} {'CPU s':>8} {'run CPU s':>10} {'peak RSS MiB':>13} {'anon MiB':>9} {'file MiB':>9} "
          f"{'start-up ms':>12}")
    for name, r in results.items():
        print(f"{name:<10} {r['cpu']:>8.2f} {r['run_cpu']:>10.2f} {r['rss'] / 1024:>13.1f} {r['anon'] / 1024:>9.1f} "
              f"{r['file'] / 1024:>9.1f} {r['startup'] * 1000:>12.0f}")
    k, f = results["kronalo"], results["floor"]

    def ratio(a: float, b: float) -> str:
        return f"{a / b:.2f}" if b > 0 else "n/a"

    print(f"{'ratio':<10} {ratio(k['cpu'], f['cpu']):>8} {ratio(k['run_cpu'], f['run_cpu']):>10} "
          f"{ratio(k['rss'], f['rss']):>13} {ratio(k['anon'], f['anon']):>9} {ratio(k['file'], f['file']):>9} "
          f"{ratio(k['startup'], f['startup']):>12}")
    print(f"\nkronalo --start-stop to the changed display, {len(trips)} times: "
          f"median {statistics.median(trips) * 1000:.0f} ms, worst {max(trips) * 1000:.0f} ms "
          f"(one heartbeat is 100 ms)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
