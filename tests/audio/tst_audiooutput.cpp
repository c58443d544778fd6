// The output device's life, driven step by step over a scripted audio system and the
// output's stepped worker: opens, closes, callbacks and the clock move only when the test
// moves them, so every interleaving of a play with the device's life is a fixed sequence
// of steps. Each step names the rows of the output's table (audiooutput.h) it takes.
#include "scriptedaudiosystem.h"

#include "audio/audiooutput.h"

#include <QtTest>

#include <future>
#include <memory>
#include <numeric>
#include <thread>

namespace {

constexpr std::int16_t level = 1000;
constexpr int cueFrames = 600;  // a little over two buffers
constexpr qint64 cueSum = qint64(level) * cueFrames;

// Where in the device's life a play lands. The switches over it name every step, so the
// compiler warns of any step one of them leaves out.
enum class Step {
    NoDevice,
    Opening,
    Running,
    LostAsOpenAnswers,
    GoingQuiet,
    OpenFailed,
    Stalled,
    StalledWakesAsGivenUp,
    RetiredClosesFirst,
    RetiredOpensFirst,
    ClosesWhileOpenRefused,
    ClosesAfterOpenRefused,
    Paused,
    Pausing,
    LostWhilePaused,
    LostWhileResuming,
    LostAndClosedBeforeResume,
    SinkWaking,
    MixedBeforeBroughtForward,
    SoundQueuedAhead,
};

}  // namespace

Q_DECLARE_METATYPE(Step)

class TstAudioOutput : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void playIsMixedOnceAtEveryStepOfTheLife_data();
    void playIsMixedOnceAtEveryStepOfTheLife();
    void failedOpenCountsAsPlayedAndIsTriedAgainAtOnce();
    void lateCueIsNotHeardWhenTheDeviceWakes();
    void clickLaterThanAPlayerLetsPassIsNotHeard_data();
    void clickLaterThanAPlayerLetsPassIsNotHeard();
    void stopTakesBackWhatTheDeviceHasQueued_data();
    void stopTakesBackWhatTheDeviceHasQueued();
    void workerRunsItsTasksInOrderOnOneThread();
    void closeApartDoesNotHoldUpTheQueue();
    void lostDeviceGivesWayToANewOne_data();
    void lostDeviceGivesWayToANewOne();
    void heldOutputOpensOnRelease();
    void quietDeviceIsPausedNotClosed();
    void eachOpenChoosesItsSystemAfresh();
    void serverThatCannotPlayKeepsTheOthersOut();

private:
    Mixer::VoiceId addVoice(int frames, std::int16_t value);
    void play(Mixer::VoiceId voice);
    void pump(int buffers);
    qint64 heard() const;
    void runUntilQuiet();
    void checkQuiet();
    AudioWorker &worker() { return m_output->worker(); }
    std::deque<AudioWorker::Task> &tasks() { return m_output->worker().tasks; }

    std::unique_ptr<ScriptedAudioSystem> m_system;
    std::unique_ptr<ScriptedAudioSystem> m_server;  // a second system, asked first, where a test has it
    std::unique_ptr<AudioOutput> m_output;
    Mixer::VoiceId m_cue = 0;
    Mixer::VoiceId m_other = 0;  // a silent voice that keeps a device busy for a buffer
};

Mixer::VoiceId TstAudioOutput::addVoice(int frames, std::int16_t value)
{
    return m_output->mixer().add(std::make_shared<const Sound>(std::size_t(frames), value));
}

void TstAudioOutput::play(Mixer::VoiceId voice)
{
    m_output->play(voice);
}

void TstAudioOutput::pump(int buffers)
{
    for (int i = 0; i < buffers; ++i) {
        const AudioSystem::DeviceId device = m_system->resumed();
        QVERIFY(device != 0);
        m_system->pump(device, AudioOutput::bufferFrames);
    }
}

