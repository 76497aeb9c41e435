// SPDX-License-Identifier: GPL-3.0-or-later
// Sound as it reaches a real sound server: a private PulseAudio with a null
// sink whose monitor we record (run_sound.sh starts it).
#include <cmath>
#include <cstdint>
#include <cstring>

#include <sndfile.h>

#include <QFile>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include "platform/qt/LinuxPlatform.h"
#include "platform/qt/SoundPlayer.h"

using namespace kronalo;
using namespace Qt::Literals::StringLiterals;

// Plays sounds through LinuxPlatform with the player from makeSoundPlayer and judges them by what
// parec records from the null sink's monitor. Around each test, init() empties the buffer and
// starts a recorder, and cleanup() kills it. writeTone() makes the input files in a temporary
// folder that lasts for the whole run. peakSince() and waitQuiet() move the recorder's output into
// m_recorded, so a byte offset into that buffer serves as a mark in time: a test takes a mark,
// waits, then asks how loud the recording was from there on.
class TestSoundServer : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void oneShotFileIsHeardAndEnds();
    void loopGoesOnUntilStopped();
    void unplayableFileSilencesTheOldSound();
    void emptyNameLoopsTheQuestionBeep();
    void onlyTheNewestDecodePlays();
    void aHugeFileStartsAtOnceAndStops();

private:
    std::string writeTone(const QString& name, double seconds, int format, int rate, int channels);
    int peakSince(qsizetype from);
    void waitQuiet();

    QTemporaryDir m_dir;
    QProcess m_recorder;
    // Everything heard since init(). Within a test it only grows, so an offset taken earlier stays
    // valid.
    QByteArray m_recorded;
};

// The tone is 440 Hz and the same in every channel. Its amplitude of 0.4 is about 13100 in the
// recorder's 16-bit samples, which leaves room above the 8000 that the tests look for. A failure
// ends the program, since QFAIL returns without a value and cannot be used in a function that
// gives back a path.
std::string TestSoundServer::writeTone(const QString& name, double seconds, int format, int rate, int channels)
{
    std::vector<float> samples;
    const int frames = static_cast<int>(seconds * rate);
    for (int f = 0; f < frames; ++f)
        for (int c = 0; c < channels; ++c)
            samples.push_back(static_cast<float>(0.4 * std::sin(2 * M_PI * 440.0 * f / rate)));
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = format;
    const QByteArray path = QFile::encodeName(m_dir.filePath(name));
    SNDFILE* file = sf_open(path.constData(), SFM_WRITE, &info);
    if (!file)
        qFatal("cannot write a test sound");
    // The length is in frames, not samples: 0.4 s of stereo at 22050 Hz is 8820 frames, taken from
    // 17640 floats.
    sf_writef_float(file, samples.data(), frames);
    sf_close(file);
    return path.toStdString();
}

// Drains the recorder first, so a QTRY macro that calls this again and again sees new sound each
// time. Returns 0 when nothing lies after the mark.
int TestSoundServer::peakSince(qsizetype from)
{
    m_recorded += m_recorder.readAllStandardOutput();
    int peak = 0;
    // A sample is two bytes, so an odd mark is rounded down to a sample boundary: 4411 becomes
    // 4410. Half a sample at the end, left by a read of an odd number of bytes, is passed over now
    // and is whole once more output has arrived.
    for (qsizetype i = from & ~qsizetype{1}; i + 1 < m_recorded.size(); i += 2) {
        std::int16_t s;
        std::memcpy(&s, m_recorded.constData() + i, sizeof s);
        // Widened to int first, because the absolute value of -32768 does not fit in 16 bits.
        peak = std::max(peak, std::abs(static_cast<int>(s)));
    }
    return peak;
}

// Leaves the pipe drained as well, so right afterwards m_recorded.size() alone is a mark for the
// present moment.
void TestSoundServer::waitQuiet()
{
    QTest::qWait(600); // what the server still holds plays out
    m_recorded += m_recorder.readAllStandardOutput();
}

