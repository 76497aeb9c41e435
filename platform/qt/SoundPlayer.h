// SPDX-License-Identifier: GPL-3.0-or-later
// Plays one sound at a time, once or looped, without ever holding up the GUI
// thread: a file is opened on a worker (a newer request drops an older one) and
// then streamed to the sound server, read and shaped only when the server asks
// for more, some two seconds ahead, so a sound of any size costs the same small
// memory, starts at once and wakes the program twice a second. Beeps have a
// voice of their own, so a chime's beep never silences a looping alarm.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <QObject>

#include "platform/Platform.h"
#include "platform/qt/SoundOutput.h"

namespace kronalo {

class PulseConnection;
class Voice;
struct SoundStream;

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
    bool isPlaying() const override;
    bool isDecoding() const override { return m_decoding; }

signals:
    /** A file has been opened, or found unplayable; started tells whether it now plays. */
    void fileReady(bool started);

private:
    // The sound server's connection, made on the first sound, and again once it was lost.
    PulseConnection& connection();
    void play(Voice& voice, std::shared_ptr<SoundStream> sound, bool loop);

    std::unique_ptr<PulseConnection> m_pulse;
    std::unique_ptr<Voice> m_sound;
    std::unique_ptr<Voice> m_beep;
    std::uint64_t m_request = 0;
    bool m_decoding = false;
};

/** A player made here, for those who link the sound code rather than load it. */
std::unique_ptr<SoundOutput> makeSoundPlayer();

} // namespace kronalo