// The sum of every sample played so far, on every system.
qint64 TstAudioOutput::heard() const
{
    return m_system->heard + (m_server ? m_server->heard : 0);
}

// Everything the threads would do, in order, until the device has retired and closed.
void TstAudioOutput::runUntilQuiet()
{
    for (int step = 0; step < 100 * AudioOutput::idleBuffers; ++step) {
        if (worker().runTask())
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
    QVERIFY(tasks().empty());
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
    m_output = std::make_unique<AudioOutput>(*m_system, AudioWorker::Runs::WhenStepped);
    m_cue = addVoice(cueFrames, level);
    m_other = addVoice(AudioOutput::bufferFrames, 0);
}

void TstAudioOutput::cleanup()
{
    // No device may outlive the test: it would be left open.
    m_system->beforeOpenAnswers = {};
    m_system->beforeLostAnswers = {};
    m_system->failingOpens = 0;
    runUntilQuiet();
    m_output.reset();
    m_server.reset();
    m_system.reset();
}

// A play at any moment of the device's life is heard once, in full: not lost, not
// counted as played by a device that is going, not mixed by two devices. Afterwards the
// output still works. Devices that close when quiet and may stop calling back without a
// word (SDL's), and devices that pause, report their loss and bring plays forward (a
// sound server's streams) have steps of their own.
void TstAudioOutput::playIsMixedOnceAtEveryStepOfTheLife_data()
{
    QTest::addColumn<Step>("step");
    QTest::addColumn<bool>("singleOutput");
    QTest::addColumn<bool>("server");

    using enum Step;
    // Each name begins with the rows the step takes, besides the play's open (1, 10),
    // its mix and the device's going quiet (19, 20). A refused open (11, 12, 14, and 2
    // for the play that waits for it) is met only where the driver has a single output.
    const std::vector<std::pair<Step, const char *>> either{
            {NoDevice, "rows 1, 10: no device"},
            {Opening, "row 2: device opening"},
            {Running, "rows 4, 5: device running"},
            {SinkWaking, "row 5: device waiting two seconds for its sink"},
            {LostAsOpenAnswers, "rows 9, 21: server ends the device as the open answers"},
            {GoingQuiet, "row 18: device going quiet as the play comes"},
            {OpenFailed, "row 13: the last open failed"}};
    const std::vector<std::pair<Step, const char *>> closing{
            {Stalled, "rows 3, 16: device stalled"},
            {StalledWakesAsGivenUp, "rows 3, 16: device stalled, wakes as it is given up"},
            {RetiredClosesFirst, "rows 20, 15: device retired, closes first"},
            {RetiredOpensFirst, "rows 20, 11, 14: device retired, opens first"},
            {ClosesWhileOpenRefused, "rows 20, 12: device closes while the open is refused"},
            {ClosesAfterOpenRefused, "rows 20, 11, 2, 14: device closes after the open is refused"}};
    const std::vector<std::pair<Step, const char *>> pausing{
            {Paused, "rows 19, 6: device paused"},
            {Pausing, "rows 19, 6: device pausing as the play comes"},
            {LostWhilePaused, "row 17: device lost while paused"},
            {LostWhileResuming, "rows 6, 16: device lost while resuming"},
            {LostAndClosedBeforeResume, "rows 6, 16: device lost and closed before its resume runs"},
            {MixedBeforeBroughtForward, "row 4: the next callback mixes the play before it is brought forward"},
            {SoundQueuedAhead, "row 4: sound queued ahead of the play"}};
    for (bool single : {true, false}) {
        const char *driver = single ? "single output" : "many outputs";
        for (bool server : {false, true}) {
            const char *kind = server ? "server's stream" : "closes";
            auto steps = either;
            steps.insert(steps.end(), (server ? pausing : closing).begin(), (server ? pausing : closing).end());
            for (const auto &[step, name] : steps)
                QTest::addRow("%s, %s, %s", name, driver, kind) << step << single << server;
        }
    }
}

void TstAudioOutput::playIsMixedOnceAtEveryStepOfTheLife()
{
    using namespace std::chrono_literals;
    QFETCH(Step, step);
    QFETCH(bool, singleOutput);
    QFETCH(bool, server);
    m_system->singleOutput = singleOutput;
    m_system->pausable = m_system->reportsLoss = m_system->bringsForward = server;

    // Up to the step.
    const auto quietenTheOther = [this] {
        play(m_other);
        worker().runTasks();
        pump(AudioOutput::idleBuffers + 1);
    };
    bool played = false;      // the play came within the step
    int broughtForward = -1;  // plays written over queued silence, where it matters
    switch (step) {
    case Step::NoDevice:
        break;
    case Step::Opening:
        play(m_cue);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        break;  // and played again while opening
    case Step::Running:
        // Nothing queued ahead but silence: a server's stream writes the play over it.
        play(m_other);
        worker().runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        broughtForward = server ? 1 : 0;
        break;
    case Step::SinkWaking:
        // Called back once, then not for two seconds; the play comes, and a fifth of a
        // second later the sink starts: late, but within what a player lets a click be.
        // A device that waits for its sink is not given up.
        play(m_other);
        worker().runTasks();
        pump(1);
        worker().clock += 2000ms;
        break;
    case Step::LostAsOpenAnswers:
        // Its server ends it before the open has answered: no sound from that open.
        m_system->beforeOpenAnswers = [this] { m_system->loseDevice(m_system->devices.rbegin()->first); };
        play(m_other);
        QVERIFY(worker().runTask());
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        QVERIFY(m_output->isClosing());
        QVERIFY(!m_output->mixer().isPlaying(m_other));
        break;
    case Step::OpenFailed:
        // No sound to be had just then; the server is back by the play.
        m_system->failingOpens = 1;
        play(m_other);
        worker().runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        break;
    case Step::Stalled:
    case Step::StalledWakesAsGivenUp:
        play(m_other);
        worker().runTasks();
        pump(1);
        // Its driver stopped calling back without a word, five seconds ago.
        worker().clock += 5000ms;
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        break;
    case Step::RetiredClosesFirst:
    case Step::RetiredOpensFirst:
    case Step::ClosesWhileOpenRefused:
    case Step::ClosesAfterOpenRefused:
        quietenTheOther();
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        QVERIFY(m_output->isClosing());
        QCOMPARE(tasks().size(), std::size_t(1));  // the close
        break;
    case Step::Paused:
    case Step::LostWhilePaused:
    case Step::LostWhileResuming:
    case Step::LostAndClosedBeforeResume:
        quietenTheOther();
        QCOMPARE(m_output->state(), AudioOutput::State::Paused);
        QCOMPARE(m_system->resumed(), AudioSystem::DeviceId(0));
        QVERIFY(tasks().empty());
        if (step == Step::LostWhilePaused) {
            m_system->loseDevice(m_system->devices.begin()->first);
            QCOMPARE(m_output->state(), AudioOutput::State::Closed);
            QVERIFY(m_output->isClosing());
        }
        break;
    case Step::Pausing:
        // The play lands between the callback's deciding to pause and the pause.
        m_system->beforePause = [this] { play(m_cue); };
        quietenTheOther();
        QCOMPARE(m_system->pauses, 1);
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QCOMPARE(tasks().size(), std::size_t(1));  // the resume
        played = true;
        break;
    case Step::GoingQuiet:
        // The play lands between the mix of the last silent buffer and what the device
        // decides from it: it keeps running.
        play(m_other);
        worker().runTasks();
        pump(AudioOutput::idleBuffers);
        m_system->beforeLostAnswers = [this] { play(m_cue); };
        pump(1);
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QCOMPARE(m_system->pauses, 0);
        worker().runTasks();  // bringing it forward, where the device can
        played = true;
        break;
    case Step::MixedBeforeBroughtForward:
        play(m_other);
        worker().runTasks();
        pump(2);  // the other voice's buffer, then one of silence
        broughtForward = 0;
        break;
    case Step::SoundQueuedAhead:
        // Another voice sounds in what is queued: written over, it would be cut.
        play(m_other);
        worker().runTasks();
        pump(1);
        broughtForward = 0;
        break;
    }
    if (QTest::currentTestFailed())
        return;

    // The play, and how the threads' work interleaves with it.
    if (!played)
        play(m_cue);
    QCOMPARE(m_output->mixer().isPlaying(m_cue), true);
    switch (step) {
    case Step::RetiredOpensFirst:
        QCOMPARE(tasks().size(), std::size_t(2));
        std::swap(tasks().front(), tasks().back());
        break;
    case Step::ClosesWhileOpenRefused: {
        const std::function<void()> close = tasks().front();
        tasks().pop_front();
        m_system->beforeOpenAnswers = close;
        break;
    }
    case Step::ClosesAfterOpenRefused:
        std::swap(tasks().front(), tasks().back());
        QVERIFY(worker().runTask());  // the open, refused or not
        if (singleOutput) {
            // Refused, it waits for the close, and a play meanwhile waits with it.
            QCOMPARE(m_output->state(), AudioOutput::State::Opening);
            play(m_other);
            QCOMPARE(tasks().size(), std::size_t(1));
        }
        QVERIFY(worker().runTask());  // the close
        break;
    case Step::Stalled:
    case Step::StalledWakesAsGivenUp:
        // Given up: closed, and what plays goes to a new device.
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        QVERIFY(m_output->isClosing());
        QCOMPARE(tasks().size(), std::size_t(2));
        if (step == Step::StalledWakesAsGivenUp) {
            pump(1);  // the stalled device, which now plays silence
            QCOMPARE(m_output->mixer().position(m_cue), 0);
        }
        break;
    case Step::SinkWaking:
        // Kept, and the cue waits in it for the sink.
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QVERIFY(!m_output->isClosing());
        QCOMPARE(m_system->opens, 1);
        worker().runTasks();
        worker().clock += 200ms;
        break;
    case Step::LostWhileResuming:
    case Step::LostAndClosedBeforeResume:
        QCOMPARE(tasks().size(), std::size_t(1));  // the resume
        m_system->loseDevice(m_system->devices.begin()->first);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        QCOMPARE(tasks().size(), std::size_t(3));  // the resume, the close, a new open
        if (step == Step::LostAndClosedBeforeResume)
            std::swap(tasks()[0], tasks()[1]);
        break;
    case Step::MixedBeforeBroughtForward:
        QCOMPARE(tasks().size(), std::size_t(1));  // bringing it forward
        pump(1);
        break;
    case Step::NoDevice:
    case Step::Opening:
    case Step::Running:
    case Step::LostAsOpenAnswers:
    case Step::OpenFailed:
    case Step::RetiredClosesFirst:
    case Step::Paused:
    case Step::LostWhilePaused:
    case Step::Pausing:
    case Step::GoingQuiet:
    case Step::SoundQueuedAhead:
        break;
    }
    runUntilQuiet();
    QCOMPARE(heard(), cueSum);
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    if (broughtForward >= 0)
        QCOMPARE(m_system->bringForwards, broughtForward);
    checkQuiet();

    // And the next play sounds too.
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(heard(), 2 * cueSum);
    checkQuiet();
}

// Row 13: a sound system that is not there yet, or went away, is tried again on the
// very next play, so that a server that comes back is used at once. What waited for the
// failed open counts as played: there was nothing to play it on.
void TstAudioOutput::failedOpenCountsAsPlayedAndIsTriedAgainAtOnce()
{
    m_system->failingOpens = 1;
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    QVERIFY(m_output->mixer().isPlaying(m_cue));  // waits for the device
    worker().runTasks();
    QCOMPARE(m_system->opens, 1);
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);

    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    runUntilQuiet();
    QCOMPARE(m_system->opens, 2);
    QCOMPARE(heard(), cueSum);
    checkQuiet();
}

