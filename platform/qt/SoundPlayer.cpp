// SPDX-License-Identifier: GPL-3.0-or-later
#include "platform/qt/SoundPlayer.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <new>
#include <utility>
#include <vector>

#include <pulse/pulseaudio.h>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include "platform/qt/PcmRender.h"
#include "platform/qt/WavDecoder.h"

// libpulse itself, not Qt Multimedia: Qt 6.4's PulseAudio sink feeds its stream from a 20 ms timer whatever its buffer.

namespace kronalo {

namespace {

// Sound is shaped this many frames at a time: some 50 ms at 44.1 kHz.
constexpr std::size_t kChunkFrames = 2048;
// The server holds this much of the sound ahead of what is heard, and asks for
// more each time this much of it has played. What it holds is dropped the moment
// the stream goes, so a stop is heard at once whatever the buffer.
constexpr pa_usec_t kAheadUs = 2000000;
constexpr pa_usec_t kRequestUs = 500000;

// The loop's lock, which its own thread holds while it runs a callback.
class PulseLock {
public:
    explicit PulseLock(pa_threaded_mainloop* loop) : m_loop(loop)
    {
        if (m_loop)
            pa_threaded_mainloop_lock(m_loop);
    }
    ~PulseLock()
    {
        if (m_loop)
            pa_threaded_mainloop_unlock(m_loop);
    }
    PulseLock(const PulseLock&) = delete;
    PulseLock& operator=(const PulseLock&) = delete;

private:
    pa_threaded_mainloop* m_loop;
};

pa_sample_format_t serverFormat(PcmFormat::Sample sample)
{
    switch (sample) {
    case PcmFormat::Sample::UInt8:
        return PA_SAMPLE_U8;
    case PcmFormat::Sample::Int16:
        return PA_SAMPLE_S16NE;
    case PcmFormat::Sample::Int32:
        return PA_SAMPLE_S32NE;
    case PcmFormat::Sample::Float:
        return PA_SAMPLE_FLOAT32NE;
    }
    return PA_SAMPLE_INVALID;
}

} // namespace

// A sound ready to play: its frames, their shaping for the server under way,
// and the first piece already shaped, so the first request finds it.
struct SoundStream {
    SoundStream(std::unique_ptr<FrameSource> source, const PcmFormat& outputFormat)
        : frames(std::move(source))
        , shaping(*frames, outputFormat)
        , format(outputFormat)
    {
    }

    std::unique_ptr<FrameSource> frames;
    PcmStream shaping;
    PcmFormat format;
    QByteArray first;
};

namespace {

// Nothing when the sound holds no sound at all.
std::shared_ptr<SoundStream> makeStream(std::unique_ptr<FrameSource> frames)
{
    const PcmFormat format = chooseOutputFormat(frames->sampleRate(), frames->channels(), PA_RATE_MAX, PA_CHANNELS_MAX);
    auto sound = std::make_shared<SoundStream>(std::move(frames), format);
    if (!sound->shaping.valid() || sound->shaping.render(sound->first, kChunkFrames) == 0)
        return nullptr;
    return sound;
}

std::shared_ptr<SoundStream> openFile(const std::string& path)
{
    std::unique_ptr<FrameSource> frames = openSoundFile(path);
    if (!frames)
        return nullptr;
    return makeStream(std::move(frames));
}

} // namespace

class Feed;

// The server's context on a loop of its own. Nothing here waits for the server:
// the connection is made on the loop's thread, and a feed that starts before
// it is ready opens its stream once it is.
class PulseConnection {
public:
    PulseConnection()
    {
        m_loop = pa_threaded_mainloop_new();
        if (!m_loop)
            return;
        pa_threaded_mainloop_set_name(m_loop, "kronalo-sound");
        pa_proplist* properties = pa_proplist_new();
        pa_proplist_sets(properties, PA_PROP_APPLICATION_NAME, "Kronalo");
        pa_proplist_sets(properties, PA_PROP_APPLICATION_ICON_NAME, "kronalo");
        m_context = pa_context_new_with_proplist(pa_threaded_mainloop_get_api(m_loop), "Kronalo", properties);
        pa_proplist_free(properties);
        if (!m_context)
            return;
        pa_context_set_state_callback(m_context, &PulseConnection::stateChanged, this);
        if (pa_threaded_mainloop_start(m_loop) < 0) {
            pa_context_unref(m_context);
            m_context = nullptr;
            return;
        }
        const PulseLock lock(m_loop);
        // Connecting may first start a server (autospawn), which takes its time.
        pa_mainloop_api_once(pa_threaded_mainloop_get_api(m_loop), &PulseConnection::connectNow, this);
    }
    ~PulseConnection()
    {
        if (m_context) {
            const PulseLock lock(m_loop);
            pa_context_set_state_callback(m_context, nullptr, nullptr);
            pa_context_disconnect(m_context);
            pa_context_unref(m_context);
            m_context = nullptr;
        }
        if (m_loop) {
            pa_threaded_mainloop_stop(m_loop);
            pa_threaded_mainloop_free(m_loop);
        }
    }
    PulseConnection(const PulseConnection&) = delete;
    PulseConnection& operator=(const PulseConnection&) = delete;

