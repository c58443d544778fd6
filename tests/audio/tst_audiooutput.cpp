// The output device's life, driven step by step over a scripted audio system: opens,
// closes, callbacks and the clock move only when the test moves them, so every
// interleaving of a play with the device's life is a fixed sequence of steps.
#include "audio/audiooutput.h"
#include "audio/choosingaudiosystem.h"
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
    void noThreadToResumeOnMeansSilence();
    void heldOutputOpensOnRelease();
    void quietDeviceIsPausedNotClosed();
    void eachOpenChoosesItsSystemAfresh();

private:
    Mixer::VoiceId addVoice(int frames, std::int16_t value);
    void play(Mixer::VoiceId voice);
    void pump(int buffers);
    void runUntilQuiet();
    void checkQuiet();

    std::unique_ptr<ScriptedAudioSystem> m_system;
    std::unique_ptr<ScriptedAudioSystem> m_server;  // a second system, where a test chooses
    std::unique_ptr<ChoosingAudioSystem> m_chooser;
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

// Quiet costs nothing: no device calling back, nothing waiting to run. A device that
// can pause stays open, paused; any other is closed.
void TstAudioOutput::checkQuiet()
{
    QVERIFY(m_system->tasks.empty());
    QVERIFY(!m_output->isClosing());
    if (m_system->pausable) {
        QVERIFY(m_system->devices.size() <= 1);
        for (const auto &[id, device] : m_system->devices)
            QVERIFY(device.paused && !device.resumed);
        const auto expected = m_system->devices.empty() ? AudioOutput::State::Closed : AudioOutput::State::Paused;
        QCOMPARE(m_output->state(), expected);
    } else {
        QVERIFY(m_system->devices.empty());
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    }
    QCOMPARE(m_system->closes + int(m_system->devices.size()), m_system->opened);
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
    m_system->beforeLostAnswers = {};
    m_system->failingOpens = 0;
    m_system->postRefused = false;
    runUntilQuiet();
    m_output.reset();
    m_chooser.reset();
    m_server.reset();
    m_system.reset();
}

// A play at any moment of the device's life is heard once, in full: not lost, not
// counted as played by a device that is going, not mixed by two devices. Afterwards the
// output still works. Devices that close when quiet (SDL's) and devices that pause (a
// sound server's streams) have steps of their own; either kind can stop calling back.
void TstAudioOutput::playIsMixedOnceAtEveryStepOfTheLife_data()
{
    QTest::addColumn<QString>("step");
    QTest::addColumn<bool>("singleOutput");
    QTest::addColumn<bool>("pausable");

    const std::vector<const char *> either{"no device",
                                           "device opening",
                                           "device running",
                                           "device stalled",
                                           "device stalled, wakes as it is given up",
                                           "server goes as the open answers",
                                           "device going quiet as the play comes",
                                           "the pause after a failed open is over"};
    const std::vector<const char *> closing{"device retired, closes first", "device retired, opens first",
                                            "device closes while the open is refused",
                                            "device closes after the open is refused"};
    const std::vector<const char *> pausing{"device paused", "device pausing as the play comes",
                                            "device lost while paused", "device lost while resuming",
                                            "device lost and closed before its resume runs"};
    for (bool single : {true, false}) {
        const char *driver = single ? "single output" : "many outputs";
        for (bool pausable : {false, true}) {
            const char *kind = pausable ? "pauses" : "closes";
            std::vector<const char *> steps = either;
            steps.insert(steps.end(), (pausable ? pausing : closing).begin(), (pausable ? pausing : closing).end());
            for (const char *step : steps)
                QTest::addRow("%s, %s, %s", step, driver, kind) << QString(step) << single << pausable;
        }
    }
}

