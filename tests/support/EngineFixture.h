// SPDX-License-Identifier: GPL-3.0-or-later
// An engine on a fake platform and a fake window, in a temporary program folder
// of its own that is also its configuration folder (the settings and data
// files live beside the executable).
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "core/timing/MainEngine.h"
#include "tests/support/FakeMainView.h"
#include "tests/support/FakePlatform.h"
#include "tests/support/TempFolder.h"

namespace kronalo::test {

class EngineFixture : public ::testing::Test {
protected:
    std::string iniPath() const { return (dir / "kronalo.ini").string(); }
    std::string datPath() const { return (dir / "kronalo.dat").string(); }

    static void writeFile(const std::string& path, const std::string& bytes)
    {
        std::ofstream(path, std::ios::binary) << bytes;
    }
    static std::string readFile(const std::string& path) { return readBytes(path); }

    // One heartbeat interval of real time, then the tick.
    void tick(int count = 1)
    {
        for (int i = 0; i < count; ++i) {
            platform.advance(100);
            engine.Timer1Timer();
        }
    }

    TempFolder folder;
    FakePlatform platform;
    const std::filesystem::path dir{platform.placeProgramIn(folder.path())}; // the program's folder
    FakeMainView view;
    MainEngine engine{platform, view};
};

} // namespace kronalo::test
