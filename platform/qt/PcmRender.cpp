// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/PcmRender.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <numbers>

namespace kronalo {

namespace {

// One output sample of one channel at a fractional source frame: linear
// interpolation, and the channels mapped (mono spread, many mixed down to one).
float sampleAt(const PcmBuffer& pcm, double position, int outChannel, int outChannels)
{
    const std::size_t frames = pcm.frames();
    const auto first = std::min(static_cast<std::size_t>(position), frames - 1);
    const std::size_t second = std::min(first + 1, frames - 1);
    const auto fraction = static_cast<float>(position - static_cast<double>(first));
    const auto channels = static_cast<std::size_t>(pcm.channels);

    auto channelValue = [&](std::size_t frame) -> float {
        const float* row = pcm.samples.data() + frame * channels;
        if (outChannels == 1 && pcm.channels > 1) {
            float sum = 0.0f;
            for (std::size_t c = 0; c < channels; ++c)
                sum += row[c];
            return sum / static_cast<float>(channels);
        }
        if (pcm.channels == 1)
            return row[0];
        return outChannel < pcm.channels ? row[outChannel] : 0.0f;
    };
    const float a = channelValue(first);
    if (first == second || fraction == 0.0f)
        return a;
    return a + (channelValue(second) - a) * fraction;
}

void writeSample(char* out, QAudioFormat::SampleFormat format, float value)
{
    // Float files may hold samples past full scale; wrapping them would crackle.
    const double v = std::clamp(static_cast<double>(value), -1.0, 1.0);
    switch (format) {
    case QAudioFormat::UInt8: {
        const auto s = static_cast<std::uint8_t>(std::lround(v * 127.0 + 128.0));
        std::memcpy(out, &s, sizeof s);
        break;
    }
    case QAudioFormat::Int16: {
        const auto s = static_cast<std::int16_t>(std::lround(v * 32767.0));
        std::memcpy(out, &s, sizeof s);
        break;
    }
    case QAudioFormat::Int32: {
        const auto s = static_cast<std::int32_t>(std::llround(v * 2147483647.0));
        std::memcpy(out, &s, sizeof s);
        break;
    }
    case QAudioFormat::Float: {
        const auto s = static_cast<float>(v);
        std::memcpy(out, &s, sizeof s);
        break;
    }
    default:
        break;
    }
}

void appendTone(std::vector<float>& samples, int rate, double hz, int ms)
{
    constexpr double amplitude = 0.5;
    const int count = rate * ms / 1000;
    const int ramp = rate * 5 / 1000; // short fades: a hard edge clicks
    for (int i = 0; i < count; ++i) {
        const double envelope =
            std::min({1.0, static_cast<double>(i) / ramp, static_cast<double>(count - 1 - i) / ramp});
        const double phase = 2.0 * std::numbers::pi * hz * i / rate;
        samples.push_back(static_cast<float>(amplitude * envelope * std::sin(phase)));
    }
}

} // namespace

std::optional<QAudioFormat> chooseOutputFormat(const PcmBuffer& pcm, const QAudioDevice& device)
{
    if (device.isNull())
        return std::nullopt;
    QAudioFormat own;
    own.setSampleRate(pcm.sampleRate);
    own.setChannelCount(pcm.channels);
    own.setSampleFormat(QAudioFormat::Int16);
    if (device.isFormatSupported(own))
        return own;
    QAudioFormat preferred = device.preferredFormat();
    if (!preferred.isValid())
        return std::nullopt;
    return preferred;
}

QByteArray renderPcm(const PcmBuffer& pcm, const QAudioFormat& format)
{
    const int outRate = format.sampleRate();
    const int outChannels = format.channelCount();
    const int sampleBytes = format.bytesPerSample();
    if (pcm.frames() == 0 || pcm.sampleRate <= 0 || outRate <= 0 || outChannels <= 0 || sampleBytes <= 0)
        return {};

    const auto inFrames = static_cast<double>(pcm.frames());
    const double step = static_cast<double>(pcm.sampleRate) / outRate;
    const auto outFrames = static_cast<qsizetype>(std::ceil(inFrames / step));
    QByteArray out(outFrames * outChannels * sampleBytes, Qt::Uninitialized);
    char* cursor = out.data();
    for (qsizetype frame = 0; frame < outFrames; ++frame) {
        const double position = static_cast<double>(frame) * step;
        for (int c = 0; c < outChannels; ++c) {
            writeSample(cursor, format.sampleFormat(), sampleAt(pcm, position, c, outChannels));
            cursor += sampleBytes;
        }
    }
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
    if (looped)
        pcm.samples.resize(pcm.samples.size() + static_cast<std::size_t>(pcm.sampleRate) * 6 / 10, 0.0f);
    return pcm;
}

} // namespace kronalo
