// The output device's life, driven step by step over a scripted audio system: opens,
// closes, callbacks and the clock move only when the test moves them, so every
// interleaving of a play with the device's life is a fixed sequence of steps.
#include "platform/audio/audiooutput.h"
#include "scriptedaudiosystem.h"

#include <QtTest>

#include <memory>
#include <numeric>

namespace {

constexpr std::int16_t level = 1000;
constexpr int cueFrames = 600;  // a little over two buffers
constexpr qint64 cueSum = qint64(level) * cueFrames;

}  // namespace

class TstAudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playIsMixedOnceAtEveryStepOfTheLife_data();
    void playIsMixedOnceAtEveryStepOfTheLife();
    void failedOpenIsTriedAgainAfterAPause();
    void lostDeviceGivesWayToANewOne_data();
    void lostDeviceGivesWayToANewOne();
    void noThreadToOpenOnMeansSilence();
    void heldOutputOpensOnRelease();

private:
    Mixer::VoiceId addVoice(int frames, std::int16_t value);
    void play(Mixer::VoiceId voice);
    void pump(int buffers);
    void runUntilQuiet();
    void checkQuiet();

    std::unique_ptr<ScriptedAudioSystem> m_system;
    std::unique_ptr<AudioOutput> m_output;
    Mixer::VoiceId m_cue = 0;
    Mixer::VoiceId m_other = 0;  // a silent voice that keeps a device busy for a buffer
    qint64 m_heard = 0;          // the sum of every sample mixed so far
};

Mixer::VoiceId TstAudioOutput::addVoice(int frames, std::int16_t value)
{
    return m_output->mixer().add(std::make_shared<const Sound>(std::size_t(frames), value));
}

void TstAudioOutput::play(Mixer::VoiceId voice)
{
    m_output->mixer().play(voice);
    m_output->start();
}

void TstAudioOutput::pump(int buffers)
{
    for (int i = 0; i < buffers; ++i) {
        const AudioSystem::DeviceId device = m_system->resumed();
        QVERIFY(device != 0);
        const std::vector<std::int16_t> out = m_system->pump(device, AudioOutput::bufferFrames);
        m_heard += std::accumulate(out.begin(), out.end(), qint64(0));
    }
}

// Everything the threads would do, in order, until the device has retired and closed.
void TstAudioOutput::runUntilQuiet()
{
    for (int step = 0; step < 100 * AudioOutput::idleBuffers; ++step) {
        if (m_system->runTask())
            continue;
        if (m_system->resumed() == 0)
            return;
        pump(1);
    }
    QFAIL("the output never fell quiet");
}

// Quiet costs nothing: no device, nothing waiting to run.
void TstAudioOutput::checkQuiet()
{
    QVERIFY(m_system->devices.empty());
    QVERIFY(m_system->tasks.empty());
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->isClosing());
}

void TstAudioOutput::init()
{
    m_system = std::make_unique<ScriptedAudioSystem>();
    m_output = std::make_unique<AudioOutput>(*m_system);
    m_cue = addVoice(cueFrames, level);
    m_other = addVoice(AudioOutput::bufferFrames, 0);
    m_heard = 0;
}

void TstAudioOutput::cleanup()
{
    // No device may outlive the test: it would be left open.
    m_system->beforeOpenAnswers = {};
    m_system->failingOpens = 0;
    m_system->postRefused = false;
    runUntilQuiet();
    m_output.reset();
    m_system.reset();
}

// A play at any moment of the device's life is heard once, in full: not lost, not
// counted as played by a device that is going, not mixed by two devices. Afterwards the
// output still works.
void TstAudioOutput::playIsMixedOnceAtEveryStepOfTheLife_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("singleOutput");

    for (bool single : {true, false}) {
        const char *driver = single ? "single output" : "many outputs";
        for (const char *step : {"no device", "device opening", "device running", "device retired, closes first",
                                 "device retired, opens first", "device closes while the open is refused",
                                 "device closes after the open is refused", "the pause after a failed open is over"})
            QTest::addRow("%s, %s", step, driver) << QString(step) << single;
    }
}

