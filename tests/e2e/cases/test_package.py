# SPDX-License-Identifier: GPL-3.0-or-later
"""The Debian package, built from debian/ by Debian's own tools: checked, built again
elsewhere to the same bytes, installed, used by an ordinary user, removed; and the
source release it is made from."""

from __future__ import annotations

import os
import re
import shutil
import subprocess
import tarfile
import tempfile
import time
import unittest
import xml.etree.ElementTree as ElementTree
from pathlib import Path

from harness.common import png_size, stop_process, HarnessError, wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.sound import recording_clock, SoundServer, write_tone_wav
from harness.steps import SETTINGS_ALARM_SOUND_TEST, confirm_settings, fill_alarm, open_settings

ROOT = Path(__file__).resolve().parents[3]
PACKAGE_FOLDER = ROOT / "build-deb"
APP_ID = "io.github.kronalo.Kronalo"
HOMEPAGE = "https://github.com/kronalo/kronalo"
MAIN_CAPTION = r"^Kronalo\["
RUNNING_ICON = re.compile(r"^KRN:")
FONT_PACKAGES = ("fonts-ipafont-gothic", "fonts-ipafont-mincho", "fonts-liberation")
VERSION = re.search(r"project\(Kronalo VERSION (\S+)", (ROOT / "CMakeLists.txt").read_text()).group(1)
JAPANESE = "ja_JP.UTF-8"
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


