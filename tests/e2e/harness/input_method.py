# SPDX-License-Identifier: GPL-3.0-or-later
"""A real Japanese input method on the test's display: IBus or Fcitx 5, each with Mozc.

Mozc's conversion server refuses to run as root, so under root the input
method, its session bus and the program that types through it run as the
unprivileged user `USER`; anyone else runs them as themselves. The input
method has a HOME of its own, so no conversion history and no setting of the
machine's users changes what it converts. A program gets `program_env` and
`user` and talks to it through Qt's input context for that input method
(`QT_IM_MODULE`).
"""

from __future__ import annotations

import os
import subprocess
from pathlib import Path

from .common import COMMAND_TIMEOUT, HarnessError, remove_dir, stop_process, temp_dir, wait_until, Service
from .display import Display

NOBODY = 65534
IBUS_MOZC_ENGINE = "/usr/lib/ibus-mozc/ibus-engine-mozc"
FCITX_MOZC_ADDON = "/usr/share/fcitx5/addon/mozc.conf"
# Qt 6's Fcitx 5 input context, from fcitx5-frontend-qt6: without it Qt falls
# back to plain keys and the user gets ASCII without a word why.
FCITX_QT6_CONTEXT = "/usr/lib/x86_64-linux-gnu/qt6/plugins/platforminputcontexts/libfcitx5platforminputcontextplugin.so"


class _InputMethod(Service):
    """What the two share: a user, a HOME and a session bus of their own, and the daemon's log."""

    module = ""  # QT_IM_MODULE, GTK_IM_MODULE and XMODIFIERS' name
    needed_files: tuple[str, ...] = ()
    toggle_keys: tuple[str, ...] = ()

    def __init__(self, display: Display):
        self.display = display
        self.user: int | None = NOBODY if os.geteuid() == 0 else None
        self.env: dict[str, str] = {}
        # What a program needs to reach the input method, for Program(extra_env=..., user=...).
        self.program_env: dict[str, str] = {}
        self.home: Path | None = None
        self._procs: list[subprocess.Popen] = []
        self._dir: Path | None = None

    @property
    def uid(self) -> int:
        return os.geteuid() if self.user is None else self.user

    def _ids(self) -> dict:
        return {} if self.user is None else dict(user=self.user, group=self.user, extra_groups=[])

    def _start(self) -> None:
        missing = [f for f in self.needed_files if not os.path.exists(f)]
        if missing:
            raise HarnessError(f"missing {', '.join(missing)} (scripts/deps.sh installs the input methods)")
        self._dir = temp_dir(f"kronalo-{self.module}-")
        self._dir.chmod(0o711)
        self.home = self._dir / "home"
        self.home.mkdir(mode=0o700)
        os.chown(self.home, self.uid, self.uid)
        home = str(self.home)
        self.env = dict(self.display.env, HOME=home, XDG_RUNTIME_DIR=home, XDG_CONFIG_HOME=f"{home}/config",
                        XDG_CACHE_HOME=f"{home}/cache", XDG_DATA_HOME=f"{home}/data", GSETTINGS_BACKEND="memory",
                        QT_IM_MODULE=self.module, GTK_IM_MODULE=self.module, XMODIFIERS=f"@im={self.module}")
        bus = self._spawn("bus.log", "dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1",
                          f"--address=unix:path={home}/bus", stdout=subprocess.PIPE)
        address = bus.stdout.readline().decode().strip()
        bus.stdout.close()
        if not address:
            raise HarnessError("dbus-daemon gave no address")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address
        self.program_env = {name: self.env[name] for name in
                            ("DBUS_SESSION_BUS_ADDRESS", "QT_IM_MODULE", "GTK_IM_MODULE", "XMODIFIERS")}
        self._launch()

    def _spawn(self, log_name: str, *args: str, stdout=None) -> subprocess.Popen:
        assert self._dir is not None
        with open(self._dir / log_name, "wb") as log:
            proc = subprocess.Popen(list(args), env=self.env, stdin=subprocess.DEVNULL,
                                    stdout=stdout if stdout is not None else log, stderr=log, **self._ids())
        self._procs.append(proc)
        return proc

    def run(self, *args: str, check: bool = True) -> str:
        result = subprocess.run(list(args), env=self.env, capture_output=True, timeout=COMMAND_TIMEOUT,
                                stdin=subprocess.DEVNULL, **self._ids())
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed ({result.returncode}): "
                               f"{result.stderr.decode(errors='replace').strip()} {self.log()}")
        return result.stdout.decode("utf-8", "replace")

    def log(self) -> str:
        try:
            return (self._dir / "daemon.log").read_text(errors="replace")[-2000:]
        except (OSError, TypeError):
            return ""

    def _alive(self) -> bool:
        if any(proc.poll() is not None for proc in self._procs):
            raise HarnessError(f"the {self.module} daemon or its bus ended: {self.log()}")
        return True

    def __exit__(self, *exc) -> None:
        for proc in reversed(self._procs):
            stop_process(proc)
        if self._dir is not None:
            remove_dir(self._dir)


