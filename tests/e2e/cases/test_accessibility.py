# SPDX-License-Identifier: GPL-3.0-or-later
"""What a screen reader gets from the real program over the AT-SPI bus.

The program runs on the private display with an accessibility bus of the
test's own, switched on as a screen reader switches it on; pyatspi reads the
tree and listens to the events as a screen reader does, and the checks are on
what an event carries (its any_data, which a screen reader speaks), not only on
which object sent it.
"""

from __future__ import annotations

import os
import re
import time
import unittest

from harness.accessibility import AccessibilityBus
from harness.common import wait_until
from harness.display import Display
from harness.program import Program, Window
from harness.steps import START_BUTTON, fill_alarm, keys, open_settings

MAIN_NAME = re.compile(r"、クロナロ$")

# The main window as a screen reader reads it: role, name and description of
# every named node, in tree order.
MAIN_WINDOW = [
    ("frame", "0秒00、クロナロ", ""),
    ("label", "経過時間", ""),
    ("label", "アラーム 0秒00", "アラーム設定時間"),
    ("label", "チャイムなし", "次のチャイムは"),
    ("push button", "スタート/ストップ", "計測の開始と停止"),
    ("push button", "リセット", "経過時間を0に戻す"),
    ("push button", "バックライトをつける", "バックライトをつける"),
    ("push button", "ヴァージョン情報", "ヴァージョン情報"),
    ("push button", "各種設定", "各種設定"),
    ("push button", "拡大表示/縮小表示", "拡大表示/縮小表示"),
]

# The settings dialog's first page: the number fields as spin buttons (value,
# minimum, maximum) and the colour swatches as buttons naming their colour.
SPIN_BUTTONS = [
    ("アラームの時", 0, 0, 2**31 - 1),
    ("アラームの分", 10, 0, 2**31 - 1),
    ("アラームの秒", 0, 0, 2**31 - 1),
    ("開始前の秒数", 0, 0, 10),
]
SWATCHES = [
    ("背景の色", "#008000 (赤 0, 緑 128, 青 0)"),
    ("文字の色", "#000000 (赤 0, 緑 0, 青 0)"),
    ("時報の色", "#FFFF00 (赤 255, 緑 255, 青 0)"),
    ("警告の色", "#FF0000 (赤 255, 緑 0, 青 0)"),
]
# The second page's controls.
CHIME_PAGE = [
    ("check box", "チャイムを鳴らす"),
    ("list", "チャイムの一覧"),
    ("text", "チャイムのデータファイル"),
    ("push button", "チャイムのデータファイルを参照"),
    ("push button", "追加"),
    ("push button", "削除"),
    ("push button", "編集"),
    ("push button", "チャイム音を試す"),
    ("push button", "チャイムの音声ファイルを参照"),
    ("text", "チャイムの音声ファイル"),
]
# Half-width katakana: never in a name a screen reader reads.
HALF_WIDTH_KANA = re.compile("[\uff66-\uff9f]")
# A time in words, as the elapsed display reads: 1分13秒88.
SPOKEN_ELAPSED = re.compile(r"^(?:(\d+)時間)?(?:(\d+)分)?(\d+)秒(\d\d)$")


def nodes(root):
    """The node and all its descendants, depth first."""
    yield root
    for i in range(root.childCount):
        child = root.getChildAtIndex(i)
        if child is not None:
            yield from nodes(child)


def elapsed_seconds(text: str) -> float:
    m = SPOKEN_ELAPSED.match(text)
    if not m:
        raise AssertionError(f"not an elapsed time in words: {text!r}")
    h, mi, s, cs = (int(v or 0) for v in m.groups())
    return h * 3600 + mi * 60 + s + cs / 100


