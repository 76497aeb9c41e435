# SPDX-License-Identifier: GPL-3.0-or-later
"""The program on the desktops people have: a Wayland session with Xwayland, and
a screen of twice the usual density."""

from __future__ import annotations

import glob
import os
import shutil
import socket
import subprocess
import tempfile
import time
import unittest

from harness.common import COMMAND_TIMEOUT, HarnessError, wait_until
from harness.display import Display
from harness.program import Program, Rect, Window
from harness.steps import MAIN_BORDER, PANEL_POINT, START_BUTTON, confirm_settings, fill_alarm, open_settings, scaled

GREEN = (0, 128, 0)  # the panel's built-in colour

# The layout switch's top-left at 96 dpi in X client coordinates (the form's
# 5-pixel border included), and its side; it moves with the layout.
TOGGLE_NORMAL = (MAIN_BORDER + 160, MAIN_BORDER + 104)
TOGGLE_COMPACT = (MAIN_BORDER + 80, MAIN_BORDER + 24)
TOGGLE_SIDE = 33


def setUpModule():
    global display
    display = unittest.enterModuleContext(Display())


def wayland_plugin_installed() -> bool:
    folders = glob.glob("/usr/lib/*/qt6/plugins") + glob.glob("/usr/lib/qt6/plugins")
    if shutil.which("qtpaths6"):
        out = subprocess.run(["qtpaths6", "--query", "QT_INSTALL_PLUGINS"], capture_output=True, text=True,
                             timeout=COMMAND_TIMEOUT)
        folders.append(out.stdout.strip())
    return any(glob.glob(os.path.join(f, "platforms", "libqwayland*.so")) for f in folders if f)


class SessionProgram(Program):
    """Started as a desktop session starts it: no platform named for Qt.

    `session` is laid over the display's environment; a None value removes the variable.
    """

    def __init__(self, session: dict[str, str | None]):
        super().__init__(display)
        self._session = session

    def start(self, *args: str) -> "SessionProgram":
        env = dict(self.display.env)
        for name, value in self._session.items():
            if value is None:
                env.pop(name, None)
            else:
                env[name] = value
        assert "QT_QPA_PLATFORM" not in env
        with open(self.folder / "program.log", "wb") as log:
            self.proc = subprocess.Popen([str(self.path), *args], cwd=self.folder, env=env, stdin=subprocess.DEVNULL,
                                         stdout=log, stderr=subprocess.STDOUT)
        return self


def at_screen_corner(window: Window, timeout: float = 5) -> Rect:
    """The outer geometry once its bottom-right corner is the screen's and it has stopped moving."""
    def probe():
        rect = window.outer_geometry()
        if (rect.right, rect.bottom) != (display.width, display.height):
            raise HarnessError(f"outer geometry {rect}")
        return rect

    wait_until(probe, timeout, f"{window}'s outer bottom-right corner on the screen's")
    return window.settled_outer_geometry()


def green_panel(window: Window, scale: int) -> Rect | None:
    """The bounding box, in screen pixels, of the green area around a point inside the panel.

    Only the area joined to that point counts: the layout switch's picture is green too.
    """
    client = window.client_geometry()
    shot = display.pixels()
    point = scaled(PANEL_POINT, scale)
    seed = (client.x + point[0], client.y + point[1])
    if shot.at(*seed) != GREEN:
        return None
    seen = {seed}
    todo = [seed]
    while todo:
        x, y = todo.pop()
        for nx, ny in ((x + 1, y), (x - 1, y), (x, y + 1), (x, y - 1)):
            if ((nx, ny) not in seen and client.x <= nx < client.right and client.y <= ny < client.bottom
                    and shot.at(nx, ny) == GREEN):
                seen.add((nx, ny))
                todo.append((nx, ny))
    xs = [x for x, _ in seen]
    ys = [y for _, y in seen]
    return Rect(min(xs), min(ys), max(xs) - min(xs) + 1, max(ys) - min(ys) + 1)


