// SPDX-License-Identifier: GPL-3.0-or-later
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include <dlfcn.h>

#include "platform/qt/SoundOutput.h"

namespace kronalo {

namespace {

// Of this program's own version only: another build's module is never loaded.
constexpr const char* kSoundModuleName = KRONALO_SOUND_MODULE;

class SilentOutput final : public SoundOutput {
public:
    void playFile(const std::string&, bool) override {}
    void playTone(BeepKind, bool) override {}
    void beep(BeepKind) override {}
    void stop() override {}
    bool isPlaying() const override { return false; }
    bool isDecoding() const override { return false; }
};

} // namespace

std::unique_ptr<SoundOutput> loadSoundModule(const std::string& executablePath)
{
    namespace fs = std::filesystem;
    // Only fixed places: the program's own folder (a build, or a copy carried
    // with its module), the installed layout next to it, and the installation
    // this program was built for (a copy of the installed program run from
    // elsewhere, so that it can keep its settings beside itself).
    const fs::path folder = fs::path(executablePath).parent_path();
    const std::vector<fs::path> candidates = {folder / kSoundModuleName,
                                              folder / KRONALO_SOUND_INSTALL_DIR / kSoundModuleName,
                                              fs::path(KRONALO_SOUND_INSTALL_PATH) / kSoundModuleName};
    std::string reason = "not found";
    for (const fs::path& candidate : candidates) {
        std::error_code error;
        if (!fs::is_regular_file(candidate, error))
            continue;
        // Never unloaded: the player's code must outlive every object it made.
        void* module = ::dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!module) {
            const char* why = ::dlerror();
            reason = why ? why : "cannot be loaded";
            continue;
        }
        using Make = SoundOutput* (*)();
        auto make = reinterpret_cast<Make>(::dlsym(module, kSoundModuleEntry));
        if (!make) {
            reason = candidate.string() + " has no " + kSoundModuleEntry;
            continue;
        }
        return std::unique_ptr<SoundOutput>(make());
    }
    std::fprintf(stderr, "kronalo: no sound: %s (%s)\n", kSoundModuleName, reason.c_str());
    return std::make_unique<SilentOutput>();
}

} // namespace kronalo
