// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/WavDecoder.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <utility>

#include <sndfile.h>
#include <sys/stat.h>

namespace kronalo {

namespace {

// Gives sound, from memory or from a file through libsndfile, as interleaved float frames behind
// one interface. openSoundFile() checks the path and the header's values, then hands the open file
// to a source that closes it when destroyed. decodeSoundFile() drains such a source into one
// buffer. Both sources keep a read position that read() advances and rewind() resets, so calls on
// one source must not overlap.
struct SndFileCloser {
    void operator()(SNDFILE* file) const { sf_close(file); }
};

class MemoryFrames final : public FrameSource {
public:
    explicit MemoryFrames(PcmBuffer pcm) : m_pcm(std::move(pcm)) {}

    int sampleRate() const override { return m_pcm.sampleRate; }
    int channels() const override { return m_pcm.channels; }
    std::size_t expectedFrames() const override { return m_pcm.frames(); }
    std::size_t read(float* out, std::size_t frames) override
    {
        // m_next grows only by what was copied, so the subtraction cannot wrap. With 5000 frames
        // read 2048 at a time, the calls give 2048, 2048, 904, then 0.
        const std::size_t n = std::min(frames, m_pcm.frames() - m_next);
        const auto channels = static_cast<std::size_t>(m_pcm.channels);
        std::memcpy(out, m_pcm.samples.data() + m_next * channels, n * channels * sizeof(float));
        m_next += n;
        return n;
    }
    bool rewind() override
    {
        m_next = 0;
        return true;
    }

private:
    PcmBuffer m_pcm;
    std::size_t m_next = 0;
};

class SoundFile final : public FrameSource {
public:
    SoundFile(SNDFILE* file, const SF_INFO& info) : m_file(file), m_info(info) {}

    int sampleRate() const override { return m_info.samplerate; }
    int channels() const override { return m_info.channels; }
    std::size_t expectedFrames() const override
    {
        return m_info.frames > 0 ? static_cast<std::size_t>(m_info.frames) : 0;
    }
    // The header's frame count may be wrong (a truncated or still-growing file),
    // so the decoder is read until it runs dry instead of trusting it.
    std::size_t read(float* out, std::size_t frames) override
    {
        const sf_count_t got = sf_readf_float(m_file.get(), out, static_cast<sf_count_t>(frames));
        return got > 0 ? static_cast<std::size_t>(got) : 0;
    }
    // sf_seek() returns the new frame offset, or -1 on failure, so 0 means success here.
    bool rewind() override { return sf_seek(m_file.get(), 0, SEEK_SET) == 0; }

private:
    std::unique_ptr<SNDFILE, SndFileCloser> m_file;
    SF_INFO m_info;
};

} // namespace

std::unique_ptr<FrameSource> memoryFrames(PcmBuffer pcm)
{
    return std::make_unique<MemoryFrames>(std::move(pcm));
}

std::unique_ptr<FrameSource> openSoundFile(const std::string& path)
{
    // Opening a FIFO or a device would wait for a writer forever.
    struct stat st {};
    if (path.empty() || ::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return nullptr;

    // libsndfile wants the format field zeroed before it opens a file for reading; sf_open() fills
    // in the rest.
    SF_INFO info{};
    std::unique_ptr<SNDFILE, SndFileCloser> file(sf_open(path.c_str(), SFM_READ, &info));
    if (!file || info.channels <= 0 || info.samplerate <= 0)
        return nullptr;
    return std::make_unique<SoundFile>(file.release(), info);
}

std::optional<PcmBuffer> decodeSoundFile(const std::string& path)
{
    const std::unique_ptr<FrameSource> source = openSoundFile(path);
    if (!source)
        return std::nullopt;
    PcmBuffer pcm;
    pcm.sampleRate = source->sampleRate();
    pcm.channels = source->channels();
    try {
        constexpr std::size_t kChunkFrames = 8192;
        const auto channels = static_cast<std::size_t>(pcm.channels);
        std::vector<float> chunk(kChunkFrames * channels);
        // read() counts frames while the vectors count floats, and a short last piece leaves old
        // samples behind it in chunk. For 10000 stereo frames the passes append 16384 floats, then
        // 1808 * 2 = 3616.
        while (const std::size_t got = source->read(chunk.data(), kChunkFrames))
            pcm.samples.insert(pcm.samples.end(), chunk.begin(),
                               chunk.begin() + static_cast<std::ptrdiff_t>(got * channels));
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    // A file can open properly and still yield no frames.
    if (pcm.samples.empty())
        return std::nullopt;
    return pcm;
}

} // namespace kronalo
