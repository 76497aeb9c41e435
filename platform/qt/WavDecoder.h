// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files read as plain samples, a piece at a time, ready to be shaped for an
// output device. Only the piece being played is ever held, whatever the size of
// the file.
#pragma once

#include <cstddef>
#include <memory>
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

/** Frames of sound read in order, from the first again after rewind(). */
class FrameSource {
public:
    FrameSource() = default;
    virtual ~FrameSource() = default;
    FrameSource(const FrameSource&) = delete;
    FrameSource& operator=(const FrameSource&) = delete;

    virtual int sampleRate() const = 0;
    virtual int channels() const = 0;
    /** @return the number of frames the source says it holds (a file's header may be wrong). */
    virtual std::size_t expectedFrames() const = 0;
    /** Reads up to `frames` interleaved frames into `out`; @return the frames read, 0 at the end. */
    virtual std::size_t read(float* out, std::size_t frames) = 0;
    /** Goes back to the first frame; @return false when the source cannot. */
    virtual bool rewind() = 0;
};

/** A buffer in memory (our beeps) as a frame source. */
std::unique_ptr<FrameSource> memoryFrames(PcmBuffer pcm);

/**
 * Opens a sound file (WAV in any PCM width, or float) to be read a piece at a
 * time. @return nothing when the path is not a regular file or cannot be decoded.
 */
std::unique_ptr<FrameSource> openSoundFile(const std::string& path);

/**
 * Decodes a whole sound file at once.
 * @return nothing when the path is not a regular file, cannot be decoded or holds no sound.
 */
std::optional<PcmBuffer> decodeSoundFile(const std::string& path);

} // namespace kronalo
