# SPDX-License-Identifier: GPL-3.0-or-later
"""A failure that comes back on every heartbeat tick, through the real program.

The data file holds 2,000 lines that are no chimes. The start-up reports the
first; from then on every tick fires the next line's chime and fails to read the
time of the line after it. At most one report may be open at any moment, the
ticks go on underneath it (the caption clock keeps moving), and once the report
is closed the next failure is reported again; minimised, it is brought back. A
key held down on the desktop answers none of these reports, and the harness
refuses a display on which a key was left down by accident.
"""

from __future__ import annotations

import signal
import time
import unittest

from harness.common import HarnessError, wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.steps import hold_key, keys, wait_active

MAIN_CAPTION = r"^Kronalo\["
REPORT_TITLE = "Kronalo"
LINES = 2000


class HeartbeatReportsTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())

    def reports(self, program: Program) -> list[int]:
        return [w.id for w in program.dialogs(REPORT_TITLE)]

    def start_with_bad_lines(self) -> Program:
        program = Program(self.display)
        self.enterContext(program)
        program.write_ini("")
        program.dat_path.write_bytes(b"".join(b"line %d is no chime\r\n" % i for i in range(LINES)))
        return program.start()

    def press_enter(self, wid: int) -> None:
        self.display.run("xdotool", "windowactivate", "--sync", str(wid))
        self.display.run("xdotool", "key", "Return")

    def watch(self, program: Program, main: Window | None,
              seconds: float) -> tuple[set[int], set[str]]:
        """The reports and captions seen over a while, checking at every look that at most one is open."""
        seen: set[int] = set()
        captions: set[str] = set()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            open_now = self.reports(program)
            self.assertLessEqual(len(open_now), 1, f"reports open at once: {open_now}")
            seen.update(open_now)
            if main is not None:
                captions.add(main.title())
            time.sleep(0.1)
        return seen, captions

    def test_one_report_at_a_time_while_the_ticks_go_on(self):
        program = self.start_with_bad_lines()

        # The start-up's own report comes before the main window.
        self.press_enter(wait_until(lambda: self.reports(program), 30, "the start-up's report")[0])
        main = program.window(MAIN_CAPTION, timeout=30)

        first = wait_until(lambda: self.reports(program), 5, "the first tick's report")[0]
        seen, captions = self.watch(program, main, 3)
        self.assertEqual(seen, {first}, "the same report stays open, and no other opens")
        self.assertGreaterEqual(len(captions), 2, f"the caption clock moves under the report: {captions}")

        # The window manager minimises the report with its main window; the next
        # failure, not reported because the report is open, brings it back.
        self.display.run("xdotool", "windowminimize", "--sync", str(main.id))
        wait_until(lambda: first in self.reports(program), 5, "the report back on screen")
        seen, _ = self.watch(program, main, 1)
        self.assertEqual(seen, {first})

        # Closed, it lets the next failure be reported.
        self.press_enter(first)
        second = wait_until(lambda: [w for w in self.reports(program) if w != first], 5,
                                    "the next failure's report")[0]
        seen, captions = self.watch(program, main, 2)
        self.assertEqual(seen, {second})
        self.assertGreaterEqual(len(captions), 2, f"the caption clock moves under the report: {captions}")

        # The program still ends on request with a report open.
        program.send_signal(signal.SIGTERM)
        self.assertEqual(program.wait_exit(15), 0, program.log())

    def test_a_key_held_down_answers_no_report(self):
        # Return held since before the start: the server repeats it into each report as it takes the focus.
        with hold_key(self.display, "Return"):
            program = self.start_with_bad_lines()
            startup = Window(self.display, wait_until(lambda: self.reports(program), 30,
                                                                      "the start-up's report")[0])
            wait_active(startup)
            seen, _ = self.watch(program, None, 2)
            self.assertEqual(seen, {startup.id}, "the start-up's report stays while Return repeats")
            self.assertEqual(self.reports(program), [startup.id])
            startup.close()  # its close box, which Return does not touch
            main = program.window(MAIN_CAPTION, timeout=30)
            tick = wait_until(lambda: self.reports(program), 5, "the first tick's report")[0]
            wait_active(Window(self.display, tick))
            seen, captions = self.watch(program, main, 2)
            self.assertEqual(seen, {tick}, "the heartbeat's report stays while Return repeats")
            self.assertGreaterEqual(len(captions), 2, f"the caption clock moves under the report: {captions}")
        # Letting go of a key held since before the report opened is no answer either.
        time.sleep(0.3)
        self.assertEqual(self.reports(program), [tick])

    def test_the_harness_refuses_a_key_left_down(self):
        program = Program(self.display)
        self.enterContext(program)
        self.display.run("xdotool", "keydown", "space")
        try:
            with self.assertRaisesRegex(HarnessError, "keys held down.*space"):
                program.start()
            with self.assertRaisesRegex(HarnessError, "keys held down.*space"):
                keys(self.display, "Tab")
        finally:
            self.display.run("xdotool", "keyup", "space")
        self.assertEqual(self.display.keys_down(), [])


if __name__ == "__main__":
    unittest.main(verbosity=2)