    pa_threaded_mainloop* loop() const { return m_loop; }

    // The rest under the loop's lock.
    pa_context* context() const { return m_context; }
    bool usable() const
    {
        const pa_context_state_t state = m_context ? pa_context_get_state(m_context) : PA_CONTEXT_FAILED;
        return state == PA_CONTEXT_UNCONNECTED || PA_CONTEXT_IS_GOOD(state); // not yet, or not lost
    }
    void start(Feed& feed);
    void forget(Feed& feed) { std::erase(m_waiting, &feed); }

private:
    static void connectNow(pa_mainloop_api*, void* self)
    {
        auto* connection = static_cast<PulseConnection*>(self);
        if (connection->m_context
            && pa_context_connect(connection->m_context, nullptr, PA_CONTEXT_NOFLAGS, nullptr) < 0)
            connection->lost();
    }
    static void stateChanged(pa_context* context, void* self)
    {
        auto* connection = static_cast<PulseConnection*>(self);
        const pa_context_state_t state = pa_context_get_state(context);
        if (state == PA_CONTEXT_READY)
            connection->ready();
        else if (!PA_CONTEXT_IS_GOOD(state))
            connection->lost();
    }
    void ready();
    void lost();

    pa_threaded_mainloop* m_loop = nullptr;
    pa_context* m_context = nullptr;
    std::vector<Feed*> m_waiting; // started before the context was ready
};

// One stream to the server and the sound it plays. Its callbacks run on the
// loop's thread under the loop's lock, and so do start() and close(). The server
// asks for more whenever a request's worth has played; the sound is read from
// its file and shaped then, on that thread.
class Feed {
public:
    Feed(PulseConnection& pulse, std::shared_ptr<SoundStream> sound, bool loop, std::function<void()> ended)
        : m_pulse(pulse)
        , m_sound(std::move(sound))
        , m_loop(loop)
        , m_ended(std::move(ended))
    {
    }
    ~Feed() { close(); }
    Feed(const Feed&) = delete;
    Feed& operator=(const Feed&) = delete;

    void start() { m_pulse.start(*this); }

    // On the ready context.
    void open()
    {
        const PcmFormat& format = m_sound->format;
        // Within the server's limits: chosen so by chooseOutputFormat for a valid shaping.
        const pa_sample_spec samples{serverFormat(format.sample), static_cast<std::uint32_t>(format.sampleRate),
                                     static_cast<std::uint8_t>(format.channels)};
        pa_channel_map map;
        if (!pa_channel_map_init_extend(&map, samples.channels, PA_CHANNEL_MAP_WAVEEX)) {
            tellEnded();
            return;
        }
        m_stream = pa_stream_new(m_pulse.context(), "Kronalo", &samples, &map);
        if (!m_stream) {
            tellEnded();
            return;
        }
        pa_stream_set_state_callback(m_stream, &Feed::stateChanged, this);
        pa_stream_set_write_callback(m_stream, &Feed::moreWanted, this);
        pa_buffer_attr buffer;
        buffer.maxlength = static_cast<std::uint32_t>(-1);
        buffer.tlength = static_cast<std::uint32_t>(pa_usec_to_bytes(kAheadUs, &samples));
        // Heard as soon as its first piece is there; after a shortfall, once a piece is again.
        buffer.prebuf = static_cast<std::uint32_t>(kChunkFrames * pa_frame_size(&samples));
        buffer.minreq = static_cast<std::uint32_t>(pa_usec_to_bytes(kRequestUs, &samples));
        buffer.fragsize = static_cast<std::uint32_t>(-1);
        if (pa_stream_connect_playback(m_stream, nullptr, &buffer, PA_STREAM_NOFLAGS, nullptr, nullptr) < 0)
            tellEnded();
    }

