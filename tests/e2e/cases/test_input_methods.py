# SPDX-License-Identifier: GPL-3.0-or-later
"""Japanese typed into the chime editor through the real input methods, IBus and
Fcitx 5, each with Mozc, as a user types it: the time with the input method
still on, a word converted and committed, a second word cancelled with Escape
and the focus moved on. The data file holds what the user kept, in ASCII where
it is a time."""

from __future__ import annotations

import os
import unittest

from harness.display import Display
from harness.input_method import FcitxMozc, IBusMozc
from harness.program import Program
from harness.steps import (EDITOR_TITLE, SETTINGS_ADD_BUTTON, SETTINGS_CHIME_TAB, confirm_settings, keys,
                           open_settings, wait_active)
from harness.common import wait_until

# Mozc with no history converts とけい to 時計 first.
CLOCK = "時計".encode()


class InputMethodTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())

    def type_romaji(self, text: str) -> None:
        # As fast as a person, so each key reaches the input method before the next.
        self.display.run("xdotool", "type", "--delay", "80", text)

    def run_editor(self, input_method_class) -> None:
        method = self.enterContext(input_method_class(self.display))
        program = self.enterContext(Program(self.display, user=method.user, extra_env=dict(
            method.program_env, HOME=str(method.home), XDG_RUNTIME_DIR=str(method.home))))
        # Mozc refuses to run as root: the program runs as the input method's user.
        program.dat_path.write_bytes(b"")
        (program.folder / "program.log").touch()
        for path in (program.folder, program.dat_path, program.folder / "program.log"):
            os.chown(path, method.uid, method.uid)
        main = program.start().settled_window()
        dialog = open_settings(program, main)
        dialog.click(*SETTINGS_CHIME_TAB)
        dialog.click(*SETTINGS_ADD_BUTTON)
        editor = program.window(EDITOR_TITLE, timeout=5)
        wait_active(editor)

        keys(self.display, *method.toggle_keys)       # Japanese on, and left on for the time
        self.type_romaji("13:45")                      # １３：４５ in the pre-edit
        keys(self.display, "Return")                   # committed; the editor stays open
        keys(self.display, "Tab")
        self.type_romaji("tokei")
        keys(self.display, "space", "Return")          # converted to 時計 and committed
        self.type_romaji("tesuto")
        keys(self.display, "Escape")                   # the pre-edit てすと cancelled
        keys(self.display, "shift+Tab", "Tab")         # the focus away and back
        keys(self.display, "Return")                   # the editor's OK
        program.wait_closed(editor)
        wait_active(dialog)
        confirm_settings(program, dialog)

        # OK writes the edited list into the data file at once.
        wait_until(lambda: program.dat_path.read_bytes(), 5, "the data file to be written")
        self.assertEqual(program.dat_path.read_bytes(), b"13:45:00=" + CLOCK + b"\r\n",
                         f"{program.log()}\n{method.log()}")
        main.close()
        self.assertEqual(program.wait_exit(), 0, program.log())
        self.assertEqual(program.dat_path.read_bytes(), b"13:45:00=" + CLOCK + b"\r\n")

    def test_ibus_with_mozc(self):
        self.run_editor(IBusMozc)

    def test_fcitx5_with_mozc(self):
        self.run_editor(FcitxMozc)


if __name__ == "__main__":
    unittest.main(verbosity=2)
