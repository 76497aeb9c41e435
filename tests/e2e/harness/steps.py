# SPDX-License-Identifier: GPL-3.0-or-later
"""What a person does at the keyboard and in the settings dialog."""

from __future__ import annotations

import contextlib
from collections.abc import Iterator

from .common import wait_until
from .display import Display
from .program import Program, Window

# Points of the main window in its X client coordinates, which include its own
# border around the form's client area: the normal layout at 96 dpi, each point
# well inside its control (times the scale at a higher density, see `scaled`).
MAIN_BORDER = 5
START_BUTTON = (MAIN_BORDER + 32, MAIN_BORDER + 72 + 32)  # btn_Start
RESET_BUTTON = (MAIN_BORDER + 64 + 32, MAIN_BORDER + 72 + 32)  # btn_Reset
ABOUT_BUTTON = (MAIN_BORDER + 160 + 16, MAIN_BORDER + 72 + 16)  # BitBtn4
SETTINGS_BUTTON = (MAIN_BORDER + 128 + 16, MAIN_BORDER + 104 + 16)  # BitBtn2
LAYOUT_BUTTON = (MAIN_BORDER + 160 + 16, MAIN_BORDER + 104 + 16)  # BitBtn3
# Inside the display panel Panel1, clear of its three labels: where its colour shows.
PANEL_POINT = (MAIN_BORDER + 155, MAIN_BORDER + 43)

# The settings dialog, driven as a user would: the main window's settings button,
# then keys along the dialog's tab order, which starts at its OK button.
SETTINGS_OK = (144 + 36, 352 + 12)
SETTINGS_ALARM_SOUND_TEST = (10 + 16 + 184 + 16, 25 + 21 + 152 + 16)  # BitBtn2 on the first page
SETTINGS_TITLE = r"^各種設定$"
# Where the tab widget puts its pages inside the dialog (the page control's own
# 8,0 included); the tab captions lie in the strip above.
SETTINGS_PAGE_ORIGIN = (10, 25)
SETTINGS_CHIME_TAB = (112, 11)
SETTINGS_ADD_BUTTON = (SETTINGS_PAGE_ORIGIN[0] + 8 + 288 + 28, SETTINGS_PAGE_ORIGIN[1] + 21 + 72 + 12)  # btn_Add
EDITOR_TITLE = r"^アラームの追加/編集$"


def scaled(point: tuple[int, int], scale: int) -> tuple[int, int]:
    """A point given at 96 dpi, at `scale` times the pixels."""
    return point[0] * scale, point[1] * scale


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
    """Clicks the settings button (at `scale` times its 96 dpi pixels); the dialog
    once it has the input focus."""
    main.click(*scaled(SETTINGS_BUTTON, scale))
    dialog = program.window(SETTINGS_TITLE, timeout=10)
    wait_active(dialog)
    return dialog


def confirm_settings(program: Program, dialog: Window, scale: int = 1) -> None:
    """Presses the dialog's OK button and waits for the dialog to close."""
    dialog.click(*scaled(SETTINGS_OK, scale))
    program.wait_closed(dialog)


def fill_alarm(display: Display, seconds: int, force_stop: bool, wave: str, minutes: int = 0) -> None:
    """On a dialog just opened for the first time: alarm on, 0 h `minutes` min `seconds` s, the sound file."""
    keys(display, "Tab", "Tab", "Tab", "space")                # Cancel, the pages, CheckBox1
    keys(display, "Tab", "Tab", "ctrl+a")                      # SpinEdit1, SpinEdit2
    type_text(display, str(minutes))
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