    // The context went away before the stream was made.
    void lost() { tellEnded(); }

    // No callback of this feed runs afterwards; what the server holds of it is dropped.
    void close()
    {
        if (!m_stream)
            return;
        pa_stream_set_state_callback(m_stream, nullptr, nullptr);
        pa_stream_set_write_callback(m_stream, nullptr, nullptr);
        pa_stream_disconnect(m_stream);
        pa_stream_unref(m_stream);
        m_stream = nullptr;
    }

private:
    static void stateChanged(pa_stream* stream, void* self)
    {
        if (!PA_STREAM_IS_GOOD(pa_stream_get_state(stream)))
            static_cast<Feed*>(self)->tellEnded(); // the server went away or refused the stream
    }
    static void moreWanted(pa_stream*, std::size_t bytes, void* self) { static_cast<Feed*>(self)->write(bytes); }
    static void drained(pa_stream*, int, void* self) { static_cast<Feed*>(self)->tellEnded(); }

    void write(std::size_t bytes)
    {
        if (m_dry)
            return;
        m_piece.clear();
        if (!m_sound->first.isEmpty())
            m_piece = std::exchange(m_sound->first, {});
        const auto frameBytes = static_cast<std::size_t>(m_sound->format.bytesPerFrame());
        while (static_cast<std::size_t>(m_piece.size()) + frameBytes <= bytes) {
            const std::size_t frames =
                std::min(kChunkFrames, (bytes - static_cast<std::size_t>(m_piece.size())) / frameBytes);
            if (!renderPiece(frames)) {
                m_dry = true;
                break;
            }
        }
        if (!m_piece.isEmpty())
            pa_stream_write(m_stream, m_piece.constData(), static_cast<std::size_t>(m_piece.size()), nullptr, 0,
                            PA_SEEK_RELATIVE);
        if (m_dry) {
            // Over once the server has played what it holds: the tail is not cut.
            pa_operation* draining = pa_stream_drain(m_stream, &Feed::drained, this);
            if (draining)
                pa_operation_unref(draining);
            else
                tellEnded();
        }
    }

    // One piece more of the sound, from its start again when it loops; false once it is over.
    bool renderPiece(std::size_t frames)
    {
        try {
            PcmStream& shaping = m_sound->shaping;
            if (shaping.render(m_piece, frames) > 0)
                return true;
            return m_loop && shaping.restart() && shaping.render(m_piece, frames) > 0;
        } catch (const std::bad_alloc&) {
            return false;
        }
    }

    void tellEnded()
    {
        if (m_told)
            return;
        m_told = true;
        m_ended();
    }

    PulseConnection& m_pulse;
    const std::shared_ptr<SoundStream> m_sound; // read and shaped on the loop's thread only
    const bool m_loop;
    const std::function<void()> m_ended; // tells the voice, on its own thread
    pa_stream* m_stream = nullptr;
    QByteArray m_piece;
    bool m_dry = false;
    bool m_told = false;
};

void PulseConnection::start(Feed& feed)
{
    if (!usable())
        feed.lost();
    else if (pa_context_get_state(m_context) == PA_CONTEXT_READY)
        feed.open();
    else
        m_waiting.push_back(&feed);
}

void PulseConnection::ready()
{
    for (Feed* feed : std::exchange(m_waiting, {}))
        feed->open();
}

void PulseConnection::lost()
{
    for (Feed* feed : std::exchange(m_waiting, {}))
        feed->lost();
}

// What plays on one voice: a feed, replaced by the next sound, gone once it ended.
class Voice {
public:
    explicit Voice(QObject& owner) : m_owner(owner) {}
    ~Voice() { stop(); }
    Voice(const Voice&) = delete;
    Voice& operator=(const Voice&) = delete;

