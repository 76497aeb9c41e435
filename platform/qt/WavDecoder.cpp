// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WavDecoder.h"

#include <memory>
#include <new>

#include <sndfile.h>
#include <sys/stat.h>

namespace kronalo {

namespace {

struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

} // namespace

std::optional<PcmBuffer> decodeSoundFile(const std::string& path)
{
    // Opening a FIFO or a device would wait for a writer forever.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;

    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate <= 0)
        return std::nullopt;

    PcmBuffer pcm;
    pcm.sampleRate = info.samplerate;
    pcm.channels = info.channels;
    try {
        // The header's frame count may be wrong (a truncated or still-growing
        // file), so read until the decoder runs dry instead of trusting it.
        constexpr sf_count_t chunkFrames = 8192;
        std::vector<float> chunk(static_cast<std::size_t>(chunkFrames * info.channels));
        for (;;) {
            const sf_count_t got = sf_readf_float(file.get(), chunk.data(), chunkFrames);
            if (got <= 0)
                break;
            pcm.samples.insert(pcm.samples.end(), chunk.begin(), chunk.begin() + got * info.channels);
        }
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    if (pcm.samples.empty())
        return std::nullopt;
    return pcm;
}

} // namespace kronalo