void TstAudioOutput::playIsMixedOnceAtEveryStepOfTheLife()
{
    QFETCH(QString, step);
    QFETCH(bool, singleOutput);
    QFETCH(bool, pausable);
    m_system->singleOutput = singleOutput;
    m_system->pausable = pausable;

    // Up to the step.
    const auto quietenTheOther = [this] {
        play(m_other);
        m_system->runTasks();
        pump(AudioOutput::idleBuffers + 1);
    };
    bool played = false;  // the play came within the step
    if (step == "device opening") {
        play(m_cue);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    } else if (step == "device running") {
        play(m_other);
        m_system->runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
    } else if (step.startsWith("device stalled")) {
        play(m_other);
        m_system->runTasks();
        pump(1);
        // Its server stopped, or its driver stopped calling back without a word.
        m_system->clock += AudioOutput::stallAfter + std::chrono::milliseconds(1);
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
    } else if (step.startsWith("device retired") || step.startsWith("device closes")) {
        quietenTheOther();
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        QVERIFY(m_output->isClosing());
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the close
    } else if (step == "device paused" || step.startsWith("device lost")) {
        quietenTheOther();
        QCOMPARE(m_output->state(), AudioOutput::State::Paused);
        QCOMPARE(m_system->resumed(), AudioSystem::DeviceId(0));
        QVERIFY(m_system->tasks.empty());
        if (step == "device lost while paused") {
            m_system->loseDevice(m_system->devices.begin()->first);
            QCOMPARE(m_output->state(), AudioOutput::State::Closed);
            QVERIFY(m_output->isClosing());
        }
    } else if (step == "device pausing as the play comes") {
        // The play lands between the callback's deciding to pause and the pause.
        m_system->beforePause = [this] { play(m_cue); };
        quietenTheOther();
        QCOMPARE(m_system->pauses, 1);
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the resume
        played = true;
    } else if (step == "device going quiet as the play comes") {
        // The play lands between the mix of the last silent buffer and what the device
        // decides from it: it keeps running.
        play(m_other);
        m_system->runTasks();
        pump(AudioOutput::idleBuffers);
        m_system->beforeLostAnswers = [this] { play(m_cue); };
        pump(1);
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QVERIFY(m_system->tasks.empty());
        QCOMPARE(m_system->pauses, 0);
        played = true;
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
    if (!played)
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
    } else if (step.startsWith("device stalled")) {
        // Given up: closed, and what plays goes to a new device.
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        QVERIFY(m_output->isClosing());
        QCOMPARE(m_system->tasks.size(), std::size_t(2));
        if (step == "device stalled, wakes as it is given up") {
            pump(1);  // the stalled device, which now plays silence
            QCOMPARE(m_output->mixer().position(m_cue), 0);
        }
    } else if (step == "server goes as the open answers") {
        // Too early to be heard: the device is taken in, never calls back, and the next
        // play finds it stalled.
        m_system->beforeOpenAnswers = [this] { m_system->loseDevice(m_system->devices.rbegin()->first); };
        m_system->runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QCOMPARE(m_system->resumed(), AudioSystem::DeviceId(0));
        m_system->clock += AudioOutput::stallAfter + std::chrono::milliseconds(1);
        play(m_cue);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    } else if (step.startsWith("device lost") && step != "device lost while paused") {
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the resume
        m_system->loseDevice(m_system->devices.begin()->first);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        QCOMPARE(m_system->tasks.size(), std::size_t(3));  // the resume, the close, a new open
        if (step == "device lost and closed before its resume runs")
            std::swap(m_system->tasks[0], m_system->tasks[1]);
    }
    runUntilQuiet();
    QCOMPARE(m_heard, cueSum);
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    checkQuiet();

    // And the next play sounds too.
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_heard, 2 * cueSum);
    checkQuiet();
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
// on on a new device, whichever of the old one's close and the new one's open runs
// first: whether the loss shows in a callback or the system reports it.
void TstAudioOutput::lostDeviceGivesWayToANewOne_data()
{
    QTest::addColumn<bool>("reported");
    QTest::addColumn<bool>("openFirst");
    for (bool reported : {false, true}) {
        const char *how = reported ? "reported" : "seen in a callback";
        QTest::addRow("%s, the lost device closes first", how) << reported << false;
        QTest::addRow("%s, the new device opens first", how) << reported << true;
    }
}

