// The one output device that all cues mix into.
#pragma once

#include "audio/audiosystem.h"
#include "audio/mixer.h"

#include <atomic>
#include <mutex>

// A device is opened on a play, off the GUI thread, so that neither start-up nor a play
// waits for the sound system; until it runs, playing voices wait where they stand. An
// open device wakes the process once a buffer even when it plays nothing, so after a
// second of silence the audio callback stops it: a device that can pause (a sound
// server's stream, corked) is paused, and resumed by the next play, which takes a
// fraction of an open's time; any other is retired and closed off the GUI thread. A
// quiet game then costs no wake-ups at all. Closing can block while the driver drains
// (seconds with some servers, for ever with a hung one), so nothing waits for it: the
// next play opens a new device at once.
//
// A device can go without a word: with its server killed, stopped or restarted, some
// drivers just stop calling back. A play that finds the device running but not called
// back for stallAfter takes it as lost, and goes to a new device. No timer watches it:
// a device that nobody plays through may stall unnoticed at no cost.
//
// The output's life, as Life below holds it, every move made under m_mutex. A play is
// start(), after a voice is set playing; a retired device mixes no more and its close
// is posted; voices that count as played jump to their ends. Of the rows for a phase,
// the first that fits is taken. Each event is the transition of Life that bears its
// name: play, release, openGives, openRefused, deviceClosed, quiet (a second of
// silence), lost, and openNotPosted, resumeNotPosted, closeNotPosted.
//
//   phase             event                                   next
//   Closed            play, within retryAfter of a failed     Closed; the voices count as played
//                     open
//   Closed            play while held                         OpenHeld
//   Closed            play                                    Opening: an open is posted
//   OpenHeld          release                                 Opening: the open is posted
//   OpenHeld,         play                                    the same: the voices wait for
//   Opening,                                                  the device
//   OpenAfterClose
//   Opening           the open gives a device                 Running: the device is resumed
//   Opening           the open is refused while a retired     OpenAfterClose
//                     device is still closing
//   Opening           the open is refused, and a device       Opening: asked again at once, on
//                     closed while it was asked               the same thread
//   Opening           the open is refused                     Closed, after a failed open; the
//                                                             voices count as played
//   OpenAfterClose    the last closing device closes          Opening: the open is posted
//   Running           play, no callback for stallAfter        as if the device were lost
//   Running           play                                    Running: mixed by the next callback
//   Running           a second of silence, but a voice        Running
//                     plays by now
//   Running           a second of silence, can pause          Paused (the callback pauses it)
//   Running           a second of silence, cannot pause       Closed: the device is retired
//   Running, Paused   the device is lost, voices play         retired, then as a play in Closed:
//                                                             they go on on a new device
//   Running, Paused   the device is lost                      Closed: the device is retired
//   Paused            play                                    Running: a resume is posted
//   Opening           its open cannot be posted               Closed, after a failed open; the
//                                                             voices count as played
//   Running           the resume cannot be posted             Paused; the voices count as played
//   Closed            the close of the device just retired    Running: the device stays, and is
//                     cannot be posted                        given up again later
//   OpenHeld,         the close of the device just retired    the same: that device is never
//   Opening           cannot be posted                        closed, plays silence, and no
//                                                             open waits for it
//   any other         hold, release, a device closes          the same
//
// A device is lost when its system reports it, when a callback finds it so, or when a
// play finds it stalled. A device already retired is not decided about again, and one
// whose loss is reported before its open has answered is not heard of: it never calls
// back, and the next play finds it stalled. state() reports the three opening phases
// as Opening.
//
// A failed open is tried again on a later play, so a sound server that starts late or
// comes back is used from then on; the short wait between tries keeps a machine with no
// sound at all from paying for an open on every click.
//
// The output the game plays through is made once at start-up and handed on
// (desktopaudio.h).
class AudioOutput
{
public:
    static constexpr int bufferFrames = AudioSystem::bufferFrames;
    // A second of silent buffers retires the device.
    static constexpr int idleBuffers = Mixer::rate / bufferFrames;
    static constexpr std::chrono::milliseconds retryAfter{1000};
    // Some fifty buffers: far beyond a scheduling hiccup, well within a player's patience.
    static constexpr std::chrono::milliseconds stallAfter{250};

    // The system must outlive the output and every task it was given.
    explicit AudioOutput(AudioSystem &system);
    // Tests destroy theirs once quiet: a device left paused is closed then.
    ~AudioOutput();
    AudioOutput(const AudioOutput &) = delete;
    AudioOutput &operator=(const AudioOutput &) = delete;

    Mixer &mixer() { return m_mixer; }
    // Call after setting a voice playing; returns at once.
    void start();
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
    // device's live flag and clock, and says what the output must do next, in the order
    // of the fields of Then.
    class Life
    {
    public:
        enum class Phase { Closed, OpenHeld, Opening, OpenAfterClose, Running, Paused };
        struct Then
        {
            Device *close = nullptr;   // post the close of this device, just retired
            bool open = false;         // post an open
            Device *resume = nullptr;  // post the resume of this device
            bool openAgain = false;    // ask for the device again, at once
            bool pause = false;        // pause the device calling back
            bool finishAll = false;    // the voices count as played
        };

        Phase phase() const { return m_phase; }
        Device *device() const { return m_device; }  // while Running or Paused
        bool closing() const { return m_closing > 0; }
        unsigned closed() const { return m_closed; }

        void hold() { m_held = true; }
        Then release();
        // playing: whether any voice plays, read under m_mutex.
        Then play(bool playing, Clock::time_point now);
        void openGives(Device &device, Clock::time_point now);
        // closedBefore: closed() before the open was asked.
        Then openRefused(unsigned closedBefore, Clock::time_point now);
        Then deviceClosed();
        Then quiet(Device &device, bool playing);
        Then lost(Device &device, bool playing, Clock::time_point now);

        // What the output could not post.
        Then openNotPosted(Clock::time_point now);
        void closeNotPosted(Device &device);
        Then resumeNotPosted();

    private:
        Then beginOpen(Then then, Clock::time_point now);
        Then failOpen(Clock::time_point now);
        Then retire(Device &device);

        Phase m_phase = Phase::Closed;
        Device *m_device = nullptr;
        int m_closing = 0;      // devices retired and not closed yet
        unsigned m_closed = 0;  // devices closed so far
        bool m_held = false;
        Clock::time_point m_retryAt{};  // no open before this, after a failure
    };

    void openDevice();
    void closeDevice(Device *device);
    // Does what a transition says, under m_mutex, and tells the life what failed.
    void carryOut(Life::Then then);

    AudioSystem &m_system;
    mutable std::mutex m_mutex;
    Life m_life;
    Mixer m_mixer;
    std::atomic<MixObserver> m_observer{nullptr};
};
