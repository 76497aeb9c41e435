# SPDX-License-Identifier: GPL-3.0-or-later
"""Every way the real program is asked to end: termination signals, the end of the
desktop session, and a chime list that cannot be written back meanwhile."""

from __future__ import annotations

import ctypes
import re
import select
import signal
import threading
import time
import unittest

from harness.common import HarnessError, wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.steps import START_BUTTON, add_chime, confirm_settings, open_settings

MAIN_CAPTION = r"^Kronalo\["

# Written in an order the start-up sorts, with lone LF ends: a run that does not
# change the list leaves it byte for byte.
CHIMES = b"09:00:00=b\n08:00:00=a\n"
# An existing file in a folder where nobody, root included, can create the file
# that replaces it. Its text is no chime, which the start-up reports once; a
# chime added in the settings dialog then cannot be written back.
UNREPLACEABLE = "/proc/version"

SETTINGS_KEYS = [("WinPos", "Top"), ("WinPos", "Left"), ("WinPos", "Mini"), ("Wave", "Chime"), ("Wave", "Alarm"),
                 ("Data", "File"), ("Data", "CountDown"), ("Color", "Back"), ("Color", "Font"),
                 ("Color", "Alarm"), ("Color", "Chime")]


class SessionManager:
    """A minimal X session manager (XSMP through libSM) that its clients find by
    SESSION_MANAGER. It registers every client and asks them to save, cancels or
    ends the session, and records each client's answer to a save request."""

    # XSMP constants from <X11/SM/SM.h>.
    SAVE_BOTH = 2
    INTERACT_STYLE_ERRORS = 1

    def __init__(self):
        self.clients: list[int] = []
        self.save_answers: list[bool] = []  # the success flag of each SaveYourselfDone
        self._lock = threading.RLock()  # libSM calls back from inside message processing
        self._stop = False
        self._thread: threading.Thread | None = None

    def __enter__(self) -> "SessionManager":
        c = ctypes
        ice = self._ice = c.CDLL("libICE.so.6")
        sm = self._sm = c.CDLL("libSM.so.6")
        sm.SmsGenerateClientID.restype = c.c_void_p
        sm.SmsGenerateClientID.argtypes = [c.c_void_p]
        sm.SmsRegisterClientReply.argtypes = [c.c_void_p, c.c_void_p]
        sm.SmsSaveYourself.argtypes = [c.c_void_p, c.c_int, c.c_int, c.c_int, c.c_int]
        sm.SmsSaveComplete.argtypes = [c.c_void_p]
        sm.SmsInteract.argtypes = [c.c_void_p]
        sm.SmsShutdownCancelled.argtypes = [c.c_void_p]
        sm.SmsDie.argtypes = [c.c_void_p]
        ice.IceListenForConnections.argtypes = [c.POINTER(c.c_int), c.POINTER(c.POINTER(c.c_void_p)), c.c_int,
                                                c.c_char_p]
        ice.IceGetListenConnectionNumber.argtypes = [c.c_void_p]
        ice.IceComposeNetworkIdList.restype = c.c_void_p
        ice.IceComposeNetworkIdList.argtypes = [c.c_int, c.c_void_p]
        ice.IceAcceptConnection.restype = c.c_void_p
        ice.IceAcceptConnection.argtypes = [c.c_void_p, c.POINTER(c.c_int)]
        ice.IceConnectionNumber.argtypes = [c.c_void_p]
        ice.IceProcessMessages.argtypes = [c.c_void_p, c.c_void_p, c.c_void_p]
        ice.IceFreeListenObjs.argtypes = [c.c_int, c.c_void_p]

        host_auth_type = c.CFUNCTYPE(c.c_int, c.c_char_p)
        io_error_type = c.CFUNCTYPE(None, c.c_void_p)
        register_type = c.CFUNCTYPE(c.c_int, c.c_void_p, c.c_void_p, c.c_char_p)
        plain_type = c.CFUNCTYPE(None, c.c_void_p, c.c_void_p)
        int_type = c.CFUNCTYPE(None, c.c_void_p, c.c_void_p, c.c_int)
        save_request_type = c.CFUNCTYPE(None, c.c_void_p, c.c_void_p, c.c_int, c.c_int, c.c_int, c.c_int, c.c_int)
        list_type = c.CFUNCTYPE(None, c.c_void_p, c.c_void_p, c.c_int, c.c_void_p)
        new_client_type = c.CFUNCTYPE(c.c_int, c.c_void_p, c.c_void_p, c.POINTER(c.c_ulong), c.c_void_p,
                                      c.POINTER(c.c_char_p))

        def register(conn, _data, _previous_id):
            sm.SmsRegisterClientReply(conn, sm.SmsGenerateClientID(conn))
            with self._lock:
                self.clients.append(conn)
            return 1

        def save_done(conn, _data, success):
            with self._lock:
                self.save_answers.append(bool(success))
            sm.SmsSaveComplete(conn)

        def close_connection(conn, _data, _count, _reasons):
            with self._lock:
                if conn in self.clients:
                    self.clients.remove(conn)

        def ignore(*_args):
            return None

        # SmsCallbacks: ten (callback, manager data) pairs in this order.
        self._callbacks = [
            register_type(register),
            int_type(lambda conn, _data, _dialog: sm.SmsInteract(conn)),  # interaction is granted at once
            int_type(ignore),             # interaction done
            save_request_type(ignore),    # a client asks for a save
            plain_type(ignore),           # phase 2 request
            int_type(save_done),
            list_type(close_connection),
            list_type(ignore),            # set properties
            list_type(ignore),            # delete properties
            plain_type(ignore),           # get properties
        ]

        def new_client(_conn, _data, mask, callbacks, _failure):
            table = (c.c_void_p * (2 * len(self._callbacks))).from_address(callbacks)
            for i, callback in enumerate(self._callbacks):
                table[2 * i] = c.cast(callback, c.c_void_p).value
                table[2 * i + 1] = None
            mask[0] = (1 << len(self._callbacks)) - 1
            return 1

        self._new_client = new_client_type(new_client)
        self._host_auth = host_auth_type(lambda _host: 1)  # the clients are our own
        # libICE's own handler would exit() this process when a client goes away.
        self._io_error = io_error_type(lambda _conn: None)
        ice.IceSetIOErrorHandler.argtypes = [io_error_type]
        ice.IceSetIOErrorHandler(self._io_error)
        ice.IceSetHostBasedAuthProc.argtypes = [c.c_void_p, host_auth_type]

        error = c.create_string_buffer(256)
        if not sm.SmsInitialize(b"kronalo-test", b"1", self._new_client, None, self._host_auth, 256, error):
            raise HarnessError(f"SmsInitialize: {error.value!r}")
        count = c.c_int()
        listeners = c.POINTER(c.c_void_p)()
        if not ice.IceListenForConnections(c.byref(count), c.byref(listeners), 256, error):
            raise HarnessError(f"IceListenForConnections: {error.value!r}")
        self._listen_objs = (count.value, listeners)
        self._listeners = [listeners[i] for i in range(count.value)]
        for listener in self._listeners:
            ice.IceSetHostBasedAuthProc(listener, self._host_auth)
        ids = c.string_at(ice.IceComposeNetworkIdList(count, listeners)).decode()
        # Only the local transports: nothing outside this machine may take part.
        self.address = ",".join(a for a in ids.split(",") if a.startswith(("local/", "unix/")))
        self._thread = threading.Thread(target=self._serve, daemon=True)
        self._thread.start()
        return self

    def _serve(self) -> None:
        c, ice = ctypes, self._ice
        listening = {ice.IceGetListenConnectionNumber(listener): listener for listener in self._listeners}
        connections: dict[int, int] = {}
        while not self._stop:
            ready, _, _ = select.select(list(listening) + list(connections), [], [], 0.05)
            for fd in ready:
                with self._lock:
                    if fd in listening:
                        status = c.c_int()
                        conn = ice.IceAcceptConnection(listening[fd], c.byref(status))
                        if conn:
                            connections[ice.IceConnectionNumber(conn)] = conn
                    elif ice.IceProcessMessages(connections[fd], None, None) != 0:  # the client went away
                        del connections[fd]

    def _each_client(self, call) -> None:
        with self._lock:
            if not self.clients:
                raise HarnessError("no client is registered")
            for conn in self.clients:
                call(conn)

    def end_session(self) -> None:
        """Asks every client to save before the session ends (a logout)."""
        self._each_client(lambda conn: self._sm.SmsSaveYourself(conn, self.SAVE_BOTH, 1,
                                                                 self.INTERACT_STYLE_ERRORS, 0))

    def cancel_end(self) -> None:
        self._each_client(self._sm.SmsShutdownCancelled)

    def die(self) -> None:
        self._each_client(self._sm.SmsDie)

    def __exit__(self, *exc) -> None:
        self._stop = True
        if self._thread is not None:
            self._thread.join(2)
        # Closes the listening sockets, whose names carry this process's id.
        if getattr(self, "_listen_objs", None):
            self._ice.IceFreeListenObjs(*self._listen_objs)