void TstAudioOutput::lostDeviceGivesWayToANewOne()
{
    QFETCH(bool, reported);
    QFETCH(bool, openFirst);
    const Mixer::VoiceId longCue = addVoice(10 * AudioOutput::bufferFrames, level);
    play(longCue);
    m_system->runTasks();
    pump(3);
    const AudioSystem::DeviceId lost = m_system->resumed();
    if (reported) {
        m_system->loseDevice(lost);
    } else {
        m_system->devices.at(lost).lost = true;
        pump(1);  // this buffer is mixed, and then the device retires
    }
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

// A paused device with no thread to resume it on: the play is silent, not stuck, and
// the device is still there for the next one.
void TstAudioOutput::noThreadToResumeOnMeansSilence()
{
    m_system->pausable = true;
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);

    m_system->postRefused = true;
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);

    m_system->postRefused = false;
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_heard, 2 * cueSum);
    QCOMPARE(m_system->opens, 1);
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

// A device that can pause costs nothing when quiet without being closed, and the next
// play resumes it instead of opening a new one, which takes a sound server far longer.
void TstAudioOutput::quietDeviceIsPausedNotClosed()
{
    m_system->pausable = true;
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);
    QCOMPARE(m_system->pauses, 1);
    QCOMPARE(m_system->closes, 0);
    QVERIFY(!m_output->isRunning());

    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Running);
    QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the resume
    runUntilQuiet();
    QCOMPARE(m_system->opens, 1);
    QCOMPARE(m_system->pauses, 2);
    QCOMPARE(m_heard, 2 * cueSum);
}

// A sound server that is not there at first, or goes, leaves the play to the next
// system; the open after it is up again uses the server. Each device's calls reach the
// system it came from.
void TstAudioOutput::eachOpenChoosesItsSystemAfresh()
{
    m_server = std::make_unique<ScriptedAudioSystem>();
    ScriptedAudioSystem &server = *m_server;
    server.pausable = true;
    server.failingOpens = 1;
    ScriptedAudioSystem &sdl = *m_system;  // runs the tasks
    m_chooser = std::make_unique<ChoosingAudioSystem>(std::vector<AudioSystem *>{&server, &sdl});
    m_output = std::make_unique<AudioOutput>(*m_chooser);
    m_cue = addVoice(cueFrames, level);

    // No server: the cue plays on the other system, whose device closes when quiet.
    play(m_cue);
    sdl.runTasks();
    QCOMPARE(server.opens, 1);
    QCOMPARE(sdl.opened, 1);
    runUntilQuiet();
    QCOMPARE(m_heard, cueSum);
    QCOMPARE(sdl.closes, 1);

    // The server is up: the next open uses it, and its device pauses when quiet.
    play(m_cue);
    sdl.runTasks();
    QCOMPARE(server.opened, 1);
    const AudioSystem::DeviceId stream = server.resumed();
    QVERIFY(stream != 0);
    for (int i = 0; i < 2 * AudioOutput::idleBuffers && server.resumed() != 0; ++i) {
        const std::vector<std::int16_t> out = server.pump(stream, AudioOutput::bufferFrames);
        m_heard += std::accumulate(out.begin(), out.end(), qint64(0));
    }
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);
    QVERIFY(server.devices.at(stream).paused);

    // The server goes: its device is closed, and the next cue goes elsewhere again.
    server.failingOpens = 1;
    server.loseDevice(stream);
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(server.closes, 1);
    QVERIFY(server.devices.empty());
    QCOMPARE(sdl.opened, 2);
    QCOMPARE(m_heard, 3 * cueSum);
    checkQuiet();
}

QTEST_APPLESS_MAIN(TstAudioOutput)
#include "tst_audiooutput.moc"
