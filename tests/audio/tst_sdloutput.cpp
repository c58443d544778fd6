// The output over SDL's dummy driver, which calls back in real time and plays nowhere:
// a play opens a device, a silence closes it, and the next play opens one again.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "wavefixtures.h"

#include <QtTest>

#include <atomic>

namespace {

std::atomic<int> callbacks;
std::atomic<int> soundedCallbacks;
std::atomic<int> retiredCallbacks;

void observe(bool sounded, bool retired)
{
    ++callbacks;
    soundedCallbacks += sounded;
    retiredCallbacks += retired;
}

bool idle()
{
    const AudioOutput &output = AudioOutput::instance();
    return !output.isRunning() && !output.isClosing();
}

}  // namespace

class TstSdlOutput : public QObject
{
    Q_OBJECT

private slots:
    void closesAfterSilenceAndOpensAgain();
};

void TstSdlOutput::closesAfterSilenceAndOpensAgain()
{
    QTemporaryDir dir;
    const QString path = wave::cue(dir, "half-second.wav", 24000);
    QVERIFY(!path.isEmpty());
    AudioOutput::instance().setMixObserver(observe);

    MediaPlayer player;
    player.setFileName(path);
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
    QTRY_VERIFY_WITH_TIMEOUT(idle(), 10000);
}

QTEST_MAIN(TstSdlOutput)
#include "tst_sdloutput.moc"
