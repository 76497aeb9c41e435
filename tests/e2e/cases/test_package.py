# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package: built, checked, installed, used by an ordinary user, removed."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest
from pathlib import Path

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import harness  # noqa: E402

ROOT = Path(__file__).resolve().parents[3]
APP_ID = "io.github.kronalo.Kronalo"
MAIN_CAPTION = r"^Kronalo\["
FONT_PACKAGES = ("fonts-ipafont-gothic", "fonts-ipafont-mincho", "fonts-liberation")
NOBODY = 65534  # the unprivileged user root runs the program as


def run(*args: str | os.PathLike, timeout: float = 600) -> subprocess.CompletedProcess:
    return subprocess.run([str(a) for a in args], capture_output=True, text=True, timeout=timeout,
                          stdin=subprocess.DEVNULL)


def dpkg(*args: str | os.PathLike) -> subprocess.CompletedProcess:
    """dpkg, waiting while another package tool holds its lock."""
    deadline = time.monotonic() + 300
    while True:
        result = run("dpkg", *args)
        if "lock" not in result.stderr or time.monotonic() > deadline:
            return result
        time.sleep(2)


class InstalledProgram(harness.Program):
    """The packaged program, started from where it was installed, as a given user."""

    def __init__(self, display: harness.Display, sound: harness.SoundServer, folder: Path, env: dict[str, str],
                 log: Path, user: int | None):
        super().__init__(display, sound=sound, folder=folder)
        self._env = env
        self._log = log
        self._user = user

    def start(self, *args: str) -> "InstalledProgram":
        ids = {} if self._user is None else {"user": self._user, "group": self._user, "extra_groups": []}
        with open(self._log, "wb") as log:
            self.proc = subprocess.Popen([str(self.path), *args], cwd=self._env["HOME"], env=self._env,
                                         stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT, **ids)
        return self

    def log(self) -> str:
        try:
            return self._log.read_text(errors="replace")[-4000:]
        except OSError:
            return ""


class PackageTest(unittest.TestCase):
    deb: Path
    root: Path  # where the package's files are: "/" once installed, else an extraction

    @classmethod
    def setUpClass(cls):
        # The README's one command, in its own build folder (kept, so a second run builds little).
        result = run(ROOT / "scripts" / "package.sh", timeout=3000)
        if result.returncode != 0:
            raise harness.HarnessError(f"scripts/package.sh failed:\n{result.stdout[-3000:]}{result.stderr[-3000:]}")
        cls.deb = Path(result.stdout.strip().splitlines()[-1])

        work = Path(tempfile.mkdtemp(prefix="kronalo-package-"))
        work.chmod(0o755)  # the unprivileged user walks through it
        cls.addClassCleanup(shutil.rmtree, work, ignore_errors=True)
        cls.work = work
        # Installed for real only as root, and never over a kronalo installed by someone else.
        installed_before = run("dpkg-query", "-W", "-f=${Status}", "kronalo").stdout.startswith("install ok")
        if os.geteuid() == 0 and not installed_before:
            cls.addClassCleanup(cls.remove_package)
            result = dpkg("-i", cls.deb)
            if result.returncode != 0:
                raise harness.HarnessError(f"dpkg -i failed:\n{result.stdout}{result.stderr}")
            cls.root = Path("/")
        else:
            cls.root = work / "root"
            result = run("dpkg-deb", "-x", cls.deb, cls.root)
            if result.returncode != 0:
                raise harness.HarnessError(f"dpkg-deb -x failed: {result.stderr}")
            # As the owner of the extraction the program could write beside itself.
            (cls.root / "usr" / "bin").chmod(0o555)
            cls.addClassCleanup((cls.root / "usr" / "bin").chmod, 0o755)

    @staticmethod
    def remove_package():
        result = dpkg("-r", "kronalo")
        if result.returncode != 0:
            raise harness.HarnessError(f"dpkg -r failed:\n{result.stdout}{result.stderr}")

    def test_the_package_has_its_name_contents_and_dependencies(self):
        version = re.search(r"project\(Kronalo VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(self.deb.name, f"kronalo_{version}_{arch}.deb")

        files = run("dpkg-deb", "-c", self.deb).stdout
        multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
        for path in ("./usr/bin/kronalo", f"./usr/lib/{multiarch}/kronalo/kronalo-sound.so",
                     f"./usr/share/applications/{APP_ID}.desktop", f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "./usr/share/icons/hicolor/48x48/apps/kronalo.png",
                     "./usr/share/icons/hicolor/scalable/apps/kronalo.svg", "./usr/share/doc/kronalo/copyright"):
            with self.subTest(path):
                self.assertRegex(files, rf"\s{re.escape(path)}\n")

        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        for package in (*FONT_PACKAGES, "qt6-translations-l10n", "libqt6widgets6", "libqt6dbus6", "libqt6multimedia6",
                        "libsndfile1"):
            with self.subTest(package):
                self.assertRegex(depends, rf"(^|, ){re.escape(package)}\b")

    def test_lintian_finds_no_error(self):
        result = run("lintian", "--tag-display-limit", "0", self.deb, timeout=900)
        errors = [line for line in result.stdout.splitlines() if line.startswith("E:")]
        self.assertEqual(errors, [], result.stdout)

    def test_the_menu_files_validate(self):
        share = self.root / "usr" / "share"
        result = run("desktop-file-validate", share / "applications" / f"{APP_ID}.desktop")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", share / "metainfo" / f"{APP_ID}.metainfo.xml")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_an_ordinary_user_keeps_settings_in_the_home_folder_and_hears_the_program(self):
        user = NOBODY if os.geteuid() == 0 else None
        home = self.work / "home"
        runtime = self.work / "runtime"
        for folder in (home, runtime):
            folder.mkdir(mode=0o700)
            if user is not None:
                os.chown(folder, user, user)
        tone = self.work / "tone.wav"
        harness.write_tone_wav(tone, 660, 0.4)
        tone.chmod(0o644)

        with harness.Display() as display, harness.SoundServer() as sound:
            sound.allow_other_users()
            env = {k: v for k, v in display.env.items() if not k.startswith("XDG_")}
            env.update(sound.env, HOME=str(home), XDG_RUNTIME_DIR=str(runtime), QT_QPA_PLATFORM="xcb")
            program = InstalledProgram(display, sound, self.root / "usr" / "bin", env, self.work / "program.log", user)
            program.start()
            try:
                main = program.settled_window(MAIN_CAPTION)
                dialog = harness.open_settings(program, main)
                harness.fill_alarm(display, 3, force_stop=False, wave=str(tone))
                with sound.record() as recording:
                    harness.recording_clock(recording)
                    dialog.click(*harness.SETTINGS_ALARM_SOUND_TEST)
                    harness.wait_until(lambda: recording.loud_seconds() > 0.1, 10, "the tone to be heard")
                harness.confirm_settings(program, dialog)
                main.close()
                self.assertEqual(program.wait_exit(), 0, program.log())
            finally:
                program.__exit__(None, None, None)

        ini = home / ".config" / "kronalo" / "kronalo.ini"
        self.assertTrue(ini.is_file(), f"no {ini}; the program said:\n{program.log()}")
        self.assertIn(f"Alarm={tone}", ini.read_text().splitlines())
        self.assertNotIn("no sound", program.log())
        self.assertNotIn("will not be saved", program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
