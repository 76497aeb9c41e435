// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/PcmRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <numbers>

namespace kronalo {

namespace {

// One output sample of one channel between two source frames: linear
// interpolation, and the channels mapped (mono spread, many mixed down to one).
float sampleBetween(const float* a, const float* b, float fraction, int inChannels, int outChannel, int outChannels)
{
    // Down to one channel the inputs are averaged, not summed, so the mix stays in range: 0.5 and
    // -0.1 give 0.2. Otherwise channels map by number, and outputs the source has no channel for
    // stay silent.
    auto channelValue = [&](const float* row) -> float {
        if (outChannels == 1 && inChannels > 1) {
            float sum = 0.0f;
            for (int c = 0; c < inChannels; ++c)
                sum += row[c];
            return sum / static_cast<float>(inChannels);
        }
        if (inChannels == 1)
            return row[0];
        return outChannel < inChannels ? row[outChannel] : 0.0f;
    };
    const float first = channelValue(a);
    if (a == b || fraction == 0.0f)
        return first;
    return first + (channelValue(b) - first) * fraction;
}

void writeSample(char* out, PcmFormat::Sample format, float value)
{
    // Float files may hold samples past full scale; wrapping them would crackle.
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    // Scaled evenly around the middle: UInt8 runs from 1 through 128 to 255, Int16 from -32767 to
    // 32767. The Int32 product needs the double, as a float would round 2147483647 up past the
    // type's range. memcpy is used because out need not be aligned for the sample type.
    switch (format) {
    case PcmFormat::Sample::UInt8: {
        const auto s = static_cast<std::uint8_t>(std::lround(v * 127.0 + 128.0));
        std::memcpy(out, &s, sizeof s);
        break;
    }
    case PcmFormat::Sample::Int16: {
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        std::memcpy(out, &s, sizeof s);
        break;
    }
    case PcmFormat::Sample::Int32: {
        const auto s = static_cast<std::int32_t>(std::llround(v * 2147483647.0));
        std::memcpy(out, &s, sizeof s);
        break;
    }
    case PcmFormat::Sample::Float: {
        const auto s = static_cast<float>(v);
        std::memcpy(out, &s, sizeof s);
        break;
    }
    }
}

void appendTone(std::vector<float>& samples, int rate, double hz, int ms)
{
    constexpr double amplitude = 0.5;
    const int count = rate * ms / 1000;
    const int ramp = rate * 5 / 1000; // short fades: a hard edge clicks
    // At 44100 Hz the ramp is 220 samples: the envelope is 0 at i = 0, 0.5 at 110 and 1 from 220,
    // then falls back to 0 at the last sample. Tones appended one after another therefore join at
    // silence.
    for (int i = 0; i < count; ++i) {
        const double envelope =
            std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(count - 1 - i) / ramp});
        const double phase = 2.0 * std::numbers::pi * hz * i / rate;
        samples.push_back(static_cast<float>(amplitude * envelope * std::sin(phase)));
    }
}

} // namespace

int PcmFormat::bytesPerSample() const
{
    switch (sample) {
    case Sample::UInt8:
        return 1;
    case Sample::Int16:
        return 2;
    case Sample::Int32:
    case Sample::Float:
        return 4;
    }
    // Reached only by a value outside the enumeration; the PcmStream constructor refuses a format
    // with this size.
    return 0;
}

// With limits of 48000 and 2, a 96000 Hz source of 6 channels gives 48000 Hz mono; the sample type
// stays at PcmFormat's default.
PcmFormat chooseOutputFormat(int sampleRate, int channels, int maxRate, int maxChannels)
{
    PcmFormat format;
    format.sampleRate = sampleRate <= maxRate ? sampleRate : 48000;
    format.channels = channels <= maxChannels ? channels : 1;
    return format;
}

PcmStream::PcmStream(FrameSource& source, const PcmFormat& format) : m_source(source), m_format(format)
{
    const int outRate = format.sampleRate;
    if (source.sampleRate() <= 0 || source.channels() <= 0 || outRate <= 0 || format.channels <= 0
        || format.bytesPerSample() <= 0)
        return;
    m_bytesPerFrame = format.bytesPerFrame();
    // Source frames per output frame: 44100 Hz played at 48000 Hz gives 0.91875.
    m_step = static_cast<double>(source.sampleRate()) / outRate;
}

// Rounded up to match what render() makes: 1000 source frames at a step of 0.91875 give 1089
// output frames, the last at position 999.6.
qint64 PcmStream::expectedBytes() const
{
    const auto frames = static_cast<double>(m_source.expectedFrames());
    return static_cast<qint64>(std::ceil(frames / m_step)) * m_bytesPerFrame;
}

