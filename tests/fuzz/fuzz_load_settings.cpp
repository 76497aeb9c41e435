// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up reads a settings file that may hold anything. Whatever it holds, the
// settings it gives are written at closing and read back the same at the next start.
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <tuple>

#include <unistd.h>

#include "core/timing/MainEngine.h"
#include "tests/support/FakeMainView.h"
#include "tests/support/FakePlatform.h"

using namespace kronalo;
using kronalo::test::FakeMainView;
using kronalo::test::FakePlatform;

namespace {

void check(bool ok)
{
    if (!ok)
        std::abort();
}

// One program folder for the whole run, in memory where there is one: every
// input is written, read, saved and read again.
class ProgramFolder {
public:
    ProgramFolder()
    {
        const char* base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string pattern = std::string(base) + "/kronalo-fuzz-XXXXXX";
        check(::mkdtemp(pattern.data()) != nullptr);
        m_path = pattern;
    }
    ~ProgramFolder()
    {
        std::error_code ignored;
        std::filesystem::remove_all(m_path, ignored);
    }
    std::string exe() const { return m_path + "/kronalo"; }
    std::string ini() const { return m_path + "/kronalo.ini"; }

private:
    std::string m_path;
};

struct Settings {
    bool mini;
    int left, top;
    std::string chimeWave, alarmWave, dataFile;
    std::int32_t countdownSeconds, countdownLeft;
    TColor panel, font, labels, alarm, chime;

    bool operator==(const Settings&) const = default;
};

// The start-up's steps around the settings: the corner, the built-in colours,
// the file, then the background taken from the panel.
Settings start(FakePlatform& platform, FakeMainView& view, MainEngine& engine)
{
    view.moveWindow({platform.screen.width - view.windowWidth(), platform.screen.height - view.windowHeight()});
    engine.state().AlarmColor = clRed;
    engine.state().ChimeColor = clYellow;
    engine.LoadSettings();
    engine.state().BackColor = engine.state().PanelColor;
    const MainState& s = engine.state();
    return {s.MiniMode,      view.pos.left,      view.pos.top,    s.ChimeWave, s.AlarmWave,
            s.DataFile,      s.CountdownSeconds, s.CountdownLeft, view.panel,  view.elapsedColor,
            view.labelColor, s.AlarmColor,       s.ChimeColor};
}

// Stored numbers may be the extremes; moving past them wraps as the file's 32 bits do.
std::int32_t plus(std::int32_t value, std::uint32_t step)
{
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(value) + step);
}

// A move the user makes while running, towards the middle of the screen: the
// window start-up placed is within reach, and so is one moved further onto the
// screen, so the next start keeps it to the pixel. (Moved away, it may leave too
// little of the window on the screen, and the next start rightly brings it back.)
std::int32_t towardsMiddle(std::int32_t value, std::int32_t screenStart, std::int32_t screenLength,
                           std::int32_t windowLength, std::uint32_t step)
{
    const std::int64_t middle = std::int64_t{screenStart} + (std::int64_t{screenLength} - windowLength) / 2;
    return value < middle ? plus(value, step) : plus(value, 0u - step);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const ProgramFolder folder;
    std::ofstream(folder.ini(), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    FakePlatform platform;
    platform.exePath = folder.exe();

    FakeMainView view;
    MainEngine engine(platform, view);
    Settings first = start(platform, view, engine);
    check(first.labels == first.font && first.countdownLeft == first.countdownSeconds);
    check(!first.dataFile.empty());

    // Changes made while running must reach the file, or the comparison below
    // would pass on the old file alone.
    view.moveWindow({towardsMiddle(view.pos.left, platform.screen.left, platform.screen.width, view.windowWidth(), 3),
                     towardsMiddle(view.pos.top, platform.screen.top, platform.screen.height, view.windowHeight(), 5)});
    engine.state().CountdownSeconds = plus(engine.state().CountdownSeconds, 1);
    first.left = view.pos.left;
    first.top = view.pos.top;
    first.countdownSeconds = first.countdownLeft = engine.state().CountdownSeconds;
    engine.SaveSettings();

    FakeMainView nextView;
    MainEngine next(platform, nextView);
    check(start(platform, nextView, next) == first);
    return 0;
}
