# SPDX-License-Identifier: GPL-3.0-or-later
"""The system's time zone changed while the program runs: the caption clock and the
chimes follow it within a few seconds, without a restart.

The program runs in a mount namespace of its own (as root), where a zone file is
bind-mounted over /etc/localtime; mounting another one there changes the zone
for the program alone, as replacing /etc/localtime does for a whole system."""

from __future__ import annotations

import datetime
import os
import re
import shutil
import subprocess
import tempfile
import time
import unittest
from pathlib import Path

from harness.common import COMMAND_TIMEOUT, HarnessError, require_tools, wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.sound import RECORDER_CLOCK_ERROR, find_sounds, recording_clock, SoundServer, SoundTestCase

CAPTION = re.compile(r"^Kronalo\[(\d+):(\d\d):(\d\d)\]$")
ZONEINFO = Path("/usr/share/zoneinfo/Etc")
# How far east the zone moves, in hours.
JUMP_HOURS = 8
# The new zone's chime is due this long after the change.
CHIME_LEAD = 10


def zone_name(hours_east: int) -> str:
    # The POSIX-style names count the other way: Etc/GMT-9 is nine hours east of UTC.
    return "GMT" if hours_east == 0 else f"GMT{-hours_east:+d}"


def local(hours_east: int) -> datetime.datetime:
    return datetime.datetime.now(datetime.timezone.utc).replace(tzinfo=None) + datetime.timedelta(hours=hours_east)


def seconds_of_day(t: datetime.datetime) -> int:
    return t.hour * 3600 + t.minute * 60 + t.second


class ZoneProgram(Program):
    """The program with /etc/localtime of its own, in a private mount namespace."""

    def __init__(self, display: Display, sound: SoundServer, zone: Path):
        super().__init__(display, sound=sound)
        self._zone = zone

    def start(self) -> "ZoneProgram":
        # unshare and sh each exec the next, so the program keeps the pid started here.
        script = 'mount --bind "$1" /etc/localtime && shift && exec "$@"'
        with open(self.folder / "program.log", "wb") as log:
            self.proc = subprocess.Popen(
                ["unshare", "--mount", "--propagation", "private", "sh", "-c", script, "sh", str(self._zone),
                 str(self.path)], cwd=self.folder, env=self.env(), stdin=subprocess.DEVNULL, stdout=log,
                stderr=subprocess.STDOUT)
        return self

    def change_zone(self, zone: Path) -> None:
        assert self.proc is not None
        subprocess.run(["nsenter", "-t", str(self.proc.pid), "-m", "mount", "--bind", str(zone), "/etc/localtime"],
                       check=True, capture_output=True, timeout=COMMAND_TIMEOUT)


class TimeZoneTest(SoundTestCase):
    @classmethod
    def setUpClass(cls):
        require_tools("unshare", "nsenter", "mount")
        if os.geteuid() != 0:
            raise HarnessError("a private mount namespace needs root")
        super().setUpClass()
        cls.tone = cls.tone_file("tone 440.wav", 440, 0.3)
        # Copies: a zone mounted over the system's own file must not change the next one's source.
        folder = tempfile.TemporaryDirectory(prefix="kronalo-zones-")
        cls.addClassCleanup(folder.cleanup)
        cls.zones = Path(folder.name)

    def zone_file(self, hours_east: int) -> Path:
        source = ZONEINFO / zone_name(hours_east)
        if not source.is_file():
            raise HarnessError(f"no zone file {source} (tzdata)")
        copy = self.zones / zone_name(hours_east)
        shutil.copyfile(source, copy)
        return copy

    def caption_seconds(self, window: Window) -> int | None:
        match = CAPTION.match(window.title())
        return None if match is None else int(match[1]) * 3600 + int(match[2]) * 60 + int(match[3])

    def wait_for_clock(self, window: Window, hours_east: int, timeout: float, what: str) -> None:
        def shows_it():
            shown = self.caption_seconds(window)
            expected = seconds_of_day(local(hours_east))
            return shown is not None and abs(shown - expected) <= 2
        wait_until(shows_it, timeout, f"the caption to show {what}")

    def test_the_clock_and_the_chimes_follow_a_new_zone(self):
        # Both zones' times of day well inside the day, so nothing wraps at midnight.
        old = next(k for k in range(-12, 14 - JUMP_HOURS + 1) if 3 <= local(k).hour <= 10)
        new = old + JUMP_HOURS
        with ZoneProgram(self.display, self.sound, self.zone_file(old)) as program:
            # Ahead in the old zone and so the next chime at start, long past in the new one.
            passed = (local(old) + datetime.timedelta(hours=1)).replace(microsecond=0)
            due = (local(new) + datetime.timedelta(seconds=CHIME_LEAD + 5)).replace(microsecond=0)
            program.write_ini(f"[Data]\nFile=\n[Wave]\nChime={self.tone}\n")
            program.dat_path.write_bytes(f"{passed:%H:%M:%S}=old\r\n{due:%H:%M:%S}=new\r\n".encode())
            program.start()
            window = program.settled_window()
            self.wait_for_clock(window, old, 3, "the old zone's time")

            with self.sound.record() as recording:
                recorded_from = recording_clock(recording)
                program.change_zone(self.zone_file(new))
                self.wait_for_clock(window, new, 5, "the new zone's time")
                # The new zone's chime rings at its time, and nothing before it.
                chime = time.time() + (due - local(new)).total_seconds()
                self.assertGreater(chime, time.time() + 2, "the chime must still be ahead; start-up was slow")
                time.sleep(max(0.0, chime - time.time()) + 2)
                recording.stop()

            sounds = find_sounds(recording.samples(), recording.rate)
            self.assertEqual(len(sounds), 1, f"one chime, the new zone's: {sounds}\n{program.log()}")
            onset = recorded_from + sounds[0].start
            self.assertGreater(onset, chime - RECORDER_CLOCK_ERROR, "rang before its time in the new zone")
            self.assertLess(onset, chime + 0.8, "rang late")
            self.assertTrue(program.running(), program.log())


if __name__ == "__main__":
    unittest.main(verbosity=2)
