# SPDX-License-Identifier: GPL-3.0-or-later
"""What a blind user hears from the real program through the real Orca, in Japanese.

Orca runs on the private display and accessibility bus with its default
settings, speech-dispatcher writing each text it is asked to say to a file.
One table of steps drives the program with the keyboard only: a key (or a
wait), then the words that must be heard, each as often as listed, and the
words that must not be heard. Every step is run and the whole table of what
was heard is printed, so a failure shows everything Orca said.
"""

from __future__ import annotations

import re
import time
import unittest
from dataclasses import dataclass, field

from harness.accessibility import AccessibilityBus
from harness.display import Display
from harness.program import Program, Window
from harness.screen_reader import ScreenReader
from harness.steps import (EDITOR_TITLE, SETTINGS_ADD_BUTTON, SETTINGS_CHIME_TAB, SETTINGS_TITLE, fill_alarm, keys,
                           wait_active)

# A time with units: hours and minutes only when there are any, then seconds and hundredths.
ELAPSED = r"(\d+時間)?(\d+分)?\d+秒\d\d"
DIGITS = r"\d\d:\d\d'\d\d\"\d\d"

# Orca's desktop layout, NumLock off: the review keys of the keypad.
TITLE = "Insert+KP_Enter"
WHERE_AM_I = "KP_Enter"
REVIEW_LINE = "KP_8"
REVIEW_PREVIOUS_LINE = "KP_7"
REVIEW_NEXT_LINE = "KP_9"
REVIEW_TOP = "Insert+KP_7"  # Orca key with the previous line: the top of the window


@dataclass
class Step:
    what: str
    keys: tuple[str, ...] = ()
    wait: float = 0.0           # seconds to let pass after the keys, for what happens by itself
    # pattern -> how often it must be heard: a count, 0 for once or more, or a (least, most) range
    hear: dict[str, int | tuple[int, int]] = field(default_factory=dict)
    not_hear: tuple[str, ...] = ()
    settle: float = 1.5


REVIEW_BEFORE_ALARM = Step("flat review with the alarm off (KP_7, KP_8, KP_9)",
                           (REVIEW_TOP, REVIEW_LINE, REVIEW_NEXT_LINE), hear={"0秒00": 0}, not_hear=("アラーム",))

# With a three-second countdown (from the settings file) and an alarm of 0:00:08
# without force stop, switched on in the settings dialog while Orca runs.
MAIN_STEPS = [
    Step("Start (Space)", ("space",), hear={"計測中": 1}, not_hear=(DIGITS, "Start", "Stop")),
    Step("10 s of timing, nothing pressed", wait=10, settle=0.5, not_hear=(".",)),
    Step("Stop (Space)", ("space",), hear={"停止": 1, ELAPSED: 1}, not_hear=(DIGITS, "計測中")),
    Step("Reset (Tab, Space)", ("Tab", "space"), hear={"0秒00": 1}, not_hear=(DIGITS, "停止")),
    Step("the window's name (Orca+KP_Enter)", (TITLE,), hear={"クロナロ": 1},
         not_hear=("停止", "開始", "カウントダウン", "超過", "Kronalo")),
    Step("the display in flat review (KP_7, KP_8)", (REVIEW_TOP, REVIEW_LINE), hear={"0秒00": 0},
         not_hear=(DIGITS,)),
]

COUNTDOWN_STEPS = [
    # The window arrives with the first second in its name; a screen reader that
    # lags a second behind (a loaded machine) reads the name it has by then.
    Step("Start with a countdown of 3 (Space)", ("space",), wait=4.5,
         hear={"あと3秒": (0, 1), "あと2秒": 1, "あと1秒": 1, "計測中": 1}, not_hear=(DIGITS, "CountDown")),
    Step("the alarm's time passes", wait=6, hear={"時間超過": 1}, not_hear=(DIGITS, "Time Over")),
    Step("Stop (Space)", ("space",), hear={"停止": 1, ELAPSED: 1}, not_hear=(DIGITS,)),
    Step("the alarm label in flat review (KP_7, KP_8, KP_9)", (REVIEW_TOP, REVIEW_LINE, REVIEW_NEXT_LINE),
         hear={"アラーム": 0, r"8秒00": 0}, not_hear=(DIGITS, "Alarm:")),
    Step("Reset, then the window's name", ("Tab", "space", TITLE), hear={"0秒00": 0},
         not_hear=("停止", "超過", "カウントダウン")),
]

FORCE_STOP_STEPS = [
    Step("Start; the alarm stops timing", ("space",), wait=5, hear={"時間です": 1},
         not_hear=("Time Over",)),
    Step("OK on the notice (Space)", ("space",), hear={"停止": 0, ELAPSED: 0}, not_hear=("超過", DIGITS)),
]