    void play(PulseConnection& pulse, std::shared_ptr<SoundStream> sound, bool loop)
    {
        stop();
        const std::uint64_t serial = m_serial;
        // From the loop's thread to the owner's; a later sound makes it stale.
        auto ended = [this, serial, owner = &m_owner] {
            QMetaObject::invokeMethod(
                owner,
                [this, serial] {
                    if (serial == m_serial)
                        stop();
                },
                Qt::QueuedConnection);
        };
        m_pulse = &pulse;
        m_feed = std::make_unique<Feed>(pulse, std::move(sound), loop, std::move(ended));
        const PulseLock lock(pulse.loop());
        m_feed->start();
    }

    void stop()
    {
        if (!m_feed)
            return;
        {
            const PulseLock lock(m_pulse->loop());
            m_pulse->forget(*m_feed);
            m_feed.reset();
        }
        ++m_serial;
    }

    bool isPlaying() const { return m_feed != nullptr; }

private:
    QObject& m_owner;
    PulseConnection* m_pulse = nullptr;
    std::unique_ptr<Feed> m_feed;
    std::uint64_t m_serial = 0;
};

SoundPlayer::SoundPlayer(QObject* parent)
    : QObject(parent)
    , m_sound(std::make_unique<Voice>(*this))
    , m_beep(std::make_unique<Voice>(*this))
{
}

SoundPlayer::~SoundPlayer()
{
    // A file still opening finds its request stale; the voices go before their connection.
    ++m_request;
    m_sound.reset();
    m_beep.reset();
    m_pulse.reset();
}

PulseConnection& SoundPlayer::connection()
{
    bool usable = false;
    if (m_pulse) {
        const PulseLock lock(m_pulse->loop());
        usable = m_pulse->usable();
    }
    if (!usable) {
        // What played on a lost connection has ended with it.
        m_sound->stop();
        m_beep->stop();
        m_pulse.reset();
        m_pulse = std::make_unique<PulseConnection>();
    }
    return *m_pulse;
}

void SoundPlayer::play(Voice& voice, std::shared_ptr<SoundStream> sound, bool loop)
{
    PulseConnection& pulse = connection();
    voice.play(pulse, std::move(sound), loop);
}

bool SoundPlayer::isPlaying() const
{
    return m_sound->isPlaying();
}

void SoundPlayer::playFile(const std::string& path, bool loop)
{
    stop();
    const std::uint64_t request = m_request;
    m_decoding = true;
    auto* watcher = new QFutureWatcher<std::shared_ptr<SoundStream>>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, request, loop] {
        watcher->deleteLater();
        if (request != m_request)
            return; // replaced or stopped meanwhile
        m_decoding = false;
        std::shared_ptr<SoundStream> sound = watcher->result();
        const bool playable = sound != nullptr;
        if (playable)
            play(*m_sound, std::move(sound), loop);
        emit fileReady(playable);
    });
    // Opening reads only the file's header: it never keeps the program from ending.
    watcher->setFuture(QtConcurrent::run([path] { return openFile(path); }));
}

void SoundPlayer::playTone(BeepKind kind, bool loop)
{
    stop();
    if (std::shared_ptr<SoundStream> tone = makeStream(memoryFrames(beepTone(kind, loop))))
        play(*m_sound, std::move(tone), loop);
}

void SoundPlayer::beep(BeepKind kind)
{
    if (std::shared_ptr<SoundStream> tone = makeStream(memoryFrames(beepTone(kind, false))))
        play(*m_beep, std::move(tone), false);
}

void SoundPlayer::stop()
{
    ++m_request;
    m_decoding = false;
    m_sound->stop();
}

std::unique_ptr<SoundOutput> makeSoundPlayer()
{
    return std::make_unique<SoundPlayer>();
}

} // namespace kronalo
