# SPDX-License-Identifier: GPL-3.0-or-later
"""What a person does at the keyboard and in the settings dialog."""

from __future__ import annotations

import contextlib
from collections.abc import Iterator

from .common import wait_until
from .display import Display
from .program import Program, Window

# The settings dialog, driven as a user would: the main window's settings button,
# then keys along the dialog's tab order, which starts at its OK button.

MAIN_BORDER = 5  # the main window's own border around the form's client area
SETTINGS_BUTTON = (MAIN_BORDER + 128 + 16, MAIN_BORDER + 104 + 16)
SETTINGS_OK = (144 + 36, 352 + 12)
SETTINGS_ALARM_SOUND_TEST = (10 + 16 + 184 + 16, 25 + 21 + 152 + 16)  # BitBtn2 on the first page
SETTINGS_TITLE = r"^各種設定$"
# Where the tab widget puts its pages inside the dialog (the page control's own
# 8,0 included); the tab captions lie in the strip above.
SETTINGS_PAGE_ORIGIN = (10, 25)
SETTINGS_CHIME_TAB = (112, 11)
SETTINGS_ADD_BUTTON = (SETTINGS_PAGE_ORIGIN[0] + 8 + 288 + 28, SETTINGS_PAGE_ORIGIN[1] + 21 + 72 + 12)  # btn_Add
EDITOR_TITLE = r"^アラームの追加/編集$"


def keys(display: Display, *names: str) -> None:
    """Key presses for the window that has the input focus; each is released again."""
    for name in names:
        display.run("xdotool", "key", name)
    display.require_keys_up()


@contextlib.contextmanager
def hold_key(display: Display, name: str) -> Iterator[None]:
    """Holds one key down, as a finger resting on it would: the X server repeats it
    into whichever window has the focus, until the block ends."""
    display.held_keys.add(name)
    display.run("xdotool", "keydown", name)
    try:
        yield
    finally:
        display.run("xdotool", "keyup", name)
        display.held_keys.discard(name)


def type_text(display: Display, text: str) -> None:
    display.run("xdotool", "type", "--delay", "20", text)


def wait_active(window: Window, timeout: float = 5) -> None:
    wait_until(lambda: window.display.run("xdotool", "getactivewindow").strip() == str(window.id),
               timeout, f"{window} to take the input focus")


def open_settings(program: Program, main: Window, scale: int = 1) -> Window:
    """Clicks the settings button (at `scale` times the design's pixels); the dialog
    once it has the input focus."""
    main.click(SETTINGS_BUTTON[0] * scale, SETTINGS_BUTTON[1] * scale)
    dialog = program.window(SETTINGS_TITLE, timeout=10)
    wait_active(dialog)
    return dialog


def confirm_settings(program: Program, dialog: Window, scale: int = 1) -> None:
    """Presses the dialog's OK button and waits for the dialog to close."""
    dialog.click(SETTINGS_OK[0] * scale, SETTINGS_OK[1] * scale)
    program.wait_closed(dialog)


def fill_alarm(display: Display, seconds: int, force_stop: bool, wave: str) -> None:
    """On a dialog just opened for the first time: alarm on, 0 h 0 min `seconds` s, the sound file."""
    keys(display, "Tab", "Tab", "Tab", "space")                # Cancel, the pages, CheckBox1
    keys(display, "Tab", "Tab", "ctrl+a")                      # SpinEdit1, SpinEdit2
    type_text(display, "0")
    keys(display, "Tab", "ctrl+a")                             # SpinEdit3
    type_text(display, str(seconds))
    keys(display, "Tab", *(["space"] if force_stop else []))   # CheckBox2
    keys(display, "Tab", "ctrl+a")                             # ED_Alarm
    if wave:
        type_text(display, wave)


def add_chime(program: Program, dialog: Window, time_text: str, message: str) -> None:
    """In the open settings dialog: the chime page, 追加, the entry typed and confirmed with Return."""
    dialog.click(*SETTINGS_CHIME_TAB)
    dialog.click(*SETTINGS_ADD_BUTTON)
    editor = program.window(EDITOR_TITLE, timeout=5)
    wait_active(editor)
    type_text(program.display, time_text)
    keys(program.display, "Tab")
    type_text(program.display, message)
    keys(program.display, "Return")
    program.wait_closed(editor)  # on a valid time
    wait_active(dialog)

