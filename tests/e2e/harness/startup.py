# SPDX-License-Identifier: GPL-3.0-or-later
"""X11 startup notification as launchers send it and window managers read it.

The messages travel as client messages on the root window, 20 bytes each, the
first under _NET_STARTUP_INFO_BEGIN and the rest under _NET_STARTUP_INFO,
until a NUL byte. Reading them needs an X client library: Debian's
python3-xlib, imported only here, so the rest of the harness keeps to the
standard library.
"""

from __future__ import annotations

import threading

from .common import HarnessError, wait_until
from .display import Display


def _xlib():
    try:
        import Xlib.threaded  # noqa: F401  (the reader thread and the sender share one connection)
        from Xlib import X, display, protocol  # noqa: F401
    except ImportError as error:
        raise HarnessError(f"python3-xlib is missing (scripts/deps.sh installs it): {error}") from None
    import Xlib
    return Xlib


class StartupMessages:
    """Collects every startup-notification message sent on the display's root window."""

    def __init__(self, display: Display):
        self._name = display.name
        self.messages: list[str] = []
        self._stop = threading.Event()
        self._thread: threading.Thread | None = None

    def __enter__(self) -> "StartupMessages":
        xlib = _xlib()
        from Xlib import X
        from Xlib.display import Display as XDisplay
        self._x = XDisplay(self._name)
        root = self._x.screen().root
        root.change_attributes(event_mask=X.PropertyChangeMask)
        self._begin = self._x.intern_atom("_NET_STARTUP_INFO_BEGIN")
        self._more = self._x.intern_atom("_NET_STARTUP_INFO")
        self._x.sync()
        self._thread = threading.Thread(target=self._read, args=(xlib,), daemon=True)
        self._thread.start()
        return self

    def _read(self, xlib) -> None:
        pending: dict[int, bytearray] = {}  # per sending window, as the rules ask
        while not self._stop.is_set():
            if not self._x.pending_events():
                self._stop.wait(0.02)
                continue
            event = self._x.next_event()
            if event.type != xlib.X.ClientMessage or event.client_type not in (self._begin, self._more):
                continue
            if event.client_type == self._begin:
                pending[event.window.id] = bytearray()
            buffer = pending.get(event.window.id)
            if buffer is None:
                continue
            data = bytes(event.data[1])
            end = data.find(b"\0")
            buffer += data if end < 0 else data[:end]
            if end >= 0:
                self.messages.append(buffer.decode("utf-8", "replace"))
                del pending[event.window.id]

    def wait_for(self, prefix: str, startup_id: str | None = None, timeout: float = 10) -> str:
        """The first message of that kind (for that id, when given), waited for."""
        def probe():
            for message in list(self.messages):
                if message.startswith(prefix) and (startup_id is None or self.id_of(message) == startup_id):
                    return message
            return None
        return wait_until(probe, timeout, f"a {prefix!r} startup message; seen: {self.messages}")

    @staticmethod
    def id_of(message: str) -> str | None:
        """The ID= value of a message, unquoted."""
        _, _, rest = message.partition(":")
        rest = rest.strip()
        while rest:
            key, _, rest = rest.partition("=")
            value = ""
            if rest.startswith('"'):
                i = 1
                while i < len(rest) and rest[i] != '"':
                    if rest[i] == "\\" and i + 1 < len(rest):
                        i += 1
                    value += rest[i]
                    i += 1
                rest = rest[i + 1:].lstrip()
            else:
                value, _, rest = rest.partition(" ")
                value = value.replace("\\", "")
                rest = rest.lstrip()
            if key.strip() == "ID":
                return value
        return None

    def send(self, message: str) -> None:
        """Sends a message as a launcher does, from a window of its own."""
        from Xlib import X
        from Xlib.protocol import event as xevent
        root = self._x.screen().root
        window = root.create_window(0, 0, 1, 1, 0, X.CopyFromParent)
        data = message.encode() + b"\0"
        for start in range(0, len(data), 20):
            piece = data[start:start + 20].ljust(20, b"\0")
            kind = self._begin if start == 0 else self._more
            root.send_event(xevent.ClientMessage(window=window, client_type=kind, data=(8, piece)),
                            event_mask=X.PropertyChangeMask)
        self._x.flush()

    def __exit__(self, *exc) -> None:
        self._stop.set()
        if self._thread is not None:
            self._thread.join(5)
        self._x.close()
