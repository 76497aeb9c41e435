// SPDX-License-Identifier: GPL-3.0-or-later
// Sound files decoded, shaped for a device, and our own beeps.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include <sndfile.h>
#include <sys/stat.h>

#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include "platform/qt/PcmRender.h"
#include "platform/qt/WavDecoder.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

// Checks sound decoding, shaping and beep making on plain bytes and samples, without opening a
// sound device. Test files are written with libsndfile from a computed pattern, read back through
// decodeSoundFile and compared with the same pattern worked out again, so no reference recordings
// are needed. The render tests pass small buffers through renderPcm and turn the bytes back into
// numbers with readBack. The streaming test takes the whole-file render as its reference and
// demands identical bytes from PcmStream. The metatype declarations let sample lists and sample
// formats travel as columns of the data tables.
Q_DECLARE_METATYPE(std::vector<float>)
Q_DECLARE_METATYPE(std::vector<double>)
Q_DECLARE_METATYPE(PcmFormat::Sample)

namespace {

// A pattern that differs per frame and per channel, within (-1, 1).
float patternSample(int frame, int channel)
{
    // The remainder runs from 0 to 16, so values lie between -0.8 and 0.8 and cannot clip. Frame
    // 599, channel 1 gives 4196 % 17 = 14, then 14 - 8 = 6, so 0.6. Neighbouring frames differ by
    // 7 modulo 17 and the two stereo channels by 3, so a swapped channel or a slip of one frame
    // shows up. The pattern repeats after 17 frames.
    return static_cast<float>((frame * 7 + channel * 3) % 17 - 8) / 10.0f;
}

// Takes interleaved samples and returns false if the file cannot be opened or is written only in
// part. An empty list counts as success and leaves a header with no frames, which the unplayable
// cases use.
bool writeSoundFile(const QString& path, int format, int rate, int channels, const std::vector<float>& samples)
{
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    SNDFILE* file = sf_open(QFile::encodeName(path).constData(), SFM_WRITE, &info);
    if (!file)
        return false;
    // libsndfile's writef calls count frames, not single samples: 2000 stereo samples are 1000
    // frames.
    const sf_count_t frames = static_cast<sf_count_t>(samples.size()) / channels;
    const bool ok = sf_writef_float(file, samples.data(), frames) == frames;
    // Closing completes the file, so it has to happen before anyone reads it back, and also when
    // the write fell short.
    sf_close(file);
    return ok;
}

// Interleaves the channels: for stereo the order is frame 0 left, frame 0 right, frame 1 left and
// so on. Sample f * channels + c is therefore frame f, channel c, the index the decoding test
// uses.
std::vector<float> pattern(int frames, int channels)
{
    std::vector<float> samples;
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(patternSample(f, c));
    return samples;
}

// Reads rendered bytes back as values in [-1, 1].
std::vector<double> readBack(const QByteArray& bytes, PcmFormat::Sample format)
{
    std::vector<double> values;
    const char* p = bytes.constData();
    const char* end = p + bytes.size();
    // Each case moves p on by its own sample width, so the buffer must hold a whole number of
    // samples in the given format.
    while (p < end) {
        switch (format) {
        case PcmFormat::Sample::UInt8:
            // Silence is 128 here, so 255 reads as 1.0 and 1 as -1.0.
            values.push_back((static_cast<std::uint8_t>(*p) - 128.0) / 127.0);
            p += 1;
            break;
        case PcmFormat::Sample::Int16: {
            std::int16_t s;
            // Copied rather than read through a cast pointer, as the byte buffer promises no
            // alignment for wider types. The bytes are taken in the machine's own order.
            std::memcpy(&s, p, sizeof s);
            // Dividing by the largest positive value makes 32767 read as exactly 1.0; the 32-bit
            // case does likewise.
            values.push_back(s / 32767.0);
            p += sizeof s;
            break;
        }
        case PcmFormat::Sample::Int32: {
            std::int32_t s;
            std::memcpy(&s, p, sizeof s);
            values.push_back(s / 2147483647.0);
            p += sizeof s;
            break;
        }
        case PcmFormat::Sample::Float: {
            float s;
            std::memcpy(&s, p, sizeof s);
            // Not scaled or clamped, so a float outside [-1, 1] would come through as it is.
            values.push_back(s);
            p += sizeof s;
            break;
        }
        }
    }
    return values;
}

} // namespace

