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
its windows), steps (the main window's click points, keys, a key held down, and
the settings dialog as a person uses them), startup (the X11 startup
notification a launcher sends). Case files import each name from its part
(`from harness.program import Program`); the package itself exports nothing.
`python3 -m harness` runs any command on a display of its own (see
__main__.py).

Environment:
  KRONALO            path of the built kronalo binary (required by Program)
  KRONALO_E2E_KEEP   when set, temporary folders are kept and their paths printed
"""