class AccessibilityTest(unittest.TestCase):
    display: Display
    bus: AccessibilityBus

    @classmethod
    def setUpClass(cls):
        cls.display = cls.enterClassContext(Display())
        cls.bus = cls.enterClassContext(AccessibilityBus(cls.display))
        # pyatspi finds the accessibility bus through the session bus, when first imported.
        os.environ.update(cls.bus.env)
        global pyatspi, GLib
        import pyatspi
        from gi.repository import GLib

    def setUp(self):
        self.events = []
        self._listening = False

    def tearDown(self):
        if self._listening:
            pyatspi.Registry.deregisterEventListener(self._record, "object", "window")

    # ---- helpers ----

    def start(self, ini: str | None = None) -> tuple[Program, Window]:
        program = self.enterContext(Program(self.display, extra_env=self.bus.env))
        if ini is not None:
            program.write_ini(ini)
        self.program = program
        return program, program.start().settled_window()

    def application(self):
        """The program's node on the bus, once it has joined."""
        pid = self.program.proc.pid

        def probe():
            desktop = pyatspi.Registry.getDesktop(0)
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                if app is not None and app.get_process_id() == pid:
                    return app
            return None

        return wait_until(probe, 15, "kronalo on the accessibility bus")

    def window_node(self, name: str | re.Pattern, timeout: float = 10):
        """A top-level node of the program by its name (or a pattern of it), once it is showing."""
        def matches(node) -> bool:
            return node.name == name if isinstance(name, str) else bool(name.search(node.name))

        def probe():
            app = self.application()
            for i in range(app.childCount):
                node = app.getChildAtIndex(i)
                if node is not None and matches(node) and node.getState().contains(pyatspi.STATE_SHOWING):
                    return node
            return None
        return wait_until(probe, timeout, f"the window {name!r} on the bus")

    @staticmethod
    def find(root, role: str, name: str):
        for node in nodes(root):
            if node.getRoleName() == role and node.name == name:
                return node
        raise AssertionError(f"no {role} named {name!r} under {root.name!r}")

    def listen(self):
        pyatspi.Registry.registerEventListener(self._record, "object", "window")
        self._listening = True
        self.pump(0.3)
        self.events.clear()

    def _record(self, event):
        source = event.source
        self.events.append((time.monotonic(), event.type, source.getRoleName() if source else "",
                            source.name if source else "", event.any_data))

    @staticmethod
    def pump(seconds: float) -> None:
        """Lets the events that arrived meanwhile reach the listener."""
        context = GLib.MainContext.default()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            while context.iteration(False):
                pass
            time.sleep(0.01)

    def pump_until(self, probe, timeout: float, what: str):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            self.pump(0.05)
            value = probe()
            if value:
                return value
        raise TimeoutError(f"timed out after {timeout:.1f} s waiting for {what}; heard: {self.heard()}")

    def heard(self) -> list[str]:
        return [f"{t} {role} {name!r}" for _, t, role, name, _ in self.events]

    def said(self, role: str = "frame") -> list[str]:
        """The new names that name-change events of `role` carried, as a screen reader speaks them.

        Each must carry the name as text: an event that carries anything else
        (Qt 6.4's bridge sends the object itself) is not heard."""
        carried = [any_data for _, t, r, _, any_data in self.events
                   if t == "object:property-change:accessible-name" and r == role]
        wrong = [data for data in carried if not isinstance(data, str)]
        self.assertEqual(wrong, [], "name changes that carry no name")
        return carried

    # ---- tests ----

    def test_main_window_reads_as_it_shows(self):
        self.start()
        window = self.window_node(MAIN_NAME)
        named = [(n.getRoleName(), n.name, n.description) for n in nodes(window) if n.name]
        self.assertEqual(named, MAIN_WINDOW)
        # Panes, not frames: only the window is one.
        self.assertEqual([n.getRoleName() for n in nodes(window)].count("frame"), 1)
        display = self.find(window, "label", "経過時間")
        self.assertEqual(display.queryText().getText(0, -1), "0秒00")

    def test_both_settings_pages_read_as_they_show(self):
        program, main = self.start()
        open_settings(program, main)
        dialog = self.window_node("各種設定")
        self.assertEqual(dialog.getRoleName(), "dialog")

        for name, value, minimum, maximum in SPIN_BUTTONS:
            field = self.find(dialog, "spin button", name)
            v = field.queryValue()
            self.assertEqual((v.currentValue, v.minimumValue, v.maximumValue), (value, minimum, maximum), name)
            self.assertEqual(field.queryText().getText(0, -1), str(value), name)
            self.assertTrue(field.getState().contains(pyatspi.STATE_EDITABLE), name)
        for name, colour in SWATCHES:
            swatch = self.find(dialog, "push button", name)
            self.assertEqual(swatch.description, colour)
            action = swatch.queryAction()
            self.assertIn("Press", [action.getName(i) for i in range(action.nActions)], name)

        # The second page, chosen through its tab as a screen reader user would.
        tab = self.find(dialog, "page tab", "チャイム")
        action = tab.queryAction()
        action.doAction([action.getName(i) for i in range(action.nActions)].index("Press"))
        chime_box = self.find(dialog, "check box", "チャイムを鳴らす")
        wait_until(lambda: chime_box.getState().contains(pyatspi.STATE_SHOWING), 5,
                           "the chime page to show")
        for role, name in CHIME_PAGE:
            node = self.find(dialog, role, name)
            self.assertTrue(node.getState().contains(pyatspi.STATE_SHOWING), name)
        # Every node named, in full-width katakana; each field's caption names it by the field's name.
        unnamed = [n.getRoleName() for n in nodes(dialog) if not n.name and n.getRoleName() in
                   ("panel", "layered pane", "page tab list", "spin button", "text", "push button", "check box")]
        self.assertEqual(unnamed, [])
        self.assertEqual([n.name for n in nodes(dialog) if HALF_WIDTH_KANA.search(n.name)], [])
        for node in (n for n in nodes(dialog) if n.getRoleName() == "label"):
            for relation in node.getRelationSet():
                if relation.getRelationType() == pyatspi.RELATION_LABEL_FOR:
                    self.assertEqual(node.name, relation.getTarget(0).name, "a caption names its field once")
        self.assertFalse(self.find(dialog, "spin button", "開始前の秒数").getState().contains(pyatspi.STATE_SHOWING))
        keys(self.display, "Escape")

    def test_running_display_is_read_on_demand_and_stays_quiet(self):
        _, main = self.start()
        window = self.window_node(MAIN_NAME)
        display = self.find(window, "label", "経過時間")
        self.listen()

        main.click(*START_BUTTON)
        self.pump_until(lambda: window.name == "計測中、クロナロ", 5, "the window to say timing runs")
        started = time.monotonic()
        readings = []
        for _ in range(3):
            self.pump(0.8)
            readings.append(display.queryText().getText(0, -1))
        self.pump(max(0.0, started + 3.0 - time.monotonic()))
        during = list(self.events)
        main.click(*START_BUTTON)
        self.pump_until(lambda: window.name.startswith("停止 "), 5, "the window to say timing stopped")
        self.pump(0.3)

        seconds = [elapsed_seconds(text) for text in readings]
        self.assertTrue(seconds[0] > 0 and seconds[0] < seconds[1] < seconds[2], readings)
        # Told once when timing starts, and nothing while it runs: every event of
        # the three seconds came with the press. The stop carries the time it stopped at.
        started_name, stopped_name = self.said()
        self.assertEqual(started_name, "計測中、クロナロ")
        self.assertRegex(stopped_name, r"^停止 .*、クロナロ$")
        self.assertGreater(elapsed_seconds(stopped_name[3:-5]), seconds[2])
        # The button keeps its one name: the window's name says what changed.
        self.assertEqual(self.said("push button"), [])
        late = [e for e in during if e[0] > started + 0.5]
        self.assertEqual(late, [], "events while timing runs")
        self.assertLessEqual(len(during), 6, self.heard())
        self.assertFalse([e for e in self.events if e[3] == "経過時間" or "text-changed" in e[1]
                          or "value-changed" in e[1]], self.heard())
        print(f"\nevents in 3 s of timing: {len(during)}: {[f'{t} {n!r}' for _, t, _, n, _ in during]}")

    def test_countdown_and_time_over_are_heard_once_each(self):
        program, main = self.start("[Data]\nCountDown=2\n")
        open_settings(program, main)
        fill_alarm(self.display, 1, force_stop=True, wave="")
        keys(self.display, "Return")
        self.window_node(MAIN_NAME)
        self.listen()

        main.click(*START_BUTTON)
        countdown = self.window_node(re.compile(r"^あと\d秒$"), timeout=3)
        digit = self.find(countdown, "label", "開始までの秒数")
        self.assertRegex(self.pump_until(lambda: digit.queryText().getText(0, -1) in ("1", "2")
                                         and digit.queryText().getText(0, -1), 2, "a digit"), r"^[12]$")

        def notice_activated():
            return [e for e in self.events if e[1] == "window:activate" and e[3] == "時間超過"]

        activated = self.pump_until(notice_activated, 8, "the notice to be activated")
        self.pump(0.5)
        self.assertEqual(activated[0][2], "dialog")
        self.assertEqual(activated[0][4], "時間超過", "the name a screen reader speaks with the activation")
        # The main window's name says what holds at each step; the countdown window's the seconds left.
        said = self.said()
        self.assertEqual([name for name in said if not name.startswith("あと")][:2],
                         ["カウントダウン中、クロナロ", "計測中、クロナロ"], self.heard())
        self.assertRegex(said[-1], r"^停止 1秒\d\d、クロナロ$")
        self.assertIn("あと1秒", said)
        notice = self.window_node("時間超過")
        # The message, as the description a screen reader speaks with a dialog that arrives.
        self.assertEqual(notice.description, "時間です")
        self.assertEqual(self.find(notice, "label", "時間です").queryText().getText(0, -1), "時間です")


if __name__ == "__main__":
    unittest.main()