// Extends the window until it holds the given frame, counted from the start of the source, or the
// source ends. The window is interleaved, and its first frame has the number m_windowStart.
void PcmStream::fillTo(std::uint64_t frame)
{
    constexpr std::size_t kReadFrames = 4096;
    const auto channels = static_cast<std::size_t>(m_source.channels());
    while (!m_dry && m_windowStart + m_window.size() / channels <= frame) {
        const std::size_t held = m_window.size();
        m_window.resize(held + kReadFrames * channels);
        const std::size_t got = m_source.read(m_window.data() + held, kReadFrames);
        m_window.resize(held + got * channels);
        // A short read is not the end; only a read of nothing is.
        m_dry = got == 0;
    }
}

// Appends up to the given number of frames to out and returns how many were made. The position is
// kept between calls, so successive blocks join without a seam; 0 means the pass is over or the
// format is unusable.
std::size_t PcmStream::render(QByteArray& out, std::size_t frames)
{
    if (!valid())
        return 0;
    const int inChannels = m_source.channels();
    const int outChannels = m_format.channels;
    const int sampleBytes = m_format.bytesPerSample();
    const auto channels = static_cast<std::size_t>(inChannels);
    const qsizetype begin = out.size();
    out.resize(begin + static_cast<qsizetype>(frames) * m_bytesPerFrame);
    char* cursor = out.data() + begin;
    std::size_t made = 0;
    for (; made < frames; ++made, ++m_outFrame) {
        // Multiplied from the frame count rather than summed step by step, so rounding errors do
        // not pile up over a long file.
        const double position = static_cast<double>(m_outFrame) * m_step;
        const auto first = static_cast<std::uint64_t>(position);
        // Frames before this one are never needed again.
        if (first > m_windowStart) {
            // A step above 1 can jump past all that is held. Then only the held frames are
            // dropped, and fillTo() reads on across the gap.
            const auto drop = std::min<std::uint64_t>(first - m_windowStart, m_window.size() / channels);
            m_window.erase(m_window.begin(), m_window.begin() + static_cast<std::ptrdiff_t>(drop * channels));
            m_windowStart += drop;
        }
        fillTo(first + 1);
        const std::uint64_t known = m_windowStart + m_window.size() / channels;
        if (first >= known)
            break; // past the last frame: the pass is over
        // The last frame has no successor, so it stands in for its own: a equals b and
        // sampleBetween() returns it unblended.
        const std::uint64_t second = std::min(first + 1, known - 1);
        // Taken only after fillTo(), which may move the window's storage.
        const float* a = m_window.data() + (first - m_windowStart) * channels;
        const float* b = m_window.data() + (second - m_windowStart) * channels;
        const auto fraction = static_cast<float>(position - static_cast<double>(first));
        for (int c = 0; c < outChannels; ++c) {
            writeSample(cursor, m_format.sample, sampleBetween(a, b, fraction, inChannels, c, outChannels));
            cursor += sampleBytes;
        }
    }
    // Cuts off the room reserved for frames that were not made.
    out.resize(begin + static_cast<qsizetype>(made) * m_bytesPerFrame);
    return made;
}

bool PcmStream::restart()
{
    // On failure nothing is reset, so the stream's own position stays as it was.
    if (!m_source.rewind())
        return false;
    m_outFrame = 0;
    m_window.clear();
    m_windowStart = 0;
    // Left set, this would keep fillTo() from reading, and the new pass would end at once.
    m_dry = false;
    return true;
}

QByteArray renderPcm(const PcmBuffer& pcm, const PcmFormat& format)
{
    QByteArray out;
    if (pcm.frames() == 0)
        return out;
    const std::unique_ptr<FrameSource> source = memoryFrames(pcm);
    PcmStream stream(*source, format);
    // Each call appends to out; an unusable format ends the loop at the first call, with out still
    // empty.
    while (stream.render(out, 65536) > 0) {}
    return out;
}

PcmBuffer beepTone(BeepKind kind, bool looped)
{
    PcmBuffer pcm;
    pcm.sampleRate = 44100;
    pcm.channels = 1;
    if (kind == BeepKind::Ok) {
        appendTone(pcm.samples, pcm.sampleRate, 880.0, 120);
    } else {
        appendTone(pcm.samples, pcm.sampleRate, 660.0, 110);
        appendTone(pcm.samples, pcm.sampleRate, 880.0, 140);
    }
    // The pause belongs to the samples, so repeating the buffer spaces the beeps: the two-tone
    // beep has 4851 + 6174 samples, and 26460 of silence bring it to 0.85 s.
    if (looped)
        pcm.samples.resize(pcm.samples.size() + static_cast<std::size_t>(pcm.sampleRate) * 6 / 10, 0.0f);
    return pcm;
}

} // namespace kronalo
