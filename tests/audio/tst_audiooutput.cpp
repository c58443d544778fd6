// The output device's life, driven step by step over a scripted audio system: opens,
// closes, callbacks and the clock move only when the test moves them, so every
// interleaving of a play with the device's life is a fixed sequence of steps. Each step
// names the rows of the output's table (audiooutput.h) it takes.
#include "choosingaudiosystem.h"
#include "scriptedaudiosystem.h"

#include "audio/audiooutput.h"

#include <QtTest>

#include <memory>
#include <numeric>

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
    CloseNotPosted,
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
    void lostDeviceGivesWayToANewOne_data();
    void lostDeviceGivesWayToANewOne();
    void noThreadToOpenOnMeansSilence();
    void noThreadToResumeOnMeansSilence();
    void noThreadToBringForwardOnMixesThePlayNext();
    void lostDeviceWhoseCloseCannotBePostedIsLeftOpen_data();
    void lostDeviceWhoseCloseCannotBePostedIsLeftOpen();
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

    std::unique_ptr<ScriptedAudioSystem> m_system;
    std::unique_ptr<ScriptedAudioSystem> m_server;  // a second system, where a test chooses
    std::unique_ptr<ChoosingAudioSystem> m_chooser;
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
}

void TstAudioOutput::cleanup()
{
    // No device may outlive the test: it would be left open.
    m_system->beforeOpenAnswers = {};
    m_system->beforeLostAnswers = {};
    m_system->failingOpens = 0;
    m_system->postRefused = false;
    m_system->failingPosts = 0;
    runUntilQuiet();
    m_output.reset();
    m_chooser.reset();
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
    // Each name begins with the rows the step takes, besides the play's open (5, 12),
    // its mix and the device's going quiet (21, 22). A refused open (13, 14, 16, and 6
    // for the play that waits for it) is met only where the driver has a single output.
    const std::vector<std::pair<Step, const char *>> either{
            {NoDevice, "rows 5, 12: no device"},
            {Opening, "row 6: device opening"},
            {Running, "rows 8, 9: device running"},
            {SinkWaking, "row 9: device waiting two seconds for its sink"},
            {LostAsOpenAnswers, "rows 11, 23: server ends the device as the open answers"},
            {GoingQuiet, "row 20: device going quiet as the play comes"},
            {OpenFailed, "row 15: the last open failed"}};
    const std::vector<std::pair<Step, const char *>> closing{
            {Stalled, "rows 7, 18: device stalled"},
            {StalledWakesAsGivenUp, "rows 7, 18: device stalled, wakes as it is given up"},
            {RetiredClosesFirst, "rows 22, 17: device retired, closes first"},
            {RetiredOpensFirst, "rows 22, 13, 16: device retired, opens first"},
            {ClosesWhileOpenRefused, "rows 22, 14: device closes while the open is refused"},
            {ClosesAfterOpenRefused, "rows 22, 13, 6, 16: device closes after the open is refused"},
            {CloseNotPosted, "rows 22, 27: device retired, its close cannot be posted"}};
    const std::vector<std::pair<Step, const char *>> pausing{
            {Paused, "rows 21, 10: device paused"},
            {Pausing, "rows 21, 10: device pausing as the play comes"},
            {LostWhilePaused, "row 19: device lost while paused"},
            {LostWhileResuming, "rows 10, 18: device lost while resuming"},
            {LostAndClosedBeforeResume, "rows 10, 18: device lost and closed before its resume runs"},
            {MixedBeforeBroughtForward, "row 8: the next callback mixes the play before it is brought forward"},
            {SoundQueuedAhead, "row 8: sound queued ahead of the play"}};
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
        m_system->runTasks();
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
        m_system->runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        broughtForward = server ? 1 : 0;
        break;
    case Step::SinkWaking:
        // Called back once, then not for a second; the play comes, and a second later the
        // sink starts. A device that waits for its sink is not given up.
        play(m_other);
        m_system->runTasks();
        pump(1);
        m_system->clock += 1000ms;
        break;
    case Step::LostAsOpenAnswers:
        // Its server ends it before the open has answered: no sound from that open.
        m_system->beforeOpenAnswers = [this] { m_system->loseDevice(m_system->devices.rbegin()->first); };
        play(m_other);
        QVERIFY(m_system->runTask());
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        QVERIFY(m_output->isClosing());
        QVERIFY(!m_output->mixer().isPlaying(m_other));
        break;
    case Step::OpenFailed:
        // No sound to be had just then; the server is back by the play.
        m_system->failingOpens = 1;
        play(m_other);
        m_system->runTasks();
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        break;
    case Step::Stalled:
    case Step::StalledWakesAsGivenUp:
        play(m_other);
        m_system->runTasks();
        pump(1);
        // Its driver stopped calling back without a word, five seconds ago.
        m_system->clock += 5000ms;
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        break;
    case Step::RetiredClosesFirst:
    case Step::RetiredOpensFirst:
    case Step::ClosesWhileOpenRefused:
    case Step::ClosesAfterOpenRefused:
        quietenTheOther();
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        QVERIFY(m_output->isClosing());
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the close
        break;
    case Step::CloseNotPosted:
        // The device stays, as a driver with a single output would have no other.
        play(m_other);
        m_system->runTasks();
        m_system->postRefused = true;
        pump(AudioOutput::idleBuffers + 1);
        m_system->postRefused = false;
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QVERIFY(!m_output->isClosing());
        QVERIFY(m_system->tasks.empty());
        break;
    case Step::Paused:
    case Step::LostWhilePaused:
    case Step::LostWhileResuming:
    case Step::LostAndClosedBeforeResume:
        quietenTheOther();
        QCOMPARE(m_output->state(), AudioOutput::State::Paused);
        QCOMPARE(m_system->resumed(), AudioSystem::DeviceId(0));
        QVERIFY(m_system->tasks.empty());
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
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the resume
        played = true;
        break;
    case Step::GoingQuiet:
        // The play lands between the mix of the last silent buffer and what the device
        // decides from it: it keeps running.
        play(m_other);
        m_system->runTasks();
        pump(AudioOutput::idleBuffers);
        m_system->beforeLostAnswers = [this] { play(m_cue); };
        pump(1);
        QCOMPARE(m_output->state(), AudioOutput::State::Running);
        QCOMPARE(m_system->pauses, 0);
        m_system->runTasks();  // bringing it forward, where the device can
        played = true;
        break;
    case Step::MixedBeforeBroughtForward:
        play(m_other);
        m_system->runTasks();
        pump(2);  // the other voice's buffer, then one of silence
        broughtForward = 0;
        break;
    case Step::SoundQueuedAhead:
        // Another voice sounds in what is queued: written over, it would be cut.
        play(m_other);
        m_system->runTasks();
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
        QCOMPARE(m_system->tasks.size(), std::size_t(2));
        std::swap(m_system->tasks.front(), m_system->tasks.back());
        break;
    case Step::ClosesWhileOpenRefused: {
        const std::function<void()> close = m_system->tasks.front();
        m_system->tasks.pop_front();
        m_system->beforeOpenAnswers = close;
        break;
    }
    case Step::ClosesAfterOpenRefused:
        std::swap(m_system->tasks.front(), m_system->tasks.back());
        QVERIFY(m_system->runTask());  // the open, refused or not
        if (singleOutput) {
            // Refused, it waits for the close, and a play meanwhile waits with it.
            QCOMPARE(m_output->state(), AudioOutput::State::Opening);
            play(m_other);
            QCOMPARE(m_system->tasks.size(), std::size_t(1));
        }
        QVERIFY(m_system->runTask());  // the close
        break;
    case Step::Stalled:
    case Step::StalledWakesAsGivenUp:
        // Given up: closed, and what plays goes to a new device.
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        QVERIFY(m_output->isClosing());
        QCOMPARE(m_system->tasks.size(), std::size_t(2));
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
        m_system->runTasks();
        m_system->clock += 1000ms;
        break;
    case Step::LostWhileResuming:
    case Step::LostAndClosedBeforeResume:
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the resume
        m_system->loseDevice(m_system->devices.begin()->first);
        QCOMPARE(m_output->state(), AudioOutput::State::Opening);
        QCOMPARE(m_system->tasks.size(), std::size_t(3));  // the resume, the close, a new open
        if (step == Step::LostAndClosedBeforeResume)
            std::swap(m_system->tasks[0], m_system->tasks[1]);
        break;
    case Step::MixedBeforeBroughtForward:
        QCOMPARE(m_system->tasks.size(), std::size_t(1));  // bringing it forward
        pump(1);
        break;
    case Step::NoDevice:
    case Step::Opening:
    case Step::Running:
    case Step::LostAsOpenAnswers:
    case Step::OpenFailed:
    case Step::RetiredClosesFirst:
    case Step::CloseNotPosted:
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

// Row 15: a sound system that is not there yet, or went away, is tried again on the
// very next play, so that a server that comes back is used at once. What waited for the
// failed open counts as played: there was nothing to play it on.
void TstAudioOutput::failedOpenCountsAsPlayedAndIsTriedAgainAtOnce()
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

    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    runUntilQuiet();
    QCOMPARE(m_system->opens, 2);
    QCOMPARE(heard(), cueSum);
    checkQuiet();
}