// Rows 4, 5: a server's stream that stops calling back (the server stopped) is not
// given up, but a cue asked meanwhile is not heard when it wakes twelve seconds later,
// nor the rest of one cut off: a click heard that late is worse than none. The next cue
// sounds.
void TstAudioOutput::lateCueIsNotHeardWhenTheDeviceWakes()
{
    using namespace std::chrono_literals;
    m_system->pausable = m_system->reportsLoss = m_system->bringsForward = true;
    const Mixer::VoiceId longCue = addVoice(10 * AudioOutput::bufferFrames, level);
    play(longCue);
    worker().runTasks();
    pump(2);
    const qint64 before = heard();

    worker().clock += 500ms;
    play(m_cue);
    worker().runTasks();  // bringing it forward finds sound queued ahead
    worker().clock += 5500ms;
    play(m_cue);  // the cue plays on, waiting; the stream is kept
    worker().runTasks();
    QCOMPARE(m_system->opens, 1);
    QVERIFY(!m_output->isClosing());
    worker().clock += 6000ms;
    pump(1);
    QCOMPARE(heard(), before);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QVERIFY(!m_output->mixer().isPlaying(longCue));

    play(m_cue);
    runUntilQuiet();
    QCOMPARE(heard(), before + cueSum);
    QCOMPARE(m_system->opens, 1);
    checkQuiet();
}

