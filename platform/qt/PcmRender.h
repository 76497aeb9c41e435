// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes decoded samples for an output device, and makes our own beeps.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include <QByteArray>

#include "platform/Platform.h"
#include "platform/qt/WavDecoder.h"

namespace kronalo {

/** The samples an output stream takes: native byte order, interleaved. */
struct PcmFormat {
    enum class Sample { UInt8, Int16, Int32, Float };

    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::Int16;

    int bytesPerSample() const;
    int bytesPerFrame() const { return channels * bytesPerSample(); }
};

/**
 * @return the sound's own rate and channels as 16-bit samples when the sound
 * server takes them (at most maxRate and maxChannels), else the nearest it
 * takes: a rate past its limit becomes 48 kHz, too many channels one.
 */
PcmFormat chooseOutputFormat(int sampleRate, int channels, int maxRate, int maxChannels);

/**
 * Converts a frame source (rate, channels, sample type) to an output format a
 * piece at a time, holding only the source frames the next piece needs: the
 * pieces together are the bytes renderPcm gives for the whole.
 */
class PcmStream {
public:
    PcmStream(FrameSource& source, const PcmFormat& format);

    /** Appends up to `frames` output frames to `out`; @return how many, 0 once the source has run dry. */
    std::size_t render(QByteArray& out, std::size_t frames);
    /** Starts again from the source's first frame; @return false when the source cannot. */
    bool restart();
    /** @return whether the format and the source can give any output at all. */
    bool valid() const { return m_bytesPerFrame > 0; }
    int bytesPerFrame() const { return m_bytesPerFrame; }
    /** @return the output bytes of one pass, as far as the source's own count tells. */
    qint64 expectedBytes() const;

private:
    // Reads on until the window holds source frame `frame`, or the source is dry.
    void fillTo(std::uint64_t frame);

    FrameSource& m_source;
    PcmFormat m_format;
    int m_bytesPerFrame = 0;
    double m_step = 1.0;
    std::uint64_t m_outFrame = 0;
    // Source frames from m_windowStart on, interleaved.
    std::vector<float> m_window;
    std::uint64_t m_windowStart = 0;
    bool m_dry = false;
};

/** @return the samples converted (rate, channels, sample type) to the given format. */
QByteArray renderPcm(const PcmBuffer& pcm, const PcmFormat& format);

/**
 * Our two beeps: Ok is one short high tone, Question two rising tones. A
 * looped beep carries a pause after it so the repeats stay apart.
 */
PcmBuffer beepTone(BeepKind kind, bool looped);

} // namespace kronalo
