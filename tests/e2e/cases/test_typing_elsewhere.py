# SPDX-License-Identifier: GPL-3.0-or-later
"""The user types in another window while Kronalo times, on the desktops people run:
GNOME Shell and KWin on Wayland (Kronalo on Xwayland), Xfce and openbox on X11.

A terminal stands in for the word processor and receives a line every 0.3 s. At
the time over, at a countdown started from a shortcut and at every button the
command line presses, each typed line must reach the terminal and nothing typed
there may press a button of Kronalo's. Each desktop is started once, and the
same cases run on each.
"""

from __future__ import annotations

import re
import time
import unittest

from harness.common import wait_until
from harness.desktops import Desktop, DesktopProgram, DesktopRecording, Terminal, Typist
from harness.program import Window
from harness.sound import find_sounds, recording_clock, write_tone_wav
from harness.steps import SETTINGS_BUTTON, SETTINGS_TITLE, confirm_settings, fill_alarm, keys, wait_active

NOTICE_OK = (80 + 64, 64 + 12)
ALARM_HZ = 660


def running(window: Window) -> bool:
    """Timing runs: the taskbar text is the elapsed time."""
    return (window.icon_name() or "").startswith("KRN:")


def stacking(desktop: Desktop) -> list[int]:
    """The managed windows from the bottom of the stacking to its top."""
    out = desktop.run("xprop", "-root", "_NET_CLIENT_LIST_STACKING")
    return [int(w, 16) for w in re.findall(r"0x[0-9a-f]+", out)]


def wants_attention(window: Window) -> bool:
    """The window asks the desktop for attention: the urgency hint, or the EWMH state."""
    hints = window.display.run("xprop", "-id", str(window.id), "WM_HINTS", check=False)
    return "urgency hint" in hints or "_NET_WM_STATE_DEMANDS_ATTENTION" in window.atoms("_NET_WM_STATE")


def minimised(window: Window) -> bool:
    return "Iconic" in window.display.run("xprop", "-id", str(window.id), "WM_STATE", check=False)


