// SPDX-License-Identifier: GPL-3.0-or-later
// Start-up's chime work on a large data file: read, sort and select the next
// chime, with the fake platform's byte comparison and with the locale's
// collation the real program uses.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include <QCollator>
#include <QLocale>

#include "platform/qt/TextCodec.h"
#include "tests/support/EngineFixture.h"

namespace kronalo {
namespace {

// A program folder with a settings file naming a data file of n entries in no order.
struct DataFolder {
    std::filesystem::path dir;
    explicit DataFolder(int n)
    {
        char pattern[] = "/tmp/kronalo-bench-XXXXXX";
        dir = mkdtemp(pattern);
        std::ofstream(dir / "kronalo.ini", std::ios::binary)
            << "[Data]\r\nFile=" << (dir / "kronalo.dat").string() << "\r\n";
        std::ofstream data(dir / "kronalo.dat", std::ios::binary);
        std::mt19937 random(7);
        for (int i = 0; i < n; ++i) {
            char line[64];
            const unsigned t = random() % 86400;
            std::snprintf(line, sizeof line, "%02u:%02u:%02u=メッセージ %d\r\n", t / 3600, t / 60 % 60, t % 60, i);
            data << line;
        }
    }
    ~DataFolder() { std::filesystem::remove_all(dir); }
};

// The real platform's comparison, without the rest of it.
class CollatingPlatform final : public test::FakePlatform {
public:
    CollatingPlatform() { m_collator.setCaseSensitivity(Qt::CaseInsensitive); }
    int compareText(std::string_view a, std::string_view b) override
    {
        const int order = m_collator.compare(decodeText(a), decodeText(b));
        return (order > 0) - (order < 0);
    }

private:
    QCollator m_collator{QLocale(QLocale::Japanese, QLocale::Japan)};
};

template<class PlatformType>
void BM_LoadSortSelect(benchmark::State& state)
{
    DataFolder folder(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        PlatformType platform;
        platform.exePath = (folder.dir / "kronalo").string();
        platform.setTimeOfDay(12, 0, 0); // half the entries have passed
        test::FakeMainView view;
        MainEngine engine(platform, view);
        engine.FormCreate();
        benchmark::DoNotOptimize(engine.state().NextChimeIndex);
    }
    state.SetComplexityN(state.range(0));
}

BENCHMARK_TEMPLATE(BM_LoadSortSelect, test::FakePlatform)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();
BENCHMARK_TEMPLATE(BM_LoadSortSelect, CollatingPlatform)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
} // namespace kronalo