class InstalledProgram(Program):
    """The packaged program, started from where it was installed, as a given user."""

    def __init__(self, display: Display, sound: SoundServer, folder: Path, env: dict[str, str],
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
        # The README's one command, in its own build folder: dpkg-buildpackage, the
        # core and window tests included.
        result = run(ROOT / "scripts" / "package.sh", PACKAGE_FOLDER, timeout=3000)
        if result.returncode != 0:
            raise HarnessError(f"scripts/package.sh failed:\n{result.stdout[-3000:]}{result.stderr[-3000:]}")
        cls.deb = Path(result.stdout.strip().splitlines()[-1])
        cls.changes = cls.deb.with_suffix(".changes")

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
                raise HarnessError(f"dpkg -i failed:\n{result.stdout}{result.stderr}")
            cls.root = Path("/")
        else:
            cls.root = work / "root"
            result = run("dpkg-deb", "-x", cls.deb, cls.root)
            if result.returncode != 0:
                raise HarnessError(f"dpkg-deb -x failed: {result.stderr}")
            # As the owner of the extraction the program could write beside itself.
            (cls.root / "usr" / "bin").chmod(0o555)
            cls.addClassCleanup((cls.root / "usr" / "bin").chmod, 0o755)

    @staticmethod
    def remove_package():
        result = dpkg("-r", "kronalo")
        if result.returncode != 0:
            raise HarnessError(f"dpkg -r failed:\n{result.stdout}{result.stderr}")

    def test_the_package_has_its_name_contents_and_dependencies(self):
        arch = run("dpkg", "--print-architecture").stdout.strip()
        self.assertEqual(self.deb.name, f"kronalo_{VERSION}_{arch}.deb")

        files = run("dpkg-deb", "-c", self.deb).stdout
        multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
        for path in ("./usr/bin/kronalo", f"./usr/lib/{multiarch}/kronalo/kronalo-sound-{VERSION}.so",
                     f"./usr/share/dbus-1/services/{APP_ID}.service", "./usr/share/man/man1/kronalo.1.gz",
                     "./usr/share/man/ja/man1/kronalo.1.gz",
                     f"./usr/share/applications/{APP_ID}.desktop", f"./usr/share/metainfo/{APP_ID}.metainfo.xml",
                     "./usr/share/icons/hicolor/48x48/apps/kronalo.png",
                     "./usr/share/icons/hicolor/scalable/apps/kronalo.svg", "./usr/share/doc/kronalo/copyright"):
            with self.subTest(path):
                self.assertRegex(files, rf"\s{re.escape(path)}\n")

        depends = run("dpkg-deb", "-f", self.deb, "Depends").stdout
        for package in (*FONT_PACKAGES, "qt6-translations-l10n", "libqt6widgets6", "libqt6dbus6", "libpulse0",
                        "libsndfile1"):
            with self.subTest(package):
                self.assertRegex(depends, rf"(^|, ){re.escape(package)}\b")
        # The input methods a user types Japanese with, as apt shows them.
        suggests = run("dpkg-deb", "-f", self.deb, "Suggests").stdout.strip()
        self.assertEqual(suggests, "ibus-mozc | fcitx5-mozc, fcitx5-frontend-qt6")
        self.assertEqual(run("dpkg-deb", "-f", self.deb, "Homepage").stdout.strip(), HOMEPAGE)

    def test_lintian_finds_no_error_no_warning_no_hardening_gap_and_a_manual_page(self):
        # The upload as a whole: the source package and both binary packages.
        result = run("lintian", "--tag-display-limit", "0", self.changes, timeout=900)
        flagged = [line for line in result.stdout.splitlines()
                   if line.startswith(("E:", "W:")) or "hardening-" in line or "no-manual-page" in line]
        self.assertEqual(flagged, [], result.stdout)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)

    def test_both_binaries_are_built_with_debian_s_hardening(self):
        multiarch = run("dpkg-architecture", "-qDEB_HOST_MULTIARCH").stdout.strip()
        # Debian's flags reached every compile and link of the package's build.
        caches = list(PACKAGE_FOLDER.glob(f"kronalo-{VERSION}/obj-*/CMakeCache.txt"))
        self.assertEqual(len(caches), 1, caches)
        cache = caches[0].read_text()
        for flag in ("-D_FORTIFY_SOURCE=2", "-fstack-protector-strong", "-z,relro", "-z,now"):
            self.assertIn(flag, cache)
        for binary in (self.root / "usr" / "bin" / "kronalo",
                       self.root / "usr" / "lib" / multiarch / "kronalo" / f"kronalo-sound-{VERSION}.so"):
            with self.subTest(binary.name):
                result = run("hardening-check", binary)
                for feature in ("Stack protected", "Read-only relocations", "Immediate binding"):
                    self.assertRegex(result.stdout, rf"{feature}: yes", result.stdout)
                # The sound module's only string calls copy into buffers whose size is
                # known at run time alone, which no fortified variant can check.
                self.assertRegex(result.stdout, r"Fortify Source functions: (yes|no, only unprotected functions)",
                                 result.stdout)
        self.assertIn("Fortify Source functions: yes", run("hardening-check", self.root / "usr" / "bin" / "kronalo").stdout)

    def test_a_second_build_elsewhere_gives_byte_identical_packages(self):
        # As a distribution's builder takes it: the source package unpacked in
        # another, deeper folder, each file as new as a fresh checkout's, and built
        # with another umask, time zone and locale. The time stamp is the commit's,
        # as for the first build; the tests are left out, which changes no file.
        buildinfo = self.deb.with_suffix(".buildinfo").read_text()
        epoch = re.search(r'(?m)^ SOURCE_DATE_EPOCH="(\d+)"$', buildinfo)
        self.assertIsNotNone(epoch, "the first build recorded no SOURCE_DATE_EPOCH")
        commit_time = run("git", "-C", ROOT, "log", "-1", "--format=%ct").stdout.strip()
        self.assertEqual(epoch.group(1), commit_time, "the first build's time stamp is not the commit's")

        again = self.work / "a" / "second" / "build"
        again.mkdir(parents=True)
        result = run("dpkg-source", "-x", self.deb.parent / f"kronalo_{VERSION}.dsc", again / f"kronalo-{VERSION}")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        now = time.time()
        for path in (again / f"kronalo-{VERSION}").rglob("*"):
            os.utime(path, (now, now), follow_symlinks=False)
        env = dict(os.environ, SOURCE_DATE_EPOCH=epoch.group(1), DEB_BUILD_OPTIONS="nocheck", TZ="JST-9",
                   LC_ALL="C.UTF-8", LANG="C.UTF-8")
        result = subprocess.run(["dpkg-buildpackage", "-us", "-uc", "-b", f"-J{os.cpu_count()}"],
                                cwd=again / f"kronalo-{VERSION}", env=env, umask=0o002, capture_output=True,
                                text=True, timeout=3000, stdin=subprocess.DEVNULL)
        self.assertEqual(result.returncode, 0, result.stdout[-3000:] + result.stderr[-3000:])

        first = sorted(self.deb.parent.glob("*.deb"))
        second = sorted(again.glob("*.deb"))
        self.assertEqual([p.name for p in second], [p.name for p in first])
        self.assertEqual(len(first), 2, "the package and its debugging symbols")
        for one, other in zip(first, second):
            with self.subTest(one.name):
                self.assertTrue(one.read_bytes() == other.read_bytes(), f"{one} and {other} differ")

    def test_the_manual_pages_render_without_warnings_in_english_and_japanese(self):
        man = self.root / "usr" / "share" / "man"
        pages = [
            (man / "man1" / "kronalo.1.gz", ("SYNOPSIS", "OPTIONS", "EXIT STATUS", "FILES", "ENVIRONMENT", "EXAMPLES")),
            (man / "ja" / "man1" / "kronalo.1.gz", ("書式", "オプション", "終了ステータス", "ファイル", "環境変数", "例")),
        ]
        for page, headings in pages:
            with self.subTest(page.parent.parent.name):
                # As lintian reads a page: every groff warning is a fault.
                result = subprocess.run(["man", "--warnings", "-E", "UTF-8", "-l", "-Tutf8", "-Z", str(page)],
                                        capture_output=True, text=True, timeout=60, stdin=subprocess.DEVNULL,
                                        env=dict(os.environ, LC_ALL="C.UTF-8", MANWIDTH="80"))
                self.assertEqual((result.returncode, result.stderr), (0, ""))
                text = subprocess.run(["man", "-l", str(page)], capture_output=True, text=True, timeout=60,
                                      stdin=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C.UTF-8")).stdout
                for heading in headings:
                    self.assertRegex(text, rf"(?m)^{heading}$")
                self.assertIn("kronalo --start-stop", text)
        # man finds the page of the reader's language, in a Japanese locale built for the run.
        for locale, page in ((JAPANESE, pages[1][0]), ("C.UTF-8", pages[0][0])):
            with self.subTest(f"man in {locale}"):
                # MANPATH, not -M: man looks in a path's language folders only then.
                found = subprocess.run(["man", "-w", "kronalo"], capture_output=True, text=True, timeout=60,
                                       stdin=subprocess.DEVNULL, env=dict(self.locale_env(locale), MANPATH=str(man)))
                self.assertEqual((found.stdout.strip(), found.stderr), (str(page), ""))

    def test_help_follows_the_locale(self):
        program = self.root / "usr" / "bin" / "kronalo"
        for locale, first_line in ((JAPANESE, "使い方: kronalo"), ("C.UTF-8", "Usage: kronalo")):
            with self.subTest(locale):
                result = subprocess.run([str(program), "--help"], capture_output=True, timeout=30,
                                        stdin=subprocess.DEVNULL, env=self.locale_env(locale))
                self.assertEqual(result.returncode, 0, result.stderr)
                self.assertTrue(result.stdout.decode("utf-8").startswith(first_line), result.stdout)

    def locale_env(self, locale: str) -> dict[str, str]:
        """The environment of a user in `locale`, where the Japanese one is built
        for the run (localedef into a folder of its own, no system change)."""
        folder = self.work / "locale"
        if not (folder / JAPANESE).is_dir():
            folder.mkdir(exist_ok=True)
            result = run("localedef", "-i", "ja_JP", "-f", "UTF-8", folder / JAPANESE, timeout=120)
            self.assertTrue((folder / JAPANESE).is_dir(), f"localedef failed: {result.stderr[-2000:]}")
        env = {k: v for k, v in os.environ.items() if not k.startswith(("LC_", "LANG"))}
        return dict(env, LANG=locale, LOCPATH=str(folder))

    def test_the_menu_files_validate(self):
        share = self.root / "usr" / "share"
        result = run("desktop-file-validate", share / "applications" / f"{APP_ID}.desktop")
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        metainfo = share / "metainfo" / f"{APP_ID}.metainfo.xml"
        result = run("appstreamcli", "validate", "--no-net", "--pedantic", metainfo)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertNotRegex(result.stdout, r"(?m)^[EW]:", "an error or a warning")

        # Each language sees its own paragraph and list, and no other's.
        converted = self.work / "metainfo.yml"
        result = run("appstreamcli", "convert", "--format=yaml", metainfo, converted)
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        text = converted.read_text()
        description = text[text.index("Description:"):text.index("DeveloperName:")]
        english, _, japanese = description.partition("\n  ja:")
        self.assertIn("A countdown of up to ten seconds", english)
        self.assertNotRegex(english, r"[\u3040-\u30ff]", "Japanese in the default view")
        self.assertIn("計測開始前", japanese)
        self.assertIn("ストップウォッチです", japanese)
        self.assertNotIn("A countdown", japanese)
        self.assertIn("control: keyboard", text)
        self.assertIn("control: pointing", text)
        self.assertRegex(text[text.index("Releases:"):], r"description:\s+C: >-\s+<p>")

    def test_the_metadata_shows_what_a_software_centre_lists(self):
        component = ElementTree.parse(self.root / "usr" / "share" / "metainfo" / f"{APP_ID}.metainfo.xml").getroot()
        # What the validator accepts an entry without, but a software centre shows.
        for path, expected in ((".//url[@type='homepage']", HOMEPAGE), (".//url[@type='bugtracker']", f"{HOMEPAGE}/issues"),
                               ("developer/name", "The Kronalo developers"),
                               ("launchable[@type='desktop-id']", f"{APP_ID}.desktop"), ("provides/binary", "kronalo"),
                               ("languages/lang", "ja")):
            with self.subTest(path):
                self.assertEqual(component.findtext(path), expected)
        self.assertIsNotNone(component.find("content_rating[@type='oars-1.1']"))
        release = component.find("releases/release")
        self.assertEqual(release.get("version"), VERSION)
        self.assertRegex(release.get("date") or "", r"^\d{4}-\d\d-\d\d$")
        self.assertIsNotNone(release.find("description/p"))

        # Each screenshot is a committed PNG of the size it is announced with, as
        # the release's tag holds it.
        screenshots = component.findall("screenshots/screenshot")
        self.assertGreaterEqual(len(screenshots), 2)
        self.assertEqual([s.get("type") for s in screenshots].count("default"), 1)
        prefix = f"https://raw.githubusercontent.com/kronalo/kronalo/v{VERSION}/"
        for screenshot in screenshots:
            image = screenshot.find("image")
            with self.subTest(image.text):
                self.assertTrue(image.text.startswith(prefix), image.text)
                picture = ROOT / image.text[len(prefix):]
                self.assertEqual(png_size(picture), (int(image.get("width")), int(image.get("height"))))
                self.assertIsNotNone(screenshot.find("caption"))

    def test_an_ordinary_user_keeps_settings_in_the_home_folder_and_hears_the_program(self):
        user = NOBODY if os.geteuid() == 0 else None
        home = self.work / "home"
        runtime = self.work / "runtime"
        for folder in (home, runtime):
            folder.mkdir(mode=0o700)
            if user is not None:
                os.chown(folder, user, user)
        tone = self.work / "tone.wav"
        write_tone_wav(tone, 660, 0.4)
        tone.chmod(0o644)

        with Display() as display, SoundServer() as sound:
            sound.allow_other_users()
            env = {k: v for k, v in display.env.items() if not k.startswith("XDG_")}
            env.update(sound.env, HOME=str(home), XDG_RUNTIME_DIR=str(runtime), QT_QPA_PLATFORM="xcb")
            program = InstalledProgram(display, sound, self.root / "usr" / "bin", env, self.work / "program.log", user)
            program.start()
            try:
                main = program.settled_window(MAIN_CAPTION)
                dialog = open_settings(program, main)
                fill_alarm(display, 3, force_stop=False, wave=str(tone))
                with sound.record() as recording:
                    recording_clock(recording)
                    dialog.click(*SETTINGS_ALARM_SOUND_TEST)
                    wait_until(lambda: recording.loud_seconds() > 0.1, 10, "the tone to be heard")
                confirm_settings(program, dialog)
                main.close()
                self.assertEqual(program.wait_exit(), 0, program.log())
            finally:
                program.__exit__(None, None, None)

        ini = home / ".config" / "kronalo" / "kronalo.ini"
        self.assertTrue(ini.is_file(), f"no {ini}; the program said:\n{program.log()}")
        self.assertIn(f"Alarm={tone}", ini.read_text().splitlines())
        self.assertNotIn("no sound", program.log())
        self.assertNotIn("will not be saved", program.log())

    def a_home(self, name: str, user: int | None) -> Path:
        home = self.work / name
        home.mkdir(mode=0o700)
        if user is not None:
            os.chown(home, user, user)
        return home

    def session_env(self, display: Display, home: Path) -> dict[str, str]:
        env = {k: v for k, v in display.env.items() if not k.startswith("XDG_")}
        env.update(HOME=str(home), XDG_RUNTIME_DIR=str(home), QT_QPA_PLATFORM="xcb")
        return env

    def test_settings_land_in_the_config_folder_unless_a_portable_file_is_beside_the_program(self):
        # (case, the program's folder, run as an unprivileged user, a kronalo.ini already beside it)
        portable = self.work / "portable"
        portable.mkdir()
        shutil.copy2(self.root / "usr" / "bin" / "kronalo", portable / "kronalo")
        cases = [
            # Root may write /usr/bin; an extracted package's owner may write its folder likewise.
            ("a run that may write the program's folder", self.root / "usr" / "bin", None, False),
            ("an ordinary user", self.root / "usr" / "bin", NOBODY if os.geteuid() == 0 else None, False),
            ("a portable copy with its own kronalo.ini", portable, None, True),
        ]
        if self.root != Path("/"):
            (self.root / "usr" / "bin").chmod(0o755)
            self.addCleanup((self.root / "usr" / "bin").chmod, 0o555)
        for number, (name, folder, user, beside) in enumerate(cases):
            with self.subTest(name):
                home = self.a_home(f"home{number}", user)
                if beside:
                    (folder / "kronalo.ini").write_bytes(b"")
                with Display() as display:
                    program = InstalledProgram(display, None, folder, self.session_env(display, home),
                                               self.work / f"place{number}.log", user)
                    program.start()
                    try:
                        main = program.settled_window(MAIN_CAPTION)
                        main.close()
                        self.assertEqual(program.wait_exit(), 0, program.log())
                    finally:
                        program.__exit__(None, None, None)
                config = home / ".config" / "kronalo" / "kronalo.ini"
                if beside:
                    self.assertIn("[WinPos]", (folder / "kronalo.ini").read_text(), program.log())
                    self.assertFalse(config.exists(), "the portable copy's own file is used")
                else:
                    self.assertTrue(config.is_file(), f"no {config}; the program said:\n{program.log()}")
                    self.assertEqual(list(folder.glob("kronalo.*")), [], "nothing beside the program")
                self.assertNotIn("will not be saved", program.log())

    def test_the_window_s_class_is_the_entry_s_startup_wm_class(self):
        entry = (self.root / "usr" / "share" / "applications" / f"{APP_ID}.desktop").read_text()
        wm_class = re.search(r"(?m)^StartupWMClass=(.*)$", entry)
        self.assertIsNotNone(wm_class, "the entry names no StartupWMClass")
        self.assertIn("DBusActivatable=true", entry.splitlines())
        home = self.a_home("home-identity", None)
        with Display() as display:
            program = InstalledProgram(display, None, self.root / "usr" / "bin", self.session_env(display, home),
                                       self.work / "identity.log", None)
            program.start()
            try:
                main = program.settled_window(MAIN_CAPTION)
                classes = re.findall(r'"([^"]*)"', display.run("xprop", "-id", str(main.id), "WM_CLASS"))
                self.assertEqual(classes[-1:], [wm_class.group(1)])
                desktop_file = display.run("xprop", "-id", str(main.id), "_KDE_NET_WM_DESKTOP_FILE", check=False)
                self.assertIn(f'"{APP_ID}"', desktop_file, "the window names its desktop file")
            finally:
                program.__exit__(None, None, None)

    def test_the_session_bus_starts_it_for_gapplication(self):
        home = self.a_home("home-bus", None)
        # A session bus that finds services where the desktop's would, under XDG_DATA_DIRS.
        data = self.work / "data"
        services = data / "dbus-1" / "services"
        services.mkdir(parents=True)
        service = (self.root / "usr" / "share" / "dbus-1" / "services" / f"{APP_ID}.service").read_text()
        # The extracted package's program, where it is not installed.
        (services / f"{APP_ID}.service").write_text(
            service.replace("Exec=/usr/bin/kronalo", f"Exec={self.root / 'usr' / 'bin' / 'kronalo'}"))
        with Display() as display:
            env = self.session_env(display, home)
            env["XDG_DATA_DIRS"] = str(data)
            bus = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                                    f"--address=unix:path={self.work / 'bus'}"],
                                   env=env, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
            self.addCleanup(stop_process, bus)
            env["DBUS_SESSION_BUS_ADDRESS"] = bus.stdout.readline().decode().strip()

            def windows() -> list[str]:
                return display.run("xdotool", "search", "--onlyvisible", "--name", MAIN_CAPTION, check=False).split()

            for name, command in (("launch", ["launch", APP_ID]), ("action", ["action", APP_ID, "start-stop"])):
                with self.subTest(name):
                    result = subprocess.run(["gapplication", *command], env=env, capture_output=True, text=True,
                                            timeout=30, stdin=subprocess.DEVNULL)
                    self.assertEqual(result.returncode, 0, result.stderr)
                    window = wait_until(lambda: windows() or None, 15, "the started Kronalo's window")
                    self.assertEqual(len(window), 1)
                    main = Window(display, int(window[0]))
                    if name == "action":
                        wait_until(lambda: RUNNING_ICON.match(main.icon_name() or ""), 5, "timing")
                    else:
                        self.assertFalse(RUNNING_ICON.match(main.icon_name() or ""), "timing without being asked")
                    main.close()
                    wait_until(lambda: not windows(), 10, "the window to close")
                    wait_until(lambda: APP_ID not in run_bus_names(env), 10, "the name to be released")

    def test_a_program_running_through_an_upgrade_never_loads_the_new_sound_module(self):
        # A higher version of the package, as the next release ships it: its module
        # carries its own version in the name.
        newer = "99.0.0"
        tree = self.work / "newer"
        self.assertEqual(run("dpkg-deb", "-R", self.deb, tree).returncode, 0)
        modules = list(tree.glob(f"usr/lib/*/kronalo/kronalo-sound-{VERSION}.so"))
        self.assertEqual(len(modules), 1)
        modules[0].rename(modules[0].with_name(f"kronalo-sound-{newer}.so"))
        control = tree / "DEBIAN" / "control"
        control.write_text(re.sub(r"(?m)^Version: .*$", f"Version: {newer}", control.read_text()))
        newer_deb = self.work / f"kronalo_{newer}.deb"
        result = run("dpkg-deb", "--root-owner-group", "-b", tree, newer_deb)
        self.assertEqual(result.returncode, 0, result.stderr)

        user = NOBODY if os.geteuid() == 0 else None
        home = self.a_home("home-upgrade", user)
        with Display() as display, SoundServer() as sound:
            sound.allow_other_users()
            env = self.session_env(display, home)
            env.update(sound.env)
            program = InstalledProgram(display, sound, self.root / "usr" / "bin", env, self.work / "upgrade.log", user)
            program.start()
            try:
                main = program.settled_window(MAIN_CAPTION)
                if self.root == Path("/"):
                    self.addCleanup(dpkg, "-i", self.deb)  # the version the other cases test
                    result = dpkg("-i", newer_deb)
                    self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
                else:
                    (self.root / "usr" / "bin").chmod(0o755)
                    self.assertEqual(run("dpkg-deb", "-x", newer_deb, self.root).returncode, 0)
                    (self.root / "usr" / "bin").chmod(0o555)
                dialog = open_settings(program, main)
                dialog.click(*SETTINGS_ALARM_SOUND_TEST)  # the first sound since the upgrade
                wait_until(lambda: "no sound" in program.log() or any(
                    "/kronalo-sound-" in path for path in program.mapped_files()), 10, "the first sound")
                mapped = [path for path in program.mapped_files() if "/kronalo-sound-" in path]
                self.assertFalse([path for path in mapped if newer in path], "the new build's module was loaded")
                if mapped:  # its own module, still there (an extraction keeps the old file)
                    self.assertNotIn("no sound", program.log())
                else:  # refused in the one line, once
                    self.assertEqual(re.findall(r"(?m)^kronalo: no sound: .*$", program.log()),
                                     [f"kronalo: no sound: kronalo-sound-{VERSION}.so (not found)"])
                confirm_settings(program, dialog)
                main.close()
                self.assertEqual(program.wait_exit(), 0, program.log())
            finally:
                program.__exit__(None, None, None)


