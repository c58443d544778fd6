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
    // Fills out with frames of mono, signed 16-bit sound at the mixer's rate.
    using Fill = void (*)(void *user, std::int16_t *out, int frames);

    virtual ~AudioSystem() = default;

    // Called off the GUI thread, one at a time; may block. Brings the sound system up
    // first if it is not up yet (or failed before), then opens a device, paused.
    // Returns 0 if either cannot be done now.
    virtual DeviceId open(Fill fill, void *user) = 0;
    // From then on fill is called, on the device's own thread, a buffer at a time.
    virtual void resume(DeviceId device) = 0;
    // Called off the GUI thread; may block while the driver drains. No fill is running
    // or called once it returns.
    virtual void close(DeviceId device) = 0;
    // Called from fill: whether the device is lost for good (its sound server went away).
    virtual bool lost(DeviceId device) = 0;

    // Runs task soon, on a thread other than the caller's; never waits for it. False if
    // it cannot, and then the task is not run.
    virtual bool post(std::function<void()> task) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
};