// Row 16: a device whose sound server went away is dropped at once, and what was
// sounding goes on on a new device, whichever of the old one's close and the new one's
// open runs first: whether the loss shows in a callback or the system reports it.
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
    worker().runTasks();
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
    QCOMPARE(tasks().size(), std::size_t(2));  // close the old, open a new one
    if (openFirst)
        std::swap(tasks().front(), tasks().back());

    runUntilQuiet();
    QCOMPARE(m_system->opens, openFirst ? 3 : 2);  // the first open of the new one is refused
    QCOMPARE(heard(), 10 * AudioOutput::bufferFrames * qint64(level));
    QCOMPARE(m_output->mixer().position(longCue), 10 * AudioOutput::bufferFrames);
    checkQuiet();
}

// Rows 1, 10: start-up holds the output's work while the window paints its first
// frame: the start cue waits, unmixed and not counted as played, and sounds in full once
// released, though its sink takes two seconds to start. With nothing waiting, the
// release opens nothing.
void TstAudioOutput::heldOutputOpensOnRelease()
{
    using namespace std::chrono_literals;
    m_output->hold();
    m_output->release();
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(tasks().empty());

    m_output->hold();
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    QVERIFY(!worker().runTask());  // the open waits
    QCOMPARE(tasks().size(), std::size_t(1));
    QVERIFY(m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), 0);

    m_output->release();
    QVERIFY(worker().runTask());
    worker().clock += 2000ms;
    runUntilQuiet();
    QCOMPARE(heard(), cueSum);

    // Released for good: the next play opens at once.
    play(m_cue);
    QCOMPARE(tasks().size(), std::size_t(1));
    runUntilQuiet();
    QCOMPARE(heard(), 2 * cueSum);
}

