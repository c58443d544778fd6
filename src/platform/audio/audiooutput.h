// The one output device that all cues mix into.
#pragma once

#include "mixer.h"

#include <atomic>
#include <condition_variable>
#include <mutex>

// A device is opened on a play, on a thread of its own, so that neither start-up nor a
// play call waits for the sound system; until it runs, playing voices wait where they
// stand. An open device wakes the process once a buffer even when it plays nothing, so
// after a second of silence the audio callback retires it and that same thread closes
// it; a quiet game then costs no wake-ups at all. Closing can block while the driver
// drains (seconds with some servers), so the next play does not wait for it: it opens a
// new device at once (only drivers with a single output, such as SDL's dummy and disk
// drivers, make the new one wait, off the GUI thread). If no device opens, the output
// stays silent for the rest of the run, and a voice asked to play counts as played
// through at once: it stands at its end, stopped, so that nothing seems to play for ever.
//
// The output is never destroyed, so no thread outlives what it reads, and the device is
// not closed at exit: the process ending releases it, and nothing at exit waits for a
// drain or for a thread.
class AudioOutput
{
public:
    // 5.3 ms: a play is mixed by the next callback, so it is heard within two buffers.
    static constexpr int bufferFrames = 256;
    // A second of silent buffers retires the device.
    static constexpr int idleBuffers = Mixer::rate / bufferFrames;

    static AudioOutput &instance();

    Mixer &mixer() { return m_mixer; }
    // Call after setting a voice playing; returns at once.
    void start();

    // For tests and measurements, not for the game.
    bool isRunning() const;  // a device is opening or running
    bool isClosing() const;  // a retired device is not closed yet
    // Called on the audio thread after every buffer of every device: whether any voice
    // sounded in it, and whether the device is retired and only waits to be closed.
    using MixObserver = void (*)(bool sounded, bool retired);
    void setMixObserver(MixObserver observer) { m_observer.store(observer); }

private:
    struct Device;
    AudioOutput() = default;
    static int runDevice(void *output);  // the thread that opens, then closes, one device
    static void fill(void *device, unsigned char *stream, int bytes);
    bool open(Device &device);
    void retireIfSilent(Device &device);

    enum class State { Closed, Opening, Running, Silent };
    mutable std::mutex m_mutex;
    std::condition_variable m_changed;  // a device retired, or one finished closing
    State m_state = State::Closed;
    bool m_hintsSet = false;
    int m_closing = 0;  // devices retired and not closed yet
    Mixer m_mixer;
    std::atomic<MixObserver> m_observer{nullptr};
};
