// The one output device that all cues mix into.
#pragma once

#include "mixer.h"

#include <cstdint>
#include <mutex>

// The device is opened on the first play, on a thread of its own, so that neither
// start-up nor a play call waits for the sound system; until it runs, playing voices
// wait where they stand. If no device opens, the output stays silent for the rest of the
// run, and a voice asked to play counts as played through at once: it stands at its end,
// stopped, so that nothing seems to play for ever.
//
// The output is never destroyed, so the audio thread never outlives what it reads, and
// the device is not closed at exit: closing can block while the driver drains, and the
// process ending releases it anyway. Closing after a silence would fit in as: pause the
// device (that waits for at most one callback), close it on a thread of its own, and go
// back to Closed, so that the next play opens a device again.
class AudioOutput
{
public:
    static constexpr int bufferFrames = 512;

    static AudioOutput &instance();

    Mixer &mixer() { return m_mixer; }
    // Call after setting a voice playing; returns at once.
    void start();

private:
    AudioOutput() = default;
    static int openDevice(void *output);  // runs on a thread of its own

    enum class State { Closed, Opening, Running, Silent };
    std::mutex m_mutex;
    State m_state = State::Closed;
    std::uint32_t m_device = 0;
    Mixer m_mixer;
};