class IBusMozc(_InputMethod):
    """ibus-daemon with Mozc as its engine. `Zenkaku_Hankaku` turns Japanese on and off."""

    module = "ibus"
    tools = ("ibus-daemon", "ibus", "dbus-daemon")
    needed_files = (IBUS_MOZC_ENGINE,)
    toggle_keys = ("Zenkaku_Hankaku",)

    def _launch(self) -> None:
        # The engines are read afresh, since the machine's cache may predate Mozc.
        self._spawn("daemon.log", "ibus-daemon", "--xim", "--replace", "--panel", "disable", "--cache", "refresh")
        # Asked again until the daemon, once its bus is up, names Mozc as its
        # engine (`ibus engine NAME` exits with 1 even when it has set it).
        wait_until(lambda: self._alive() and self._set_engine(), 20, "ibus-daemon to take Mozc as its engine")
        # Clients find the daemon through the file it writes under its own
        # XDG_CONFIG_HOME; a program whose XDG_CONFIG_HOME is elsewhere is told
        # where that file is (Qt's IBus context reads it, not IBUS_ADDRESS).
        assert self.home is not None
        files = list((self.home / "config" / "ibus" / "bus").glob("*"))
        if len(files) != 1:
            raise HarnessError(f"ibus-daemon wrote no one address file: {files}")
        self.program_env["IBUS_ADDRESS_FILE"] = str(files[0])

    def _set_engine(self) -> bool:
        self.run("ibus", "engine", "mozc-jp", check=False)
        return self.run("ibus", "engine", check=False).strip() == "mozc-jp"


class FcitxMozc(_InputMethod):
    """Fcitx 5 with a profile of US keyboard and Mozc, Mozc the default, as its
    configuration tool writes it when a user adds Mozc. `ctrl+space` toggles."""

    module = "fcitx"
    tools = ("fcitx5", "fcitx5-remote", "dbus-daemon")
    needed_files = (FCITX_MOZC_ADDON, FCITX_QT6_CONTEXT)
    toggle_keys = ("ctrl+space",)

    def _launch(self) -> None:
        assert self.home is not None
        self.run("mkdir", "-p", f"{self.home}/config/fcitx5")
        self.run("sh", "-c", f"cat > '{self.home}/config/fcitx5/profile'" + " <<'EOF'\n"
                 "[Groups/0]\nName=Default\nDefault Layout=us\nDefaultIM=mozc\n\n"
                 "[Groups/0/Items/0]\nName=keyboard-us\nLayout=\n\n"
                 "[Groups/0/Items/1]\nName=mozc\nLayout=\n\n"
                 "[GroupOrder]\n0=Default\nEOF\n")
        self._spawn("daemon.log", "fcitx5", "--replace")
        # fcitx5-remote answers the state of the focused window (0 without one)
        # once Fcitx is on the bus.
        wait_until(lambda: self._alive() and self._answers(), 20, "fcitx5 to answer")

    def _answers(self) -> bool:
        try:
            return self.run("fcitx5-remote").strip() in ("0", "1", "2")
        except HarnessError:
            return False