// Rows 19, 6: a device that can pause costs nothing when quiet without being closed,
// and the next play resumes it instead of opening a new one, which takes a sound server
// far longer.
void TstAudioOutput::quietDeviceIsPausedNotClosed()
{
    m_system->pausable = true;
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);
    QCOMPARE(m_system->pauses, 1);
    QCOMPARE(m_system->closes, 0);
    QVERIFY(!m_output->isActive());

    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Running);
    QCOMPARE(tasks().size(), std::size_t(1));  // the resume
    runUntilQuiet();
    QCOMPARE(m_system->opens, 1);
    QCOMPARE(m_system->pauses, 2);
    QCOMPARE(heard(), 2 * cueSum);
}

// Rows 13, 17: a sound server that is not there at first, or goes, leaves the play to
// the next system; the open after it is up again uses the server. Each device's calls
// reach the system it came from.
void TstAudioOutput::eachOpenChoosesItsSystemAfresh()
{
    m_server = std::make_unique<ScriptedAudioSystem>();
    ScriptedAudioSystem &server = *m_server;
    server.pausable = server.reportsLoss = server.bringsForward = true;
    server.failingOpens = 1;
    ScriptedAudioSystem &sdl = *m_system;
    m_output = std::make_unique<AudioOutput>(std::vector<AudioSystem *>{&server, &sdl}, AudioWorker::Runs::WhenStepped);
    m_cue = addVoice(cueFrames, level);

    // No server: the cue plays on the other system, whose device closes when quiet.
    play(m_cue);
    worker().runTasks();
    QCOMPARE(server.opens, 1);
    QCOMPARE(sdl.opened, 1);
    runUntilQuiet();
    QCOMPARE(heard(), cueSum);
    QCOMPARE(sdl.closes, 1);

    // The server is up: the next open uses it, and its device pauses when quiet. Both
    // systems have given their first device the same id.
    play(m_cue);
    worker().runTasks();
    QCOMPARE(server.opened, 1);
    const AudioSystem::DeviceId stream = server.resumed();
    QVERIFY(stream != 0);
    for (int i = 0; i < 2 * AudioOutput::idleBuffers && server.resumed() != 0; ++i)
        server.pump(stream, AudioOutput::bufferFrames);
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
    QCOMPARE(heard(), 3 * cueSum);
    checkQuiet();
}

