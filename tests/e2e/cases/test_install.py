# SPDX-License-Identifier: GPL-3.0-or-later
"""The program as `cmake --install` lays it out: it runs, finds its help, and the menus can show it."""

from __future__ import annotations

import os
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from harness.common import HarnessError, png_size, wait_until
from harness.display import Display
from harness.program import SOUND_MODULE, kronalo_binary, Program
from harness.sound import recording_clock, SoundServer
from harness.steps import SETTINGS_ALARM_SOUND_TEST, open_settings

APP_ID = "io.github.kronalo.Kronalo"
ICON_SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
HELP_BUTTON = (304 + 37, 352 + 12)  # Button2 of the settings dialog
HELP_TITLE = r"^Kronalo ヘルプ$"


def desktop_entry(path: Path) -> dict[str, str]:
    """The keys of the [Desktop Entry] group."""
    entry: dict[str, str] = {}
    group = None
    for line in path.read_text(encoding="utf-8").splitlines():
        if line.startswith("["):
            group = line.strip()
        elif group == "[Desktop Entry]" and "=" in line and not line.startswith("#"):
            key, _, value = line.partition("=")
            entry[key.strip()] = value.strip()
    return entry


class InstallTest(unittest.TestCase):
    prefix: Path

    @classmethod
    def setUpClass(cls):
        build = kronalo_binary().resolve().parent
        folder = tempfile.TemporaryDirectory(prefix="kronalo-install-")
        cls.addClassCleanup(folder.cleanup)
        cls.prefix = Path(folder.name)
        result = subprocess.run(["cmake", "--install", str(build), "--prefix", str(cls.prefix)],
                                capture_output=True, text=True, timeout=120, stdin=subprocess.DEVNULL)
        if result.returncode != 0:
            raise HarnessError(f"cmake --install failed:\n{result.stdout}{result.stderr}")

    def test_the_installed_program_opens_its_help_from_the_settings_dialog(self):
        with Display() as display:
            # Given its folder, Program starts the binary there instead of a copy.
            program = Program(display, folder=self.prefix / "bin")
            self.assertTrue(program.path.is_file(), f"{program.path} was not installed")
            program.start()
            try:
                main = program.settled_window()
                dialog = open_settings(program, main)
                dialog.click(*HELP_BUTTON)
                program.window(HELP_TITLE, timeout=10)
                self.assertIn(dialog.id, [w.id for w in program.windows()], "asking for help keeps the dialog")
            finally:
                program.__exit__(None, None, None)

    def test_the_installed_program_loads_its_sound_module(self):
        # The program does not link its sound code; it must find the module where it was installed.
        self.assertEqual(list(self.prefix.glob(f"**/bin/{SOUND_MODULE}")), [], "the module belongs under lib/")
        with Display() as display, SoundServer() as sound:
            program = Program(display, sound=sound, folder=self.prefix / "bin")
            program.start()
            try:
                main = program.settled_window()
                dialog = open_settings(program, main)
                with sound.record() as recording:
                    recording_clock(recording)
                    dialog.click(*SETTINGS_ALARM_SOUND_TEST)  # no alarm file set: the default beep
                    wait_until(lambda: recording.loud_seconds() > 0.05, 10, "the beep to be heard")
                self.assertNotIn("no sound", program.log())
            finally:
                program.__exit__(None, None, None)

    def test_the_menus_find_its_entry_metadata_and_icons(self):
        share = self.prefix / "share"
        desktop = share / "applications" / f"{APP_ID}.desktop"
        entry = desktop_entry(desktop)
        self.assertEqual(entry.get("Type"), "Application")
        command = entry["Exec"].split()[0]
        self.assertTrue(os.access(self.prefix / "bin" / command, os.X_OK), f"Exec={command} is not installed")

        icon = entry["Icon"]
        for size in ICON_SIZES:
            with self.subTest(f"{size}x{size} icon"):
                self.assertEqual(png_size(share / "icons" / "hicolor" / f"{size}x{size}" / "apps" / f"{icon}.png"),
                                 (size, size))
        svg = ElementTree.parse(share / "icons" / "hicolor" / "scalable" / "apps" / f"{icon}.svg").getroot()
        self.assertEqual(svg.tag, "{http://www.w3.org/2000/svg}svg")

        metainfo = ElementTree.parse(share / "metainfo" / f"{APP_ID}.metainfo.xml").getroot()
        self.assertEqual(metainfo.findtext("id"), APP_ID)
        self.assertEqual(metainfo.findtext("launchable[@type='desktop-id']"), desktop.name)
        self.assertEqual(metainfo.findtext("provides/binary"), command)


if __name__ == "__main__":
    unittest.main(verbosity=2)
