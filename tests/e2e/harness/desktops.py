# SPDX-License-Identifier: GPL-3.0-or-later
"""The desktops people run, each started headless as an ordinary user in namespaces of its own.

GNOME Shell and KWin run as Wayland compositors with Xwayland, as their
sessions do; Xfce (xfwm4 with xfce4-panel) and openbox manage an Xvfb display.
Each session has its own mount and network namespaces, so its X display, its
/tmp and its abstract sockets are invisible to the rest of the machine, its own
session bus, an empty system bus, and its own PulseAudio with a null sink.
Commands run inside it as the same user with `Desktop.run`/`Desktop.popen`;
paths inside it lie under its private /tmp, which the test reads from outside
through `Desktop.outside`.
"""

from __future__ import annotations

import glob
import os
import re
import shutil
import signal
import subprocess
import threading
import time
from pathlib import Path

from .common import COMMAND_TIMEOUT, HarnessError, remove_dir, stop_process, temp_dir, wait_until, Service
from .program import SOUND_MODULE, Program, Window, kronalo_binary
from .sound import Recording

USER = 65534  # nobody: an ordinary user, as a desktop's user is
SCREEN = (1280, 1024)

# What each desktop needs besides the tools every session uses.
KINDS = {
    "gnome": ("gnome-shell", "Xwayland", "gdbus"),
    "kwin": ("kwin_wayland", "Xwayland"),
    "xfce": ("Xvfb", "xfwm4", "xfce4-panel"),
    "openbox": ("Xvfb", "openbox"),
}
SESSION_TOOLS = ("unshare", "nsenter", "setpriv", "ip", "mount", "dbus-run-session", "dbus-daemon", "pulseaudio",
                 "parec", "pactl", "xdotool", "xprop", "xwininfo", "xterm")

# The session as the user runs it: a sound server and an empty system bus, then
# the desktop in the foreground. $1 is the kind.
SESSION_SCRIPT = r"""
cd /tmp
echo "$DBUS_SESSION_BUS_ADDRESS" > /tmp/session-bus
pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
    --load="module-null-sink sink_name=null" \
    --load="module-native-protocol-unix auth-anonymous=1 socket=/tmp/pulse.sock" > /tmp/pulseaudio.log 2>&1 &
dbus-daemon --config-file=/usr/share/dbus-1/session.conf --address=unix:path=/tmp/system-bus --nofork \
    > /tmp/system-bus.log 2>&1 &
case $1 in
gnome)
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=GNOME
    exec gnome-shell --wayland --headless --virtual-monitor {w}x{h} --wayland-display kronalo-wayland ;;
kwin)
    export XDG_SESSION_TYPE=wayland XDG_CURRENT_DESKTOP=KDE
    exec /tmp/bin/kwin_wayland --virtual --xwayland --width {w} --height {h} --socket kronalo-wayland ;;
xfce)
    export DISPLAY=:0 XDG_CURRENT_DESKTOP=XFCE
    Xvfb :0 -screen 0 {w}x{h}x24 -nolisten tcp > /tmp/xvfb.log 2>&1 &
    until xprop -root >/dev/null 2>&1; do sleep 0.05; done
    xfwm4 > /tmp/xfwm4.log 2>&1 &
    exec xfce4-panel ;;
openbox)
    export DISPLAY=:0
    Xvfb :0 -screen 0 {w}x{h}x24 -nolisten tcp > /tmp/xvfb.log 2>&1 &
    until xprop -root >/dev/null 2>&1; do sleep 0.05; done
    exec openbox --sm-disable ;;
esac
""".replace("{w}", str(SCREEN[0])).replace("{h}", str(SCREEN[1]))

