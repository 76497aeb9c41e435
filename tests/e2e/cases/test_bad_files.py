# SPDX-License-Identifier: GPL-3.0-or-later
"""Broken, hand-edited and hostile settings and data files through the real start-up.

Each row starts the program on its own files, answers the error report when the
row expects one, checks what the window shows, closes the program with a close
request and checks what became of the files: a data file the run did not
change keeps every byte, a file that is no chime list (a sound, anything with a
NUL byte) is reported and never replaced, a settings file keeps every line the
program does not own, and a folder or a link stays what it was. The report's text itself is checked by the
window tests; here it matters that it opens, once, fits on the screen and lets
the program go on.
"""

from __future__ import annotations

import io
import os
import random
import re
import sys
import time
import unittest
import wave
from dataclasses import dataclass
from pathlib import Path
from typing import Callable

from harness.display import Display
from harness.program import Program, Rect, Window
from harness.steps import PANEL_POINT

FOLDER = "folder"
DANGLING_LINK = "dangling link"

GREEN = (0, 128, 0)

MAIN_CAPTION = r"^Kronalo\["
REPORT_TITLE = r"^Kronalo$"

# "テスト.dat" and "チャイム" as a Japanese system of old wrote them.
SJIS_NAME = "テスト.dat".encode("cp932")
SJIS_MESSAGE = "チャイム".encode("cp932")
# "１２:00" in full-width digits: Shift-JIS bytes that are no time.
SJIS_NOT_A_TIME = "１２:00".encode("cp932")

FIFTY_MB = 50 * 1024 * 1024


def wav_bytes() -> bytes:
    """A short WAV file, as a chime sound is: its header holds NUL bytes."""
    buffer = io.BytesIO()
    with wave.open(buffer, "wb") as out:
        out.setnchannels(1)
        out.setsampwidth(2)
        out.setframerate(8000)
        out.writeframes(b"\x10\x20" * 800)
    return buffer.getvalue()


WAV = wav_bytes()


def garbage(seed: int, size: int, line_ends: bool = True) -> bytes:
    """Reproducible random bytes without NUL, so that all of them are read."""
    data = random.Random(seed).randbytes(size).replace(b"\0", b"\x01")
    return data if line_ends else data.replace(b"\r", b"\x02").replace(b"\n", b"\x03")


@dataclass
class Run:
    """What a row's checks get to see."""
    test: "BadFilesTest"
    program: Program
    window: Window
    place: Rect  # outer geometry once settled

    def panel(self) -> tuple[int, int, int]:
        return self.window.pixel(*PANEL_POINT)


@dataclass
class Row:
    name: str
    ini: bytes | str | None = None  # bytes, FOLDER, DANGLING_LINK or None (no file)
    dat: bytes | str | None = None
    dat_name: bytes = b"kronalo.dat"
    report: bool = False  # one standard error report at start-up
    on_screen: Callable[[Run], None] | None = None
    ini_after: Callable[[Run, bytes], None] | None = None


def shows_defaults(run: Run) -> None:
    run.test.assertEqual(run.place, run.test.default_place(), "the place an empty settings file gives")
    run.test.assertEqual(run.panel(), GREEN, "the built-in panel colour")


def keeps_original_lines(original: bytes) -> Callable[[Run, bytes], None]:
    """The program's keys come after every byte it found there."""
    def check(run: Run, written: bytes) -> None:
        run.test.assertTrue(written.startswith(original), "the file's own bytes are kept in front")
        run.test.assertRegex(written[len(original):], rb"\[WinPos\]\r\nTop=\d+\r\nLeft=\d+\r\nMini=0\r\n")
    return check


def holds_lines(*lines: bytes) -> Callable[[Run, bytes], None]:
    """These lines stand in the written file in this order (other lines may come between)."""
    def check(run: Run, written: bytes) -> None:
        pattern = rb"(?:^|\r\n|\r|\n)" + rb".*?".join(re.escape(line) for line in lines)
        run.test.assertRegex(written, re.compile(pattern, re.S))
    return check


def at(left: int, top: int) -> Callable[[Run], None]:
    def check(run: Run) -> None:
        run.test.assertEqual((run.place.x, run.place.y), (left, top), "outer top-left at the stored place")
    return check


def top_at_but_left_default(top: int) -> Callable[[Run], None]:
    def check(run: Run) -> None:
        run.test.assertEqual(run.place.y, top)
        run.test.assertEqual(run.place.x, run.test.default_place().x, "Left of a second section is not read")
    return check


