// SPDX-License-Identifier: GPL-3.0-or-later
// Shapes decoded samples for an output device, and makes our own beeps.
#pragma once

#include <optional>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>

#include "platform/Platform.h"
#include "platform/qt/WavDecoder.h"

namespace kronalo {

/**
 * @return the sound's own rate and channels as 16-bit samples when the device
 * takes them, else the device's preferred format; nothing when it has none.
 */
std::optional<QAudioFormat> chooseOutputFormat(const PcmBuffer& pcm, const QAudioDevice& device);

/** @return the samples converted (rate, channels, sample type) to the given format. */
QByteArray renderPcm(const PcmBuffer& pcm, const QAudioFormat& format);

/**
 * Our two beeps: Ok is one short high tone, Question two rising tones. A
 * looped beep carries a pause after it so the repeats stay apart.
 */
PcmBuffer beepTone(BeepKind kind, bool looped);

} // namespace kronalo