void TestSoundServer::initTestCase()
{
    QProcess info;
    info.start(u"pactl"_s, {u"info"_s});
    // Qt Test skips the remaining test functions when initTestCase() fails, so a missing server
    // gives this one message and not a timeout in each test.
    if (!info.waitForFinished() || info.exitStatus() != QProcess::NormalExit || info.exitCode() != 0)
        QFAIL("no sound server: run it through run_sound.sh");
    QVERIFY(m_dir.isValid());
}

void TestSoundServer::init()
{
    m_recorded.clear();
    // Signed 16-bit mono at 44100 Hz is the layout peakSince() reads, 88200 bytes for a second of
    // sound.
    m_recorder.start(u"parec"_s, {u"-d"_s, u"null.monitor"_s, u"--latency-msec=20"_s, u"--format=s16le"_s,
                                  u"--channels=1"_s, u"--rate=44100"_s});
    QVERIFY(m_recorder.waitForStarted());
    // waitForStarted() tells only that the process runs; the pause gives it time to connect and
    // begin recording before a test plays anything.
    QTest::qWait(300);
}

// Runs after a failed test too. The wait matters because init() starts the same QProcess again,
// which it refuses while the old process is still running.
void TestSoundServer::cleanup()
{
    m_recorder.kill();
    m_recorder.waitForFinished();
}

void TestSoundServer::oneShotFileIsHeardAndEnds()
{
    LinuxPlatform platform(nullptr, makeSoundPlayer);
    platform.playSound(writeTone(u"once.wav"_s, 0.4, SF_FORMAT_WAV | SF_FORMAT_PCM_24, 22050, 2), false);
    QTRY_VERIFY_WITH_TIMEOUT(peakSince(0) > 8000, 5000);
    QTRY_VERIFY_WITH_TIMEOUT(!platform.sound().isPlaying(), 5000);
    waitQuiet();
    QCOMPARE(peakSince(m_recorded.size()), 0);
}

void TestSoundServer::loopGoesOnUntilStopped()
{
    LinuxPlatform platform(nullptr, makeSoundPlayer);
    platform.playSound(writeTone(u"loop.wav"_s, 0.2, SF_FORMAT_WAV | SF_FORMAT_PCM_U8, 8000, 1), true);
    QTRY_VERIFY_WITH_TIMEOUT(peakSince(0) > 8000, 5000);
    QTest::qWait(1000); // five times the file's length
    // A mark without draining: the bytes already moved plus those still waiting in the QProcess.
    // peakSince() appends the waiting ones first, so the offset then points at what was recorded
    // after this moment.
    const qsizetype later = m_recorded.size() + m_recorder.bytesAvailable();
    QTest::qWait(300);
    QVERIFY(peakSince(later) > 8000);
    QVERIFY(platform.sound().isPlaying());

    // What the server holds ahead of the sound (seconds of it) goes with it.
    platform.stopSound();
    // Sound already on its way to the recorder may still arrive in this time; it falls before the
    // mark and is not held against the stop.
    QTest::qWait(150);
    const qsizetype stopped = m_recorded.size() + m_recorder.bytesAvailable();
    QTest::qWait(500);
    QVERIFY(peakSince(stopped) < 100);
}

void TestSoundServer::unplayableFileSilencesTheOldSound()
{
    LinuxPlatform platform(nullptr, makeSoundPlayer);
    platform.playSound(writeTone(u"alarm.wav"_s, 0.3, SF_FORMAT_WAV | SF_FORMAT_FLOAT, 48000, 2), true);
    QTRY_VERIFY_WITH_TIMEOUT(peakSince(0) > 8000, 5000);

    platform.playSound("/nonexistent/chime.wav", false); // replaces it with nothing
    // Waits until the attempt to decode is over, so that the next line judges its outcome and not
    // a moment in between.
    QTRY_VERIFY(!platform.sound().isDecoding());
    QVERIFY(!platform.sound().isPlaying());
    waitQuiet();
    const qsizetype replaced = m_recorded.size();
    QTest::qWait(500);
    QVERIFY(peakSince(replaced) < 100);
}