# Run by root inside the new namespaces: the walls, then the session as the user.
WALLS_SCRIPT = r"""
set -e
ip link set lo up
mount --rbind "$1" /tmp
# No logind seats: GNOME Shell then falls back to its stand-in login manager.
if [ -d /run/systemd ]; then mount -t tmpfs tmpfs /run/systemd; fi
exec setpriv --reuid={user} --regid={user} --clear-groups env -i PATH=/usr/local/bin:/usr/bin:/bin \
    HOME=/tmp/home XDG_RUNTIME_DIR=/tmp/runtime XDG_CONFIG_HOME=/tmp/home/.config XDG_CACHE_HOME=/tmp/home/.cache \
    LANG=C.UTF-8 DBUS_SYSTEM_BUS_ADDRESS=unix:path=/tmp/system-bus PULSE_SERVER=unix:/tmp/pulse.sock \
    dbus-run-session -- sh /tmp/session.sh "$2" > /tmp/session.log 2>&1
""".replace("{user}", str(USER))


class Desktop(Service):
    """One desktop session: kind is "gnome", "kwin", "xfce" or "openbox"."""

    def __init__(self, kind: str):
        if kind not in KINDS:
            raise ValueError(f"no desktop named {kind}")
        self.kind = kind
        self.tools = SESSION_TOOLS + KINDS[kind]
        self.env: dict[str, str] = {}
        self._dir: Path | None = None
        self._proc: subprocess.Popen | None = None

    # ---- inside and outside

    @property
    def root(self) -> Path:
        """The session's /tmp, seen from outside."""
        assert self._dir is not None
        return self._dir / "tmp"

    def outside(self, inside: str | os.PathLike) -> Path:
        """Where a path under the session's /tmp lies for the test."""
        relative = Path(inside).relative_to("/tmp")
        return self.root / relative

    def _prefix(self, env: dict[str, str] | None) -> list[str]:
        assert self._proc is not None
        variables = dict(self.env, **(env or {}))
        return (["nsenter", "-t", str(self._proc.pid), "-m", "-n", "setpriv", f"--reuid={USER}", f"--regid={USER}",
                 "--clear-groups", "env", "-i"] + [f"{k}={v}" for k, v in variables.items()])

    def popen(self, *args: str, env: dict[str, str] | None = None, **kwargs) -> subprocess.Popen:
        """Starts a command inside the session, as its user."""
        kwargs.setdefault("stdin", subprocess.DEVNULL)
        return subprocess.Popen(self._prefix(env) + list(args), **kwargs)

    def run(self, *args: str, check: bool = True, env: dict[str, str] | None = None,
            timeout: float = COMMAND_TIMEOUT) -> str:
        """Runs a command inside the session and returns its standard output."""
        result = subprocess.run(self._prefix(env) + list(args), capture_output=True, timeout=timeout,
                                stdin=subprocess.DEVNULL)
        if check and result.returncode != 0:
            raise HarnessError(f"{' '.join(args)} failed ({result.returncode}) on {self.kind}: "
                               f"{result.stderr.decode(errors='replace').strip()}")
        return result.stdout.decode("utf-8", "replace")

    def require_keys_up(self) -> None:
        """xdotool releases every key it presses in the session; nothing holds one down."""

    def log(self, name: str = "session.log") -> str:
        try:
            return (self.root / name).read_text(errors="replace")[-3000:]
        except OSError:
            return ""

    # ---- start and end

    def _start(self) -> None:
        self._dir = temp_dir(f"kronalo-{self.kind}-")
        root = self.root
        root.mkdir()
        root.chmod(0o1777)
        # Where X servers put their sockets, as a system's /tmp has it.
        (root / ".X11-unix").mkdir()
        (root / ".X11-unix").chmod(0o1777)
        for name in ("home", "runtime"):
            (root / name).mkdir(mode=0o700)
            os.chown(root / name, USER, USER)
        (root / "session.sh").write_text(SESSION_SCRIPT)
        if self.kind == "kwin":
            # The installed binary carries a file capability a container refuses; a copy has none.
            (root / "bin").mkdir(mode=0o755)
            shutil.copy(shutil.which("kwin_wayland"), root / "bin" / "kwin_wayland")
        if self.kind == "xfce":
            # Without a configuration of its own the panel asks which layout to use.
            panel = root / "home/.config/xfce4/xfconf/xfce-perchannel-xml"
            panel.mkdir(parents=True)
            shutil.copy("/etc/xdg/xfce4/panel/default.xml", panel / "xfce4-panel.xml")
            for folder in [root / "home/.config", *(p for p in (root / "home/.config").rglob("*"))]:
                os.chown(folder, USER, USER)
        self._proc = subprocess.Popen(
            ["unshare", "--mount", "--net", "--propagation", "private", "sh", "-c", WALLS_SCRIPT, "sh",
             str(root), self.kind], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        bus = wait_until(lambda: self._alive() and self._read("session-bus"), 20, f"{self.kind}'s session bus")
        self.env = {"HOME": "/tmp/home", "XDG_RUNTIME_DIR": "/tmp/runtime", "XDG_CONFIG_HOME": "/tmp/home/.config",
                    "XDG_CACHE_HOME": "/tmp/home/.cache", "LANG": "C.UTF-8", "PATH": "/usr/local/bin:/usr/bin:/bin",
                    "DBUS_SESSION_BUS_ADDRESS": bus, "PULSE_SERVER": "unix:/tmp/pulse.sock",
                    "DBUS_SYSTEM_BUS_ADDRESS": "unix:path=/tmp/system-bus"}
        self.env.update(wait_until(self._x_display, 60, f"{self.kind}'s X display"))
        wait_until(lambda: "window id" in self.run("xprop", "-root", "_NET_SUPPORTING_WM_CHECK", check=False),
                   60, f"{self.kind}'s window manager")
        wait_until(lambda: self.run("pactl", "info", check=False), 20, f"the sound server of {self.kind}")
        if self.kind == "gnome":
            # It starts in the overview, as after a login.
            self._gnome_overview(False)
        if self.kind == "xfce":
            wait_until(lambda: self.run("xdotool", "search", "--class", "xfce4-panel", check=False).strip(), 30,
                       "xfce4-panel's window")

    def _alive(self) -> bool:
        if self._proc.poll() is not None:
            raise TimeoutError(f"the {self.kind} session ended ({self._proc.returncode}): "
                               f"{self._proc.stderr.read().decode(errors='replace')[-2000:]} {self.log()}")
        return True

    def _read(self, name: str) -> str:
        try:
            return (self.root / name).read_text().strip()
        except OSError:
            return ""

    def _x_display(self) -> dict[str, str] | None:
        self._alive()
        if self.kind in ("xfce", "openbox"):
            return {"DISPLAY": ":0"} if (self.root / ".X11-unix/X0").exists() else None
        if self.kind == "gnome":
            found = re.search(r"Using public X11 display (:\d+)", self.log())
            cookies = glob.glob(str(self.root / "runtime/.mutter-Xwaylandauth.*"))
        else:
            sockets = sorted(p.name for p in (self.root / ".X11-unix").glob("X*"))
            found = re.match(r"X(\d+)$", sockets[0]) if sockets else None
            found = found and re.match(r"(.*)", ":" + found.group(1))
            # KWin writes a cookie only where it was asked to; its Xwayland then takes any local client.
            cookies = glob.glob(str(self.root / "runtime/xauth_*")) or [None]
        if not found or not cookies:
            return None
        display = {"DISPLAY": found.group(1)}
        if cookies[0]:
            display["XAUTHORITY"] = "/tmp/" + str(Path(cookies[0]).relative_to(self.root))
        probe = subprocess.run(self._prefix(display) + ["xprop", "-root", "-len", "0", "_NET_SUPPORTED"],
                               capture_output=True, timeout=COMMAND_TIMEOUT, stdin=subprocess.DEVNULL)
        return display if probe.returncode == 0 else None

    def _gnome_overview(self, active: bool) -> None:
        value = "<true>" if active else "<false>"
        wait_until(lambda: self.run("gdbus", "call", "--session", "--dest", "org.gnome.Shell", "--object-path",
                                    "/org/gnome/Shell", "--method", "org.freedesktop.DBus.Properties.Set",
                                    "org.gnome.Shell", "OverviewActive", value, check=False) is not None
                   and "false" in self.run("gdbus", "call", "--session", "--dest", "org.gnome.Shell",
                                          "--object-path", "/org/gnome/Shell", "--method",
                                          "org.freedesktop.DBus.Properties.Get", "org.gnome.Shell",
                                          "OverviewActive", check=False),
                   30, "GNOME Shell to leave the overview")

    def _session_pids(self) -> list[int]:
        """Every process in the session's mount namespace: the session and what it started."""
        try:
            ours = os.readlink(f"/proc/{self._proc.pid}/ns/mnt")
        except OSError:
            return []
        pids = []
        for entry in os.listdir("/proc"):
            if entry.isdigit():
                try:
                    if os.readlink(f"/proc/{entry}/ns/mnt") == ours:
                        pids.append(int(entry))
                except OSError:
                    pass
        return pids

    def __exit__(self, *exc) -> None:
        if self._proc is not None:
            pids = self._session_pids()
            for sig in (signal.SIGTERM, signal.SIGKILL):
                for pid in pids:
                    try:
                        os.kill(pid, sig)
                    except ProcessLookupError:
                        pass
                deadline = time.monotonic() + 5
                while time.monotonic() < deadline and any(os.path.exists(f"/proc/{pid}") for pid in pids):
                    time.sleep(0.05)
                    self._proc.poll()
                pids = [pid for pid in pids if os.path.exists(f"/proc/{pid}")]
                if not pids:
                    break
            stop_process(self._proc)
            if self._proc.stderr is not None:
                self._proc.stderr.close()
        if self._dir is not None:
            remove_dir(self._dir)


class DesktopProgram(Program):
    """The kronalo binary copied into the session's /tmp/kronalo and started there as its user.

    The session's /tmp is its XDG_CONFIG_HOME, so kronalo.ini beside the copy
    is the settings file the program reads. On a Wayland desktop it is started
    with WAYLAND_DISPLAY set, as the session starts programs, and chooses
    Xwayland itself.
    """

    INSIDE = "/tmp/kronalo/kronalo"

    def __init__(self, desktop: Desktop):
        super().__init__(desktop, folder=desktop.outside(Path(self.INSIDE).parent))  # type: ignore[arg-type]
        self.desktop = desktop

    def __enter__(self) -> "DesktopProgram":
        binary = kronalo_binary()
        if self.folder.exists():
            shutil.rmtree(self.folder)
        self.folder.mkdir(mode=0o700)
        shutil.copy2(binary, self.path)
        for module in binary.parent.glob(SOUND_MODULE):
            shutil.copy2(module, self.folder / module.name)
        for path in [self.folder, *self.folder.iterdir()]:
            os.chown(path, USER, USER)
        return self

    def env(self) -> dict[str, str]:
        env = {"XDG_CONFIG_HOME": "/tmp"}
        if self.desktop.kind in ("gnome", "kwin"):
            env.update(WAYLAND_DISPLAY="kronalo-wayland", XDG_SESSION_TYPE="wayland")
        return env

    def start(self, *args: str) -> "DesktopProgram":
        with open(self.folder / "program.log", "wb") as log:
            self.proc = self.desktop.popen(self.INSIDE, *args, env=self.env(), stdout=log, stderr=subprocess.STDOUT)
        return self

    def run(self, *args: str, timeout: float = 15) -> subprocess.CompletedProcess:
        return subprocess.run(self.desktop._prefix(self.env()) + [self.INSIDE, *args], stdin=subprocess.DEVNULL,
                              capture_output=True, text=True, timeout=timeout)

    def write_ini(self, text: str) -> None:
        super().write_ini(text)
        os.chown(self.ini_path, USER, USER)

    def __exit__(self, *exc) -> None:
        stop_process(self.proc)


class Terminal:
    """An xterm standing in for the word processor: `stty -echo; cat > FILE`, so the
    file holds exactly the lines whose keys reached it."""

    def __init__(self, desktop: Desktop, name: str):
        self.desktop = desktop
        self.inside = f"/tmp/{name}.txt"
        self.path = desktop.outside(self.inside)
        self.title = f"typist-{name}"
        self.window: Window | None = None
        self._proc: subprocess.Popen | None = None

    def __enter__(self) -> "Terminal":
        self.path.unlink(missing_ok=True)
        self._proc = self.desktop.popen("xterm", "-T", self.title, "-geometry", "80x24+40+40", "-e", "sh", "-c",
                                        f"stty -echo; exec cat > {self.inside}",
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        wid = wait_until(lambda: self.desktop.run("xdotool", "search", "--onlyvisible", "--name",
                                                  f"^{self.title}$", check=False).split(), 20,
                         f"the terminal {self.title}")
        self.window = Window(self.desktop, int(wid[0]))  # type: ignore[arg-type]
        wait_until(self.path.exists, 10, f"{self.title} to open its file")
        return self

    def __exit__(self, *exc) -> None:
        stop_process(self._proc)

    def focus(self) -> None:
        """Gives it the focus as a taskbar does, and waits until it has kept it for
        half a second: a window manager may still hand it to a window just mapped."""
        since = {"at": None}

        def kept():
            if not self.focused():
                self.desktop.run("xdotool", "windowactivate", str(self.window.id), check=False)
                since["at"] = None
                return False
            since["at"] = since["at"] or time.monotonic()
            return time.monotonic() - since["at"] >= 0.5

        wait_until(kept, 10, f"{self.title} to take and keep the focus", interval=0.1)

    def focused(self) -> bool:
        return self.desktop.run("xdotool", "getactivewindow", check=False).strip() == str(self.window.id)

    def received(self) -> list[str]:
        return self.path.read_text(errors="replace").splitlines()


class Typist:
    """Types a numbered line with spaces into whichever window has the focus, every
    `interval` seconds, until stopped; remembers when each line was typed."""

    def __init__(self, desktop: Desktop, interval: float = 0.3):
        self.desktop = desktop
        self.interval = interval
        self.typed: list[tuple[float, str]] = []
        self._stop = threading.Event()
        self._thread: threading.Thread | None = None

    def __enter__(self) -> "Typist":
        self._thread = threading.Thread(target=self._type, daemon=True)
        self._thread.start()
        return self

    def _type(self) -> None:
        number = 0
        while not self._stop.is_set():
            number += 1
            line = f"line {number} typed here"
            at = time.time()
            # Spaces and Return: the keys that press a focused button.
            self.desktop.run("xdotool", "type", "--delay", "10", line + "\n", check=False)
            self.typed.append((at, line))
            self._stop.wait(max(0.0, at + self.interval - time.time()))

    def __exit__(self, *exc) -> None:
        self.stop()

    def stop(self) -> None:
        self._stop.set()
        if self._thread is not None:
            self._thread.join(COMMAND_TIMEOUT)

    def lines_since(self, moment: float) -> list[str]:
        return [line for at, line in self.typed if at >= moment]


class DesktopRecording(Recording):
    """What the session's sound server plays, recorded inside the session."""

    def __init__(self, desktop: Desktop, rate: int = 16000):
        super().__init__({}, desktop.root, rate)
        self._path.chmod(0o666)
        self.desktop = desktop

    def __enter__(self) -> "DesktopRecording":
        with open(self._path, "wb") as out:
            self._proc = self.desktop.popen("parec", "-d", "null.monitor", "--raw", "--format=s16le",
                                            f"--rate={self.rate}", "--channels=1", "--latency-msec=20",
                                            stdout=out, stderr=subprocess.DEVNULL)
        return self
