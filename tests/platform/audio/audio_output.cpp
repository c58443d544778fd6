// The output device's life: opened by a play, closed after a silence so that a quiet
// game costs nothing, and opened again by the next play. Runs with SDL's dummy driver,
// which calls back in real time and plays nowhere.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "wavefixtures.h"

#include <QRandomGenerator>
#include <QtTest>

#include <atomic>
#include <thread>

namespace {

// What the audio threads report, read on the test's thread.
std::atomic<int> callbacks;
std::atomic<int> soundedCallbacks;
std::atomic<int> retiredCallbacks;
// While set, a retired device's callback waits, and with it the device's close.
std::atomic<bool> holdClose;

void observe(bool sounded, bool retired)
{
    ++callbacks;
    soundedCallbacks += sounded;
    retiredCallbacks += retired;
    while (retired && holdClose)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
}

bool idle()
{
    const AudioOutput &output = AudioOutput::instance();
    return !output.isRunning() && !output.isClosing();
}

} // namespace

class OutputTest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void closesAfterSilenceAndOpensAgain();
    void playWhileTheLastDeviceClosesStillSounds();
    void playsAroundTheMomentOfClosingAllSound();

private:
    QString cue(const QString &name, int frames);
    QTemporaryDir m_dir;
};

QString OutputTest::cue(const QString &name, int frames)
{
    const QString path = m_dir.filePath(name);
    if (!QFile::exists(path) && !wave::write(path, wave::file(wave::pcm(16), wave::frames(frames, {3000}, 2))))
        return {};
    return path;
}

void OutputTest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    AudioOutput::instance().setMixObserver(observe);
}

// Every test starts with no device, as after a silence.
void OutputTest::init()
{
    holdClose = false;
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
    callbacks = 0;
    soundedCallbacks = 0;
    retiredCallbacks = 0;
}

void OutputTest::closesAfterSilenceAndOpensAgain()
{
    MediaPlayer player;
    player.setFileName(cue("half-second.wav", 24000));
    player.open();
    QVERIFY(!AudioOutput::instance().isRunning());  // opening a cue opens no device

    player.play();
    QVERIFY(AudioOutput::instance().isRunning());
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
    QCOMPARE(player.position(), player.length());
    QVERIFY(soundedCallbacks > 0);
    QCOMPARE(retiredCallbacks.load(), 0);  // never retired while sounding

    // After the silence the device is closed, and nothing calls back any more.
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
    const int closedAt = callbacks;
    QTest::qWait(300);
    QCOMPARE(callbacks.load(), closedAt);

    // The next play opens a device again and sounds.
    soundedCallbacks = 0;
    player.play();
    QVERIFY(AudioOutput::instance().isRunning());
    QVERIFY(player.isPlaying());
    QTRY_VERIFY_WITH_TIMEOUT(player.position() > 0, 10000);
    QVERIFY(soundedCallbacks > 0);
}

// Closing can take seconds with some drivers. With this one, which has a single output,
// the new device cannot open until the old one has closed; the cue must wait for it,
// not be dropped as if there were no device at all.
void OutputTest::playWhileTheLastDeviceClosesStillSounds()
{
    MediaPlayer player;
    player.setFileName(cue("second.wav", 48000));  // still sounding 100 ms after its play
    player.open();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);

    holdClose = true;
    QTRY_VERIFY_WITH_TIMEOUT(AudioOutput::instance().isClosing(), 10000);
    soundedCallbacks = 0;
    player.play();
    QVERIFY(AudioOutput::instance().isRunning());
    QTest::qWait(100);
    QVERIFY(AudioOutput::instance().isClosing());
    QVERIFY(player.isPlaying());

    holdClose = false;
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
    QCOMPARE(player.position(), player.length());
    QVERIFY(soundedCallbacks > 0);  // heard, not counted as played by a missing device
}

// A play can come just as the callback decides to retire the device: either the device
// stays, or it goes and a new one opens. Either way the cue sounds, once.
void OutputTest::playsAroundTheMomentOfClosingAllSound()
{
    MediaPlayer player;
    player.setFileName(cue("short.wav", 4800));
    player.open();
    QElapsedTimer silence;
    for (int round = 0; round < 8; ++round) {
        soundedCallbacks = 0;
        player.play();
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
        silence.start();
        QVERIFY(soundedCallbacks > 0);
        QCOMPARE(player.position(), player.length());

        // About a second of silence retires the device; play again near that moment.
        const int wait = 900 + QRandomGenerator::global()->bounded(200);
        while (silence.elapsed() < wait)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    soundedCallbacks = 0;
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
    QVERIFY(soundedCallbacks > 0);
}

QTEST_MAIN(OutputTest)
#include "audio_output.moc"
