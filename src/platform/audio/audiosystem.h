// What the audio output needs from the world: a sound system's devices, somewhere to
// run work off the GUI thread, and a clock. SDL provides the real one (sdlaudiosystem.h);
// tests provide a scripted one, so that every interleaving is a step they take.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

class AudioSystem
{
public:
    using DeviceId = std::uint32_t;  // 0: no device

    // What a device plays.
    class Source
    {
    public:
        // Fills out with frames of mono, signed 16-bit sound at the mixer's rate.
        virtual void fill(std::int16_t *out, int frames) = 0;

    protected:
        ~Source() = default;
    };

    virtual ~AudioSystem() = default;

    // Called off the GUI thread, one at a time; may block. Brings the sound system up
    // first if it is not up yet (or failed before), then opens a device, paused, that
    // plays source. Returns 0 if either cannot be done now.
    virtual DeviceId open(Source &source) = 0;
    // From then on the source is filled, on the device's own thread, a buffer at a time.
    virtual void resume(DeviceId device) = 0;
    // Called off the GUI thread; may block while the driver drains. The source is not
    // being filled, and is not filled again, once it returns.
    virtual void close(DeviceId device) = 0;
    // Called from the source's fill: whether the device is lost for good (its sound
    // server went away).
    virtual bool lost(DeviceId device) = 0;

    // Runs task soon, on a thread other than the caller's; never waits for it. False if
    // it cannot, and then the task is not run.
    virtual bool post(std::function<void()> task) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
};
