# SPDX-License-Identifier: GPL-3.0-or-later
"""The settings dialog driven with the mouse and keys: a chime entry saved, an alarm armed."""

from __future__ import annotations

import re
import time
import unittest

from harness.common import wait_until
from harness.display import SCREEN_HEIGHT, SCREEN_WIDTH, Display
from harness.program import Program, Window
from harness.steps import (EDITOR_TITLE, PANEL_POINT, SETTINGS_ADD_BUTTON, SETTINGS_CHIME_TAB, START_BUTTON, add_chime,
                            confirm_settings, fill_alarm, open_settings, wait_active)

GREEN = (0, 128, 0)
RED = (255, 0, 0)
RUNNING_ICON = re.compile(r"^KRN:(\d\d):(\d\d)'(\d\d)\"(\d\d)$")


def elapsed_seconds(icon: str | None) -> float | None:
    m = RUNNING_ICON.match(icon or "")
    if not m:
        return None
    h, mi, s, cs = (int(v) for v in m.groups())
    return h * 3600 + mi * 60 + s + cs / 100


class SettingsDialogTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())

    def test_an_added_chime_of_a_first_run_is_kept_in_a_new_data_file(self):
        # No settings file and no data file yet: OK makes the data file beside the settings.
        program = self.enterContext(Program(self.display))
        main = program.start().settled_window()

        dialog = open_settings(program, main)
        add_chime(program, dialog, "8:5", "Lunch")
        confirm_settings(program, dialog)

        self.assertEqual(program.dat_path.read_bytes(), b"08:05:00=Lunch\r\n")
        main.close()
        self.assertEqual(program.wait_exit(), 0, program.log())
        self.assertEqual(program.dat_path.read_bytes(), b"08:05:00=Lunch\r\n")
        self.assertIn(("Data", "File", ""), program.read_ini(), "the next start takes the file beside the settings")

    def test_an_alarm_without_force_stop_turns_the_panel_red_and_timing_goes_on(self):
        program = self.enterContext(Program(self.display))
        main = program.start().settled_window()

        dialog = open_settings(program, main)
        fill_alarm(self.display, 3, force_stop=False, wave="")
        confirm_settings(program, dialog)
        client = main.client_geometry()

        pressed = time.time()
        main.click(*START_BUTTON)
        wait_until(lambda: elapsed_seconds(main.icon_name()) is not None, 2, "timing to start")
        self.assertEqual(self.display.pixel(client.x + PANEL_POINT[0], client.y + PANEL_POINT[1]), GREEN)

        # Due on the first tick past 3 s of elapsed time.
        wait_until(
            lambda: self.display.pixel(client.x + PANEL_POINT[0], client.y + PANEL_POINT[1]) == RED,
            6, "the panel in the warning colour")
        self.assertGreater(time.time() - pressed, 3.0, "warned before the alarm time")
        # The tick that turns the panel red shows the time-over title; the next shows the elapsed time again.
        first = wait_until(lambda: elapsed_seconds(main.icon_name()), 1, "timing to go on after the alarm")
        self.assertGreater(first, 3.0)
        later = wait_until(lambda: (lambda e: e if e and e > first else None)(
            elapsed_seconds(main.icon_name())), 2, "the elapsed time to advance")
        self.assertGreater(later, first)
        self.assertEqual(self.display.pixel(client.x + PANEL_POINT[0], client.y + PANEL_POINT[1]), RED,
                         "the warning colour stays")

    def test_the_dialog_and_the_chime_editor_open_centred_on_the_screen_frame_included(self):
        program = self.enterContext(Program(self.display))
        main = program.start().settled_window()

        def assert_centred(window: Window) -> None:
            # The window manager's frame counts: centring the client area alone
            # would leave the window half a title bar low.
            outer = window.settled_outer_geometry()
            for name, start, size, screen in (("left", outer.x, outer.width, SCREEN_WIDTH),
                                              ("top", outer.y, outer.height, SCREEN_HEIGHT)):
                self.assertLessEqual(abs(start - (screen - size) // 2), 1, f"{window}'s outer {name}: {outer}")

        dialog = open_settings(program, main)
        assert_centred(dialog)
        dialog.click(*SETTINGS_CHIME_TAB)
        dialog.click(*SETTINGS_ADD_BUTTON)
        editor = program.window(EDITOR_TITLE, timeout=5)
        wait_active(editor)
        assert_centred(editor)


if __name__ == "__main__":
    unittest.main(verbosity=2)
