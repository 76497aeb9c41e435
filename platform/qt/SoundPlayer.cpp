// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SoundPlayer.h"

#include <algorithm>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <thread>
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

namespace {

// Sound is shaped this many frames at a time: some 50 ms at 44.1 kHz.
constexpr std::size_t kChunkFrames = 2048;

} // namespace

// A sound ready to play: its frames, their shaping for the device under way,
// and the first piece already shaped, so the sink has it at its first read.
struct SoundStream {
    SoundStream(std::unique_ptr<FrameSource> source, const QAudioFormat& outputFormat)
        : frames(std::move(source))
        , shaping(*frames, outputFormat)
        , format(outputFormat)
    {
    }

    std::unique_ptr<FrameSource> frames;
    PcmStream shaping;
    QAudioFormat format;
    QByteArray first;
};

namespace {

// Nothing when the device cannot take the sound or it holds no sound at all.
std::shared_ptr<SoundStream> makeStream(std::unique_ptr<FrameSource> frames, const QAudioDevice& device)
{
    const std::optional<QAudioFormat> format = chooseOutputFormat(frames->sampleRate(), frames->channels(), device);
    if (!format)
        return nullptr;
    auto sound = std::make_shared<SoundStream>(std::move(frames), *format);
    if (!sound->shaping.valid() || sound->shaping.render(sound->first, kChunkFrames) == 0)
        return nullptr;
    return sound;
}

} // namespace

// Feeds the sink from a thread that reads and shapes the sound a little ahead
// of it. Only that little is ever held; a looping source starts the sound over
// at its end and never ends.
class StreamSource final : public QIODevice {
public:
    StreamSource(std::shared_ptr<SoundStream> sound, bool loop)
        : m_sound(std::move(sound))
        , m_loop(loop)
        , m_capacity(std::max<qint64>(m_sound->format.bytesForDuration(kAheadUs),
                                      kChunkFrames * m_sound->shaping.bytesPerFrame()))
        , m_expected(m_sound->shaping.expectedBytes())
        , m_buffer(m_sound->first)
        , m_produced(m_buffer.size())
    {
        m_worker = std::thread([this] { produce(); });
    }
    ~StreamSource() override
    {
        {
            const std::lock_guard lock(m_mutex);
            m_stopping = true;
        }
        m_wake.notify_all();
        m_worker.join(); // at most one piece of reading away
    }
    Q_DISABLE_COPY_MOVE(StreamSource)

    bool isSequential() const override { return true; }
    // What is ready, and what the sound is still expected to give: the sink
    // sizes its start-up buffer on it, so a short sound starts without waiting
    // for more than it has.
    qint64 bytesAvailable() const override
    {
        const std::lock_guard lock(m_mutex);
        const qint64 ready = m_buffer.size() - m_readPos;
        const qint64 coming = m_ended ? 0 : std::max<qint64>(0, m_expected - m_produced);
        return ready + coming + QIODevice::bytesAvailable();
    }
    bool atEnd() const override
    {
        const std::lock_guard lock(m_mutex);
        return m_ended && m_readPos == m_buffer.size();
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        qint64 n = 0;
        {
            const std::lock_guard lock(m_mutex);
            n = std::min(maxSize, m_buffer.size() - m_readPos);
            std::memcpy(data, m_buffer.constData() + m_readPos, static_cast<std::size_t>(n));
            m_readPos += n;
            // Ran short: the sink stops asking until it is told there is more.
            m_starved = n == 0 && !m_ended;
        }
        m_wake.notify_all();
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    static constexpr qint64 kAheadUs = 500000; // half a second of sound ready ahead

    void produce()
    {
        QByteArray piece;
        for (;;) {
            {
                std::unique_lock lock(m_mutex);
                m_wake.wait(lock, [this] { return m_stopping || m_buffer.size() - m_readPos < m_capacity; });
                if (m_stopping)
                    return;
                // What the sink has taken is dropped before more is added.
                if (m_readPos > 0) {
                    m_buffer.remove(0, m_readPos);
                    m_readPos = 0;
                }
            }
            piece.clear();
            bool more = renderPiece(piece);
            bool tell = false;
            {
                const std::lock_guard lock(m_mutex);
                m_buffer.append(piece);
                m_produced += piece.size();
                m_ended = !more;
                tell = m_starved || m_ended;
                m_starved = false;
            }
            if (tell)
                QMetaObject::invokeMethod(
                    this, [this] { emit readyRead(); }, Qt::QueuedConnection);
            if (!more)
                return;
        }
    }

    // One piece of the sound; false once it is over.
    bool renderPiece(QByteArray& piece)
    {
        try {
            PcmStream& shaping = m_sound->shaping;
            if (shaping.render(piece, kChunkFrames) > 0)
                return true;
            return m_loop && shaping.restart() && shaping.render(piece, kChunkFrames) > 0;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    const std::shared_ptr<SoundStream> m_sound; // shaped by the worker only
    const bool m_loop;
    const qint64 m_capacity;
    const qint64 m_expected;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_buffer;   // shaped bytes; the sink has taken those before m_readPos
    qint64 m_produced = 0; // bytes of the sound shaped so far
    qint64 m_readPos = 0;
    bool m_ended = false;
    bool m_starved = false;
    bool m_stopping = false;
    std::thread m_worker;
};

namespace {

std::shared_ptr<SoundStream> openFile(const std::string& path, const QAudioDevice& device)
{
    std::unique_ptr<FrameSource> frames = openSoundFile(path);
    if (!frames)
        return nullptr;
    return makeStream(std::move(frames), device);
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

void Voice::play(const QAudioDevice& device, std::shared_ptr<SoundStream> sound, bool loop)
{
    stop();
    const QAudioFormat format = sound->format;
    m_source = new StreamSource(std::move(sound), loop);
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
    // Deleting a sink spins the event loop; a file opening then must find its
    // request stale and leave the voices alone.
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
    auto* watcher = new QFutureWatcher<std::shared_ptr<SoundStream>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, device, loop] {
        watcher->deleteLater();
        if (request != m_request)
            return; // replaced or stopped meanwhile
        m_decoding = false;
        std::shared_ptr<SoundStream> sound = watcher->result();
        const bool playable = sound != nullptr;
        if (playable)
            m_sound.play(device, std::move(sound), loop);
        emit fileReady(playable);
    });
    // Opening reads only the file's header: it never keeps the program from ending.
    watcher->setFuture(QtConcurrent::run([path, device] { return openFile(path, device); }));
}

void SoundPlayer::playTone(BeepKind kind, bool loop)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        if (std::shared_ptr<SoundStream> tone = makeStream(memoryFrames(beepTone(kind, loop)), device))
            m_sound.play(device, std::move(tone), loop);
    }
}

void SoundPlayer::beep(BeepKind kind)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isNull()) {
        if (std::shared_ptr<SoundStream> tone = makeStream(memoryFrames(beepTone(kind, false)), device))
            m_beep.play(device, std::move(tone), false);
    }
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
