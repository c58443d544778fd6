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
// The output's life, every move made under m_mutex:
//
//   state     event                                  next
//   Closed    play                                   Opening (post an open)
//   Closed    play within retryAfter of a failure    Closed; the voices count as played
//   Closed    play while held                        Opening (post the open on release)
//   Opening   open succeeds                          Running
//   Opening   open refused while a device closes     Opening; tried again once it has closed
//   Opening   open fails                             Closed; the voices count as played
//   Running   a second of silence, the device        Paused (the callback pauses it)
//             can pause
//   Running   a second of silence, it cannot         Closed (post a close)
//   Running   play, no callback for stallAfter       as if the device were lost
//   Running,  the device is lost                     Closed (post a close); voices still
//   Paused                                           playing go on to a new open
//   Paused    play                                   Running (post a resume)
//   Paused    play, the resume cannot be posted      Paused; the voices count as played
//
// A failed open is tried again on a later play, so a sound server that starts late or
// comes back is used from then on; the short wait between tries keeps a machine with no
// sound at all from paying for an open on every click.
//
// The output the game uses (instance()) is never destroyed, so no thread outlives what
// it reads, and its device is not closed at exit: the process ending releases it, and
// nothing at exit waits for a drain or for a thread.
class AudioOutput
{
public:
    // 5.3 ms: a play is mixed by the next callback, so it is heard within two buffers.
    static constexpr int bufferFrames = 256;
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

    // The output over the desktop's sound server, or SDL where there is none.
    static AudioOutput &instance();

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
    bool isRunning() const  // a device is opening or running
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
    void openDevice();
    void closeDevice(Device *device);
    // These take m_mutex held.
    void beginOpen();
    void postOpen();
    void failOpen();
    void resumeDevice();
    bool stalled() const;
    bool pauseIdle(Device &device);
    void retire(Device &device, bool lost);

    AudioSystem &m_system;
    mutable std::mutex m_mutex;
    State m_state = State::Closed;
    Device *m_device = nullptr;  // while Running or Paused
    int m_closing = 0;           // devices retired and not closed yet
    unsigned m_closed = 0;       // devices closed so far
    bool m_openWaits = false;    // an open was refused and waits for the closing ones
    bool m_held = false;
    bool m_openHeld = false;                            // an open waits for the release
    std::chrono::steady_clock::time_point m_retryAt{};  // no open before this, after a failure
    Mixer m_mixer;
    std::atomic<MixObserver> m_observer{nullptr};
};