// Rows 8, 9: a server's stream that stops calling back (the server stopped) is not
// given up, but a cue asked meanwhile is not heard when it wakes twelve seconds later,
// nor the rest of one cut off: a click heard that late is worse than none. The next cue
// sounds.
void TstAudioOutput::lateCueIsNotHeardWhenTheDeviceWakes()
{
    using namespace std::chrono_literals;
    m_system->pausable = m_system->reportsLoss = m_system->bringsForward = true;
    const Mixer::VoiceId longCue = addVoice(10 * AudioOutput::bufferFrames, level);
    play(longCue);
    m_system->runTasks();
    pump(2);
    const qint64 before = heard();

    m_system->clock += 500ms;
    play(m_cue);
    m_system->runTasks();  // bringing it forward finds sound queued ahead
    m_system->clock += 5500ms;
    play(m_cue);  // the cue plays on, waiting; the stream is kept
    m_system->runTasks();
    QCOMPARE(m_system->opens, 1);
    QVERIFY(!m_output->isClosing());
    m_system->clock += 6000ms;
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

// Row 18: a device whose sound server went away is dropped at once, and what was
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
    QCOMPARE(heard(), 10 * AudioOutput::bufferFrames * qint64(level));
    QCOMPARE(m_output->mixer().position(longCue), 10 * AudioOutput::bufferFrames);
    checkQuiet();
}

