// The one output device that all cues mix into.
#pragma once

#include "audio/audiosystem.h"
#include "audio/audioworker.h"
#include "audio/mixer.h"

#include <atomic>
#include <condition_variable>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <vector>

class QObject;

// A device is opened on a play, by the output's own worker (audioworker.h), so that
// neither start-up nor a play waits for the sound system; until it runs, playing voices
// wait where they stand. Each open asks the output's sound systems in order, preferred
// first, and the device remembers the one that gave it. A system that is there but gives
// no device (a sound server without a sink, or one that does not answer) ends the search:
// the ones after it would go through the same server, or fight it for the sound card.
//
// An open device wakes the process once a buffer even when it plays nothing, so after
// idleBuffers of silence the audio callback stops it: a device that pauses (a sound
// server's stream, corked) is paused, and resumed by the next play, which takes a
// fraction of an open's time; any other is retired and closed. A quiet game then costs no
// wake-ups at all. Closing can block while the driver drains (seconds with some servers,
// for ever with a hung one), so each close runs on a thread of its own and nothing waits
// for it: the next play opens a new device at once.
//
// A device is lost when its system says so. A sound server always does (its stream
// failed, was ended, or the server went away), so its stream is waited for however
// long its sink takes to wake, and what was mixed into it is heard when it starts. Some
// drivers just stop calling back, without a word: a play that finds such a device
// running but not called back for stallAfter takes it as lost, and goes to a new
// device. No timer watches it: a device that nobody plays through may stall unnoticed
// at no cost.
//
// A cue heard late is worse than none, and how late it may be follows what it answers
// (see feedbackLateAfter and startUpLateAfter below): what waits longer than that for its
// device counts as played (the mixer's lateAfter).
//
// A play while the device runs is mixed by its next callback, behind what it has
// queued; a device that brings plays forward is also asked to write it over the silence
// queued ahead, so that it is heard next. A stop on such a device takes back what the
// stopped cue put in its queue, so that a click cut off by the rule that ends a level is
// not heard at all. Called from an event handler, the bringing forward waits until the
// handler has returned: the handler's own stop then comes first.
//
// The output's life, as Life below holds it, every move made under m_mutex. A play is
// play(), which sets a voice playing; a stop is stop() or rewind(); a retired device
// mixes no more and its close is posted; voices that count as played jump to their ends;
// quiet is idleBuffers of silence. Each event is the transition of Life that bears its
// name; of its rows the first that fits is taken, and it checks, in every build, that it
// is taken in a phase its rows allow. The code and the tests name the rows by number.
//
//   row  phase            event                                   next
//   play
//    1   Closed           play                                    Opening: an open is posted
//    2   Opening,         play                                    the same: the voices wait for
//        OpenAfterClose                                           the device
//    3   Running          play, no callback for stallAfter from   as if the device were lost
//                         a device that does not report its loss  (16)
//    4   Running          play, the device brings plays forward   Running: the bringing forward
//                                                                 is posted
//    5   Running          play                                    Running: mixed by the next
//                                                                 callback
//    6   Paused           play                                    Running: a resume is posted
//   stop
//    7   Running          stop, the device brings plays forward   Running: the withdrawal is
//                                                                 posted
//    8   any other        stop                                    the same: nothing of the cue
//                                                                 is queued that can be taken back
//   openGives, openRefused
//    9   Opening          the open gives a device already         Closed, after a failed open:
//                         reported lost                           the device is retired
//   10   Opening          the open gives a device                 Running: the device is resumed
//   11   Opening          the open is refused while a retired     OpenAfterClose
//                         device is still closing
//   12   Opening          the open is refused, and a device       Opening: asked again at once, on
//                         closed while it was asked               the worker
//   13   Opening          the open is refused                     Closed, after a failed open
//   deviceClosed
//   14   OpenAfterClose   the last closing device closes          Opening: the open is posted
//   15   any other        a device closes                         the same
//   lost, quiet
//   16   Running, Paused  the device is lost, voices play         retired, then as a play in
//                                                                 Closed (1): they go on on a
//                                                                 new device
//   17   Running, Paused  the device is lost                      Closed: the device is retired
//   18   Running          quiet, but a voice plays by now         Running
//   19   Running          quiet, the device can pause             Paused: the callback pauses it
//   20   Running          quiet                                   Closed: the device is retired
//   21   any              lost or quiet, from a device that is    the same
//                         not the output's (retired, or its open
//                         not answered yet)
//
// A device is lost when its system reports it, when a callback finds it so, or when a
// play finds it stalled. A device already retired is not decided about again; one whose
// loss is reported before its open has answered is retired as soon as it does. state()
// reports both opening phases as Opening.
//
// A failed open leaves nothing behind: the next play tries again, so a sound server
// that starts late or comes back is used from then on. Only sound that cannot be had
// is lost: the voices waiting for a failed open count as played.
//
// The output the game plays through is made once at start-up and handed on
// (desktopaudio.h).
class AudioOutput
{
public:
    static constexpr int bufferFrames = AudioSystem::bufferFrames;
    // A second of silent buffers pauses or retires the device.
    static constexpr int idleBuffers = Mixer::rate / bufferFrames;
    // Longer than a sink takes to wake (up to about two seconds), so that only a device
    // that is gone is taken for it.
    static constexpr std::chrono::milliseconds stallAfter{3000};
    // A cue that answers the player (a click, a level's end, a new game) is feedback for
    // its moment: past a quarter of a second a sound no longer reads as the answer to
    // the hand that made it, but as a sound of its own, and the player, who has moved on,
    // takes it for a fault. Sound lagging what it belongs to is noticed from about a
    // tenth of a second; a quarter is what a player lets pass.
    static constexpr std::chrono::milliseconds feedbackLateAfter{250};
    // The start cue played at start-up, while the output is held, answers no one: it may
    // wait for a sink that wakes slowly (up to about two seconds).
    static constexpr std::chrono::milliseconds startUpLateAfter = Mixer::waitsForASink;

