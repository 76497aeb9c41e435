// SPDX-License-Identifier: GPL-3.0-or-later
// A whole day of the program's life on fake clocks: 864,000 heartbeat ticks with
// fifty chimes, the backlight every ten minutes, a layout switch every hour and a
// timed session every half hour (countdown, alarm, half of them force-stopped),
// between a real start-up and a real close in a program folder of its own. Run
// under valgrind's memcheck by the tests; it checks what the day should have
// shown and exits 1 when something differs.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "core/chimes/ChimeList.h"
#include "core/timing/MainEngine.h"
#include "tests/support/FakeMainView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempFolder.h"

using namespace kronalo;
using kronalo::test::FakeMainView;
using kronalo::test::FakePlatform;
using kronalo::test::TempFolder;

namespace {

constexpr int kTicksPerDay = 864000;
constexpr int kTicksPerMinute = 600;
constexpr int kChimes = 50;

int g_problems = 0;

void expect(bool ok, const char* what, long long seen, long long wanted)
{
    if (ok)
        return;
    ++g_problems;
    std::fprintf(stderr, "sim_day: %s: %lld, expected %lld\n", what, seen, wanted);
}

void expectEqual(const char* what, long long seen, long long wanted)
{
    expect(seen == wanted, what, seen, wanted);
}

std::string twoDigits(int n)
{
    return {static_cast<char>('0' + n / 10), static_cast<char>('0' + n % 10)};
}

// Fifty chimes spread over the day, written unsorted, two of them at the same
// time and one in the last second before midnight.
std::string chimeFile()
{
    std::string text;
    for (int i = kChimes - 1; i >= 0; --i) {
        int second = i * 1723 + 17;
        if (i == 7)
            second = 6 * 1723 + 17; // shares its time with the one before
        if (i == kChimes - 1)
            second = 86399;
        text += twoDigits(second / 3600) + ":" + twoDigits(second / 60 % 60) + ":" + twoDigits(second % 60) + "=chime "
                + std::to_string(i) + "\r\n";
    }
    return text;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

} // namespace

int main()
{
    const TempFolder folder;
    if (folder.path().empty())
        return 2;
    const std::string dat = folder.file("kronalo.dat");
    folder.write("kronalo.ini", "[Data]\r\nFile=" + dat + "\r\nCountDown=3\r\n");
    std::ofstream(dat, std::ios::binary) << chimeFile();

    FakePlatform platform;
    platform.exePath = folder.file("kronalo");
    platform.setTimeOfDay(0, 0, 0);
    FakeMainView view;
    MainEngine engine(platform, view);
    engine.FormCreate();
    expectEqual("chimes loaded", static_cast<long long>(engine.state().ChimeList.size()), kChimes);

    // The settings dialog confirmed once: a five-minute alarm and the same list.
    DialogValues values;
    values.alarmChecked = true;
    values.alarmDuration = 5 * 60 * 1000;
    values.chimeChecked = true;
    values.dataFile = dat;
    values.countdownSeconds = 3;
    values.backColor = clGreen;
    values.fontColor = clBlack;
    values.chimeColor = clYellow;
    values.alarmColor = clRed;
    values.chimeList = engine.state().ChimeList;
    engine.confirmSettings(values);
    view.alarmBox = true;

    int sessions = 0;
    int layoutSwitches = 0;
    int forceStops = 0;
    // A few ticks past midnight let the last chime's flash end.
    for (int t = 1; t <= kTicksPerDay + 20; ++t) {
        const int inHalfHour = (t - 1) % (30 * kTicksPerMinute);
        if (inHalfHour == 0 && t <= kTicksPerDay) {
            // Every other session is force-stopped by its alarm; the rest the user stops.
            view.forceStopBox = sessions % 2 == 0;
            engine.btn_StartClick();
            ++sessions;
        }
        if (inHalfHour == 12 * kTicksPerMinute) {
            if (view.noticeShowCount > forceStops) {
                engine.noticeActivate();
                engine.noticeOk();
                forceStops = view.noticeShowCount;
            } else if (engine.state().Running) {
                engine.btn_StartClick();
            }
            engine.btn_ResetClick();
        }
        if (t % (10 * kTicksPerMinute) == 5 * kTicksPerMinute + 7)
            engine.BitBtn1Click();
        if (t % (60 * kTicksPerMinute) == 45 * kTicksPerMinute) {
            engine.BitBtn3Click();
            ++layoutSwitches;
        }
        platform.advance(100);
        engine.Timer1Timer();
        // Keeps the fake's record of requests from growing all day.
        platform.topmostRequests.clear();
    }

    const auto count = [&](BeepKind kind) {
        return static_cast<long long>(std::count(platform.beeps.begin(), platform.beeps.end(), kind));
    };
    expectEqual("sessions", sessions, 48);
    expectEqual("countdowns shown", view.countdownShowCount, 48);
    expectEqual("chime beeps", count(BeepKind::Ok), kChimes);
    expectEqual("alarm beeps", count(BeepKind::Question), 48);
    expectEqual("notices", view.noticeShowCount, 24);
    // Each notice loops the alarm from its showing, and again as the user turns to it.
    expectEqual("looped alarm sounds", static_cast<long long>(platform.sounds.size()), 48);
    expectEqual("sound stops", platform.stopCount, 24);
    expectEqual("next chime index", engine.state().NextChimeIndex, -1);
    expectEqual("still flashing", engine.state().Flashing, 0);
    expectEqual("panel colour", view.panel, clGreen);
    expectEqual("compact layout", view.compact, layoutSwitches % 2);
    expect(view.chimeCaption == "Chime:No", "chime label shows no further chime", 0, 1);

    expectEqual("closing allowed", engine.FormCloseQuery(), 1);
    // The list was confirmed but never changed: the file keeps its bytes.
    expect(readFile(dat) == chimeFile(), "data file left as it was", 0, 1);

    std::printf("sim_day: %d ticks, %d sessions, %lld chimes, %d layout switches, %d problems\n", kTicksPerDay,
                sessions, count(BeepKind::Ok), layoutSwitches, g_problems);
    return g_problems == 0 ? 0 : 1;
}