SETTINGS_GARBAGE = garbage(1, 64 * 1024) + b"\r\n"
SETTINGS_WITH_NUL = b"[Color]\r\nBack=255\0\r\nFont=\0\r\n"
FOUR_GB = (b"[WinPos]\r\nTop=4294967396\r\nLeft=-4294967296\r\nMini=4294967297\r\n"
           b"[Data]\r\nCountDown=4294967306\r\n"
           b"[Color]\r\nBack=4294934528\r\nFont=0x1000000FF\r\n")

ROWS = [
    # ---- the settings file
    Row("settings: binary garbage", ini=SETTINGS_GARBAGE,
        on_screen=shows_defaults, ini_after=keeps_original_lines(SETTINGS_GARBAGE)),
    Row("settings: NUL bytes in values", ini=SETTINGS_WITH_NUL, on_screen=shows_defaults,
        ini_after=holds_lines(b"[Color]\r\n", b"Back=32768\r\n", b"Font=0\r\n")),
    Row("settings: invalid UTF-8 and Shift-JIS values kept byte for byte",
        ini=b"[Wave]\r\nChime=\xff\xfe\xc3(.wav\r\nAlarm=" + SJIS_MESSAGE + b".wav\r\n",
        ini_after=holds_lines(b"Chime=\xff\xfe\xc3(.wav\r\n", b"Alarm=" + SJIS_MESSAGE + b".wav\r\n")),
    Row("settings: CR-only line ends", ini=b"[WinPos]\rTop=100\rLeft=200\rMini=0\r",
        on_screen=at(200, 100), ini_after=holds_lines(b"Top=100\r", b"Left=200\r", b"Mini=0\r")),
    Row("settings: keys repeated, the first counts",
        ini=b"[WinPos]\r\nTop=100\r\nTop=300\r\nLeft=200\r\nLeft=400\r\n", on_screen=at(200, 100),
        ini_after=holds_lines(b"Top=100\r\n", b"Top=300\r\n", b"Left=200\r\n", b"Left=400\r\n")),
    Row("settings: sections repeated, the first counts",
        ini=b"[WinPos]\r\nTop=100\r\n[WinPos]\r\nTop=300\r\nLeft=200\r\n", on_screen=top_at_but_left_default(100),
        ini_after=holds_lines(b"[WinPos]\r\n", b"Top=100\r\n", b"[WinPos]\r\n", b"Top=300\r\n", b"Left=200\r\n")),
    Row("settings: integers of 4 GB do not wrap", ini=FOUR_GB, on_screen=shows_defaults,
        ini_after=holds_lines(b"Mini=0\r\n", b"CountDown=0\r\n", b"Back=32768\r\n", b"Font=0\r\n")),
    # Without a settings file there is no data file to read or write either.
    Row("settings: a folder", ini=FOLDER, dat=b"08:00:00=a\n"),
    Row("settings: a dangling link", ini=DANGLING_LINK, dat=b"08:00:00=a\n"),

    # ---- the data file, at its default place beside the program
    # Nothing in these runs changes the list, so every file keeps its bytes.
    # One line: every rejected entry after the first is reported by a heartbeat
    # tick of its own, one report per press of OK.
    Row("data: binary garbage", ini=b"", dat=garbage(2, 256 * 1024, line_ends=False), report=True),
    Row("data: a 50 MB time text", ini=b"", dat=b"x" * FIFTY_MB + b"=m", report=True),
    Row("data: a 50 MB message", ini=b"", dat=b"08:00:00=" + b"m" * FIFTY_MB),
    # The list cannot carry what follows a NUL: no chime list, reported and kept.
    Row("data: a NUL byte", ini=b"", dat=b"09:00:00=b\r\n08:00:00=a\0\r\n07:00:00=c\r\n", report=True),
    Row("data: a WAV file", ini=b"[Data]\r\nFile=chime.wav\r\n", dat=WAV, dat_name=b"chime.wav", report=True,
        ini_after=holds_lines(b"File=chime.wav\r\n")),
    Row("data: invalid UTF-8", ini=b"", dat=b"08:00:00=\xff\xfe\xc3(\n"),
    Row("data: Shift-JIS name and message", ini=b"[Data]\r\nFile=" + SJIS_NAME + b"\r\n",
        dat=b"08:00:00=" + SJIS_MESSAGE + b"\r\n", dat_name=SJIS_NAME,
        ini_after=holds_lines(b"File=" + SJIS_NAME + b"\r\n")),
    Row("data: Shift-JIS time text", ini=b"", dat=SJIS_NOT_A_TIME + b"=x\r\n", report=True),
    Row("data: CR-only line ends", ini=b"", dat=b"09:00:00=b\r08:00:00=a\r"),
    Row("data: a folder", ini=b"", dat=FOLDER),
    Row("data: a dangling link", ini=b"", dat=DANGLING_LINK),
]