void TestSoundServer::emptyNameLoopsTheQuestionBeep()
{
    LinuxPlatform platform(nullptr, makeSoundPlayer);
    platform.playSound("", true);
    QTRY_VERIFY_WITH_TIMEOUT(peakSince(0) > 8000, 5000);
    QTest::qWait(1500); // past one beep and its pause
    const qsizetype later = m_recorded.size() + m_recorder.bytesAvailable();
    // Longer than the 300 ms used for the looped file, because this loop has a pause in which a
    // short recording could find only silence.
    QTest::qWait(1000);
    QVERIFY(peakSince(later) > 8000);
    platform.stopSound();
    QVERIFY(!platform.sound().isPlaying());
}

void TestSoundServer::onlyTheNewestDecodePlays()
{
    LinuxPlatform platform(nullptr, makeSoundPlayer);
    // Set up before the first request so that no signal is missed. The cast is unchecked and
    // relies on makeSoundPlayer having made a SoundPlayer.
    QSignalSpy ready(&static_cast<SoundPlayer&>(platform.sound()), &SoundPlayer::fileReady);
    const std::string first = writeTone(u"first.wav"_s, 3.0, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 2);
    const std::string second = writeTone(u"second.wav"_s, 0.2, SF_FORMAT_WAV | SF_FORMAT_PCM_16, 44100, 1);
    platform.playSound(first, true);
    platform.playSound(second, false);
    QTRY_COMPARE(ready.count(), 1);
    // QTRY_COMPARE returns at the first match, so a late result of the first file needs this time
    // to show itself as a second signal.
    QTest::qWait(300);
    QCOMPARE(ready.count(), 1);                                    // the first file's decode was dropped
    QTRY_VERIFY_WITH_TIMEOUT(!platform.sound().isPlaying(), 5000); // the one-shot, not the loop
}

void TestSoundServer::aHugeFileStartsAtOnceAndStops()
{
    // 2 GB of WAV: half a second of tone, then silence the file system does not
    // store. Read whole, it took most of a minute and gigabytes before a sound.
    const QString path = m_dir.filePath(u"huge.wav"_s);
    constexpr int rate = 44100;
    constexpr quint32 dataBytes = 2000000000u;
    QByteArray header(44, '\0');
    char* h = header.data();
    std::memcpy(h, "RIFF", 4);
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header adds 36 to the data.
    qToLittleEndian<quint32>(36 + dataBytes, h + 4);
    std::memcpy(h + 8, "WAVEfmt ", 8);
    qToLittleEndian<quint32>(16, h + 16);
    qToLittleEndian<quint16>(1, h + 20); // PCM
    qToLittleEndian<quint16>(1, h + 22); // mono
    qToLittleEndian<quint32>(rate, h + 24);
    qToLittleEndian<quint32>(rate * 2, h + 28);
    qToLittleEndian<quint16>(2, h + 32);
    qToLittleEndian<quint16>(16, h + 34);
    std::memcpy(h + 36, "data", 4);
    qToLittleEndian<quint32>(dataBytes, h + 40);
    QByteArray tone(rate, '\0'); // half a second of 16-bit samples
    for (int i = 0; i < rate / 2; ++i)
        qToLittleEndian<qint16>(static_cast<qint16>(12000 * std::sin(2 * M_PI * 440.0 * i / rate)),
                                tone.data() + 2 * i);
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QVERIFY(file.write(header + tone) == header.size() + tone.size());
    // The stretch past the tone reads as zeros, which is silence in signed 16-bit samples. The
    // file then has the size its header claims, 2000000044 bytes, over six hours of sound.
    QVERIFY(file.resize(44 + qint64{dataBytes}));
    file.close();

    {
        LinuxPlatform platform(nullptr, makeSoundPlayer);
        platform.playSound(QFile::encodeName(path).toStdString(), false);
        QTRY_VERIFY_WITH_TIMEOUT(peakSince(0) > 8000, 5000);
        QVERIFY(platform.sound().isPlaying()); // the silence goes on
        // The next check does not retry: isPlaying() must be false as soon as stopSound() returns,
        // however much of the file is left.
        platform.stopSound();
        QVERIFY(!platform.sound().isPlaying());
        platform.playSound(QFile::encodeName(path).toStdString(), true);
        QTRY_VERIFY_WITH_TIMEOUT(platform.sound().isPlaying(), 5000);
    } // the platform goes while the file plays: nothing waits for the rest of it
    waitQuiet();
}

QTEST_MAIN(TestSoundServer)
#include "tst_soundserver.moc"
