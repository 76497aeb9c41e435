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

// Feeds the sink from a thread that reads and shapes the sound a little ahead
// of it. Only that little is ever held; a looping source starts the sound over
// at its end and never ends.
class StreamSource final : public QIODevice {
public:
    StreamSource(std::unique_ptr<FrameSource> frames, const QAudioFormat& format, bool loop)
        : m_frames(std::move(frames))
        , m_stream(*m_frames, format)
        , m_loop(loop)
        , m_capacity(std::max<qint64>(format.bytesForDuration(kAheadUs), kChunkFrames * m_stream.bytesPerFrame()))
        , m_expected(m_stream.expectedBytes())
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
    static constexpr std::size_t kChunkFrames = 2048;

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
            if (m_stream.render(piece, kChunkFrames) > 0)
                return true;
            // A pass that gave nothing at all would loop forever on nothing.
            if (!m_loop || m_produced == 0 || !m_stream.restart())
                return false;
            return m_stream.render(piece, kChunkFrames) > 0;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    std::unique_ptr<FrameSource> m_frames;
    PcmStream m_stream; // used by the worker only
    const bool m_loop;
    const qint64 m_capacity;
    const qint64 m_expected;

    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    QByteArray m_buffer; // shaped bytes; the sink has taken those before m_readPos
    qint64 m_readPos = 0;
    qint64 m_produced = 0; // bytes of the sound shaped so far
    bool m_ended = false;
    bool m_starved = false;
    bool m_stopping = false;
    std::thread m_worker;
};

namespace {

struct Opened {
    QAudioFormat format;
    std::unique_ptr<FrameSource> frames;
};

std::shared_ptr<Opened> openFile(const std::string& path, const QAudioDevice& device)
{
    std::unique_ptr<FrameSource> frames = openSoundFile(path);
    if (!frames)
        return nullptr;
    const std::optional<QAudioFormat> format = chooseOutputFormat(frames->sampleRate(), frames->channels(), device);
    if (!format)
        return nullptr;
    // A file with no sound in it plays nothing, as one that cannot be read.
    PcmStream probe(*frames, *format);
    QByteArray first;
    if (!probe.valid() || probe.render(first, 1) == 0 || !frames->rewind())
        return nullptr;
    return std::make_shared<Opened>(Opened{*format, std::move(frames)});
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

void Voice::play(const QAudioDevice& device, const QAudioFormat& format, std::unique_ptr<FrameSource> frames, bool loop)
{
    stop();
    m_source = new StreamSource(std::move(frames), format, loop);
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
    auto* watcher = new QFutureWatcher<std::shared_ptr<Opened>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, device, loop] {
        watcher->deleteLater();
        if (request != m_request)
            return; // replaced or stopped meanwhile
        m_decoding = false;
        const std::shared_ptr<Opened> opened = watcher->result();
        if (opened)
            m_sound.play(device, opened->format, std::move(opened->frames), loop);
        emit fileReady(opened != nullptr);
    });
    // Opening reads only the file's header: it never keeps the program from ending.
    watcher->setFuture(QtConcurrent::run([path, device] { return openFile(path, device); }));
}

namespace {

std::optional<QAudioFormat> toneFormat(const PcmBuffer& tone, const QAudioDevice& device)
{
    return chooseOutputFormat(tone.sampleRate, tone.channels, device);
}

} // namespace

void SoundPlayer::playTone(BeepKind kind, bool loop)
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    PcmBuffer tone = beepTone(kind, loop);
    if (const std::optional<QAudioFormat> format = toneFormat(tone, device))
        m_sound.play(device, *format, memoryFrames(std::move(tone)), loop);
}

void SoundPlayer::beep(BeepKind kind)
{
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    PcmBuffer tone = beepTone(kind, false);
    if (const std::optional<QAudioFormat> format = toneFormat(tone, device))
        m_beep.play(device, *format, memoryFrames(std::move(tone)), false);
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