class SourceTarballTest(unittest.TestCase):
    """The source release: kronalo-<version>.tar.gz made from the tag v<version>."""

    def test_the_tarball_holds_the_tagged_tree_under_its_versioned_folder(self):
        work = Path(tempfile.mkdtemp(prefix="kronalo-release-"))
        self.addCleanup(shutil.rmtree, work, ignore_errors=True)
        # A clone of its own, tagged there when this one carries no tag (a fresh
        # clone may or may not): the tags here are left as they are.
        clone = work / "clone"
        result = run("git", "clone", "--quiet", "--shared", ROOT, clone)
        self.assertEqual(result.returncode, 0, result.stderr)
        tag = f"v{VERSION}"
        if run("git", "-C", clone, "rev-parse", "--verify", "--quiet", f"refs/tags/{tag}").returncode != 0:
            self.assertEqual(run("git", "-C", clone, "tag", tag).returncode, 0)
        self.assertEqual(run("git", "-C", clone, "tag", "v0.0.1", tag).returncode, 0)
        # The script as this tree has it, run on the clone's history.
        script = clone / "scripts" / "source-tarball.sh"
        shutil.copy2(ROOT / "scripts" / "source-tarball.sh", script)

        made = run("bash", script, "", work / "out")
        self.assertEqual(made.returncode, 0, made.stderr)
        tarball = Path(made.stdout.strip())
        self.assertEqual(tarball, work / "out" / f"kronalo-{VERSION}.tar.gz")
        self.assertEqual(run("bash", script, tag, work / "again").returncode, 0)
        self.assertEqual(tarball.read_bytes(), (work / "again" / tarball.name).read_bytes(), "made twice, it differs")

        tracked = run("git", "-C", clone, "ls-tree", "-r", "--name-only", tag).stdout.split()
        commit_time = int(run("git", "-C", clone, "log", "-1", "--format=%ct", tag).stdout)
        with tarfile.open(tarball) as archive:
            members = archive.getmembers()
        self.assertEqual(sorted(m.name for m in members if m.isfile() or m.issym()),
                         sorted(f"kronalo-{VERSION}/{name}" for name in tracked))
        self.assertEqual([m.name for m in members if not m.name.startswith(f"kronalo-{VERSION}/")],
                         [f"kronalo-{VERSION}"])
        self.assertEqual([name for name in ("LICENSE", "CMakeLists.txt", "debian/control", "debian/rules", "README.md")
                          if name not in tracked], [])
        self.assertEqual({m.mtime for m in members}, {commit_time})

        # Refused: a tag that names another version, and a tag that is not there.
        for revision, said in (("v0.0.1", f"holds version {VERSION}"), ("v999.0.0", "no commit or tag")):
            with self.subTest(revision):
                refused = run("bash", script, revision, work / "refused")
                self.assertNotEqual(refused.returncode, 0)
                self.assertIn(said, refused.stderr)
                self.assertEqual(list((work / "refused").glob("*")), [])


def run_bus_names(env: dict[str, str]) -> str:
    return subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
                           "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
                          env=env, capture_output=True, text=True, timeout=15, stdin=subprocess.DEVNULL).stdout


if __name__ == "__main__":
    unittest.main(verbosity=2)
