// SPDX-License-Identifier: GPL-3.0-or-later
// Plays one sound at a time, once or looped, without ever holding up the GUI
// thread: a file is opened on a worker (a newer request drops an older one) and
// then streamed, read and shaped a little ahead of the sound server on a thread
// of its own, so a sound of any size costs the same small memory and starts at
// once. Beeps have a voice of their own, so a chime's beep never silences a
// looping alarm.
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

class StreamSource;
struct SoundStream;

// One output stream: a sink pulling from a stream of the sound.
class Voice final {
public:
    Voice() = default;
    ~Voice();
    Q_DISABLE_COPY_MOVE(Voice)

    void play(const QAudioDevice& device, std::shared_ptr<SoundStream> sound, bool loop);
    void stop();
    bool isPlaying() const { return m_sink != nullptr; }

private:
    QAudioSink* m_sink = nullptr;
    StreamSource* m_source = nullptr;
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
    /** A file has been opened, or found unplayable; started tells whether it now plays. */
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