// Row 24: with no thread to open a device on, a play is silent, not stuck; later ones
// try again.
void TstAudioOutput::noThreadToOpenOnMeansSilence()
{
    m_system->postRefused = true;
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), cueFrames);

    m_system->postRefused = false;
    play(m_cue);
    runUntilQuiet();
    QCOMPARE(heard(), cueSum);
}

// Row 25: a paused device with no thread to resume it on: the play is silent, not
// stuck, and the device is still there for the next one.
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
    QCOMPARE(heard(), 2 * cueSum);
    QCOMPARE(m_system->opens, 1);
}

// Row 26: a server's stream with no thread to bring a play forward on mixes the play
// in its next callback all the same.
void TstAudioOutput::noThreadToBringForwardOnMixesThePlayNext()
{
    m_system->pausable = m_system->reportsLoss = m_system->bringsForward = true;
    play(m_other);
    m_system->runTasks();
    QCOMPARE(m_output->state(), AudioOutput::State::Running);

    m_system->failingPosts = 1;
    play(m_cue);
    QVERIFY(m_system->tasks.empty());
    pump(1);
    QCOMPARE(m_output->mixer().position(m_cue), AudioOutput::bufferFrames);
    runUntilQuiet();
    QCOMPARE(heard(), cueSum);
    QCOMPARE(m_system->bringForwards, 0);
}

// Row 28: a device its system reports lost, whose close cannot be posted, is left open
// and plays silence, and no open waits for it: what is to play goes to a new device, or
// counts as played where the lost device still holds a driver's single output. The
// output closes it at its end. Lost while a voice plays, the new open may be held.
void TstAudioOutput::lostDeviceWhoseCloseCannotBePostedIsLeftOpen_data()
{
    QTest::addColumn<bool>("playing");
    QTest::addColumn<bool>("held");
    QTest::addColumn<bool>("singleOutput");
    for (bool single : {false, true}) {
        const char *driver = single ? "single output" : "many outputs";
        QTest::addRow("lost while a voice plays, %s", driver) << true << false << single;
        QTest::addRow("lost while a voice plays, held, %s", driver) << true << true << single;
        QTest::addRow("lost while quiet, %s", driver) << false << false << single;
    }
}

void TstAudioOutput::lostDeviceWhoseCloseCannotBePostedIsLeftOpen()
{
    QFETCH(bool, playing);
    QFETCH(bool, held);
    QFETCH(bool, singleOutput);
    m_system->singleOutput = singleOutput;
    m_system->reportsLoss = true;
    const int cueLength = 10 * AudioOutput::bufferFrames;
    const Mixer::VoiceId longCue = addVoice(cueLength, level);
    play(playing ? longCue : m_other);
    m_system->runTasks();
    pump(playing ? 2 : 1);
    const qint64 before = heard();
    const AudioSystem::DeviceId lost = m_system->resumed();
    if (held)
        m_output->hold();

    m_system->failingPosts = 1;  // the close
    m_system->loseDevice(lost);
    QVERIFY(!m_output->isClosing());
    if (!playing) {
        QCOMPARE(m_output->state(), AudioOutput::State::Closed);
        play(longCue);
    }
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    if (held) {
        QVERIFY(m_system->tasks.empty());
        m_output->release();
    }
    QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the new open
    QVERIFY(m_system->runTask());
    const std::vector<std::int16_t> silence(std::size_t(AudioOutput::bufferFrames), 0);
    QCOMPARE(m_system->pump(lost, AudioOutput::bufferFrames), silence);

    runUntilQuiet();
    QCOMPARE(heard(), singleOutput ? before : cueLength * qint64(level));
    QCOMPARE(m_output->mixer().position(longCue), cueLength);
    QCOMPARE(m_system->opened, singleOutput ? 1 : 2);
    QVERIFY(m_system->devices.contains(lost));
    m_output.reset();
    QVERIFY(m_system->devices.empty());
}