// Row 13: a sound server that is there but cannot play (no sink, or it does not answer)
// is a machine without sound for now: the other systems, whose drivers would meet the
// same server, are not asked. Once it can play, it is used at once.
void TstAudioOutput::serverThatCannotPlayKeepsTheOthersOut()
{
    m_server = std::make_unique<ScriptedAudioSystem>();
    ScriptedAudioSystem &server = *m_server;
    server.pausable = server.reportsLoss = server.bringsForward = true;
    server.failingOpens = 1;
    server.present = true;
    ScriptedAudioSystem &sdl = *m_system;
    m_output = std::make_unique<AudioOutput>(std::vector<AudioSystem *>{&server, &sdl}, AudioWorker::Runs::WhenStepped);
    m_cue = addVoice(cueFrames, level);

    play(m_cue);
    worker().runTasks();
    QCOMPARE(server.opens, 1);
    QCOMPARE(sdl.opens, 0);
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));

    // A sink appears.
    play(m_cue);
    worker().runTasks();
    QCOMPARE(server.opened, 1);
    QCOMPARE(sdl.opens, 0);
    const AudioSystem::DeviceId stream = server.resumed();
    QVERIFY(stream != 0);
    for (int i = 0; i < 2 * AudioOutput::idleBuffers && server.resumed() != 0; ++i)
        server.pump(stream, AudioOutput::bufferFrames);
    QCOMPARE(heard(), cueSum);
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);
}

// Row 5: a click is feedback for the moment the player made it. A device whose sink
// starts late sounds it a fifth of a second late; half a second late it would be a
// sound of its own, after the player has moved on, and it counts as played instead.
void TstAudioOutput::clickLaterThanAPlayerLetsPassIsNotHeard_data()
{
    QTest::addColumn<int>("lateMs");
    QTest::addColumn<bool>("heard");
    QTest::newRow("a fifth of a second late: heard") << 200 << true;
    QTest::newRow("half a second late: not heard") << 500 << false;
}

void TstAudioOutput::clickLaterThanAPlayerLetsPassIsNotHeard()
{
    QFETCH(int, lateMs);
    QFETCH(bool, heard);
    m_system->pausable = m_system->reportsLoss = m_system->bringsForward = true;
    play(m_other);
    worker().runTasks();
    pump(1);

    play(m_cue);
    worker().clock += std::chrono::milliseconds(lateMs);
    runUntilQuiet();
    QCOMPARE(this->heard(), heard ? cueSum : 0);
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);
    checkQuiet();
}