// Qt Test runs each slot once for every row its _data partner adds; a slot without a partner runs
// once. A failed QVERIFY or QCOMPARE returns from the slot at once, which is why results are
// checked before they are dereferenced.
class TestSound : public QObject {
    Q_OBJECT

private slots:
    void decodesEveryPcmWidth_data();
    void decodesEveryPcmWidth();
    void unplayableFilesDecodeToNothing_data();
    void unplayableFilesDecodeToNothing();
    void truncatedFileKeepsTheFramesItHolds();
    void renderShapesSamplesForTheDevice_data();
    void renderShapesSamplesForTheDevice();
    void streamingGivesTheWholeRenderPieceByPiece_data();
    void streamingGivesTheWholeRenderPieceByPiece();
    void beepsAreShortCleanAndDistinct();

private:
    // Shared by all the tests and removed with the object. Files made in a _data slot are still
    // there when its rows run, but file names must not clash between tests.
    QTemporaryDir m_dir;
};

void TestSound::decodesEveryPcmWidth_data()
{
    QTest::addColumn<int>("format");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("channels");
    // The allowance follows the sample width: 1/64 is two 8-bit steps, 1e-4 about three 16-bit
    // steps, and 1e-6 covers 24 and 32 bits. Float files must return the very same values, hence
    // zero.
    QTest::addColumn<double>("tolerance");

    QTest::addRow("8-bit mono 8 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 8000 << 1 << 1.0 / 64;
    QTest::addRow("8-bit stereo 16 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_U8) << 16000 << 2 << 1.0 / 64;
    QTest::addRow("16-bit mono 11.025 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 11025 << 1 << 1e-4;
    QTest::addRow("16-bit stereo 44.1 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_16) << 44100 << 2 << 1e-4;
    QTest::addRow("24-bit mono 48 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_24) << 48000 << 1 << 1e-6;
    QTest::addRow("24-bit stereo extensible 32 kHz") << (SF_FORMAT_WAVEX | SF_FORMAT_PCM_24) << 32000 << 2 << 1e-6;
    QTest::addRow("32-bit stereo 22.05 kHz") << (SF_FORMAT_WAV | SF_FORMAT_PCM_32) << 22050 << 2 << 1e-6;
    QTest::addRow("32-bit float stereo 48 kHz") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 48000 << 2 << 0.0;
    QTest::addRow("32-bit float mono 8 kHz") << (SF_FORMAT_WAV | SF_FORMAT_FLOAT) << 8000 << 1 << 0.0;
}

void TestSound::decodesEveryPcmWidth()
{
    QFETCH(int, format);
    QFETCH(int, rate);
    QFETCH(int, channels);
    QFETCH(double, tolerance);
    constexpr int frames = 1000;
    // The row's tag becomes the file name, so a tag must not contain a slash.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".wav");
    QVERIFY(writeSoundFile(path, format, rate, channels, pattern(frames, channels)));

    const std::optional<PcmBuffer> pcm = decodeSoundFile(QFile::encodeName(path).toStdString());
    QVERIFY(pcm);
    // Decoding keeps the file's own rate and channel count; fitting them to a device is left to
    // rendering.
    QCOMPARE(pcm->sampleRate, rate);
    QCOMPARE(pcm->channels, channels);
    QCOMPARE(pcm->frames(), std::size_t{frames});
    for (int f = 0; f < frames; ++f) {
        for (int c = 0; c < channels; ++c) {
            const float got = pcm->samples[static_cast<std::size_t>(f * channels + c)];
            if (std::abs(got - patternSample(f, c)) > tolerance)
                QFAIL(qPrintable(
                    u"frame %1 channel %2: %3 instead of %4"_s.arg(f).arg(c).arg(got).arg(patternSample(f, c))));
        }
    }
}

void TestSound::unplayableFilesDecodeToNothing_data()
{
    QTest::addColumn<QString>("path");
    QVERIFY(m_dir.isValid());

    const QString good = m_dir.filePath(u"good.wav"_s);
    QVERIFY(writeSoundFile(good, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, pattern(800, 1)));
    QFile goodFile(good);
    QVERIFY(goodFile.open(QIODevice::ReadOnly));
    const QByteArray goodBytes = goodFile.readAll();

    // Returns the path for use in a row. It stops the program on failure because QVERIFY's bare
    // return does not fit in a lambda that returns a value.
    auto write = [&](const QString& name, const QByteArray& bytes) {
        QFile file(m_dir.filePath(name));
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            qFatal("cannot write a test file");
        return file.fileName();
    };
    const QString silent = m_dir.filePath(u"silent.wav"_s);
    QVERIFY(writeSoundFile(silent, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 1, {}));
    const QString fifo = m_dir.filePath(u"pipe.wav"_s);
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    QTest::addRow("empty name") << QString();
    QTest::addRow("missing file") << m_dir.filePath(u"absent.wav"_s);
    QTest::addRow("directory") << m_dir.path();
    QTest::addRow("text named .wav") << write(u"text.wav"_s, "08:00:00=apple\r\n");
    QTest::addRow("empty file") << write(u"empty.wav"_s, {});
    // Twenty bytes hold the 12-byte RIFF header and the 8-byte head of the format chunk, but none
    // of the format itself.
    QTest::addRow("header cut short") << write(u"cut.wav"_s, goodBytes.left(20));
    // The length is given explicitly because the text has NUL bytes inside, where a plain C string
    // would end.
    QTest::addRow("riff tag with garbage")
        << write(u"garbage.wav"_s, QByteArray("RIFF\x10\0\0\0WAVEfmt ", 16) + QByteArray(64, '\xff'));
    QTest::addRow("header without samples") << silent;
    // A pipe would block the reader forever waiting for a writer.
    QTest::addRow("named pipe") << fifo;
}

void TestSound::unplayableFilesDecodeToNothing()
{
    QFETCH(QString, path);
    QVERIFY(!decodeSoundFile(QFile::encodeName(path).toStdString()));
}

void TestSound::truncatedFileKeepsTheFramesItHolds()
{
    // A file cut off while being copied: the header promises more than there is.
    const QString path = m_dir.filePath(u"truncated.wav"_s);
    QVERIFY(writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 8000, 2, pattern(1000, 2)));
    // Takes off 400 frames of 2 channels and 2 bytes, 1600 of the 4000 bytes of samples, so 600
    // frames remain. The header is left untouched.
    QVERIFY(QFile::resize(path, QFileInfo(path).size() - 400 * 2 * 2));

    const std::optional<PcmBuffer> pcm = decodeSoundFile(QFile::encodeName(path).toStdString());
    QVERIFY(pcm);
    QCOMPARE(pcm->frames(), std::size_t{600});
    // The last surviving sample must be intact. Writing scales by 32767 and reading divides by
    // 32768, so 0.6 is stored as 19660 and comes back as about 0.59998.
    QCOMPARE(pcm->samples[599 * 2 + 1], std::round(patternSample(599, 1) * 32767.0f) / 32768.0f);
}

void TestSound::renderShapesSamplesForTheDevice_data()
{
    QTest::addColumn<int>("inRate");
    QTest::addColumn<int>("inChannels");
    QTest::addColumn<std::vector<float>>("in");
    QTest::addColumn<int>("outRate");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<PcmFormat::Sample>("outFormat");
    QTest::addColumn<std::vector<double>>("expected");

    QTest::addRow("same shape, 16-bit") << 8000 << 1 << std::vector<float>{0.0f, 0.5f, -0.5f, 1.0f, -1.0f} << 8000 << 1
                                        << PcmFormat::Sample::Int16 << std::vector<double>{0.0, 0.5, -0.5, 1.0, -1.0};
    QTest::addRow("mono spread to stereo") << 8000 << 1 << std::vector<float>{0.25f, -0.25f} << 8000 << 2
                                           << PcmFormat::Sample::Int16 << std::vector<double>{0.25, 0.25, -0.25, -0.25};
    // Mixing down takes the mean, not the sum: (0.5 + 0.1) / 2 = 0.3, so two loud channels do not
    // overflow.
    QTest::addRow("stereo mixed to mono") << 8000 << 2 << std::vector<float>{0.5f, 0.1f, -0.2f, -0.4f} << 8000 << 1
                                          << PcmFormat::Sample::Int16 << std::vector<double>{0.3, -0.3};
    // The first two channels carry the stereo pair and the other four stay silent.
    QTest::addRow("stereo kept apart in 5.1")
        << 8000 << 2 << std::vector<float>{0.5f, -0.5f} << 8000 << 6 << PcmFormat::Sample::Int16
        << std::vector<double>{0.5, -0.5, 0.0, 0.0, 0.0, 0.0};
    // Output frames fall at input positions 0, 0.5, 1 and 1.5. The second is halfway between 0.0
    // and 0.5; the last lies beyond the final frame and holds its value.
    QTest::addRow("8 kHz up to 16 kHz interpolates")
        << 8000 << 1 << std::vector<float>{0.0f, 0.5f} << 16000 << 1 << PcmFormat::Sample::Int16
        << std::vector<double>{0.0, 0.25, 0.5, 0.5};
    // Each output frame steps three input frames, so positions 0 and 3 are picked as they are,
    // without averaging those between.
    QTest::addRow("48 kHz down to 16 kHz") << 48000 << 1 << std::vector<float>{0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f}
                                           << 16000 << 1 << PcmFormat::Sample::Int16 << std::vector<double>{0.0, 0.3};
    QTest::addRow("11.025 kHz up to 44.1 kHz keeps the length")
        << 11025 << 1 << std::vector<float>{0.4f, 0.4f, 0.4f} << 44100 << 1 << PcmFormat::Sample::Int16
        << std::vector<double>(12, 0.4);
    // A wrapped sample would turn a loud float file into a crackle.
    QTest::addRow("past full scale clamps") << 8000 << 1 << std::vector<float>{1.5f, -2.0f} << 8000 << 1
                                            << PcmFormat::Sample::Int16 << std::vector<double>{1.0, -1.0};
    QTest::addRow("unsigned 8-bit centres on 128") << 8000 << 1 << std::vector<float>{0.0f, 1.0f, -1.0f} << 8000 << 1
                                                   << PcmFormat::Sample::UInt8 << std::vector<double>{0.0, 1.0, -1.0};
    QTest::addRow("32-bit integer") << 8000 << 1 << std::vector<float>{0.5f, -1.0f} << 8000 << 1
                                    << PcmFormat::Sample::Int32 << std::vector<double>{0.5, -1.0};
    QTest::addRow("float") << 8000 << 2 << std::vector<float>{0.25f, -0.75f} << 8000 << 2 << PcmFormat::Sample::Float
                           << std::vector<double>{0.25, -0.75};
}

void TestSound::renderShapesSamplesForTheDevice()
{
    QFETCH(int, inRate);
    QFETCH(int, inChannels);
    QFETCH(std::vector<float>, in);
    QFETCH(int, outRate);
    QFETCH(int, outChannels);
    QFETCH(PcmFormat::Sample, outFormat);
    QFETCH(std::vector<double>, expected);

    const PcmBuffer pcm{inRate, inChannels, in};
    const PcmFormat format{outRate, outChannels, outFormat};
    const std::vector<double> got = readBack(renderPcm(pcm, format), outFormat);

    // Guards the loop below, which indexes both lists, and also pins the output length after
    // resampling.
    QCOMPARE(got.size(), expected.size());
    // One step for 8-bit output; about three 16-bit steps for every other format.
    const double tolerance = outFormat == PcmFormat::Sample::UInt8 ? 1.0 / 127 : 1e-4;
    for (std::size_t i = 0; i < got.size(); ++i) {
        if (std::abs(got[i] - expected[i]) > tolerance)
            QFAIL(qPrintable(u"sample %1: %2 instead of %3"_s.arg(i).arg(got[i]).arg(expected[i])));
    }
}

void TestSound::streamingGivesTheWholeRenderPieceByPiece_data()
{
    QTest::addColumn<int>("inRate");
    QTest::addColumn<int>("inChannels");
    QTest::addColumn<int>("outRate");
    QTest::addColumn<int>("outChannels");
    QTest::addColumn<int>("piece");

    // Pieces that end inside and across the reader's own blocks, and resampling
    // whose interpolation spans them.
    QTest::addRow("same shape, one frame at a time") << 8000 << 1 << 8000 << 1 << 1;
    // Doubling the rate turns 10007 frames into 20014, which as 16-bit stereo make 80056 bytes.
    QTest::addRow("22.05 kHz stereo to 44.1 kHz, odd pieces") << 22050 << 2 << 44100 << 2 << 997;
    QTest::addRow("48 kHz stereo to 44.1 kHz mono") << 48000 << 2 << 44100 << 1 << 4096;
    QTest::addRow("11.025 kHz mono to 48 kHz 5.1") << 11025 << 1 << 48000 << 6 << 3000;
}

void TestSound::streamingGivesTheWholeRenderPieceByPiece()
{
    QFETCH(int, inRate);
    QFETCH(int, inChannels);
    QFETCH(int, outRate);
    QFETCH(int, outChannels);
    QFETCH(int, piece);
    // Longer than the reader's blocks, and not a multiple of them.
    constexpr int frames = 10007;
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".wav");
    QVERIFY(writeSoundFile(path, SF_FORMAT_WAV | SF_FORMAT_PCM_16, inRate, inChannels, pattern(frames, inChannels)));
    const PcmFormat format{outRate, outChannels, PcmFormat::Sample::Int16};
    const std::optional<PcmBuffer> whole = decodeSoundFile(QFile::encodeName(path).toStdString());
    QVERIFY(whole);
    // Both routes start from the same file, so any difference comes from reading and rendering in
    // pieces.
    const QByteArray expected = renderPcm(*whole, format);
    QVERIFY(!expected.isEmpty());

    // Declared before the stream that draws on it, so it is destroyed after it.
    const std::unique_ptr<FrameSource> source = openSoundFile(QFile::encodeName(path).toStdString());
    QVERIFY(source);
    PcmStream stream(*source, format);
    // The total must be known before anything has been rendered.
    QCOMPARE(stream.expectedBytes(), expected.size());
    // Twice: a looped sound starts over with the same bytes.
    for (int pass = 0; pass < 2; ++pass) {
        QByteArray streamed;
        // Each call adds to the same array, and a result of zero marks the end of the sound.
        while (stream.render(streamed, static_cast<std::size_t>(piece)) > 0) {}
        QCOMPARE(streamed.size(), expected.size());
        QVERIFY2(streamed == expected, "the streamed bytes differ from the whole render");
        // Without a true rewind the second pass would come out empty or short. Restarting is
        // checked after the second pass too.
        QVERIFY(stream.restart());
    }
}

void TestSound::beepsAreShortCleanAndDistinct()
{
    struct Case {
        const char* name;
        BeepKind kind;
        bool looped;
    };
    for (const Case& c : {Case{"ok", BeepKind::Ok, false}, Case{"question", BeepKind::Question, false},
                          Case{"question looped", BeepKind::Question, true}}) {
        const PcmBuffer tone = beepTone(c.kind, c.looped);
        QVERIFY2(tone.channels == 1 && tone.sampleRate > 0, c.name);
        const double seconds = static_cast<double>(tone.frames()) / tone.sampleRate;
        // Must pass before front() and back() are used below, as it rules out an empty tone. For
        // the looped case the limit includes the pause.
        QVERIFY2(seconds > 0.05 && seconds < 1.5, c.name);
        float peak = 0.0f;
        for (const float s : tone.samples)
            peak = std::max(peak, std::abs(s));
        QVERIFY2(peak > 0.1f && peak <= 1.0f, c.name);
        // Starting or ending off zero clicks.
        QVERIFY2(std::abs(tone.samples.front()) < 0.01f && std::abs(tone.samples.back()) < 0.01f, c.name);
    }

    const PcmBuffer ok = beepTone(BeepKind::Ok, false);
    const PcmBuffer question = beepTone(BeepKind::Question, false);
    QVERIFY(ok.samples != question.samples);

    // A looped beep is the beep followed by a pause, so the repeats stay apart.
    const PcmBuffer looped = beepTone(BeepKind::Question, true);
    QVERIFY(std::equal(question.samples.begin(), question.samples.end(), looped.samples.begin()));
    const std::size_t pause = looped.frames() - question.frames();
    // At least a quarter of a second: 11025 frames if the rate were 44100.
    QVERIFY(pause >= static_cast<std::size_t>(looped.sampleRate) / 4);
    // The pause is counted in frames but steps back over samples, which agree only because beeps
    // have one channel. It must be exact zeros, not merely quiet.
    QVERIFY(std::all_of(looped.samples.end() - static_cast<std::ptrdiff_t>(pause), looped.samples.end(),
                        [](float s) { return s == 0.0f; }));
}

// Needs no display, as nothing here uses a window.
QTEST_GUILESS_MAIN(TestSound)
#include "tst_sound.moc"
