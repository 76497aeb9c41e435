# SPDX-License-Identifier: GPL-3.0-or-later
"""Runs one command on a private X display, a private sound server, or both.

    PYTHONPATH=tests/e2e python3 -m harness [--display [--screen WxH]] [--sound] COMMAND [ARGS...]

With --display the command gets DISPLAY (openbox already managing it), a HOME
and XDG folders of its own and LANG=C.UTF-8; with --sound it gets PULSE_SERVER
for a server whose null sink "null" can be recorded with `parec -d null.monitor`. The exit status is the
command's; 1 with a message when the display or the sound server cannot start
(a missing tool included). Both are stopped and their folders removed afterwards,
also when this process gets SIGTERM, SIGINT or SIGHUP.
"""

from __future__ import annotations

import argparse
import contextlib
import os
import signal
import subprocess
import sys

from .common import HarnessError
from .display import SCREEN_HEIGHT, SCREEN_WIDTH, Display
from .sound import SoundServer


class _Stopped(Exception):
    def __init__(self, sig: int):
        super().__init__(sig)
        self.sig = sig


def _raise_stopped(sig, _frame):
    raise _Stopped(sig)


def _end(child: subprocess.Popen) -> None:
    """The command is ended before its display: SIGTERM, then SIGKILL after 10 s."""
    if child.poll() is None:
        child.terminate()
        try:
            child.wait(10)
        except subprocess.TimeoutExpired:
            child.kill()
            child.wait()


def _screen(text: str) -> tuple[int, int]:
    width, sep, height = text.partition("x")
    if not (sep and width.isdigit() and height.isdigit()):
        raise argparse.ArgumentTypeError(f"not WIDTHxHEIGHT: {text!r}")
    return int(width), int(height)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(prog="python3 -m harness", description=__doc__.split("\n")[0])
    parser.add_argument("--display", action="store_true", help="start Xvfb with openbox")
    parser.add_argument("--sound", action="store_true", help="start PulseAudio with a null sink")
    parser.add_argument("--screen", type=_screen, default=(SCREEN_WIDTH, SCREEN_HEIGHT), metavar="WxH")
    parser.add_argument("command", nargs=argparse.REMAINDER)
    args = parser.parse_args(argv)
    if args.command[:1] == ["--"]:
        args.command = args.command[1:]
    if not args.command:
        parser.error("no command given")
    if not (args.display or args.sound):
        parser.error("give --display, --sound or both")

    for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        signal.signal(sig, _raise_stopped)
    try:
        with contextlib.ExitStack() as stack:
            env = dict(os.environ)
            if args.display:
                env = dict(stack.enter_context(Display(*args.screen)).env)
            if args.sound:
                env.update(stack.enter_context(SoundServer()).env)
            child = subprocess.Popen(args.command, env=env)
            stack.callback(_end, child)
            return child.wait()
    except (HarnessError, TimeoutError) as error:
        print(f"harness: {error}", file=sys.stderr)
        return 1
    except _Stopped as stop:
        return 128 + stop.sig
    except OSError as error:
        print(f"harness: {error}", file=sys.stderr)
        return 127


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
