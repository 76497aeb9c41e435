# SPDX-License-Identifier: GPL-3.0-or-later
"""A launcher starting Kronalo while it already runs: its "starting…" feedback ends.

The launchers are real where Debian has them: GTK's gtk-launch (GIO's desktop
launch with GDK's X11 startup notification) on the menu entry, both over the
session bus (DBusActivatable) and through its Exec line. A key binding or a
menu action runs `kronalo --start-stop` with DESKTOP_STARTUP_ID, and
gapplication-style calls carry the id in their platform data; for those the
test itself announces the sequence, as a launcher would.
"""

from __future__ import annotations

import os
import re
import subprocess
import time
import unittest
from pathlib import Path

from harness.bus import SessionBus
from harness.common import stop_process, require_tools, wait_until
from harness.display import Display
from harness.program import Program
from harness.startup import StartupMessages

ROOT = Path(__file__).resolve().parents[3]
APP_ID = "io.github.kronalo.Kronalo"
MAIN_CAPTION = r"^Kronalo\["
RUNNING_ICON = re.compile(r"^KRN:")


def entry_for(program: Program, dbus_activatable: bool) -> str:
    """The project's desktop entry, run from the program's copy."""
    text = (ROOT / "resources" / "desktop" / f"{APP_ID}.desktop").read_text(encoding="utf-8")
    text = re.sub(r"^Exec=kronalo", f"Exec={program.path}", text, flags=re.M)
    if not dbus_activatable:
        text = text.replace("DBusActivatable=true\n", "")
    return text


class LaunchFeedbackTest(unittest.TestCase):
    display: Display
    bus: SessionBus

    @classmethod
    def setUpClass(cls):
        require_tools("gtk-launch", "gdbus", "gapplication", "xmessage")
        cls.display = cls.enterClassContext(Display())
        cls.bus = cls.enterClassContext(SessionBus())

    def setUp(self):
        self.program = self.enterContext(Program(self.display, extra_env=self.bus.env)).start()
        self.main = self.program.settled_window(MAIN_CAPTION)
        self.messages = self.enterContext(StartupMessages(self.display))

    def env(self, **extra: str) -> dict[str, str]:
        return dict(self.program.env(), **extra)

    def gtk_launch(self, dbus_activatable: bool) -> str:
        """Launches the menu entry with gtk-launch; the id of the sequence it began."""
        data = Path(self.program.folder) / "share"
        (data / "applications").mkdir(parents=True, exist_ok=True)
        (data / "applications" / f"{APP_ID}.desktop").write_text(entry_for(self.program, dbus_activatable),
                                                                 encoding="utf-8")
        result = subprocess.run(["gtk-launch", APP_ID], env=self.env(XDG_DATA_DIRS=str(data)),
                                capture_output=True, text=True, timeout=30, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        return StartupMessages.id_of(self.messages.wait_for("new:"))

    def announce(self) -> str:
        """Begins a sequence as a launcher does before it runs a command."""
        startup_id = f"kronalo-test-{os.getpid()}-{time.monotonic_ns()}_TIME0"
        self.messages.send(f'new: ID="{startup_id}" NAME="Kronalo" SCREEN=0')
        self.messages.wait_for("new:", startup_id)
        return startup_id

    def test_the_running_instance_ends_each_launch_s_sequence(self):
        cases = [
            ("the menu entry over the bus (gtk-launch)", lambda: self.gtk_launch(True), False),
            ("the menu entry's Exec line (gtk-launch)", lambda: self.gtk_launch(False), False),
            ("an action's Exec line with DESKTOP_STARTUP_ID", self.start_stop_by_command, True),
            ("an action over the bus with a desktop-startup-id", self.start_stop_over_the_bus, True),
        ]
        timing = False
        for name, launch, toggles in cases:
            with self.subTest(name):
                self.messages.messages.clear()
                startup_id = launch()
                self.messages.wait_for("remove:", startup_id)
                if toggles:
                    timing = not timing
                    wait_until(lambda: bool(RUNNING_ICON.match(self.main.icon_name() or "")) == timing, 5,
                                       "Start/Stop to be pressed")
                self.assertEqual([w.id for w in self.program.windows()], [self.main.id], "still one window")

    def start_stop_by_command(self) -> str:
        startup_id = self.announce()
        result = subprocess.run([str(self.program.path), "--start-stop"], env=self.env(DESKTOP_STARTUP_ID=startup_id),
                                capture_output=True, text=True, timeout=15, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stderr)
        return startup_id

    def start_stop_over_the_bus(self) -> str:
        startup_id = self.announce()
        self.call("ActivateAction", "start-stop", "[]", f"{{'desktop-startup-id': <'{startup_id}'>}}")
        return startup_id

    def call(self, method: str, *args: str) -> subprocess.CompletedProcess:
        return subprocess.run(["gdbus", "call", "--session", "--dest", APP_ID, "--object-path",
                               "/io/github/kronalo/Kronalo", "--method", f"org.freedesktop.Application.{method}",
                               *args], env=self.env(), capture_output=True, text=True, timeout=15,
                              stdin=subprocess.DEVNULL)

    def test_the_launched_window_takes_the_focus(self):
        # Another window has the focus, as when the user works in a word processor.
        other = subprocess.Popen(["xmessage", "-name", "other", "other"], env=self.display.env,
                                 stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        self.addCleanup(stop_process, other)
        wait_until(lambda: self.display.run("xdotool", "getactivewindow", check=False).strip()
                           not in ("", str(self.main.id)), 5, "the other window to take the focus")
        self.gtk_launch(True)
        wait_until(lambda: self.display.run("xdotool", "getactivewindow", check=False).strip()
                           == str(self.main.id), 5, "the launched window to be active")

    def test_a_startup_id_longer_than_any_real_one_is_ignored(self):
        # A real id is some 50 bytes; one of any length would be sent on to every
        # client of the root window, 20 bytes at a time. The action is still done.
        timing = False
        for length, answered in ((512, True), (513, False), (100_000, False)):
            with self.subTest(f"{length} bytes"):
                self.messages.messages.clear()
                startup_id = f"kronalo-long-{length}-"
                startup_id += "x" * (length - len(startup_id))
                result = self.call("ActivateAction", "start-stop", "[]", f"{{'desktop-startup-id': <'{startup_id}'>}}")
                self.assertEqual(result.returncode, 0, result.stderr)
                timing = not timing
                wait_until(lambda: bool(RUNNING_ICON.match(self.main.icon_name() or "")) == timing, 5,
                           "Start/Stop to be pressed")
                # Requests are answered in order: once a later one's sequence has
                # ended, the long one's would have ended before it.
                self.messages.wait_for("remove:", self.start_stop_over_the_bus())
                timing = not timing
                ended = [m for m in self.messages.messages if m.startswith("remove:") and startup_id in m]
                self.assertEqual(bool(ended), answered, f"{len(ended)} remove messages for the id")

    def test_an_unknown_action_is_an_error(self):
        result = self.call("ActivateAction", "no-such-action", "[]", "{}")
        self.assertNotEqual(result.returncode, 0, result.stdout)
        self.assertIn("InvalidArgs", result.stderr)
        self.assertIn("no-such-action", result.stderr)
        # gapplication, as a user would try it, reports the failure too.
        result = subprocess.run(["gapplication", "action", APP_ID, "no-such-action"], env=self.env(),
                                capture_output=True, text=True, timeout=15, stdin=subprocess.DEVNULL)
        self.assertNotEqual(result.returncode, 0, result.stdout)


if __name__ == "__main__":
    unittest.main(verbosity=2)