class TypingElsewhere:
    """The cases; each subclass below runs them on one desktop."""

    KIND = ""
    desktop: Desktop

    @classmethod
    def setUpClass(cls):
        started = time.monotonic()
        cls.desktop = cls.enterClassContext(Desktop(cls.KIND))
        print(f"{cls.KIND}: session up in {time.monotonic() - started:.1f} s", flush=True)
        cls.alarm_wave = "/tmp/alarm.wav"
        write_tone_wav(cls.desktop.outside(cls.alarm_wave), ALARM_HZ, 0.4)

    def setUp(self):
        self.terminal = self.enterContext(Terminal(self.desktop, self.id().rsplit(".", 1)[-1]))

    def start_program(self, ini: str | None = None) -> tuple[DesktopProgram, Window]:
        program = self.enterContext(DesktopProgram(self.desktop))
        if ini is not None:
            program.write_ini(ini)
        return program, program.start().settled_window(timeout=20)

    def press(self, program: DesktopProgram, *args: str) -> None:
        """A button pressed from the command line, as a desktop shortcut runs it."""
        result = program.run(*args)
        self.assertEqual(result.returncode, 0, result.stderr)

    def settings(self, program: DesktopProgram, main: Window, alarm: int, run_minimised: bool) -> None:
        """The alarm set to `alarm` seconds with force stop and the alarm sound, through the dialog."""
        main.click(*SETTINGS_BUTTON)
        dialog = program.window(SETTINGS_TITLE, timeout=10)
        try:
            wait_active(dialog, 3)
        except TimeoutError:
            # A click through XTEST is no user action to every compositor: the dialog is given the focus.
            self.desktop.run("xdotool", "windowactivate", str(dialog.id))
            wait_active(dialog)
        fill_alarm(self.desktop, alarm, force_stop=True, wave=self.alarm_wave)  # type: ignore[arg-type]
        if run_minimised:
            keys(self.desktop, "Tab", "Tab", "Tab", "Tab", "space")  # BTN_wvAlarm, BitBtn2, SE_CountDown, CheckBox3
        confirm_settings(program, dialog)

    def assert_all_arrived(self, typist: Typist, since: float, what: str) -> None:
        received = self.terminal.received()
        typed = [line for _, line in typist.typed]
        after = typist.lines_since(since)
        lost = [line for line in after if line not in received]
        print(f"{self.KIND}: {what}: {len(after) - len(lost)} of {len(after)} lines typed since then reached "
              f"the terminal", flush=True)
        self.assertEqual(lost, [], f"{what}: lines that did not reach the terminal; it received {received}")
        self.assertEqual(received, typed, "the terminal received exactly what was typed, in order")

    def assert_keeps_the_keyboard(self, main: Window, what: str) -> None:
        self.assertTrue(self.terminal.focused(), f"{what}: the terminal keeps the focus")
        self.assertFalse(wants_attention(main), f"{what}: the main window does not ask for attention")

    def test_shortcuts_and_a_countdown_leave_the_keyboard(self):
        program, main = self.start_program("[Data]\nCountDown=2\n")
        self.terminal.focus()
        began = time.time()
        with Typist(self.desktop) as typist:
            self.press(program, "--start-stop")
            with self.subTest("the countdown"):
                countdown = program.window(r"^CountDown$", timeout=3)
                time.sleep(0.8)
                order = stacking(self.desktop)
                self.assertLess(order.index(self.terminal.window.id), order.index(countdown.id),
                                "the countdown is above the terminal")
                self.assert_keeps_the_keyboard(main, "during the countdown")
            with self.subTest("timing starts after the countdown"):
                wait_until(lambda: running(main), 5, "timing to start after the countdown")
            for button in ("--backlight", "--start-stop", "--reset"):
                time.sleep(1.0)
                self.press(program, button)
                time.sleep(0.5)
                with self.subTest(button):
                    self.assert_keeps_the_keyboard(main, button)
            time.sleep(0.6)
            typist.stop()
        time.sleep(0.5)
        self.assertFalse(running(main), "--start-stop stopped timing, and nothing typed started it again")
        self.assert_all_arrived(typist, began, "shortcuts and a countdown")

    def test_time_over_while_typing(self):
        program, main = self.start_program()
        self.settings(program, main, 3, run_minimised=True)
        place = main.settled_outer_geometry()
        self.terminal.focus()
        with DesktopRecording(self.desktop) as recording:
            heard_from = recording_clock(recording)
            with Typist(self.desktop) as typist:
                self.press(program, "--start-stop")
                with self.subTest("run minimised"):
                    wait_until(lambda: minimised(main), 5, "the main window to be minimised")
                    self.assert_keeps_the_keyboard(main, "timing started minimised")
                notice = program.window(r"^Time Over!$", timeout=8)
                shown = time.time()
                time.sleep(3.0)
                typist.stop()
                with self.subTest("the notice"):
                    self.assertIn("_NET_WM_STATE_ABOVE", notice.atoms("_NET_WM_STATE"))
                    order = stacking(self.desktop)
                    self.assertLess(order.index(self.terminal.window.id), order.index(notice.id),
                                    "the notice is above the terminal")
                    self.assertTrue(wants_attention(notice), "the notice asks the desktop for attention")
                    self.assertTrue(self.terminal.focused(), "the terminal keeps the focus")
                with self.subTest("the main window"):
                    self.assertFalse(minimised(main), "restored at the time over")
                    self.assertEqual(main.settled_outer_geometry(), place, "restored where it was")
                    self.assertFalse(running(main), "timing stays stopped after the typing")
            self.assert_all_arrived(typist, shown - 0.3, "the time over")
            self.assertIn(notice.id, [w.id for w in program.windows()], "the notice waits for its OK")
            clicked = time.time()
            notice.click(*NOTICE_OK)
            program.wait_closed(notice)
            closed = time.time()
            time.sleep(1.5)
            recording.stop()

        samples = recording.samples()
        rate = recording.rate

        def sounds(begin: float, end: float):
            return find_sounds(samples[max(0, round((begin - heard_from) * rate)):round((end - heard_from) * rate)],
                               rate)

        with self.subTest("the alarm loops from the notice to its OK"):
            heard = sounds(shown + 0.4, clicked)
            self.assertEqual(len(heard), 1, heard)
            self.assertGreater(heard[0].duration, clicked - shown - 1.0, "one sound without a pause")
            self.assertAlmostEqual(heard[0].hz, ALARM_HZ, delta=ALARM_HZ * 0.04)
            self.assertEqual(sounds(closed + 0.5, closed + 1.5), [], "OK stops it")

        with self.subTest("restoring from the taskbar stops timing"):
            self.terminal.focus()
            self.press(program, "--start-stop")
            wait_until(lambda: minimised(main) and running(main), 5, "timing to run minimised")
            time.sleep(0.5)
            self.desktop.run("xdotool", "windowactivate", str(main.id))
            wait_until(lambda: not minimised(main), 5, "the main window to be restored")
            wait_until(lambda: not running(main), 3, "timing to stop")

    def test_a_second_start_takes_the_focus(self):
        program, main = self.start_program()
        self.terminal.focus()
        self.press(program)
        wait_until(lambda: self.desktop.run("xdotool", "getactivewindow", check=False).strip() == str(main.id),
                   5, "the main window to take the focus")


class GnomeShell(TypingElsewhere, unittest.TestCase):
    KIND = "gnome"


class KWin(TypingElsewhere, unittest.TestCase):
    KIND = "kwin"


class Xfce(TypingElsewhere, unittest.TestCase):
    KIND = "xfce"


class Openbox(TypingElsewhere, unittest.TestCase):
    KIND = "openbox"


if __name__ == "__main__":
    unittest.main(verbosity=2)
