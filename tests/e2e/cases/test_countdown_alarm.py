# SPDX-License-Identifier: GPL-3.0-or-later
"""The countdown before timing starts, and the alarm that stops timing and calls the user."""

from __future__ import annotations

import re
import time
import unittest

from harness.common import wait_until
from harness.program import Program, Window
from harness.sound import find_sounds, recording_clock, Sound, SoundTestCase
from harness.steps import START_BUTTON, confirm_settings, fill_alarm, open_settings

RUNNING_ICON = re.compile(r"^KRN:(\d\d):(\d\d)'(\d\d)\"(\d\d)$")
# Inside the notice's client area, clear of its label and its OK button.
NOTICE_BACKGROUND = (20, 20)
NOTICE_OK = (80 + 64, 64 + 12)
RED = (255, 0, 0)


def running_icon(window: Window) -> str | None:
    name = window.icon_name()
    return name if name and name.startswith("KRN:") else None


def elapsed_seconds(icon: str) -> float:
    h, m, s, cs = (int(v) for v in RUNNING_ICON.match(icon).groups())
    return h * 3600 + m * 60 + s + cs / 100


class CountdownAlarmTest(SoundTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.alarm_wave = cls.tone_file("alarm 660.wav", 660, 0.4)

    def start(self, ini: str | None = None) -> tuple[Program, Window]:
        program = self.enterContext(Program(self.display, sound=self.sound))
        if ini is not None:
            program.write_ini(ini)
        return program, program.start().settled_window()

    def test_countdown_shows_its_window_then_starts_timing(self):
        program, main = self.start("[Data]\nCountDown=2\n")

        pressed = time.time()
        main.click(*START_BUTTON)
        countdown = program.window(r"^CountDown$", timeout=2)
        self.assertEqual(main.icon_name(), "Kronalo", "no timing while the count runs")

        icon = wait_until(lambda: running_icon(main), 5, "timing to start")
        started = time.time()
        self.assertNotIn(countdown.id, [w.id for w in program.windows()], "the countdown window closed")
        # Timing starts on the tick after the count runs out, 2.1-2.2 s after the
        # press; the click and the polling add to it: 2.19-2.37 s measured at a
        # load average of 11 on 2 cores.
        self.assertGreaterEqual(started - pressed, 2.0)
        self.assertLess(started - pressed, 2.7)
        self.assertLess(elapsed_seconds(icon), 0.5, "elapsed time counts from the end of the countdown")

    def test_force_stop_alarm_stops_timing_and_loops_its_sound_until_ok(self):
        program, main = self.start()
        dialog = open_settings(program, main)
        fill_alarm(self.display, 3, force_stop=True, wave=str(self.alarm_wave))
        confirm_settings(program, dialog)

        with self.sound.record() as recording:
            heard_from = recording_clock(recording)
            pressed = time.time()
            main.click(*START_BUTTON)
            wait_until(lambda: running_icon(main), 2, "timing to start")

            notice = program.window(r"^Time Over!$", timeout=6)
            shown = time.time()
            # Due on the first tick past 3 s; with the click and the window search
            # 3.29-3.41 s were measured at a load average of 10 on 2 cores.
            self.assertGreaterEqual(shown - pressed, 3.0)
            self.assertLess(shown - pressed, 3.9)
            self.assertEqual(main.icon_name(), "Kronalo", "timing stopped")

            # The notice blinks every 500 ms between red and the button face;
            # one capture of the screen took up to 0.5 s here, so watch for 3 s.
            client = notice.client_geometry()
            colours = []

            def both_halves_seen():
                colours.append(self.display.pixel(client.x + NOTICE_BACKGROUND[0],
                                                  client.y + NOTICE_BACKGROUND[1]))
                return RED in colours and any(c[0] == c[1] == c[2] > 150 for c in colours)

            wait_until(both_halves_seen, 3, "red and the button-face grey in turn", interval=0.1)

            time.sleep(max(0.0, shown + 3.6 - time.time()))
            self.assertEqual(main.icon_name(), "Kronalo", "timing stays stopped")
            notice.click(*NOTICE_OK)
            closed = time.time()
            program.wait_closed(notice, 3)
            time.sleep(max(0.0, closed + 1.5 - time.time()))
            recording.stop()

        samples = recording.samples()
        rate = recording.rate

        def sounds_between(begin: float, end: float) -> list[Sound]:
            first = max(0, round((begin - heard_from) * rate))
            return find_sounds(samples[first:round((end - heard_from) * rate)], rate)

        # Nothing sounds until the alarm: the sound file set and force-stop on.
        self.assertEqual(sounds_between(heard_from, pressed + 2.9), [], "silent before the alarm")
        for second in range(3):
            begin = shown + 0.5 + second
            heard = sounds_between(begin, begin + 1)
            with self.subTest(f"second {second + 1} of the notice"):
                self.assertEqual(len(heard), 1, heard)
                self.assertGreaterEqual(heard[0].duration, 0.9, "the file plays on without a pause")
                self.assertAlmostEqual(heard[0].hz, 660, delta=660 * 0.04)
        self.assertEqual(sounds_between(closed + 0.5, closed + 1.5), [], "OK stops the sound")


if __name__ == "__main__":
    unittest.main(verbosity=2)
