#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Screenshots of the program's six windows at 96 and 192 dpi, and their comparison.

    window_shots.py shoot BINARY FOLDER     one PNG per window, page and state into FOLDER
    window_shots.py compare BEFORE AFTER    identical/different per image; exit 1 on any difference
    window_shots.py store BINARY [FOLDER]   the software centre's screenshots, into resources/screenshots/
                                            unless told: timing with an alarm and chimes, and the settings

Each shot holds the client area of one window only (the frame's title shows the
time of day). What changes by itself is shot so that it compares: the notice's
two blink phases and the cursor's on and off are each kept as a set of distinct
images (named by their content), and the countdown as the last three digits it
shows. A window is shot with the pointer away from it, so nothing is hovered.
"""

from __future__ import annotations

import ctypes
import ctypes.util
import hashlib
import struct
import sys
import time
import zlib
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))

from harness.common import HarnessError, wait_until  # noqa: E402
from harness.display import Display, Screenshot  # noqa: E402
from harness.program import Program, Window  # noqa: E402
from harness.steps import (ABOUT_BUTTON, SETTINGS_CHIME_TAB, START_BUTTON, confirm_settings, fill_alarm,  # noqa: E402
                           keys, open_settings, scaled, wait_active)

# Large enough that no window overlaps another at 192 dpi: the main window sits
# in the bottom-right corner, the others in the middle.
SCREEN = (1600, 1200)


def set_dpi(display: Display, dpi: int) -> None:
    display.run("xprop", "-root", "-f", "RESOURCE_MANAGER", "8s", "-set", "RESOURCE_MANAGER",
                f"Xft.dpi:\t{dpi}\n")


def write_png(path: Path, shot: Screenshot) -> None:
    raw = b"".join(b"\0" + shot._data[y * shot.width * 3:(y + 1) * shot.width * 3] for y in range(shot.height))

    def chunk(kind: bytes, data: bytes) -> bytes:
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", shot.width, shot.height, 8, 2, 0, 0, 0))
                     + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


class _XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.POINTER(ctypes.c_ubyte)), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int), ("bitmap_pad", ctypes.c_int),
                ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int), ("bits_per_pixel", ctypes.c_int)]


_x11 = None
_connections: dict[str, int] = {}


def _connection(display: Display) -> int:
    """One Xlib connection per display: ImageMagick's import takes up to half a
    second a shot on a busy machine, too slow for a countdown's one digit a second."""
    global _x11
    if _x11 is None:
        _x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
        _x11.XOpenDisplay.restype = ctypes.c_void_p
        _x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
        _x11.XGetImage.restype = ctypes.POINTER(_XImage)
        _x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                   ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        _x11.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_void_p]
        _x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _x11.XSetErrorHandler.argtypes = [ctypes.c_void_p]
        # An unmapped window is an X error; the default handler would end this process.
        global _ignore_errors
        _ignore_errors = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda d, e: 0)
        _x11.XSetErrorHandler(_ignore_errors)
    if display.name not in _connections:
        handle = _x11.XOpenDisplay(display.name.encode())
        if not handle:
            raise HarnessError(f"cannot open display {display.name}")
        _connections[display.name] = handle
    return _connections[display.name]


def _disconnect(display: Display) -> None:
    handle = _connections.pop(display.name, None)
    if handle:
        _x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
        _x11.XCloseDisplay(handle)


def capture(window: Window) -> Screenshot:
    """The window's client area as the screen shows it, in RGB."""
    dpy = _connection(window.display)
    attributes = (ctypes.c_int * 64)()  # XWindowAttributes begins with x, y, width, height
    if not _x11.XGetWindowAttributes(dpy, window.id, attributes):
        raise HarnessError(f"{window} is gone")
    width, height = attributes[2], attributes[3]
    image = _x11.XGetImage(dpy, window.id, 0, 0, width, height, 0xFFFFFFFF, 2)  # ZPixmap
    _x11.XSync(dpy, 0)
    if not image:
        raise HarnessError(f"{window} could not be read (unmapped?)")
    im = image.contents
    if im.bits_per_pixel != 32 or im.byte_order != 0:
        raise HarnessError(f"unexpected image format: {im.bits_per_pixel} bpp, order {im.byte_order}")
    raw = ctypes.string_at(im.data, im.bytes_per_line * im.height)
    rgb = bytearray(width * height * 3)
    for y in range(height):
        row = raw[y * im.bytes_per_line:y * im.bytes_per_line + width * 4]
        out = y * width * 3
        rgb[out:out + width * 3:3] = row[2::4]
        rgb[out + 1:out + width * 3:3] = row[1::4]
        rgb[out + 2:out + width * 3:3] = row[0::4]
    _x11.XFree(im.data)
    _x11.XFree(image)
    return Screenshot(width, height, bytes(rgb))


