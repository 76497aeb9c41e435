# SPDX-License-Identifier: GPL-3.0-or-later
"""The real screen reader, Orca, with speech written to a file instead of a sound card.

ScreenReader runs on an AccessibilityBus: it builds the Japanese locale into a
folder of its own (localedef, no system change), starts speech-dispatcher with
a generic output module that appends every text it is asked to say to a file,
one line each, then Orca with preferences of its own, and waits for Orca's
start-up message. Programs started with `env` run in that locale. What Orca
said is read back with `spoken()`, or from a mark with `heard_since(mark)`.
"""

from __future__ import annotations

import subprocess
import time
from pathlib import Path

from .accessibility import AccessibilityBus, _children, _end_pid
from .common import HarnessError, remove_dir, stop_process, temp_dir, wait_until, Service

LOCALE = "ja_JP.UTF-8"

SPEECHD_CONF = """\
AddModule "logtext" "sd_generic" "logtext.conf"
DefaultModule logtext
DefaultLanguage "ja"
AudioOutputMethod "alsa"
"""

# sd_generic puts the text in $DATA (quotes escaped); printf appends it as one line.
LOGTEXT_CONF = r"""GenericExecuteSynth "printf '%s\\n' \'$DATA\' >> {spoken}"
GenericLanguage "ja" "ja" "utf-8"
GenericLanguage "en" "en" "utf-8"
AddVoice "ja" "MALE1" "ja"
AddVoice "en" "MALE1" "en"
"""


class ScreenReader(Service):
    """Orca on the accessibility bus, speaking into a file."""

    tools = ("orca", "speech-dispatcher", "localedef")

    def __init__(self, bus: AccessibilityBus):
        self.bus = bus
        self.env: dict[str, str] = {}
        self._dir: Path | None = None
        self._speechd: subprocess.Popen | None = None
        self._orca: subprocess.Popen | None = None

    @property
    def spoken_path(self) -> Path:
        assert self._dir is not None
        return self._dir / "spoken.txt"

    def _start(self) -> None:
        self._dir = temp_dir("kronalo-orca-")
        home = self._dir / "home"
        config = home / ".config"
        runtime = self._dir / "runtime"
        for folder in (config / "speech-dispatcher" / "modules", runtime, self._dir / "locale", self._dir / "orca"):
            folder.mkdir(parents=True, mode=0o700, exist_ok=True)
        # Sound goes nowhere: the text file is what is heard.
        (home / ".asoundrc").write_text("pcm.!default { type null }\nctl.!default { type null }\n")
        (config / "speech-dispatcher" / "speechd.conf").write_text(SPEECHD_CONF)
        (config / "speech-dispatcher" / "modules" / "logtext.conf").write_text(
            LOGTEXT_CONF.format(spoken=self.spoken_path))
        self.spoken_path.write_text("")

        # The Japanese locale, built from the system's definitions into our own folder.
        result = subprocess.run(["localedef", "-i", "ja_JP", "-f", "UTF-8", str(self._dir / "locale" / LOCALE)],
                                capture_output=True, stdin=subprocess.DEVNULL, timeout=120)
        if not (self._dir / "locale" / LOCALE).is_dir():
            raise HarnessError(f"localedef failed: {result.stderr.decode(errors='replace')[-2000:]}")

        socket = runtime / "speechd.sock"
        self.env = dict(self.bus.env, LANG=LOCALE, LC_ALL=LOCALE, LANGUAGE="ja", LOCPATH=str(self._dir / "locale"))
        base = dict(self.bus.display.env, **self.env, HOME=str(home), XDG_CONFIG_HOME=str(config),
                    XDG_RUNTIME_DIR=str(runtime), SPEECHD_ADDRESS=f"unix_socket:{socket}")
        with open(self._dir / "speechd.log", "wb") as log:
            self._speechd = subprocess.Popen(
                ["speech-dispatcher", "--run-single", "--timeout", "0", "--communication-method", "unix_socket",
                 "--socket-path", str(socket), "--config-dir", str(config / "speech-dispatcher"),
                 "--log-dir", str(self._dir), "--pid-file", str(self._dir / "speechd.pid")],
                env=base, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        wait_until(lambda: self._alive(self._speechd, "speech-dispatcher") and socket.exists(), 15,
                   "speech-dispatcher's socket")
        with open(self._dir / "orca.log", "wb") as log:
            self._orca = subprocess.Popen(
                ["orca", "--user-prefs", str(self._dir / "orca"), "--debug-file", str(self._dir / "orca-debug.txt")],
                env=base, stdin=subprocess.DEVNULL, stdout=log, stderr=subprocess.STDOUT)
        # Orca greets when it is ready ("スクリーンリーダーがオン" or its English original).
        wait_until(lambda: self._alive(self._orca, "orca") and self.spoken(), 60, "Orca's start-up message")
        time.sleep(1)

    def _alive(self, proc: subprocess.Popen, name: str) -> bool:
        if proc.poll() is not None:
            raise TimeoutError(f"{name} ended ({proc.returncode}): {self.log(name)}")
        return True

    def log(self, name: str) -> str:
        try:
            return (self._dir / f"{name.split('-')[0]}.log").read_text(errors="replace")[-3000:]
        except OSError:
            return ""

    def spoken(self) -> list[str]:
        """Every text Orca has had spoken so far, one per utterance."""
        text = self.spoken_path.read_bytes().decode("utf-8", "replace")
        return [line.strip() for line in text.splitlines() if line.strip()]

    def mark(self) -> int:
        return len(self.spoken())

    def heard_since(self, mark: int, settle: float = 1.5, timeout: float = 15) -> list[str]:
        """What was spoken after the mark, once nothing new has come for `settle` seconds."""
        state = {"count": -1, "since": time.monotonic()}

        def quiet():
            count = len(self.spoken())
            now = time.monotonic()
            if count != state["count"]:
                state.update(count=count, since=now)
                return False
            return now - state["since"] >= settle

        wait_until(quiet, timeout, "speech to settle")
        return self.spoken()[mark:]

    def __exit__(self, *exc) -> None:
        stop_process(self._orca)
        if self._speechd is not None:
            # The output module is the dispatcher's child; it goes first, by id.
            for child in _children(self._speechd.pid):
                _end_pid(child)
        stop_process(self._speechd)
        if self._dir is not None:
            remove_dir(self._dir)
