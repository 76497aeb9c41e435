// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SoundPlayer.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include <QAudioSink>
#include <QFutureWatcher>
#include <QIODevice>
#include <QMediaDevices>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/qt/PcmRender.h"
#include "platform/qt/WavDecoder.h"

namespace kronalo {

// Feeds the sink from memory; a looping source wraps round and never ends.
class LoopingSource final : public QIODevice {
public:
    LoopingSource(QByteArray pcm, bool loop) : m_pcm(std::move(pcm)), m_loop(loop) {}

    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override
    {
        const qint64 own = m_loop ? m_pcm.size() : m_pcm.size() - m_pos;
        return own + QIODevice::bytesAvailable();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 written = 0;
        while (written < maxSize) {
            if (m_pos == m_pcm.size()) {
                if (!m_loop)
                    break;
                m_pos = 0;
            }
            const qint64 n = std::min(maxSize - written, m_pcm.size() - m_pos);
            std::memcpy(data + written, m_pcm.constData() + m_pos, static_cast<std::size_t>(n));
            written += n;
            m_pos += n;
        }
        return written;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_pcm;
    qint64 m_pos = 0;
    bool m_loop;
};

namespace {

struct Prepared {
    QAudioFormat format;
    QByteArray pcm;
};

std::optional<Prepared> prepare(const PcmBuffer& pcm, const QAudioDevice& device)
{
    const std::optional<QAudioFormat> format = chooseOutputFormat(pcm, device);
    if (!format)
        return std::nullopt;
    QByteArray bytes = renderPcm(pcm, *format);
    if (bytes.isEmpty())
        return std::nullopt;
    return Prepared{*format, std::move(bytes)};
}

std::optional<Prepared> prepareFile(const std::string& path, const QAudioDevice& device)
{
    try {
        const std::optional<PcmBuffer> pcm = decodeSoundFile(path);
        if (!pcm)
            return std::nullopt;
        return prepare(*pcm, device);
    } catch (const std::bad_alloc&) {
        return std::nullopt; // too big to hold: play nothing
    }
}

} // namespace

Voice::~Voice()
{
    if (m_sink) {
        m_sink->disconnect();
        m_sink->stop();
    }
    delete m_sink;
    delete m_source;
}

void Voice::play(const QAudioDevice& device, const QAudioFormat& format, const QByteArray& pcm, bool loop)
{
    stop();
    m_source = new LoopingSource(pcm, loop);
    m_source->open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    m_sink = new QAudioSink(device, format);
    QAudioSink* sink = m_sink;
    QObject::connect(sink, &QAudioSink::stateChanged, sink, [this, sink, format, loop](QAudio::State state) {
        if (sink != m_sink)
            return;
        if (state == QAudio::StoppedState && sink->error() != QAudio::NoError) {
            stop(); // the server went away or refused the stream
        } else if (state == QAudio::IdleState && !loop && m_source->atEnd()) {
            // Idle comes once the sink has taken the last bytes, while its own
            // buffer still plays: stopping now would cut the tail. An idle
            // sink whose source is not at its end merely ran short and goes on.
            const auto drainMs = static_cast<int>(format.durationForBytes(sink->bufferSize()) / 1000) + 250;
            QTimer::singleShot(drainMs, sink, [this, sink] {
                if (sink == m_sink)
                    stop();
            });
        }
    });
    sink->start(m_source);
}

void Voice::stop()
{
    if (!m_sink)
        return;
    // stop() may run inside the sink's own signal: let the loop delete it.
    m_sink->disconnect();
    m_sink->stop();
    m_sink->deleteLater();
    m_source->deleteLater();
    m_sink = nullptr;
    m_source = nullptr;
}

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

SoundPlayer::~SoundPlayer()
{
    // Deleting a sink spins the event loop; a decode finishing then must find
    // its request stale and leave the voices alone.
    ++m_request;
}

void SoundPlayer::playFile(const std::string& path, bool loop)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (device.isNull())
        return;
    const std::uint64_t request = m_request;
    m_decoding = true;
    auto* watcher = new QFutureWatcher<std::optional<Prepared>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, device, loop] {
        watcher->deleteLater();
        if (request != m_request)
            return; // replaced or stopped meanwhile
        m_decoding = false;
        const std::optional<Prepared> prepared = watcher->result();
        if (prepared)
            m_sound.play(device, prepared->format, prepared->pcm, loop);
        emit fileReady(prepared.has_value());
    });
    watcher->setFuture(QtConcurrent::run([path, device] { return prepareFile(path, device); }));
}

void SoundPlayer::playTone(BeepKind kind, bool loop)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (const std::optional<Prepared> prepared = prepare(beepTone(kind, loop), device))
        m_sound.play(device, prepared->format, prepared->pcm, loop);
}

void SoundPlayer::beep(BeepKind kind)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (const std::optional<Prepared> prepared = prepare(beepTone(kind, false), device))
        m_beep.play(device, prepared->format, prepared->pcm, false);
}

void SoundPlayer::stop()
{
    ++m_request;
    m_decoding = false;
    m_sound.stop();
}

std::unique_ptr<SoundOutput> makeSoundPlayer()
{
    return std::make_unique<SoundPlayer>();
}

} // namespace kronalo