class BadFilesTest(unittest.TestCase):
    display: Display
    _default_place: Rect | None = None

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())

    def start(self) -> Program:
        program = self.enterContext(Program(self.display))
        return program

    def default_place(self) -> Rect:
        """Where an existing but empty settings file puts the window."""
        cls = type(self)
        if cls._default_place is None:
            program = self.start()
            program.write_ini("")
            program.start()
            cls._default_place = program.window(MAIN_CAPTION).settled_outer_geometry()
            program.window(MAIN_CAPTION).close()
            program.wait_exit()
        return cls._default_place

    def fail_with_log(self, program: Program, message: str):
        self.fail(f"{message}\nkronalo's output:\n{program.log()}")

    @staticmethod
    def put(path: Path, content: bytes | str) -> None:
        if content == FOLDER:
            path.mkdir()
        elif content == DANGLING_LINK:
            path.symlink_to(path.with_name("missing") / path.name)
        else:
            path.write_bytes(content)

    def check_left_alone(self, path: Path, content: str) -> None:
        if content == FOLDER:
            self.assertTrue(path.is_dir() and not path.is_symlink(), f"{path.name} is still a folder")
            self.assertEqual(list(path.iterdir()), [], "nothing was written into it")
        else:
            self.assertTrue(path.is_symlink(), f"{path.name} is still a link")
            self.assertEqual(os.readlink(path), str(path.with_name("missing") / path.name))

    def answer_report(self, program: Program) -> None:
        """Waits for the one error report of the start-up and presses Enter on it."""
        box = program.window(REPORT_TITLE, timeout=60)
        self.assertIn("_NET_WM_WINDOW_TYPE_DIALOG", box.atoms("_NET_WM_WINDOW_TYPE"), "a message box")
        self.assertEqual([w.id for w in program.windows()], [box.id], "the main window waits for it")
        geometry = box.client_geometry()
        self.assertLessEqual(geometry.width, self.display.width, "the report fits on the screen")
        self.assertLessEqual(geometry.height, self.display.height, "the report fits on the screen")
        self.display.run("xdotool", "windowactivate", "--sync", str(box.id))
        self.display.run("xdotool", "key", "Return")

    def run_row(self, row: Row) -> None:
        program = self.start()
        folder = program.folder
        dat_path = folder / os.fsdecode(row.dat_name)
        if row.ini is not None:
            self.put(program.ini_path, row.ini)
        if row.dat is not None:
            self.put(dat_path, row.dat)
        program.start()

        if row.report:
            self.answer_report(program)
        window = program.window(MAIN_CAPTION, timeout=60)
        stray = [w for w in program.windows() if re.search(REPORT_TITLE, w.title())]
        self.assertEqual(stray, [], "no other report is open")
        run = Run(self, program, window, window.settled_outer_geometry())
        if row.on_screen:
            row.on_screen(run)

        window.close()
        status = program.wait_exit(60)
        if status != 0:
            self.fail_with_log(program, f"exit status {status}")

        if isinstance(row.ini, str):
            self.check_left_alone(program.ini_path, row.ini)
        elif row.ini is not None and row.ini_after:
            row.ini_after(run, program.ini_path.read_bytes())
        if isinstance(row.dat, str):
            self.check_left_alone(dat_path, row.dat)
        elif row.dat is not None:
            written = dat_path.read_bytes()
            # assertEqual would print megabytes.
            self.assertTrue(written == row.dat, f"data file written back as {written[:200]!r}...")

    def test_hostile_files(self):
        for row in ROWS:
            with self.subTest(row.name):
                started = time.monotonic()
                self.run_row(row)
                # A row that takes long hides a slow path; say which one.
                print(f"{row.name}: {time.monotonic() - started:.1f} s", file=sys.stderr)


if __name__ == "__main__":
    unittest.main(verbosity=2)
