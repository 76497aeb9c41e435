// SPDX-License-Identifier: GPL-3.0-or-later
// Plays one sound at a time, once or looped, without ever holding up the GUI
// thread: files are decoded on a worker and a newer request drops an older
// result. Beeps have a voice of their own, so a chime's beep never silences
// a looping alarm.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QAudioDevice>
#include <QAudioFormat>
#include <QByteArray>
#include <QObject>

#include "platform/Platform.h"
#include "platform/qt/SoundOutput.h"

class QAudioSink;

namespace kronalo {

class LoopingSource;

// One output stream: a sink pulling from an in-memory buffer.
class Voice final {
public:
    Voice() = default;
    ~Voice();
    Q_DISABLE_COPY_MOVE(Voice)

    void play(const QAudioDevice& device, const QAudioFormat& format, const QByteArray& pcm, bool loop);
    void stop();
    bool isPlaying() const { return m_sink != nullptr; }

private:
    QAudioSink* m_sink = nullptr;
    LoopingSource* m_source = nullptr;
};

class SoundPlayer final : public QObject, public SoundOutput {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SoundPlayer)

public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    void playFile(const std::string& path, bool loop) override;
    void playTone(BeepKind kind, bool loop) override;
    void beep(BeepKind kind) override;
    void stop() override;
    bool isPlaying() const override { return m_sound.isPlaying(); }
    bool isDecoding() const override { return m_decoding; }

signals:
    /** A file's decode has finished; started tells whether it now plays. */
    void fileReady(bool started);

private:
    Voice m_sound;
    Voice m_beep;
    std::uint64_t m_request = 0;
    bool m_decoding = false;
};

/** A player made here, for those who link the sound code rather than load it. */
std::unique_ptr<SoundOutput> makeSoundPlayer();

} // namespace kronalo