class WaylandSessionTest(unittest.TestCase):
    WAYLAND = {"WAYLAND_DISPLAY": "wayland-0", "XDG_SESSION_TYPE": "wayland"}

    def program(self, session: dict[str, str | None]) -> SessionProgram:
        program = self.enterContext(SessionProgram(session))
        return program

    def test_with_xwayland_the_window_is_placed_and_kept_above(self):
        display.set_dpi(96)
        program = self.program(self.WAYLAND).start()
        window = program.window()

        at_screen_corner(window)
        wait_until(lambda: "_NET_WM_STATE_ABOVE" in window.atoms("_NET_WM_STATE"), 3,
                           "the window to be kept above others")
        self.assertTrue(program.running())
        own_lines = [line for line in program.log().splitlines() if line.startswith("kronalo:")]
        self.assertEqual(own_lines, [], "X11 is taken silently when Xwayland answers")

    def test_without_an_x_display_it_says_why_and_ends(self):
        cases = [
            # name, whether a compositor listens at WAYLAND_DISPLAY, the expected lines' markers
            ("nothing listens at WAYLAND_DISPLAY", False,
             [("kronalo: no display", "DISPLAY is not set", '"wayland-0"')]),
            ("a compositor listens but Qt cannot speak Wayland", True,
             [("kronalo: ", "Wayland", "corner", "above"), ("kronalo: ", "qt6-wayland")]),
        ]
        for name, listening, expected in cases:
            with self.subTest(name):
                if listening and wayland_plugin_installed():
                    self.skipTest("Qt's Wayland plugin is installed: the program would talk to the "
                                  "stand-in compositor, which cannot answer")
                runtime = tempfile.mkdtemp(prefix="kronalo-wl-")
                self.addCleanup(shutil.rmtree, runtime, True)
                if listening:
                    # Accepting connections is all the program asks of a compositor before it starts.
                    compositor = socket.socket(socket.AF_UNIX, socket.SOCK_STREAM)
                    self.addCleanup(compositor.close)
                    compositor.bind(os.path.join(runtime, "wayland-0"))
                    compositor.listen(4)
                program = self.program(dict(self.WAYLAND, DISPLAY=None, XDG_RUNTIME_DIR=runtime)).start()

                status = program.wait_exit(timeout=5)
                lines = program.log().splitlines()
                self.assertNotEqual(status, 0, f"output: {lines}")
                self.assertEqual(len(lines), len(expected), f"output: {lines}")
                for line, markers in zip(lines, expected):
                    self.assertTrue(line.startswith(markers[0]), line)
                    for marker in markers[1:]:
                        self.assertIn(marker, line)
                placement = [line for line in lines if "corner" in line]
                self.assertEqual(len(placement), 1 if listening else 0, f"output: {lines}")


class PlatformOptionTest(unittest.TestCase):
    """The platform named on the command line, with its value apart or after "=", is
    the one the display choice checks and Qt starts on."""

    def test_the_platform_is_named_either_way(self):
        cases = [
            # arguments, whether the program runs without any display
            (["-platform", "offscreen"], True),
            (["-platform=offscreen"], True),
            (["--platform=offscreen"], True),
            (["-platform=xcb"], False),
        ]
        started = []
        for args, runs in cases:
            # Each on its own (no session bus to hand over to), with a configuration folder
            # of its own: its close must leave no settings for later cases.
            config = tempfile.mkdtemp(prefix="kronalo-config-")
            self.addCleanup(shutil.rmtree, config, True)
            session = {"DISPLAY": None, "WAYLAND_DISPLAY": None, "DBUS_SESSION_BUS_ADDRESS": None,
                       "XDG_CONFIG_HOME": config}
            started.append((args, runs, self.enterContext(SessionProgram(session)).start(*args)))
        # All started at once: a program still running two seconds on runs on the platform named.
        deadline = time.monotonic() + 2
        for args, runs, program in started:
            with self.subTest(" ".join(args)):
                if runs:
                    with self.assertRaises(TimeoutError, msg=program.log()):
                        program.wait_exit(timeout=max(0.0, deadline - time.monotonic()))
                else:
                    self.assertEqual(program.wait_exit(timeout=5), 1)
                    self.assertTrue(program.log().startswith("kronalo: no display"), program.log())