# In the chime entry editor, opened from the settings dialog's chime page.
REFUSAL_STEPS = [
    Step("a time that cannot be read, then OK (a, b, Return)", ("a", "b", "Return"),
         not_hear=("メッセージ", "キャンセル", "ダイアログ")),
    Step("where am I (KP_Enter): still the time, and its forms", (WHERE_AM_I,),
         hear={"時刻": 0, r"時:分:秒": 0}),
]


class ScreenReaderTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())
        cls.bus = cls.enterClassContext(AccessibilityBus(cls.display))
        cls.reader = cls.enterClassContext(ScreenReader(cls.bus))

    def setUp(self):
        self.table: list[tuple[str, list[str]]] = []
        self.failures: list[str] = []

    def start(self, ini: str | None = None) -> tuple[Program, Window]:
        program = self.enterContext(Program(self.display, extra_env=self.reader.env))
        if ini is not None:
            program.write_ini(ini)
        mark = self.reader.mark()
        main = program.start().settled_window()
        wait_active(main)
        self.table.append(("the program starts", self.reader.heard_since(mark, settle=2)))
        return program, main

    def set_alarm(self, program: Program, main: Window, seconds: int, force_stop: bool) -> None:
        """Alarm on through the settings dialog, keys only; back in the main window with Start focused."""
        mark = self.reader.mark()
        keys(self.display, "Tab", "Tab", "Tab", "space")  # Reset, the backlight button, the settings button
        dialog = program.window(SETTINGS_TITLE, timeout=10)
        wait_active(dialog)
        fill_alarm(self.display, seconds, force_stop=force_stop, wave="")
        keys(self.display, "Return")
        program.wait_closed(dialog)
        wait_active(main)
        keys(self.display, "shift+Tab", "shift+Tab", "shift+Tab")  # back to Start
        self.table.append(("the alarm set in the settings dialog", self.reader.heard_since(mark)))

    def run_steps(self, steps: list[Step]) -> None:
        for step in steps:
            mark = self.reader.mark()
            for key in step.keys:
                keys(self.display, key)
                time.sleep(0.3)
            time.sleep(step.wait)
            heard = self.reader.heard_since(mark, settle=step.settle)
            self.table.append((step.what, heard))
            for pattern, times in step.hear.items():
                count = sum(1 for text in heard if re.search(pattern, text))
                least, most = times if isinstance(times, tuple) else (max(times, 1), times or count)
                if not least <= count <= most:
                    self.failures.append(f"{step.what}: {pattern!r} heard {count} times, not {times or 'once or more'}")
            for pattern in step.not_hear:
                wrong = [text for text in heard if re.search(pattern, text)]
                if wrong:
                    self.failures.append(f"{step.what}: {pattern!r} must not be heard: {wrong}")

    def tearDown(self):
        print(f"\n--- what Orca said: {self.id()}")
        for what, heard in self.table:
            print(f"| {what} | {' / '.join(heard) or '(nothing)'} |")

    def check(self):
        self.assertEqual(self.failures, [], "\n".join(self.failures))

    def test_start_stop_reset(self):
        self.start()
        self.run_steps(MAIN_STEPS)
        self.check()

    def test_countdown_and_time_over(self):
        program, main = self.start("[Data]\nCountDown=3\n")
        # Reviewed once before the alarm label is shown: the label must still be found after.
        self.run_steps([REVIEW_BEFORE_ALARM])
        self.set_alarm(program, main, 8, force_stop=False)
        self.run_steps(COUNTDOWN_STEPS)
        self.check()

    def test_time_over_with_force_stop(self):
        program, main = self.start()
        self.set_alarm(program, main, 2, force_stop=True)
        self.run_steps(FORCE_STOP_STEPS)
        self.check()

    def test_chime_editor_refusal(self):
        program, main = self.start()
        mark = self.reader.mark()
        keys(self.display, "Tab", "Tab", "Tab", "space")
        dialog = program.window(SETTINGS_TITLE, timeout=10)
        wait_active(dialog)
        dialog.click(*SETTINGS_CHIME_TAB)
        dialog.click(*SETTINGS_ADD_BUTTON)
        editor = program.window(EDITOR_TITLE, timeout=5)
        wait_active(editor)
        self.table.append(("the chime entry editor opened", self.reader.heard_since(mark)))
        self.run_steps(REFUSAL_STEPS)
        self.assertIn(editor.id, [w.id for w in program.windows()], "the editor stays open")
        self.check()


if __name__ == "__main__":
    unittest.main()
