#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Three starts in a row on one display, over and over: does every error report stay until it is answered?

    KRONALO=build/kronalo tests/e2e/report_stress.py [RUNS]     (default 20; run as root)

Each run gets a display of its own (Xvfb 1280x1024 with openbox) and, on it:

1. as an unprivileged user, a data file it may not read; the report is answered
   as a script that aims its keys at a window answers it,
   `xdotool key --window REPORT Return`; Reset; SIGTERM;
2. as root, the program file replaced while it runs; the layout button; SIGTERM;
3. as root, a data file of 2,000 lines that are no chimes, CountDown=0. The
   start-up's report must open and stay for two seconds with no main window
   under it; answered with Return, the first heartbeat's report must open and
   stay for two seconds too.

Step 1 may leave Return held down in the X server: xdotool sends the press
through XTest and, when the report has closed on the press, the release as an
event to the closed window, so the server repeats Return into every window
that takes the focus. Step 3 runs with Return held down every time: left so by
step 1, or else held on purpose. One line per run, then the totals; exit status
1 when any report did not stay.
"""

from __future__ import annotations

import os
import shutil
import signal
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.common import HarnessError, wait_until  # noqa: E402
from harness.display import Display  # noqa: E402
from harness.program import Program, Window  # noqa: E402
from harness.steps import LAYOUT_BUTTON, RESET_BUTTON, keys, wait_active  # noqa: E402

NOBODY = 65534
MAIN_CAPTION = r"^Kronalo\["
REPORT_TITLE = "Kronalo"
STAY = 2.0


def reports(program: Program) -> list[Window]:
    return program.dialogs(REPORT_TITLE)


def main_window_shown(program: Program) -> bool:
    try:
        return any(w.title().startswith("Kronalo[") for w in program.windows())
    except HarnessError:
        return False  # a report closed while looked at


def unreadable_file_start(display: Display) -> None:
    home = Path(tempfile.mkdtemp(prefix="kronalo-home-"))
    try:
        os.chown(home, NOBODY, NOBODY)
        env = {"HOME": str(home), "XDG_RUNTIME_DIR": str(home), "XDG_CONFIG_HOME": str(home / "config"),
               "XDG_CACHE_HOME": str(home / "cache")}
        with Program(display, extra_env=env, user=NOBODY) as program:
            program.write_ini(f"[Data]\nFile={program.dat_path}\n")
            program.dat_path.write_bytes(b"09:00:00=a\r\n")
            for path in (program.ini_path, program.dat_path, program.folder):
                os.chown(path, NOBODY, NOBODY)
            program.dat_path.chmod(0o200)
            (program.folder / "program.log").touch()
            os.chown(program.folder / "program.log", NOBODY, NOBODY)
            program.start()
            report = wait_until(lambda: reports(program), 20, "the unreadable file's report")[0]
            wait_active(report)
            # Fails with BadWindow when the release goes to the closed report.
            display.run("xdotool", "key", "--window", str(report.id), "Return", check=False)
            program.settled_window(MAIN_CAPTION, 20).click(*RESET_BUTTON)
            program.send_signal(signal.SIGTERM)
            program.wait_exit(15)
    finally:
        shutil.rmtree(home, ignore_errors=True)


def replaced_file_start(display: Display) -> None:
    with Program(display) as program:
        program.write_ini("")
        program.start()
        main = program.settled_window(MAIN_CAPTION, 20)
        shutil.copy2(program.path, program.folder / "kronalo.new")
        os.replace(program.folder / "kronalo.new", program.path)
        main.click(*LAYOUT_BUTTON)
        program.send_signal(signal.SIGTERM)
        program.wait_exit(15)


def stays(program: Program, report: Window, what: str, main_allowed: bool) -> str:
    """'' when the report stays open for STAY seconds (and, for the start-up's, no main window shows)."""
    end = time.monotonic() + STAY
    while time.monotonic() < end:
        ids = [w.id for w in reports(program)]
        if report.id not in ids:
            return f"the {what} report closed by itself; open now: {ids}, windows {program.windows()}"
        if not main_allowed and main_window_shown(program):
            return "the main window showed under the start-up's report"
        time.sleep(0.1)
    return ""


def chime_file_start(display: Display) -> str:
    """'' when both reports stayed until answered; else what went wrong."""
    with Program(display) as program:
        program.dat_path.write_bytes(b"".join(b"line %d of some text=x\r\n" % i for i in range(1, 2001)))
        program.write_ini(f"[Data]\nFile={program.dat_path}\nCountDown=0\n")
        program.start()
        try:
            startup = wait_until(lambda: reports(program), 10, "the start-up's report")[0]
        except TimeoutError:
            return "no start-up report on screen"
        if problem := stays(program, startup, "start-up's", main_allowed=False):
            return problem
        # The held key is let go, which is no answer; Return pressed on the report is.
        for name in sorted(display.held_keys):
            display.run("xdotool", "keyup", name)
        display.held_keys.clear()
        if startup.id not in [w.id for w in reports(program)]:
            return "the start-up's report closed when a key held before it opened was let go"
        wait_active(startup)
        keys(display, "Return")
        program.wait_closed(startup)
        try:
            tick = wait_until(lambda: reports(program), 10, "the heartbeat's report")[0]
        except TimeoutError:
            return "no heartbeat report on screen"
        if problem := stays(program, tick, "heartbeat's", main_allowed=True):
            return problem
        program.send_signal(signal.SIGTERM)
        program.wait_exit(15)
    return ""


def main(argv: list[str]) -> int:
    runs = int(argv[0]) if argv else 20
    if os.geteuid() != 0:
        print("report_stress.py runs the first start as another user: run it as root", file=sys.stderr)
        return 2
    held_after_first = failed = 0
    for run in range(1, runs + 1):
        with Display(1280, 1024) as display:
            unreadable_file_start(display)
            held = display.keys_down()
            held_after_first += bool(held)
            # The state under study, not an accident of this script.
            display.held_keys.update(held)
            if "Return" not in held:
                display.held_keys.add("Return")
                display.run("xdotool", "keydown", "Return")
            replaced_file_start(display)
            problem = chime_file_start(display)
        failed += bool(problem)
        print(f"run {run}: keys left held by start 1: {', '.join(held) or 'none'}; "
              f"{problem or 'both reports stayed until answered'}", flush=True)
    print(f"{runs} runs: start 1 left a key held in {held_after_first}, a report did not stay in {failed}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
