// The one output device that all cues mix into.
#pragma once

#include "audio/audiosystem.h"
#include "audio/mixer.h"

#include <atomic>
#include <initializer_list>
#include <mutex>

// A device is opened on a play, off the GUI thread, so that neither start-up nor a play
// waits for the sound system; until it runs, playing voices wait where they stand. An
// open device wakes the process once a buffer even when it plays nothing, so after
// idleBuffers of silence the audio callback stops it: a device that pauses (a sound
// server's stream, corked) is paused, and resumed by the next play, which takes a
// fraction of an open's time; any other is retired and closed off the GUI thread. A
// quiet game then costs no wake-ups at all. Closing can block while the driver drains
// (seconds with some servers, for ever with a hung one), so nothing waits for it: the
// next play opens a new device at once.
//
// A device is lost when its system says so. A sound server always does (its stream
// failed, was ended, or the server went away), so its stream is waited for however
// long its sink takes to wake, and what was mixed into it is heard when it starts. Some
// drivers just stop calling back, without a word: a play that finds such a device
// running but not called back for stallAfter takes it as lost, and goes to a new
// device. No timer watches it: a device that nobody plays through may stall unnoticed
// at no cost. What waits too long for a device to call back counts as played (the
// mixer's tooLate).
//
// A play while the device runs is mixed by its next callback, behind what it has
// queued; a device that brings plays forward is also asked to write it over the
// silence queued ahead, so that it is heard next.
//
// The output's life, as Life below holds it, every move made under m_mutex. A play is
// play(), which sets a voice playing; a retired device mixes no more and its close is
// posted; voices that count as played jump to their ends; quiet is idleBuffers of
// silence. Each event is the transition of Life that bears its name; of its rows the
// first that fits is taken, and it checks that it is taken in a phase its rows allow.
// The code and the tests name the rows by number.
//
//   row  phase            event                                   next
//   hold and release
//    1   any              hold                                    the same; an open is held
//    2   OpenHeld         release                                 Opening: the open is posted
//    3   any other        release                                 the same
//   play
//    4   Closed           play while held                         OpenHeld
//    5   Closed           play                                    Opening: an open is posted
//    6   OpenHeld,        play                                    the same: the voices wait for
//        Opening,                                                 the device
//        OpenAfterClose
//    7   Running          play, no callback for stallAfter from   as if the device were lost
//                         a device that does not report its loss  (18)
//    8   Running          play, the device brings plays forward   Running: the bringing forward
//                                                                 is posted
//    9   Running          play                                    Running: mixed by the next
//                                                                 callback
//   10   Paused           play                                    Running: a resume is posted
//   openGives, openRefused
//   11   Opening          the open gives a device already         Closed, after a failed open:
//                         reported lost                           the device is retired
//   12   Opening          the open gives a device                 Running: the device is resumed
//   13   Opening          the open is refused while a retired     OpenAfterClose
//                         device is still closing
//   14   Opening          the open is refused, and a device       Opening: asked again at once, on
//                         closed while it was asked               the same thread
//   15   Opening          the open is refused                     Closed, after a failed open
//   deviceClosed
//   16   OpenAfterClose   the last closing device closes          Opening: the open is posted
//   17   any other        a device closes                         the same
//   lost, quiet
//   18   Running, Paused  the device is lost, voices play         retired, then as a play in
//                                                                 Closed (4, 5): they go on on a
//                                                                 new device
//   19   Running, Paused  the device is lost                      Closed: the device is retired
//   20   Running          quiet, but a voice plays by now         Running
//   21   Running          quiet, the device can pause             Paused: the callback pauses it
//   22   Running          quiet                                   Closed: the device is retired
//   23   any              lost or quiet, from a device that is    the same
//                         not the output's (retired, or its open
//                         not answered yet)
//   what the output could not post
//   24   Opening          the open (openNotPosted)                Closed, after a failed open
//   25   Running          the resume (resumeNotPosted)            Paused; the voices count as
//                                                                 played
//   26   Running          the bringing forward                    Running: mixed by the next
//                                                                 callback
//   27   Closed           the close of the device just retired    Running: the device stays, and
//                         (closeNotPosted), which its system      is given up again later
//                         has not reported lost
//   28   Closed,          the close of the device just retired    the same: that device is never
//        OpenHeld,        (closeNotPosted)                        closed but by the output's end,
//        Opening                                                  plays silence, and no open
//                                                                 waits for it
//
// A device is lost when its system reports it, when a callback finds it so, or when a
// play finds it stalled. A device already retired is not decided about again; one whose
// loss is reported before its open has answered is retired as soon as it does. state()
// reports the three opening phases as Opening.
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

    // The system must outlive the output and every task it was given.
    explicit AudioOutput(AudioSystem &system);
    // Tests destroy theirs once quiet: a device left paused, or left open as its close
    // could not be posted, is closed then.
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    Mixer &mixer() { return m_mixer; }
    // Sets the mixer's voice playing, and the device going; returns at once.
    void play(Mixer::VoiceId voice);
    // While held, a play that needs a device leaves the output opening, its voices
    // waiting, and the open is posted on release. Start-up holds the output until the
    // first frame is painted, so that bringing up the sound system does not compete
    // with it.
    void hold();
    void release();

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

private:
    struct Device;
    using Clock = std::chrono::steady_clock;

    // The output's state, changed only by its transitions, one for each event of the
    // table above. Each is called under m_mutex, changes nothing outside the life but a
    // device's live flag, clock and link, and says what the output must do next.
    class Life
    {
    public:
        enum class Phase { Closed, OpenHeld, Opening, OpenAfterClose, Running, Paused };
        // Carried out in this order, by carryOut alone: first under m_mutex, then the
        // calls into the system, with m_mutex let go.
        struct Then
        {
            Device *close = nullptr;         // post the close of this device, just retired
            bool open = false;               // post an open
            Device *resume = nullptr;        // post the resume of this device
            Device *bringForward = nullptr;  // post the bringing forward of a play on it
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
        // The devices whose close could not be posted, never to be the output's again,
        // linked through Device::nextLeftOpen.
        Device *leftOpen() const { return m_leftOpen; }

        // Row 1.
        void hold() { m_held = true; }
        Then release();
        // playing: whether any voice plays, read under m_mutex.
        Then play(bool playing, Clock::time_point now);
        Then openGives(Device &device, Clock::time_point now);
        // closedBefore: closed() before the open was asked.
        Then openRefused(unsigned closedBefore);
        Then deviceClosed();
        Then quiet(Device &device, bool playing);
        Then lost(Device &device, bool playing);

        // What the output could not post.
        Then openNotPosted();
        Then resumeNotPosted();
        Then closeNotPosted(Device &device);

    private:
        bool in(std::initializer_list<Phase> phases) const;
        Then beginOpen(Then then);
        Then failOpen(Then then);
        Then retire(Device &device);

        Phase m_phase = Phase::Closed;
        Device *m_device = nullptr;
        Device *m_leftOpen = nullptr;
        int m_closing = 0;      // devices retired and not closed yet
        unsigned m_closed = 0;  // devices closed so far
        bool m_held = false;
    };

    void openDevice();
    void closeDevice(Device *device);
    // Does what a transition says, and tells the life what could not be posted. Called
    // with m_mutex locked, which it may let go.
    void carryOut(std::unique_lock<std::mutex> &lock, Life::Then then);

    AudioSystem &m_system;
    mutable std::mutex m_mutex;
    Life m_life;
    Mixer m_mixer;
    std::atomic<MixObserver> m_observer{nullptr};
};
