# SPDX-License-Identifier: GPL-3.0-or-later
"""Times the whole program on a large chime data file: from launch to its first
mapped window, the longest wait between two changes of the caption clock while
a chime near the end of the list falls due every tick, and from the close
request to the process's end.

Each size runs twice: with the file in the order the program writes it (sorted)
and shuffled, as a file put together by other means may be.

usage: big_list.py KRONALO [ENTRIES ...]   (default 1000000)
"""

from __future__ import annotations

import datetime
import random
import sys
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "tests" / "e2e"))

from harness.common import wait_until  # noqa: E402
from harness.display import Display  # noqa: E402
from harness.program import Program, Window  # noqa: E402

WATCH_SECONDS = 6
# The users' own locale, whose collation the list is sorted by.
LOCALE = {"LANG": "ja_JP.UTF-8"}


def data_file(entries: int, shuffled: bool) -> bytes:
    """All but a thousand entries passed before the start; those thousand fall
    due ten a second from three seconds after it, so that from then on a chime
    fires at every tick, each near the end of the sorted list."""
    now = datetime.datetime.now()
    start = now.hour * 3600 + now.minute * 60 + now.second
    due = min(1000, entries)
    lines = []
    for i in range(entries - due):
        t = i * max(start - 10, 0) // max(entries - due, 1)
        lines.append(b"%02d:%02d:%02d=passed %d\r\n" % (t // 3600, t // 60 % 60, t % 60, i))
    for i in range(due):
        t = min(start + 3 + i // 10, 86399)
        lines.append(b"%02d:%02d:%02d=due %d\r\n" % (t // 3600, t // 60 % 60, t % 60, i))
    if shuffled:
        random.Random(7).shuffle(lines)
    else:
        lines.sort(key=bytes.lower)
    return b"".join(lines)


def longest_caption_wait(window: Window, seconds: float) -> float:
    """The longest time the caption clock (one change a second) kept one text."""
    end = time.monotonic() + seconds
    last, changed, longest = window.title(), time.monotonic(), 0.0
    while time.monotonic() < end:
        title = window.title()
        now = time.monotonic()
        if title != last:
            longest = max(longest, now - changed)
            last, changed = title, now
    return max(longest, time.monotonic() - changed)


def measure(display: Display, binary: Path, entries: int, shuffled: bool) -> dict:
    with Program(display, binary=binary, extra_env=LOCALE) as program:
        program.write_ini("")
        program.dat_path.write_bytes(data_file(entries, shuffled))
        launched = time.monotonic()
        program.start()
        window = wait_until(lambda: program.windows() or None, 600, "the first window", interval=0.01)[0]
        shown = time.monotonic() - launched
        if "_NET_WM_WINDOW_TYPE_DIALOG" in window.atoms("_NET_WM_WINDOW_TYPE"):  # the report of a file refused
            window.close()
            program.window(r"^Kronalo\[", 60).close()
            program.wait_exit(60)
            return {"window": shown, "caption": float("nan"), "close": float("nan"), "refused": True}
        wait = longest_caption_wait(window, WATCH_SECONDS)
        closing = time.monotonic()
        window.close()
        program.wait_exit(600)
        closed = time.monotonic() - closing
        return {"window": shown, "caption": wait, "close": closed, "refused": False}


def main() -> int:
    binary = Path(sys.argv[1])
    sizes = [int(a) for a in sys.argv[2:]] or [1000000]
    with Display() as display:
        measure(display, binary, 10, False)  # warm the caches
        print(f"{'entries':>9} {'order':>9} {'to window s':>12} {'caption wait s':>15} {'close s':>8}")
        for entries in sizes:
            for shuffled in (False, True):
                r = measure(display, binary, entries, shuffled)
                print(f"{entries:>9} {'shuffled' if shuffled else 'sorted':>9} {r['window']:>12.2f} "
                      f"{r['caption']:>15.2f} {r['close']:>8.2f}" + ("  (refused: the report is that window)"
                                                                     if r["refused"] else ""), flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