def digest(shot: Screenshot) -> str:
    return hashlib.sha256(struct.pack(">II", shot.width, shot.height) + shot._data).hexdigest()[:12]


def pointer_away(display: Display) -> None:
    display.run("xdotool", "mousemove", "0", "0")


def stable_states(window: Window, seconds: float) -> dict[str, Screenshot]:
    """The distinct images the window shows during `seconds`, each seen twice in a row.

    Twice in a row keeps out a capture taken in the middle of a repaint."""
    states: dict[str, Screenshot] = {}
    last = None
    end = time.monotonic() + seconds
    while time.monotonic() < end or not states:
        shot = capture(window)
        key = digest(shot)
        if key == last:
            states[key] = shot
        last = key
        time.sleep(0.02)
    return states


def save_states(folder: Path, name: str, states: dict[str, Screenshot]) -> None:
    for key, shot in sorted(states.items()):
        suffix = "" if len(states) == 1 else f"-{key}"
        write_png(folder / f"{name}{suffix}.png", shot)


def shoot_window(folder: Path, name: str, window: Window, seconds: float = 1.3) -> None:
    pointer_away(window.display)
    window.settled_outer_geometry()
    time.sleep(0.3)  # the first paint after the last move
    save_states(folder, name, stable_states(window, seconds))


def shoot_dpi(display: Display, binary: Path, folder: Path, dpi: int) -> None:
    scale = dpi // 96
    set_dpi(display, dpi)

    with Program(display, binary=binary) as program:
        main = program.start().window()
        shoot_window(folder, "main", main)

        main.click(*scaled(ABOUT_BUTTON, scale))
        about = program.window(r"^About$", timeout=10)
        wait_active(about)
        shoot_window(folder, "about", about)
        keys(display, "Escape")
        program.wait_closed(about)

        dialog = open_settings(program, main, scale)
        shoot_window(folder, "settings-basic", dialog)
        keys(display, "Tab", "Tab", "Right")  # Cancel, the page tabs, the next page
        shoot_window(folder, "settings-chime", dialog)
        # CHK_Chime, ListBox1, ed_DataFile, Button1, btn_Add
        keys(display, "Tab", "Tab", "Tab", "Tab", "Tab", "space")
        editor = program.window(r"^アラームの追加/編集$", timeout=10)
        wait_active(editor)
        shoot_window(folder, "chime-entry", editor)  # it does not answer Escape; the program's end closes it

    with Program(display, binary=binary) as program:
        main = program.start().settled_window()
        dialog = open_settings(program, main, scale)
        fill_alarm(display, 1, force_stop=True, wave="")
        confirm_settings(program, dialog, scale)
        main.click(*scaled(START_BUTTON, scale))
        notice = program.window(r"^Time Over!$", timeout=10)
        # Both blink phases: the notice changes every 500 ms.
        pointer_away(display)
        notice.settled_outer_geometry()
        states = {}
        wait_until(lambda: states.update(stable_states(notice, 1.2)) or len(states) >= 2, 10,
                           "both blink phases of the notice")
        save_states(folder, "notice", states)

    with Program(display, binary=binary) as program:
        program.write_ini("[Data]\nCountDown=5\n")
        main = program.start().settled_window()
        main.click(*scaled(START_BUTTON, scale))
        countdown = program.window(r"^CountDown$", timeout=10)
        pointer_away(display)
        # The digits in the order shown, each once it is painted whole.
        sequence: list[Screenshot] = []
        last = None
        while True:
            try:
                shot = capture(countdown)
            except HarnessError:
                break  # closed between the check and the capture
            key = digest(shot)
            if key == last and (not sequence or digest(sequence[-1]) != key):
                sequence.append(shot)
            last = key
            time.sleep(0.02)
        # The window may be found a second late on a busy machine: the last three
        # digits are the ones every run sees.
        if len(sequence) < 3:
            raise HarnessError(f"only {len(sequence)} countdown digits seen")
        for left, shot in zip((3, 2, 1), sequence[-3:]):
            write_png(folder / f"countdown-{left}.png", shot)