// Rows 7, 8: a stop takes back what the stopped cue put in the device's queue, and
// leaves what another cue put there: the click cut off by a level's end is not heard,
// the cue still sounding beside it is. A device that cannot write its queue again, or a
// stop with nothing of the cue queued, takes back nothing.
void TstAudioOutput::stopTakesBackWhatTheDeviceHasQueued_data()
{
    QTest::addColumn<bool>("server");
    QTest::newRow("row 7: a server's stream") << true;
    QTest::newRow("row 8: a device that closes") << false;
}

void TstAudioOutput::stopTakesBackWhatTheDeviceHasQueued()
{
    QFETCH(bool, server);
    m_system->pausable = m_system->reportsLoss = m_system->bringsForward = server;
    constexpr std::int16_t quiet = 10;
    const Mixer::VoiceId beside = addVoice(4 * AudioOutput::bufferFrames, quiet);
    play(beside);
    worker().runTasks();
    pump(1);
    play(m_cue);
    worker().runTasks();
    pump(1);  // where it stands queued, not yet played
    QCOMPARE(heard(), 2 * AudioOutput::bufferFrames * qint64(quiet) + AudioOutput::bufferFrames * qint64(level));

    m_output->stop(m_cue);
    QCOMPARE(tasks().size(), std::size_t(server ? 1 : 0));
    worker().runTasks();
    const qint64 taken = server ? AudioOutput::bufferFrames * qint64(level) : 0;
    QCOMPARE(heard(),
             2 * AudioOutput::bufferFrames * qint64(quiet) + AudioOutput::bufferFrames * qint64(level) - taken);
    QCOMPARE(m_system->withdrawals, server ? 1 : 0);
    // Stopped where it stood; stopped again, there is nothing more to take back.
    QCOMPARE(m_output->mixer().position(m_cue), AudioOutput::bufferFrames);
    m_output->rewind(m_cue);
    QVERIFY(tasks().empty());

    runUntilQuiet();
    QCOMPARE(heard(),
             4 * AudioOutput::bufferFrames * qint64(quiet) + AudioOutput::bufferFrames * qint64(level) - taken);
    checkQuiet();
}

// The output's work runs on one thread of its own, in the order it was asked for,
// however many plays ask: no thread is started for a play.
void TstAudioOutput::workerRunsItsTasksInOrderOnOneThread()
{
    AudioWorker worker(AudioWorker::Runs::OnItsThread);
    std::vector<int> order;
    std::vector<std::thread::id> threads;
    for (int i = 0; i < 100; ++i) {
        worker.post([&, i] {
            order.push_back(i);
            threads.push_back(std::this_thread::get_id());
        });
    }
    worker.drain();
    QCOMPARE(order.size(), std::size_t(100));
    for (int i = 0; i < 100; ++i) {
        QCOMPARE(order[std::size_t(i)], i);
        QCOMPARE(threads[std::size_t(i)], threads.front());
    }
    QVERIFY(threads.front() != std::this_thread::get_id());
}

// A close that never returns, as a hung driver's, runs apart: the tasks after it run.
void TstAudioOutput::closeApartDoesNotHoldUpTheQueue()
{
    AudioWorker worker(AudioWorker::Runs::OnItsThread);
    std::promise<void> hangEnds;
    std::promise<void> closeEnded;
    std::shared_future<void> hang = hangEnds.get_future().share();
    worker.postApart([hang, &closeEnded] {
        hang.wait();
        closeEnded.set_value();
    });
    bool ranAfter = false;
    worker.post([&ranAfter] { ranAfter = true; });
    worker.drain();
    QVERIFY(ranAfter);
    hangEnds.set_value();
    closeEnded.get_future().wait();
}

QTEST_APPLESS_MAIN(TstAudioOutput)
#include "tst_audiooutput.moc"
