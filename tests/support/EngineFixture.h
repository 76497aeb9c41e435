// SPDX-License-Identifier: GPL-3.0-or-later
// An engine on a fake platform and a fake window, in a temporary program folder
// of its own (the settings and data files live beside the executable).
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "FakeMainView.h"
#include "FakePlatform.h"
#include "timing/MainEngine.h"

namespace kronalo::test {

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
    {
        char pattern[] = "/tmp/kronalo-engine-XXXXXX";
        dir = mkdtemp(pattern);
        platform.exePath = (dir / "kronalo").string();
    }
    ~EngineFixture() override { std::filesystem::remove_all(dir); }

    std::string iniPath() const { return (dir / "kronalo.ini").string(); }
    std::string datPath() const { return (dir / "kronalo.dat").string(); }

    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // One heartbeat interval of real time, then the tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            platform.advance(100);
            engine.Timer1Timer();
        }
    }

    std::filesystem::path dir;
    FakePlatform platform;
    FakeMainView view;
    MainEngine engine{platform, view};
};

} // namespace kronalo::test
