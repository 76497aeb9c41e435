# SPDX-License-Identifier: GPL-3.0-or-later
"""A stored window position on a screen smaller than the one it was saved on, and
far off at negative positions: the main window starts where the user can reach
it, at 96 and at 192 dpi, and a reachable position is used to the pixel."""

from __future__ import annotations

import unittest

from harness.display import Display
from harness.program import Program, Rect

WIDTH, HEIGHT = 800, 600


class StoredPlaceTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display(WIDTH, HEIGHT))

    def test_the_window_starts_where_it_can_be_reached(self):
        # At 192 dpi the window is placed by its bottom-right corner on the
        # display's pixel, so its top-left may lie half a Qt pixel off.
        def near(got: tuple[int, int], expected: tuple[int, int], scale: int, what: str) -> None:
            self.assertLessEqual(max(abs(g - e) for g, e in zip(got, expected)), scale - 1,
                                 f"{what}: {got} instead of {expected}")

        def at_top_left(outer: Rect, scale: int, top: int, left: int) -> None:
            near((outer.x, outer.y), (0, 0), scale, "moved to the screen's top-left corner")

        def in_bottom_right(outer: Rect, scale: int, top: int, left: int) -> None:
            self.assertEqual((outer.right, outer.bottom), (WIDTH, HEIGHT), "moved in just far enough")

        def as_stored(outer: Rect, scale: int, top: int, left: int) -> None:
            near((outer.x, outer.y), (left * scale, top * scale), scale, "kept to the pixel")

        cases = [
            # name, stored Top and Left (Qt's pixels), where the outer frame must be
            ("far off up and left", lambda s: (-3000, -3000), at_top_left),
            ("saved in the corner of a 1920x1080 screen", lambda s: (1080 - 174, 1920 - 214), in_bottom_right),
            ("past the bottom right", lambda s: (5000, 5000), in_bottom_right),
            ("a third off the left edge", lambda s: (100 // s, -70), as_stored),
            ("the screen's top-left corner", lambda s: (0, 0), as_stored),
            ("near the bottom right", lambda s: (HEIGHT // s - 200, WIDTH // s - 230), as_stored),
        ]
        for dpi in (96, 192):
            scale = dpi // 96
            self.display.set_dpi(dpi)
            for name, place, check in cases:
                top, left = place(scale)
                with self.subTest(name, dpi=dpi), Program(self.display) as program:
                    program.write_ini(f"[WinPos]\nTop={top}\nLeft={left}\nMini=0\n")
                    program.start()
                    window = program.window()
                    outer = window.settled_outer_geometry()
                    self.assertLessEqual(outer.width, WIDTH)
                    self.assertLessEqual(outer.height, HEIGHT)
                    check(outer, scale, top, left)
                    window.close()
                    self.assertEqual(program.wait_exit(), 0, program.log())
                    written = {(section, key): int(value) for section, key, value in program.read_ini()
                               if section == "WinPos"}
                    # The place it started at is the one kept for the next start.
                    near((written[("WinPos", "Left")] * scale, written[("WinPos", "Top")] * scale),
                         (outer.x, outer.y), scale, "the place written back")

if __name__ == "__main__":
    unittest.main(verbosity=2)
