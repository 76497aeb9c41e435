# SPDX-License-Identifier: GPL-3.0-or-later
"""Chimes from a data file beside the program: the panel flashes and a sound plays."""

from __future__ import annotations

import datetime
import time
import unittest

from harness.program import Program, Rect
from harness.sound import RECORDER_CLOCK_ERROR, find_sounds, recording_clock, SoundTestCase
from harness.steps import PANEL_POINT

GREEN = (0, 128, 0)
YELLOW = (255, 255, 0)

# Start-up of the program must end before the chime is due, or the chime counts
# as already past; on a loaded 2-core machine start-up took up to 3 s.
LEAD_SECONDS = 8


def chime_time(lead: float) -> datetime.datetime:
    """A whole second `lead` seconds ahead that does not cross midnight.

    Times of day do not wrap: a chime just after midnight counts as long past
    for a program started just before it, so a run close to midnight waits.
    """
    while True:
        now = datetime.datetime.now()
        at = (now + datetime.timedelta(seconds=lead)).replace(microsecond=0)
        # The flash ends a second after the chime; keep that inside the day too.
        if (at + datetime.timedelta(seconds=3)).date() == now.date():
            return at
        time.sleep(0.5)


class ChimeTest(SoundTestCase):
    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.tone = cls.tone_file("tone 440.wav", 440, 0.6)

    def panel_colour_at(self, client: Rect) -> tuple[tuple[int, int, int], float]:
        """The panel's colour and the time its capture ended."""
        colour = self.display.pixel(client.x + PANEL_POINT[0], client.y + PANEL_POINT[1])
        return colour, time.time()

    def wait_for_colour(self, client: Rect, colour: tuple[int, int, int], deadline: float,
                        what: str) -> float:
        """Polls the panel until it shows `colour`; the time that capture ended."""
        last = None
        while time.time() < deadline:
            last, ended = self.panel_colour_at(client)
            if last == colour:
                return ended
        self.fail(f"the panel never showed {what} {colour}; last seen {last}")

    def test_a_due_chime_flashes_the_panel_and_sounds(self):
        cases = [
            # name, [Wave] Chime, shortest and longest sound (s), its pitch (None: any)
            ("the chosen sound file", str(self.tone), 0.48, 0.75, 440),
            ("no sound file: a short beep", "", 0.03, 0.5, None),
        ]
        for name, wave, shortest, longest, hz in cases:
            # Each program ends with its case: one left running would chime into the next recording.
            with self.subTest(name), Program(self.display, sound=self.sound) as program:
                with self.sound.record() as recording:
                    recorded_from = recording_clock(recording)
                    due = chime_time(LEAD_SECONDS)
                    later = due + datetime.timedelta(hours=2)
                    program.write_ini(f"[Data]\nFile=\n[Wave]\nChime={wave}\n")
                    # Data files are plain bytes; the later entry's message is Japanese.
                    program.dat_path.write_bytes(
                        f"{due:%H:%M:%S}=テスト\r\n{later:%H:%M:%S}=お昼\r\n".encode("utf-8"))
                    chime = due.timestamp()
                    program.start()
                    window = program.window()
                    client = window.client_geometry()
                    # A window just mapped may not be painted yet: wait for the panel, but not past the chime.
                    self.wait_for_colour(client, GREEN, chime, "the built-in background before the chime")

                    # The chime fires on the first 100 ms tick after its time and
                    # the flash lasts until the first tick a second after that time.
                    ended = self.wait_for_colour(client, YELLOW, chime + 2.5, "the chime flash")
                    self.assertGreater(ended, chime, "flashed before the chime was due")
                    ended = self.wait_for_colour(client, GREEN, chime + 4, "the background again")
                    self.assertGreater(ended, chime + 1.0, "the flash ended before its second was over")
                    time.sleep(0.5)  # the tail of the sound and the recorder's buffer
                    recording.stop()

                sounds = find_sounds(recording.samples(), recording.rate)
                self.assertEqual(len(sounds), 1, f"one sound, at the chime: {sounds}")
                heard = sounds[0]
                onset = recorded_from + heard.start
                # The tick that fires comes a few ms after the chime's second, the
                # sound at once after it: within the recorder's own clock error.
                self.assertGreater(onset, chime - RECORDER_CLOCK_ERROR, "sounded before the chime")
                self.assertLess(onset, chime + 0.8, "sounded late")
                self.assertGreaterEqual(heard.duration, shortest)
                self.assertLessEqual(heard.duration, longest)
                if hz is not None:
                    # Pitches came out up to 1.5 % high through the null sink's clock.
                    self.assertAlmostEqual(heard.hz, hz, delta=hz * 0.04)
                self.assertTrue(program.running(), program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