// Rows 1 to 4: start-up holds the output while the window paints its first frame: the
// start cue waits, unmixed and not counted as played, and sounds in full once released.
// With nothing waiting, the release opens nothing.
void TstAudioOutput::heldOutputOpensOnRelease()
{
    m_output->hold();
    m_output->release();
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(m_system->tasks.empty());

    m_output->hold();
    play(m_cue);
    QCOMPARE(m_output->state(), AudioOutput::State::Opening);
    QVERIFY(m_system->tasks.empty());
    QVERIFY(m_output->mixer().isPlaying(m_cue));
    QCOMPARE(m_output->mixer().position(m_cue), 0);

    m_output->release();
    QCOMPARE(m_system->tasks.size(), std::size_t(1));
    runUntilQuiet();
    QCOMPARE(heard(), cueSum);

    // Released for good: the next play opens at once.
    play(m_cue);
    QCOMPARE(m_system->tasks.size(), std::size_t(1));
    runUntilQuiet();
    QCOMPARE(heard(), 2 * cueSum);
}

// Rows 21, 10: a device that can pause costs nothing when quiet without being closed,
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
    QCOMPARE(m_system->tasks.size(), std::size_t(1));  // the resume
    runUntilQuiet();
    QCOMPARE(m_system->opens, 1);
    QCOMPARE(m_system->pauses, 2);
    QCOMPARE(heard(), 2 * cueSum);
}

// Rows 15, 19: a sound server that is not there at first, or goes, leaves the play to
// the next system; the open after it is up again uses the server. Each device's calls
// reach the system it came from.
void TstAudioOutput::eachOpenChoosesItsSystemAfresh()
{
    m_server = std::make_unique<ScriptedAudioSystem>();
    ScriptedAudioSystem &server = *m_server;
    server.pausable = server.reportsLoss = server.bringsForward = true;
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
    QCOMPARE(heard(), cueSum);
    QCOMPARE(sdl.closes, 1);

    // The server is up: the next open uses it, and its device pauses when quiet.
    play(m_cue);
    sdl.runTasks();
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

// Row 15: a sound server that is there but cannot play (no sink, or it does not answer)
// is a machine without sound for now: the other systems, whose drivers would meet the
// same server, are not asked. Once it can play, it is used at once.
void TstAudioOutput::serverThatCannotPlayKeepsTheOthersOut()
{
    m_server = std::make_unique<ScriptedAudioSystem>();
    ScriptedAudioSystem &server = *m_server;
    server.pausable = server.reportsLoss = server.bringsForward = true;
    server.failingOpens = 1;
    server.present = true;
    ScriptedAudioSystem &sdl = *m_system;  // runs the tasks
    m_chooser = std::make_unique<ChoosingAudioSystem>(std::vector<AudioSystem *>{&server, &sdl});
    m_output = std::make_unique<AudioOutput>(*m_chooser);
    m_cue = addVoice(cueFrames, level);

    play(m_cue);
    sdl.runTasks();
    QCOMPARE(server.opens, 1);
    QCOMPARE(sdl.opens, 0);
    QCOMPARE(m_output->state(), AudioOutput::State::Closed);
    QVERIFY(!m_output->mixer().isPlaying(m_cue));

    // A sink appears.
    play(m_cue);
    sdl.runTasks();
    QCOMPARE(server.opened, 1);
    QCOMPARE(sdl.opens, 0);
    const AudioSystem::DeviceId stream = server.resumed();
    QVERIFY(stream != 0);
    for (int i = 0; i < 2 * AudioOutput::idleBuffers && server.resumed() != 0; ++i)
        server.pump(stream, AudioOutput::bufferFrames);
    QCOMPARE(heard(), cueSum);
    QCOMPARE(m_output->state(), AudioOutput::State::Paused);
}

QTEST_APPLESS_MAIN(TstAudioOutput)
#include "tst_audiooutput.moc"
