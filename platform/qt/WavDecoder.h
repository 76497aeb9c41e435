// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files decoded to plain samples, ready to be shaped for an output device.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace kronalo {

/** Interleaved samples, nominally in [-1, 1] (a float file may exceed it). */
struct PcmBuffer {
    int sampleRate = 0;
    int channels = 0;
    std::vector<float> samples;

    std::size_t frames() const { return channels > 0 ? samples.size() / static_cast<std::size_t>(channels) : 0; }
};

/**
 * Decodes a whole sound file (WAV in any PCM width, or float).
 * @return nothing when the path is not a regular file, cannot be decoded or holds no sound.
 */
std::optional<PcmBuffer> decodeSoundFile(const std::string& path);

} // namespace kronalo
