# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window of the real program on a 1024x768 screen managed by openbox."""

from __future__ import annotations

import re
import signal
import subprocess
import time
import unittest

from harness.common import wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.steps import ABOUT_BUTTON, PANEL_POINT, SETTINGS_ALARM_SOUND_TEST, START_BUTTON, open_settings

CAPTION = re.compile(r"^Kronalo\[(.+)\]$")
RUNNING_ICON = re.compile(r"^KRN:\d{2,}:\d\d'\d\d\"\d\d$")

# What the main window must not map: the sound player and what it pulls in come
# with the first sound, and our pictures are PNGs read without the image-format
# plugins.
LOADED_ONLY_WHEN_NEEDED = ("kronalo-sound-", "libsndfile", "libpulse",
                           "libQt6Svg", "imageformats/")

# The built-in colours, as the settings file stores them.
DEFAULT_BACK = "32768"
DEFAULT_FONT = "0"
DEFAULT_ALARM_COLOR = "255"
DEFAULT_CHIME_COLOR = "65535"


def expected_settings(top: int, left: int, mini: str) -> list[tuple[str, str, str]]:
    """The eleven keys in the order the program writes them, for a first run."""
    return [
        ("WinPos", "Top", str(top)),
        ("WinPos", "Left", str(left)),
        ("WinPos", "Mini", mini),
        ("Wave", "Chime", ""),
        ("Wave", "Alarm", ""),
        ("Data", "File", ""),
        ("Data", "CountDown", "0"),
        ("Color", "Back", DEFAULT_BACK),
        ("Color", "Font", DEFAULT_FONT),
        ("Color", "Alarm", DEFAULT_ALARM_COLOR),
        ("Color", "Chime", DEFAULT_CHIME_COLOR),
    ]


class MainWindowTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())
        cls._normal_size = None

    def start(self, ini: str | None = None) -> tuple[Program, Window]:
        program = self.enterContext(Program(self.display))
        if ini is not None:
            program.write_ini(ini)
        program.start()
        return program, program.window()

    def fail_with_log(self, program: Program, message: str):
        self.fail(f"{message}\nkronalo's output:\n{program.log()}")

    def click_start(self, window: Window) -> None:
        window.click(*START_BUTTON)

    def normal_size(self) -> tuple[int, int]:
        """The outer size of the normal layout, learnt from a first start."""
        cls = type(self)
        if cls._normal_size is None:
            program, window = self.start()
            outer = window.settled_outer_geometry()
            cls._normal_size = (outer.width, outer.height)
            program.send_signal(signal.SIGKILL)
            program.wait_exit()
        return cls._normal_size

    def test_first_start_sits_in_the_corner_and_its_caption_ticks(self):
        program, window = self.start()

        outer = wait_until(
            lambda: (lambda r: r if (r.right, r.bottom) == (1024, 768) else None)(window.outer_geometry()),
            5, "the outer bottom-right corner on the screen's")
        self.assertLess(outer.width, 1024)
        self.assertLess(outer.height, 768)

        first = wait_until(lambda: CAPTION.match(window.title()), 3, "the caption clock").group(0)
        changed = wait_until(lambda: (lambda t: t if t != first else None)(window.title()),
                                     1.5, "the caption clock to tick")
        self.assertRegex(changed, CAPTION)
        self.assertEqual(window.icon_name(), "Kronalo")
        self.assertIn("_NET_WM_STATE_ABOVE", window.atoms("_NET_WM_STATE"), "kept above other windows")
        actions = window.atoms("_NET_WM_ALLOWED_ACTIONS")
        self.assertIn("_NET_WM_ACTION_CLOSE", actions)
        for fixed in ("_NET_WM_ACTION_RESIZE", "_NET_WM_ACTION_MAXIMIZE_HORZ", "_NET_WM_ACTION_MAXIMIZE_VERT"):
            self.assertNotIn(fixed, actions, "a fixed-size frame")
        self.assertEqual(window.pixel(*PANEL_POINT), (0, 128, 0), "the panel's built-in green")
        self.assertTrue(program.running())

    def test_sound_and_image_plugins_are_loaded_only_when_needed(self):
        program, window = self.start()
        window.settled_outer_geometry()
        self.click_start(window)
        wait_until(lambda: RUNNING_ICON.match(window.icon_name() or ""), 5, "timing to run")
        loaded = [name for name in LOADED_ONLY_WHEN_NEEDED if any(name in path for path in program.mapped_files())]
        self.assertEqual(loaded, [], "mapped before any sound or picture file was asked for")

        # (The settings dialog's group boxes then bring the image plugins: Qt's
        # Fusion style loads their frame picture by file name.)
        dialog = open_settings(program, window)

        dialog.click(*SETTINGS_ALARM_SOUND_TEST)
        wait_until(lambda: any("/kronalo-sound-" in path for path in program.mapped_files()),
                           5, "the first sound to load the sound module")
        self.assertNotIn("no sound", program.log())

    def test_faces_only_a_dialog_draws_are_read_when_it_shows(self):
        # The application's own face (what message boxes and tooltips draw in) and
        # the About box's title face, as fontconfig resolves them for Qt.
        def face(pattern: str) -> str:
            return subprocess.run(["fc-match", "-f", "%{file}", pattern], capture_output=True, text=True,
                                  check=True).stdout
        application, title = face("Sans Serif"), face("Liberation Serif:bold:italic")
        program, window = self.start()
        window.settled_outer_geometry()
        self.click_start(window)
        wait_until(lambda: RUNNING_ICON.match(window.icon_name() or ""), 5, "timing to run")
        mapped = program.mapped_files()
        self.assertFalse(application in mapped, f"{application}: the application's face, for message boxes")
        self.assertFalse(title in mapped, f"{title}: the About box's title face")

        window.click(*ABOUT_BUTTON)
        program.window(r"^About$", timeout=5)
        wait_until(lambda: title in program.mapped_files(), 5, "the About box to read its title face")

    def test_start_shows_the_elapsed_time_as_icon_name_and_stop_clears_it(self):
        program, window = self.start()
        window.settled_outer_geometry()

        self.click_start(window)
        running = wait_until(lambda: (lambda n: n if n and n.startswith("KRN:") else None)(
            window.icon_name()), 2, "the icon name to show the elapsed time")
        self.assertRegex(running, RUNNING_ICON)
        later = wait_until(lambda: (lambda n: n if n != running else None)(window.icon_name()),
                                   1, "the elapsed time in the icon name to advance")
        self.assertRegex(later, RUNNING_ICON)
        self.assertGreater(later, running)

        self.click_start(window)  # the same button reads Stop now
        wait_until(lambda: window.icon_name() == "Kronalo", 2, "the icon name back to Kronalo")
        time.sleep(0.3)
        self.assertEqual(window.icon_name(), "Kronalo", "stays so while stopped")
        self.assertRegex(window.title(), CAPTION)

    def test_ending_the_program_writes_the_settings_file(self):
        cases = [
            # name, timing runs when it ends, how it is ended
            ("close request while stopped", False, "close"),
            ("close request while running", True, "close"),
            ("SIGTERM while running", True, "sigterm"),
        ]
        for name, running, how in cases:
            with self.subTest(name):
                program, window = self.start()
                outer = window.settled_outer_geometry()
                self.assertFalse(program.ini_path.exists())
                if running:
                    self.click_start(window)
                    wait_until(lambda: (window.icon_name() or "").startswith("KRN:"), 2,
                                       "timing to run")
                if how == "close":
                    window.close()
                else:
                    program.send_signal(signal.SIGTERM)
                status = program.wait_exit()
                if status != 0:
                    self.fail_with_log(program, f"exit status {status}")
                if not program.ini_path.is_file():
                    self.fail_with_log(program, "no settings file written")
                self.assertEqual(program.read_ini(), expected_settings(outer.y, outer.x, "0"))

    def test_stored_layout_and_place_are_restored(self):
        normal_width, normal_height = self.normal_size()
        cases = [
            # name, Mini, Top, Left, expected outer size
            ("compact", "1", 100, 200, (normal_width - 84, normal_height - 80)),
            ("normal", "0", 300, 40, (normal_width, normal_height)),
        ]
        for name, mini, top, left, size in cases:
            with self.subTest(name):
                program, window = self.start(f"[WinPos]\nTop={top}\nLeft={left}\nMini={mini}\n")
                outer = window.settled_outer_geometry()
                self.assertEqual((outer.x, outer.y), (left, top), "outer top-left at the stored place")
                self.assertEqual((outer.width, outer.height), size)

                window.close()
                self.assertEqual(program.wait_exit(), 0)
                written = program.read_ini()
                self.assertEqual(written[:3], [("WinPos", "Top", str(top)), ("WinPos", "Left", str(left)),
                                               ("WinPos", "Mini", mini)])


if __name__ == "__main__":
    unittest.main(verbosity=2)
