// SPDX-License-Identifier: GPL-3.0-or-later
// What the platform asks of its sound output. The player behind it lives in a
// module of its own, kronalo-sound-<version>.so, which is loaded when a sound is first
// asked for: the sound server's client (libpulse) and the decoders then
// cost nothing to a user who never hears a chime.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/Platform.h"

namespace kronalo {

class SoundOutput {
public:
    SoundOutput() = default;
    virtual ~SoundOutput() = default;
    SoundOutput(const SoundOutput&) = delete;
    SoundOutput& operator=(const SoundOutput&) = delete;

    /** Plays a sound file, replacing the sound playing; a file that cannot be decoded plays nothing. */
    virtual void playFile(const std::string& path, bool loop) = 0;
    /** Plays one of our beeps on the sound voice, replacing the sound playing. */
    virtual void playTone(BeepKind kind, bool loop) = 0;
    /** Plays a beep once beside whatever sound is playing. */
    virtual void beep(BeepKind kind) = 0;
    /** Stops the sound (not a beep) and drops a file still being decoded. */
    virtual void stop() = 0;

    /** @return whether the sound voice is playing. */
    virtual bool isPlaying() const = 0;
    /** @return whether a file is still being decoded for the sound voice. */
    virtual bool isDecoding() const = 0;
};

using SoundFactory = std::function<std::unique_ptr<SoundOutput>()>;

/** The name of the function the module exports to make its player. */
inline constexpr const char* kSoundModuleEntry = "kronalo_make_sound_output";

/**
 * Loads kronalo-sound-<version>.so (this build's version) from beside the program, else from where an
 * installation puts it, and makes its player. Without the module, says so
 * once on stderr and gives an output that plays nothing.
 */
std::unique_ptr<SoundOutput> loadSoundModule(const std::string& executablePath);

} // namespace kronalo
