# SPDX-License-Identifier: GPL-3.0-or-later
"""The main window appears in its place on its first frame: the window manager's
frame is mapped where the window then stays, for the corner placement, the
layout and the position read from the settings, so nobody sees it jump."""

from __future__ import annotations

import ctypes
import ctypes.util
import select
import threading
import unittest

from harness.common import HarnessError
from harness.display import Display
from harness.program import Program, Rect

CREATE_NOTIFY, MAP_NOTIFY, CONFIGURE_NOTIFY = 16, 19, 22
SUBSTRUCTURE_NOTIFY_MASK = 1 << 19


class _Head(ctypes.Structure):
    # The fields CreateNotify and ConfigureNotify share (for MapNotify only up to window).
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("event", ctypes.c_ulong), ("window", ctypes.c_ulong),
                ("x", ctypes.c_int), ("y", ctypes.c_int), ("width", ctypes.c_int), ("height", ctypes.c_int),
                ("border_width", ctypes.c_int)]


class _Event(ctypes.Union):
    _fields_ = [("head", _Head), ("pad", ctypes.c_long * 24)]


def _xlib():
    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    x11.XDefaultRootWindow.restype = ctypes.c_ulong
    x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
    x11.XSelectInput.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_long]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XPending.argtypes = [ctypes.c_void_p]
    x11.XConnectionNumber.argtypes = [ctypes.c_void_p]
    x11.XNextEvent.argtypes = [ctypes.c_void_p, ctypes.POINTER(_Event)]
    x11.XQueryTree.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong),
                               ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)),
                               ctypes.POINTER(ctypes.c_uint)]
    x11.XFree.argtypes = [ctypes.c_void_p]
    return x11


class FrameWatch:
    """Records, from the X server's own events, where every top-level window (a
    window manager's frame) stood when it was first mapped and where it went after."""

    def __init__(self, display: Display):
        self._x = _xlib()
        self._dpy = self._x.XOpenDisplay(display.name.encode())
        if not self._dpy:
            raise HarnessError(f"cannot open {display.name}")
        self._root = self._x.XDefaultRootWindow(self._dpy)
        self._x.XSelectInput(self._dpy, self._root, SUBSTRUCTURE_NOTIFY_MASK)
        self._x.XSync(self._dpy, 0)
        self._geometry: dict[int, Rect] = {}
        self.at_first_map: dict[int, Rect] = {}
        self.after_map: dict[int, list[Rect]] = {}
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self) -> None:
        event = _Event()
        fd = self._x.XConnectionNumber(self._dpy)
        while not self._stop.is_set():
            while self._x.XPending(self._dpy):
                self._x.XNextEvent(self._dpy, ctypes.byref(event))
                self._record(event.head)
            select.select([fd], [], [], 0.05)

    def _record(self, e: _Head) -> None:
        if e.event != self._root:
            return
        if e.type in (CREATE_NOTIFY, CONFIGURE_NOTIFY):
            b = 2 * e.border_width
            rect = Rect(e.x, e.y, e.width + b, e.height + b)
            self._geometry[e.window] = rect
            if e.window in self.at_first_map:
                self.after_map[e.window].append(rect)
        elif e.type == MAP_NOTIFY and e.window in self._geometry and e.window not in self.at_first_map:
            self.at_first_map[e.window] = self._geometry[e.window]
            self.after_map[e.window] = []

    def stop(self) -> None:
        self._stop.set()
        self._thread.join()

    def top_level(self, window: int) -> int:
        """The child of the root that holds the window: its frame. Call after stop()."""
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        while True:
            if not self._x.XQueryTree(self._dpy, window, ctypes.byref(root), ctypes.byref(parent),
                                      ctypes.byref(children), ctypes.byref(count)):
                raise HarnessError(f"no window 0x{window:x}")
            if children:
                self._x.XFree(children)
            if parent.value == root.value:
                return window
            window = parent.value

    def close(self) -> None:
        self._x.XCloseDisplay(self._dpy)


class FirstPlaceTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display(800, 600))

    def test_the_frame_is_mapped_where_the_window_stays(self):
        cases = [
            # name, settings file (None: none), dpi
            ("the bottom-right corner", None, 96),
            ("the compact layout from the settings", "[WinPos]\nMini=1\n", 96),
            ("the normal layout from the settings", "[WinPos]\nMini=0\n", 96),
            ("a stored position", "[WinPos]\nTop=120\nLeft=150\nMini=0\n", 96),
            ("a stored position past the screen", "[WinPos]\nTop=5000\nLeft=5000\nMini=1\n", 96),
            ("the bottom-right corner at 192 dpi", None, 192),
        ]
        for name, settings, dpi in cases:
            with self.subTest(name):
                self.display.set_dpi(dpi)
                watch = FrameWatch(self.display)
                try:
                    with Program(self.display) as program:
                        if settings is not None:
                            program.write_ini(settings)
                        program.start()
                        window = program.window()
                        settled = window.settled_outer_geometry()
                        watch.stop()
                        frame = watch.top_level(window.id)
                        self.assertIn(frame, watch.at_first_map, "the frame was seen mapped")
                        self.assertEqual(watch.at_first_map[frame], settled, "mapped where it then stays")
                        moved = [r for r in watch.after_map[frame] if (r.x, r.y) != (settled.x, settled.y)]
                        self.assertEqual(moved, [], "never elsewhere once mapped")
                finally:
                    watch.stop()
                    watch.close()


if __name__ == "__main__":
    unittest.main(verbosity=2)