class EndingTest(unittest.TestCase):
    display: Display

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())

    def start(self, data_file: str | None, extra_env: dict[str, str] | None = None
              ) -> tuple[Program, Window]:
        """Starts the program with its own chime list, or with one it cannot replace
        (data_file=UNREPLACEABLE), and with timing running."""
        program = self.enterContext(Program(self.display, extra_env=extra_env))
        program.write_ini(f"[Data]\nFile={data_file or ''}\n")
        if data_file is None:
            program.dat_path.write_bytes(CHIMES)
        program.start()
        if data_file == UNREPLACEABLE:
            self.press_enter(program.window(r"^Kronalo$"))
        window = program.settled_window(MAIN_CAPTION)
        if data_file == UNREPLACEABLE:
            # Only a list this run changed is written back: change it, and answer OK's refusal.
            dialog = open_settings(program, window)
            add_chime(program, dialog, "8:30", "new")
            confirm_settings(program, dialog)
            self.press_enter(program.window(r"^Kronalo$"))
            wait_until(lambda: not self.reports(program), 3, "the report to close")
        window.click(*START_BUTTON)
        self.wait_timing(window, True)
        return program, window

    def press_enter(self, window: Window | int) -> None:
        wid = window if isinstance(window, int) else window.id
        self.display.run("xdotool", "windowactivate", "--sync", str(wid))
        self.display.run("xdotool", "key", "Return")

    @staticmethod
    def timing(window: Window) -> bool:
        return (window.icon_name() or "").startswith("KRN:")

    def wait_timing(self, window: Window, running: bool) -> None:
        wait_until(lambda: self.timing(window) == running, 3, f"timing running={running}")

    def reports(self, program: Program) -> list[int]:
        """The ids of the program's open message boxes."""
        return [w.id for w in program.windows() if "_NET_WM_WINDOW_TYPE_DIALOG" in w.atoms("_NET_WM_WINDOW_TYPE")]

    def settings_saved(self, program: Program) -> None:
        self.assertTrue(program.ini_path.is_file(), "the settings file is written")
        self.assertEqual(sorted((s, k) for s, k, _ in program.read_ini()), sorted(SETTINGS_KEYS))

    def test_signals_save_and_end(self):
        for sig in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
            with self.subTest(signal.Signals(sig).name):
                program, _ = self.start(None)
                program.ini_path.unlink()
                program.send_signal(sig)
                status = program.wait_exit()
                self.assertEqual(status, 0, program.log())
                self.settings_saved(program)
                self.assertEqual(program.dat_path.read_bytes(), CHIMES)

    def test_second_signal_during_the_refusal(self):
        program, window = self.start(UNREPLACEABLE)
        program.send_signal(signal.SIGTERM)
        report = wait_until(lambda: self.reports(program), 5, "the refusal's report")[0]
        self.settings_saved(program)

        # A second request while the report is open must neither save again nor
        # open a report inside the report.
        program.ini_path.unlink()
        program.send_signal(signal.SIGTERM)
        time.sleep(1)
        self.assertTrue(program.running())
        self.assertEqual(self.reports(program), [report])
        self.assertFalse(program.ini_path.exists(), "saved again inside the report")

        self.press_enter(report)
        wait_until(lambda: not self.reports(program), 3, "the report to close")
        time.sleep(0.5)
        self.assertTrue(program.running(), "the window stays open")
        self.assertEqual(self.reports(program), [])
        self.assertTrue(self.timing(window), "timing goes on")

        # Every later request tries again.
        program.send_signal(signal.SIGTERM)
        report = wait_until(lambda: self.reports(program), 5, "the report of the next try")[0]
        self.settings_saved(program)
        self.press_enter(report)

    def test_session_end(self):
        cases = [
            # name, chime list replaceable, the session manager's last word
            ("cancelled after saving", True, "cancel"),
            ("ended after saving", True, "die"),
            ("refused when the chime list cannot be written", False, "cancel"),
        ]
        for name, replaceable, last in cases:
            with self.subTest(name):
                with SessionManager() as manager:
                    program, window = self.start(None if replaceable else UNREPLACEABLE,
                                                 {"SESSION_MANAGER": manager.address})
                    wait_until(lambda: manager.clients, 5, "the program to join the session")
                    program.ini_path.unlink()
                    manager.end_session()
                    if not replaceable:
                        self.press_enter(wait_until(lambda: self.reports(program), 5, "the refusal")[0])
                    answer = wait_until(lambda: manager.save_answers, 10, "the answer to the save")
                    self.assertEqual(answer, [replaceable], "a save that failed asks not to end the session")
                    self.settings_saved(program)
                    self.assertTrue(program.running())
                    if replaceable:
                        self.assertEqual(program.dat_path.read_bytes(), CHIMES)
                        self.wait_timing(window, False)
                    else:
                        self.assertTrue(self.timing(window), "timing goes on")

                    if last == "cancel":
                        manager.cancel_end()
                        time.sleep(0.5)
                        self.assertTrue(program.running(), "a cancelled session end leaves the program running")
                        self.assertTrue(window.title().startswith("Kronalo["))
                    else:
                        program.ini_path.unlink()
                        manager.die()
                        self.assertEqual(program.wait_exit(), 0, program.log())
                        self.settings_saved(program)


if __name__ == "__main__":
    unittest.main(verbosity=2)
