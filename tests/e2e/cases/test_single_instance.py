# SPDX-License-Identifier: GPL-3.0-or-later
"""One Kronalo per desktop session, and its buttons pressed from the command line."""

from __future__ import annotations

import os
import re
import time
import unittest

from harness.bus import SessionBus
from harness.common import wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.steps import MAIN_BORDER

MAIN_CAPTION = r"^Kronalo\["
RUNNING_ICON = re.compile(r"^KRN:(\d\d):(\d\d)'(\d\d)\"(\d\d)$")
# L_SWT, the elapsed display, in the client area.
DISPLAY_RECT = (MAIN_BORDER + 8, MAIN_BORDER + 8, 185, 33)


def timing(window: Window) -> bool:
    return bool(RUNNING_ICON.match(window.icon_name() or ""))


def elapsed_display(window: Window) -> list[tuple[int, int, int]]:
    """The pixels of the elapsed display, row by row."""
    client = window.client_geometry()
    shot = window.display.pixels()
    x0, y0, width, height = DISPLAY_RECT
    return [shot.at(client.x + x0 + x, client.y + y0 + y) for y in range(height) for x in range(width)]


NOBODY = 65534


class SingleInstanceTest(unittest.TestCase):
    display: Display
    bus: SessionBus

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())
        cls.bus = cls.enterClassContext(SessionBus())

    def program(self, bus: bool = True) -> Program:
        program = self.enterContext(Program(self.display, extra_env=self.bus.env if bus else None))
        return program

    def main_windows(self) -> list[int]:
        out = self.display.run("xdotool", "search", "--onlyvisible", "--name", MAIN_CAPTION, check=False)
        return [int(w) for w in out.split()]

    def command(self, program: Program, *args: str) -> None:
        result = program.run(*args)
        self.assertEqual(result.returncode, 0, f"kronalo {' '.join(args)}: {result.stderr}")

    def test_a_second_start_brings_the_first_to_the_front_and_ends(self):
        program = self.program().start()
        main = program.settled_window(MAIN_CAPTION)
        self.display.run("xdotool", "windowminimize", "--sync", str(main.id))

        self.command(program)
        wait_until(lambda: self.display.run("xdotool", "getactivewindow", check=False).strip()
                           == str(main.id), 5, "the running window to be restored and active")
        self.assertEqual(self.main_windows(), [main.id], "still one window")
        self.assertTrue(program.running())

    def test_start_stop_and_reset_press_the_running_window_s_buttons(self):
        program = self.program().start()
        main = program.settled_window(MAIN_CAPTION)
        zero = elapsed_display(main)

        self.command(program, "--start-stop")
        wait_until(lambda: timing(main), 3, "timing to start")
        self.command(program, "--reset")  # disabled while timing: nothing happens
        wait_until(lambda: RUNNING_ICON.match(main.icon_name() or "").group(3) >= "01", 5,
                           "a second of timing")
        self.command(program, "--start-stop")
        wait_until(lambda: not timing(main), 3, "timing to stop")
        self.assertNotEqual(elapsed_display(main), zero, "the stopped time stays shown")

        self.command(program, "--reset")
        wait_until(lambda: elapsed_display(main) == zero, 3, "the display back at 00:00'00\"00")
        self.assertEqual(self.main_windows(), [main.id])

    def test_start_stop_with_none_running_starts_one_that_is_timing(self):
        program = self.program().start("--start-stop")
        main = program.window(MAIN_CAPTION)
        wait_until(lambda: timing(main), 5, "timing to start")

    def test_without_a_session_bus_each_start_runs_on_its_own(self):
        first, second = self.program(bus=False).start(), self.program(bus=False).start()
        for program in (first, second):
            program.window(MAIN_CAPTION)
        self.assertEqual(len(self.main_windows()), 2)

    def test_without_a_usable_session_bus_start_up_waits_for_none(self):
        # Another user's shell or a cron job: no bus address, no user bus, no
        # HOME. With dbus-x11 installed, libdbus would autolaunch a bus of its own
        # and wait for it, seconds long.
        user = NOBODY if os.geteuid() == 0 else None
        program = self.enterContext(Program(
            self.display, user=user, without_env=("DBUS_SESSION_BUS_ADDRESS", "XDG_RUNTIME_DIR", "HOME")))
        (program.folder / "program.log").touch()  # the harness's, made while it still may be
        if user is not None:
            for path in (program.folder, program.folder / "program.log"):
                os.chown(path, user, user)
        started = time.monotonic()
        main = program.start().window(MAIN_CAPTION)
        seconds = time.monotonic() - started
        main.close()
        self.assertEqual(program.wait_exit(), 0, program.log())
        self.assertLess(seconds, 1.0, f"{seconds:.2f} s to the window without a bus")

    def test_help_version_and_a_bad_option(self):
        program = self.program()
        result = program.run("--bogus")
        self.assertEqual(result.returncode, 2)
        self.assertIn("unknown option '--bogus'", result.stderr)
        self.assertIn("Usage: kronalo", result.stderr)
        self.assertEqual(result.stdout, "")

        result = program.run("--version")
        self.assertEqual((result.returncode, result.stderr), (0, ""))
        self.assertRegex(result.stdout, r"^kronalo \d+\.\d+\.\d+\n$")

        for option in ("--help", "-h"):
            result = program.run(option)
            self.assertEqual(result.returncode, 0)
            self.assertIn("--start-stop", result.stdout)
            self.assertIn("-h, --help", result.stdout)
        self.assertEqual(self.main_windows(), [], "no window for any of them")


if __name__ == "__main__":
    unittest.main(verbosity=2)
