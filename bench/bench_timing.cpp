// SPDX-License-Identifier: GPL-3.0-or-later
// The two things the program does ten times a second for as long as it runs.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "core/timing/FormatElapsed.h"
#include "core/timing/MainEngine.h"
#include "tests/support/FakePlatform.h"

namespace kronalo {
namespace {

// A main window that shows nothing: only the engine's own cost is measured.
class NullView final : public MainView {
public:
    void setCaption(const std::string&) override {}
    void setApplicationTitle(const std::string&) override {}
    void setElapsedText(const std::string&) override {}
    void setElapsedFontColor(TColor color) override { m_font = color; }
    void setLabelFontColor(TColor) override {}
    void setPanelColor(TColor color) override { m_panel = color; }
    void setStartCaption(const std::string&) override {}
    void setResetEnabled(bool) override {}
    void setAlarmLabelCaption(const std::string&) override {}
    void setAlarmLabelVisible(bool) override {}
    void setChimeLabelCaption(const std::string&) override {}
    void setChimeLabelHint(const std::string&) override {}
    void setChimeLabelVisible(bool) override {}
    WindowPos windowPos() const override { return m_pos; }
    void moveWindow(WindowPos pos) override { m_pos = pos; }
    int windowWidth() const override { return 214; }
    int windowHeight() const override { return 174; }
    void showLayout(bool) override {}
    void showCountdown() override {}
    void hideCountdown() override {}
    bool countdownVisible() const override { return false; }
    void setCountdownLabel(const std::string&) override {}
    void showNotice() override {}
    bool alarmBoxChecked() const override { return false; }
    bool forceStopBoxChecked() const override { return false; }
    bool askYesNo(const std::string&, const std::string&) override { return false; }

private:
    TColor m_font = clBlack;
    TColor m_panel = clGreen;
    WindowPos m_pos;
};

void BM_FormatElapsed(benchmark::State& state)
{
    // Walks through the counts as a run does, 10 ms a step, from the given start.
    auto ms = static_cast<std::uint32_t>(state.range(0));
    for (auto _ : state) {
        benchmark::DoNotOptimize(FormatElapsed(ms));
        ms += 10;
    }
}
BENCHMARK(BM_FormatElapsed)->ArgName("from")->Arg(0)->Arg(4294000000);

void BM_FormatElapsedTo(benchmark::State& state)
{
    auto ms = static_cast<std::uint32_t>(state.range(0));
    char text[16];
    for (auto _ : state) {
        benchmark::DoNotOptimize(formatElapsedTo(ms, text));
        benchmark::ClobberMemory();
        ms += 10;
    }
}
BENCHMARK(BM_FormatElapsedTo)->ArgName("from")->Arg(0)->Arg(4294000000);

void BM_HeartbeatTick(benchmark::State& state)
{
    test::FakePlatform platform;
    NullView view;
    MainEngine engine(platform, view);
    engine.FormCreate();
    if (state.range(0) != 0)
        engine.StartTiming();
    for (auto _ : state) {
        platform.advance(100);
        engine.Timer1Timer();
    }
}
BENCHMARK(BM_HeartbeatTick)->ArgName("running")->Arg(1)->Arg(0);

// A tick that fires a chime near the end of a list of n entries, one a second
// from midnight on: the costliest tick a list can cause, once per chime.
void BM_ChimeTick(benchmark::State& state)
{
    const auto n = static_cast<std::size_t>(state.range(0));
    test::FakePlatform platform;
    NullView view;
    MainEngine engine(platform, view);
    engine.FormCreate();
    ChimeList list;
    list.reserve(n);
    for (std::size_t i = 0; i < n; ++i) {
        const std::size_t s = i % 86400;
        char entry[48];
        std::snprintf(entry, sizeof entry, "%02zu:%02zu:%02zu=chime %zu", s / 3600, s / 60 % 60, s % 60, i);
        list.emplace_back(entry);
    }
    engine.state().ChimeList = std::move(list);
    engine.SortChimeList();
    engine.SelectNextChime();
    const auto next = static_cast<std::int32_t>(n - 2);
    platform.setTimeOfDay(23, 59, 59);
    for (auto _ : state) {
        engine.state().NextChimeIndex = next; // due: it fires, and the one after it is shown
        engine.state().NextChimeTime = 0;
        platform.advance(100);
        engine.Timer1Timer();
    }
}
BENCHMARK(BM_ChimeTick)->ArgName("entries")->Arg(10)->Arg(1000000);

} // namespace
} // namespace kronalo