def shoot(binary: Path, out: Path) -> None:
    for dpi in (96, 192):
        folder = out / f"{dpi}dpi"
        folder.mkdir(parents=True, exist_ok=True)
        for old in folder.glob("*.png"):
            old.unlink()
        with Display(*SCREEN) as display:
            try:
                shoot_dpi(display, binary, folder, dpi)
            finally:
                _disconnect(display)
        print(f"{folder}: {', '.join(sorted(p.name for p in folder.glob('*.png')))}")


def settled_capture(window: Window) -> Screenshot:
    """One image of a window that changes by itself, the same in two captures in a row."""
    last = None
    while True:
        shot = capture(window)
        if last is not None and digest(shot) == digest(last):
            return shot
        last = shot
        time.sleep(0.01)


def store(binary: Path, folder: Path) -> None:
    """The screenshots the AppStream metadata shows, at 192 dpi (a software centre
    shows them large): the main window timing with an alarm and a chime ahead, and
    both pages of the settings dialog, the alarm's and the chime list."""
    folder.mkdir(parents=True, exist_ok=True)
    # Chimes ahead of now, on the minute, as an exam's would be.
    start = (int(time.time()) // 300 + 1) * 300
    chimes = [(start + minutes * 60, message) for minutes, message in
              ((10, "残り 5 分です"), (15, "終了です。保存してください"), (20, "次の問題を始めます"))]
    lines = [time.strftime("%H:%M:%S", time.localtime(at)) + "=" + message for at, message in chimes]
    with Display(*SCREEN) as display:
        try:
            set_dpi(display, 192)
            with Program(display, binary=binary) as program:
                # A data file where a user keeps one; the field shows the end of its path.
                data = program.folder.parent / "Documents" / "ワープロ検定" / "練習用チャイム.dat"
                data.parent.mkdir(parents=True)
                data.write_bytes(("\r\n".join(lines) + "\r\n").encode("utf-8"))
                program.write_ini(f"[Data]\nFile={data}\n")
                main = program.start().settled_window()
                dialog = open_settings(program, main, 2)
                fill_alarm(display, 0, force_stop=True, wave="", minutes=15)
                keys(display, "Tab")  # away from the sound file's field, so no cursor blinks
                pointer_away(display)
                time.sleep(0.5)
                write_png(folder / "settings.png", settled_capture(dialog))
                dialog.click(*scaled(SETTINGS_CHIME_TAB, 2))
                pointer_away(display)
                time.sleep(0.5)
                write_png(folder / "chime-list.png", settled_capture(dialog))
                confirm_settings(program, dialog, 2)
                main.click(*scaled(START_BUTTON, 2))
                pointer_away(display)
                time.sleep(2.5)
                write_png(folder / "main-window.png", settled_capture(main))
        finally:
            _disconnect(display)
    print(f"{folder}: main-window.png, settings.png, chime-list.png")


def compare(before: Path, after: Path) -> int:
    names = sorted({p.relative_to(before) for p in before.rglob("*.png")}
                   | {p.relative_to(after) for p in after.rglob("*.png")})
    different = 0
    for name in names:
        a, b = before / name, after / name
        if not a.exists() or not b.exists():
            verdict = "only before" if a.exists() else "only after"
        elif a.read_bytes() == b.read_bytes():
            verdict = "identical"
        else:
            verdict = "different"
        different += verdict != "identical"
        print(f"{verdict:12} {name}")
    print(f"{len(names) - different} of {len(names)} identical")
    return 1 if different else 0


def main(argv: list[str]) -> int:
    if len(argv) == 3 and argv[0] == "shoot":
        shoot(Path(argv[1]).resolve(), Path(argv[2]))
        return 0
    if len(argv) == 3 and argv[0] == "compare":
        return compare(Path(argv[1]), Path(argv[2]))
    if len(argv) in (2, 3) and argv[0] == "store":
        default = Path(__file__).resolve().parents[2] / "resources" / "screenshots"
        store(Path(argv[1]).resolve(), Path(argv[2]) if len(argv) == 3 else default)
        return 0
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
