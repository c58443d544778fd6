// What the audio output needs from the world: a sound system's devices, somewhere to
// run work off the GUI thread, and a clock. The desktop's sound server and SDL provide
// the real ones (pulseaudiosystem.h, sdlaudiosystem.h, chosen between by
// choosingaudiosystem.h); tests provide a scripted one, so that every interleaving is
// a step they take.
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
        // Called on the device's own thread by a system that learns of it, when the
        // device is lost for good (its sound server went away): no fill follows.
        virtual void lost() = 0;

    protected:
        ~Source() = default;
    };

    virtual ~AudioSystem() = default;

    // Called off the GUI thread, one at a time; may block. Brings the sound system up
    // first if it is not up yet (or failed before), then opens a device, paused, that
    // plays source. Returns 0 if either cannot be done now.
    virtual DeviceId open(Source &source) = 0;
    // Whether pause() stops the device at no cost until it is resumed. Any thread.
    virtual bool canPause(DeviceId device) = 0;
    // From then on the source is filled, on the device's own thread, a buffer at a time.
    // Called off the GUI thread; does nothing for a device closed meanwhile.
    virtual void resume(DeviceId device) = 0;
    // Called from the source's fill, where canPause: no fill follows until resume().
    virtual void pause(DeviceId device) = 0;
    // Called off the GUI thread; may block while the driver drains, or for ever with a
    // driver that hangs. The source is not being called, and is not called again, once
    // it returns.
    virtual void close(DeviceId device) = 0;
    // Called from the source's fill: whether the device is lost for good.
    virtual bool lost(DeviceId device) = 0;

    // Runs task soon, on a thread other than the caller's; never waits for it. False if
    // it cannot, and then the task is not run.
    virtual bool post(std::function<void()> task) = 0;
    virtual std::chrono::steady_clock::time_point now() = 0;
};