void TstAudioOutput::playIsMixedOnceAtEveryStepOfTheLife()
{
    QFETCH(QString, step);
    QFETCH(bool, singleOutput);
    m_system->singleOutput = singleOutput;

    // Up to the step.
    const auto retireTheOther = [this] {
        play(m_other);
        m_system->runTasks();
        pump(AudioOutput::idleBuffers + 1);
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        QVERIFY(m_output->isClosing());
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the close
    };
    if (step == "device opening") {
        play(m_cue);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    } else if (step == "device running") {
        play(m_other);
        m_system->runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
    } else if (step.startsWith("device retired") || step.startsWith("device closes")) {
        retireTheOther();
    } else if (step == "the pause after a failed open is over") {
        m_system->failingOpens = 1;
        play(m_other);
        m_system->runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        m_system->clock += AudioOutput::retryAfter;
    }
    if (QTest::currentTestFailed())
        return;

    // The play, and how the threads' work interleaves with it.
    play(m_cue);
    QCOMPARE(m_output->mixer().isPlaying(m_cue), true);
    if (step == "device retired, opens first") {
        QCOMPARE(m_system->tasks.size(), std::size_t(2));
        std::swap(m_system->tasks.front(), m_system->tasks.back());
    } else if (step == "device closes while the open is refused") {
        const std::function<void()> close = m_system->tasks.front();
        m_system->tasks.pop_front();
        m_system->beforeOpenAnswers = close;
    } else if (step == "device closes after the open is refused") {
        std::swap(m_system->tasks.front(), m_system->tasks.back());
        QVERIFY(m_system->runTask());  // the open, refused or not
        QVERIFY(m_system->runTask());  // the close
    }
    runUntilQuiet();
    QCOMPARE(m_heard, cueSum);
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    checkQuiet();
    QCOMPARE(m_system->closes, m_system->opened);

    // And the next play sounds too.
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_heard, 2 * cueSum);
}

// A sound system that is not there yet, or went away, is tried again on a later play,
// but not on every play: after a failure the voices count as played at once for a while.
void TstAudioOutput::failedOpenIsTriedAgainAfterAPause()
{
    m_system->failingOpens = 1;
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    QVERIFY(m_output->mixer().isPlaying(m_cue));  // waits for the device
    m_system->runTasks();
    QCOMPARE(m_system->opens, 1);
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);

    // Within the pause: no new open, the cue plays through at once.
    m_system->clock += AudioOutput::retryAfter - std::chrono::milliseconds(1);
    play(m_cue);
    QVERIFY(m_system->tasks.empty());
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);

    // After it, the play opens a device and is heard.
    m_system->clock += std::chrono::milliseconds(1);
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    runUntilQuiet();
    QCOMPARE(m_system->opens, 2);
    QCOMPARE(m_heard, cueSum);
    checkQuiet();
}

// A device whose sound server went away is dropped at once, and what was sounding goes
// on on a new device, whichever of the old one's close and the new one's open runs first.
void TstAudioOutput::lostDeviceGivesWayToANewOne_data()
{
    QTest::addColumn<bool>("openFirst");
    QTest::newRow("the lost device closes first") << false;
    QTest::newRow("the new device opens first") << true;
}

void TstAudioOutput::lostDeviceGivesWayToANewOne()
{
    QFETCH(bool, openFirst);
    const Mixer::VoiceId longCue = addVoice(10 * AudioOutput::bufferFrames, level);
    play(longCue);
    m_system->runTasks();
    pump(3);
    const AudioSystem::DeviceId lost = m_system->resumed();
    m_system->devices.at(lost).lost = true;
    pump(1);  // this buffer is mixed, and then the device retires
    QVERIFY(m_output->isClosing());
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    QCOMPARE(m_system->tasks.size(), std::size_t(2));  // close the old, open a new one
    if (openFirst)
        std::swap(m_system->tasks.front(), m_system->tasks.back());

    runUntilQuiet();
    QCOMPARE(m_system->opens, openFirst ? 3 : 2);  // the first open of the new one is refused
    QCOMPARE(m_heard, 10 * AudioOutput::bufferFrames * qint64(level));
    QCOMPARE(m_output->mixer().position(longCue), 10 * AudioOutput::bufferFrames);
    checkQuiet();
}

// With no thread to open a device on, a play is silent, not stuck; later ones try again.
void TstAudioOutput::noThreadToOpenOnMeansSilence()
{
    m_system->postRefused = true;
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);

    m_system->postRefused = false;
    m_system->clock += AudioOutput::retryAfter;
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_heard, cueSum);
}

// Start-up holds the output while the window paints its first frame: the start cue
// waits, unmixed and not counted as played, and sounds in full once released.
void TstAudioOutput::heldOutputOpensOnRelease()
{
    m_output->hold();
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    QVERIFY(m_system->tasks.empty());
    QVERIFY(m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), 0);

    m_output->release();
    QCOMPARE(m_system->tasks.size(), std::size_t(1));
    runUntilQuiet();
    QCOMPARE(m_heard, cueSum);

    // Released for good: the next play opens at once.
    play(m_cue);
    QCOMPARE(m_system->tasks.size(), std::size_t(1));
    runUntilQuiet();
    QCOMPARE(m_heard, 2 * cueSum);
}

QTEST_APPLESS_MAIN(TstAudioOutput)
#include "tst_audiooutput.moc"
