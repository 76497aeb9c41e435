# SPDX-License-Identifier: GPL-3.0-or-later
"""A program folder the user may not write in, holding settings and data files
the user may write: the program still closes, and both files hold what the run
changed, rewritten in place since no temporary can be made beside them.

Root ignores the folder's permissions, so under root the program runs as the
unprivileged user 65534; anyone else runs it as themselves.
"""

from __future__ import annotations

import os
import tempfile
import unittest
from pathlib import Path

from harness.common import remove_dir
from harness.display import Display
from harness.program import Program
from harness.steps import add_chime, confirm_settings, open_settings

NOBODY = 65534


class ReadOnlyFolderTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())

    def test_closing_saves_the_new_list_in_place(self):
        user = NOBODY if os.geteuid() == 0 else None
        uid = os.geteuid() if user is None else user
        # Home, runtime and cache folders of the program's user.
        home = Path(tempfile.mkdtemp(prefix="kronalo-home-"))
        self.addCleanup(remove_dir, home)
        os.chown(home, uid, uid)
        env = {"HOME": str(home), "XDG_RUNTIME_DIR": str(home), "XDG_CONFIG_HOME": str(home / "config"),
               "XDG_CACHE_HOME": str(home / "cache")}

        program = self.enterContext(Program(self.display, extra_env=env, user=user))
        program.write_ini(f"; my notes\n[Data]\nFile={program.dat_path}\n")
        program.dat_path.write_bytes(b"09:00:00=b\n08:00:00=a\n")
        for path in (program.ini_path, program.dat_path):
            os.chown(path, uid, uid)
            path.chmod(0o644)
        (program.folder / "program.log").touch()  # the harness's, made while it still may be
        os.chown(program.folder, uid, uid)
        program.folder.chmod(0o555)
        self.addCleanup(program.folder.chmod, 0o755)
        before = sorted(p.name for p in program.folder.iterdir())

        program.start()
        main = program.settled_window(r"^Kronalo\[", timeout=30)
        dialog = open_settings(program, main)
        add_chime(program, dialog, "8:30", "new")
        confirm_settings(program, dialog)

        # OK wrote the list at once; closing leaves it so and ends the program.
        self.assertEqual(program.dat_path.read_bytes(), b"08:00:00=a\r\n08:30:00=new\r\n09:00:00=b\r\n")
        main.close()
        self.assertEqual(program.wait_exit(30), 0, program.log())
        self.assertEqual(program.dat_path.read_bytes(), b"08:00:00=a\r\n08:30:00=new\r\n09:00:00=b\r\n")
        settings = program.ini_path.read_bytes()
        self.assertTrue(settings.startswith(b"; my notes\n[Data]\nFile="), settings)
        self.assertIn(b"[WinPos]", settings, "the settings were saved too")
        self.assertEqual(sorted(p.name for p in program.folder.iterdir()), before, "no temporary made or left")


if __name__ == "__main__":
    unittest.main(verbosity=2)
