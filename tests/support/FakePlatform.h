// SPDX-License-Identifier: GPL-3.0-or-later
// A platform whose clock the test owns and whose every request is recorded.
#pragma once

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <iconv.h>

#include "platform/Platform.h"

namespace kronalo::test {

class FakePlatform : public Platform {
public:
    // Both clocks are set by the test; advance() moves them together.
    std::uint32_t tick = 0;
    long long dayMs = 9 * 3600000LL; // time of day in ms (may be set past midnight: it wraps)
    std::uint32_t zoneChanges = 0;   // a test that moves the zone moves dayMs and counts it here
    ScreenSize screen{1024, 768};
    // The other screens, right or left of or above the primary.
    std::vector<ScreenSize> otherScreens;
    RegionalSettings regional;
    std::string exePath = "/opt/kronalo/kronalo";
    // Unset unless a test sets it: the real configuration folder is never touched.
    std::map<std::string, std::string> environment;

    // Records.
    std::string appTitle = "Kronalo";
    std::vector<WindowId> topmostRequests;
    int minimizeCount = 0;
    bool minimized = false;
    int restoreCount = 0;
    int bringToFrontCount = 0;
    std::vector<std::pair<WindowId, bool>> flashes;
    std::vector<BeepKind> beeps;
    struct SoundRequest {
        std::string file;
        bool loop;
    };
    std::vector<SoundRequest> sounds;
    int stopCount = 0;
    struct HelpRequest {
        std::string file;
        HelpCommand command;
        int data;
    };
    std::vector<HelpRequest> helpRequests;

    void advance(std::uint32_t ms)
    {
        tick += ms;
        dayMs = (dayMs + ms) % 86400000LL;
    }
    void setTimeOfDay(int h, int m, int s, int ms = 0) { dayMs = ((h * 60LL + m) * 60 + s) * 1000 + ms; }

    std::uint32_t tickCount() override { return tick; }
    double timeOfDay() override { return static_cast<double>(dayMs % 86400000LL) / 86400000.0; }
    std::uint32_t timeZoneChanges() override { return zoneChanges; }
    ScreenSize screenSize() override { return screen; }
    std::vector<ScreenSize> screens() override
    {
        std::vector<ScreenSize> all{screen};
        all.insert(all.end(), otherScreens.begin(), otherScreens.end());
        return all;
    }
    void setTopmost(WindowId w) override { topmostRequests.push_back(w); }
    void minimizeApplication() override
    {
        ++minimizeCount;
        minimized = true;
    }
    bool restoreApplication() override
    {
        ++restoreCount;
        const bool was = minimized;
        minimized = false;
        return was;
    }
    void bringToFront() override { ++bringToFrontCount; }
    void flashWindow(WindowId w, bool on) override { flashes.emplace_back(w, on); }
    void setApplicationTitle(const std::string& title) override { appTitle = title; }
    std::string applicationTitle() const override { return appTitle; }
    void beep(BeepKind kind) override { beeps.push_back(kind); }
    void playSound(const std::string& file, bool loop) override { sounds.push_back({file, loop}); }
    void stopSound() override { ++stopCount; }
    void showHelp(const std::string& file, HelpCommand command, int data) override
    {
        helpRequests.push_back({file, command, data});
    }
    RegionalSettings regionalSettings() override { return regional; }
    int compareText(std::string_view a, std::string_view b) override
    {
        // ASCII case folding is enough for tests; the real one collates by locale.
        const auto n = std::min(a.size(), b.size());
        for (std::size_t i = 0; i < n; ++i) {
            auto ca = static_cast<unsigned char>(a[i]);
            auto cb = static_cast<unsigned char>(b[i]);
            if (ca >= 'A' && ca <= 'Z')
                ca += 32;
            if (cb >= 'A' && cb <= 'Z')
                cb += 32;
            if (ca != cb)
                return ca < cb ? -1 : 1;
        }
        return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
    }
    // As the windows show bytes: UTF-8 when valid, else Shift-JIS (CP932), here by the C library's converter.
    std::string textAsShown(std::string_view bytes) override
    {
        std::string utf8;
        if (convert("UTF-8", bytes, utf8) || convert("CP932", bytes, utf8))
            return utf8;
        return std::string(bytes);
    }
    static bool convert(const char* from, std::string_view bytes, std::string& utf8)
    {
        const iconv_t cd = ::iconv_open("UTF-8", from);
        if (cd == reinterpret_cast<iconv_t>(static_cast<std::intptr_t>(-1)))
            return false;
        std::string in(bytes);
        std::string out(in.size() * 4 + 4, '\0');
        char* inPtr = in.data();
        char* outPtr = out.data();
        std::size_t inLeft = in.size();
        std::size_t outLeft = out.size();
        const bool ok = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) != static_cast<std::size_t>(-1);
        ::iconv_close(cd);
        if (ok)
            utf8.assign(out.data(), out.size() - outLeft);
        return ok;
    }

    // Puts the program in folder/kronalo/ and makes folder the configuration
    // folder, so that the settings and data files the tests look for beside the
    // program are where an installed program keeps them. Other users may pass
    // through folder, as tests run as an unprivileged user need. Returns the
    // program's folder.
    std::string placeProgramIn(const std::string& folder)
    {
        namespace fs = std::filesystem;
        fs::permissions(folder, fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
        const std::string programFolder = folder + "/kronalo";
        fs::create_directories(programFolder);
        environment["XDG_CONFIG_HOME"] = folder;
        exePath = programFolder + "/kronalo";
        return programFolder;
    }
    std::string executablePath() override { return exePath; }
    std::string environmentVariable(const std::string& name) override
    {
        const auto found = environment.find(name);
        return found == environment.end() ? std::string() : found->second;
    }
};

} // namespace kronalo::test
