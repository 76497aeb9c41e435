# SPDX-License-Identifier: GPL-3.0-or-later
"""Where the settings go: fixed when the program starts, whatever happens to its file later."""

from __future__ import annotations

import os
import shutil
import unittest

from harness.display import Display
from harness.program import Program
from harness.steps import LAYOUT_BUTTON

MAIN_CAPTION = r"^Kronalo\["


class SettingsPlaceTest(unittest.TestCase):
    def test_a_program_file_replaced_while_it_runs_still_saves_to_its_settings_file(self):
        # What a rebuild or a package upgrade does: a new file is renamed over the running one.
        with Display() as display, Program(display) as program:
            program.start()
            main = program.settled_window(MAIN_CAPTION)
            main.click(*LAYOUT_BUTTON)  # the compact layout: Mini=1 at the close

            replacement = program.folder / "kronalo.new"
            shutil.copy2(program.path, replacement)
            os.replace(replacement, program.path)
            self.assertTrue(os.readlink(f"/proc/{program.proc.pid}/exe").endswith(" (deleted)"))

            main.close()
            self.assertEqual(program.wait_exit(), 0)
            self.assertIn(("WinPos", "Mini", "1"), program.read_ini())
            self.assertEqual(sorted(p.name for p in program.folder.glob("*.ini")), ["kronalo.ini"])


if __name__ == "__main__":
    unittest.main(verbosity=2)
