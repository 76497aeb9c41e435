# SPDX-License-Identifier: GPL-3.0-or-later
"""Drives the real kronalo binary on a private X display.

Everything here is a context manager that cleans up its processes and folders,
also when a test fails half-way. Only the standard library is used; the X and
sound work is done by the command-line tools that scripts/deps.sh installs. A
missing tool raises an error rather than skipping: a skipped end-to-end test
would hide a broken set-up.

The parts: common (errors, waiting, scratch folders), display (Xvfb and
openbox, and the keys its server holds down), sound (PulseAudio with a null
sink, recordings, tones), bus (a D-Bus session bus), accessibility (an AT-SPI
bus with a screen reader announced), screen_reader (Orca itself on that bus,
its speech written to a file), program (the binary in a folder of its own and
its windows), steps (keys, a key held down, and the settings dialog as a person
uses them). Case files import the package and use the names below;
`python3 -m harness` runs any command on a display of its own (see
__main__.py).

Environment:
  KRONALO            path of the built kronalo binary (required by Program)
  KRONALO_E2E_KEEP   when set, temporary folders are kept and their paths printed
"""

from .common import COMMAND_TIMEOUT, HarnessError, require_tools, wait_until
# The underscored helpers stay reachable as harness._name, as they were before the split.
from .common import _remove_dir, _stop_process, _temp_dir  # noqa: F401
from .bus import SessionBus
from .accessibility import AccessibilityBus
from .screen_reader import ScreenReader
from .display import SCREEN_HEIGHT, SCREEN_WIDTH, X_TOOLS, Display, Screenshot
from .program import SOUND_MODULE, Program, Rect, Window, kronalo_binary
from .program import _unescape_xprop  # noqa: F401
from .sound import (SOUND_TOOLS, Recording, Sound, SoundServer, SoundTestCase, find_sounds, recording_clock,
                    write_tone_wav)
from .steps import (MAIN_BORDER, SETTINGS_ALARM_SOUND_TEST, SETTINGS_BUTTON, SETTINGS_OK, SETTINGS_TITLE,
                    add_chime, confirm_settings, fill_alarm, hold_key, keys, open_settings, type_text,
                    wait_active)

__all__ = [
    "COMMAND_TIMEOUT", "HarnessError", "require_tools", "wait_until",
    "SCREEN_HEIGHT", "SCREEN_WIDTH", "X_TOOLS", "Display", "Screenshot",
    "SOUND_MODULE", "Program", "Rect", "Window", "kronalo_binary",
    "SessionBus", "AccessibilityBus", "ScreenReader",
    "SOUND_TOOLS", "Recording", "Sound", "SoundServer", "SoundTestCase", "find_sounds", "recording_clock",
    "write_tone_wav",
    "MAIN_BORDER", "SETTINGS_ALARM_SOUND_TEST", "SETTINGS_BUTTON", "SETTINGS_OK", "SETTINGS_TITLE",
    "add_chime", "confirm_settings", "fill_alarm", "hold_key", "keys", "open_settings", "type_text", "wait_active",
]