class HighDensityTest(unittest.TestCase):
    def painted_panel(self, window: Window, scale: int) -> Rect:
        state = {"box": None}

        def steady():
            box = green_panel(window, scale)
            same = box is not None and box == state["box"]
            state["box"] = box
            return box if same else None

        return wait_until(steady, 5, f"{window}'s green panel to be painted", interval=0.2)

    def click_toggle(self, window: Window, top_left: tuple[int, int], scale: int) -> None:
        middle = TOGGLE_SIDE // 2
        window.click((top_left[0] + middle) * scale, (top_left[1] + middle) * scale)

    def layout_change(self, window: Window, old: Rect) -> Rect:
        wait_until(lambda: window.outer_geometry() != old, 5, f"{window} to change its layout")
        return at_screen_corner(window)

    def test_at_double_density_everything_is_twice_as_big_and_in_the_corner(self):
        seen = {}
        for dpi in (96, 192):
            with self.subTest(dpi=dpi):
                display.set_dpi(dpi)
                with Program(display) as program:  # one window at a time in the corner
                    window = program.start().window()
                    outer = at_screen_corner(window)
                    seen[dpi] = (window.client_geometry(), self.painted_panel(window, dpi // 96))
                    self.assertLess(outer.width, display.width)
        if len(seen) < 2:
            return
        (client1, panel1), (client2, panel2) = seen[96], seen[192]
        self.assertGreater(panel1.width, client1.width * 0.9, f"the panel, not a part of it: {panel1}")
        self.assertEqual((client2.width, client2.height), (2 * client1.width, 2 * client1.height),
                         "the client area")
        self.assertAlmostEqual(panel2.width, 2 * panel1.width, delta=1, msg=f"panel {panel1} -> {panel2}")
        self.assertAlmostEqual(panel2.height, 2 * panel1.height, delta=1, msg=f"panel {panel1} -> {panel2}")

    def test_the_layout_switch_keeps_the_corner(self):
        # At 96 dpi Qt's pixels are the screen's; at 192 dpi each is two, and the
        # window is placed through the X server itself.
        for dpi in (96, 192):
            with self.subTest(dpi=dpi):
                scale = dpi // 96
                display.set_dpi(dpi)
                with Program(display) as program:
                    window = program.start().window()
                    normal = at_screen_corner(window)
                    normal_client = window.client_geometry()

                    self.click_toggle(window, TOGGLE_NORMAL, scale)
                    compact = self.layout_change(window, normal)
                    compact_client = window.client_geometry()
                    self.assertEqual((normal_client.width - compact_client.width,
                                      normal_client.height - compact_client.height),
                                     (84 * scale, 80 * scale), "the compact layout's client area")

                    self.click_toggle(window, TOGGLE_COMPACT, scale)
                    restored = self.layout_change(window, compact)
                    self.assertEqual(restored, normal, "back to the first geometry")
                    self.assertEqual(window.client_geometry(), normal_client)
                    self.assertTrue(program.running())


class CentredWindowsTest(unittest.TestCase):
    """The countdown window and the time-over notice sit in the middle of the screen
    by their outer frames, title bar included, at both densities."""

    def assert_centred(self, window: Window, scale: int) -> None:
        outer = window.settled_outer_geometry()
        left, right = outer.x, display.width - outer.right
        top, bottom = outer.y, display.height - outer.bottom
        # Qt centres on its own grid, which is the screen's halved at 192 dpi.
        self.assertLessEqual(abs(left - right), scale, f"outer {outer}")
        self.assertLessEqual(abs(top - bottom), scale, f"outer {outer}")
        self.assertGreater(window.frame_extents()[2], 0, "a title bar to centre with")

    def test_countdown_and_notice_are_centred_by_their_frames(self):
        for dpi in (96, 192):
            scale = dpi // 96
            display.set_dpi(dpi)
            with self.subTest(dpi=dpi, window="countdown"), Program(display) as program:
                program.write_ini("[Data]\nCountDown=9\n")
                main = program.start().settled_window()
                main.click(*scaled(START_BUTTON, scale))
                self.assert_centred(program.window(r"^CountDown$", timeout=5), scale)
            with self.subTest(dpi=dpi, window="notice"), Program(display) as program:
                main = program.start().settled_window()
                dialog = open_settings(program, main, scale)
                fill_alarm(display, 1, force_stop=True, wave="")
                confirm_settings(program, dialog, scale)
                main.click(*scaled(START_BUTTON, scale))
                self.assert_centred(program.window(r"^Time Over!$", timeout=10), scale)


if __name__ == "__main__":
    unittest.main(verbosity=2)