    // Asks the systems in that order at each open; they must outlive the output.
    // WhenStepped: for tests, whose every step of the worker is their own (worker()).
    explicit AudioOutput(std::vector<AudioSystem *> systems, AudioWorker::Runs runs = AudioWorker::Runs::OnItsThread);
    explicit AudioOutput(AudioSystem &system, AudioWorker::Runs runs = AudioWorker::Runs::OnItsThread)
        : AudioOutput(std::vector<AudioSystem *>{&system}, runs)
    {
    }
    // Tests destroy theirs once quiet: a device left paused is closed then, and a close
    // still running is waited for.
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    Mixer &mixer() { return m_mixer; }
    // Set the mixer's voice playing or not, and the device going; return at once.
    void play(Mixer::VoiceId voice);
    void stop(Mixer::VoiceId voice);
    void rewind(Mixer::VoiceId voice);
    // While held, a play that needs a device leaves the output opening, its voices
    // waiting, and the open waits in the worker until release. Start-up holds the output
    // until the first frame is painted, so that bringing up the sound system does not
    // compete with it; what plays meanwhile may wait as long as a slow sink takes.
    void hold() { m_worker.hold(); }
    void release() { m_worker.release(); }

    // For tests and measurements, not for the game.
    enum class State { Closed, Opening, Running, Paused };
    State state() const;
    // A device is opening or running: it calls back, or is about to.
    bool isActive() const
    {
        const State now = state();
        return now == State::Opening || now == State::Running;
    }
    bool isClosing() const;  // a retired device is not closed yet
    // Called on the audio thread after every buffer of every device: whether any voice
    // sounded in it, and whether the device is retired and only waits to be closed.
    using MixObserver = void (*)(bool sounded, bool retired);
    void setMixObserver(MixObserver observer) { m_observer.store(observer); }
    AudioWorker &worker() { return m_worker; }

private:
    struct Device;
    using Clock = std::chrono::steady_clock;

    // The output's state, changed only by its transitions, one for each event of the
    // table above. Each is called under m_mutex, changes nothing outside the life but a
    // device's live flag, clock and link, and says what the output must do next.
    class Life
    {
    public:
        enum class Phase { Closed, Opening, OpenAfterClose, Running, Paused };
        // Carried out by carryOut alone: first under m_mutex, then the calls into the
        // system, with m_mutex let go.
        struct Then
        {
            Device *close = nullptr;         // post the close of this device, just retired
            bool open = false;               // post an open
            Device *resume = nullptr;        // post the resume of this device
            Device *bringForward = nullptr;  // post the bringing forward of a play on it
            Device *withdraw = nullptr;      // post the withdrawal of a stopped cue from it
            bool finishAll = false;          // the voices count as played
            // With m_mutex let go:
            Device *pause = nullptr;  // pause this device, from inside its callback
            Device *start = nullptr;  // resume this device, just opened
            bool openAgain = false;   // ask for a device again, at once, on this thread
        };

        Phase phase() const { return m_phase; }
        Device *device() const { return m_device; }  // while Running or Paused
        bool closing() const { return m_closing > 0; }
        unsigned closed() const { return m_closed; }

        // playing: whether any voice plays, read under m_mutex.
        Then play(bool playing, Clock::time_point now);
        Then stop();
        Then openGives(Device &device, Clock::time_point now);
        // closedBefore: closed() before the open was asked.
        Then openRefused(unsigned closedBefore);
        Then deviceClosed();
        Then quiet(Device &device, bool playing);
        Then lost(Device &device, bool playing);

    private:
        // Aborts, in every build, where a transition comes in a phase none of its rows
        // allows: the output would go on from a state it was not made for.
        void expect(std::initializer_list<Phase> phases, const char *event) const;
        Then beginOpen(Then then);
        Then failOpen(Then then);
        Then retire(Device &device);

        Phase m_phase = Phase::Closed;
        Device *m_device = nullptr;
        int m_closing = 0;      // devices retired and not closed yet
        unsigned m_closed = 0;  // devices closed so far
    };

    void openDevice();
    void closeDevice(Device *device);
    // Posts the bringing forward of a play, once the event handler that asked for it
    // has returned where there is one.
    void bringForwardAfterHandler(Device &device);
    // Does what a transition says. Called with m_mutex locked, which it may let go.
    void carryOut(std::unique_lock<std::mutex> &lock, Life::Then then);

    const std::vector<AudioSystem *> m_systems;
    mutable std::mutex m_mutex;
    std::condition_variable m_closed;  // a device has closed
    Life m_life;
    Mixer m_mixer;
    std::atomic<MixObserver> m_observer{nullptr};
    std::unique_ptr<QObject> m_handlers;  // where a bringing forward waits for its handler
    AudioWorker m_worker;                 // last: its tasks reach everything above
};
