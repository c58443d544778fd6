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

    // Frames a device asks its source for at a time: 5.3 ms at the mixer's rate, so a
    // play is mixed by the next callback and heard within two buffers.
    static constexpr int bufferFrames = 256;

    // What a device plays.
    class Source
    {
    public:
        // Fills out with frames of mono, signed 16-bit sound at the mixer's rate.
        // Returns whether any of it is sound rather than silence.
        virtual bool fill(std::int16_t *out, int frames) = 0;
        // Called on the device's own thread by a system that learns of it, when the
        // device is lost for good (its sound server went away, or ended the stream):
        // no fill follows.
        virtual void lost() = 0;

    protected:
        ~Source() = default;
    };

    // What a device can do, fixed from its open on.
    struct Traits
    {
        // pause() stops it at no cost until it is resumed: a sound server's stream,
        // corked. Any other device costs wake-ups while open, and is closed instead.
        bool pauses = false;
        // Its loss is always reported, so a device that does not call back is waiting
        // for its sink (one waking from suspend takes seconds), not gone.
        bool reportsLoss = false;
        // bringForward() can write a play over the silence queued ahead of it.
        bool bringsForward = false;
    };

    virtual ~AudioSystem() = default;

    // Called off the GUI thread, one at a time; may block. Brings the sound system up
    // first if it is not up yet, then opens a device, paused, that plays source.
    // Returns 0 if either cannot be done now.
    virtual DeviceId open(Source &source) = 0;
    // Whether the last open found this system's sound there, even if it gave no device:
    // a sound server without a sink, or one that does not answer. No other system is
    // then asked, as it would have to go through the same server. Asked right after an
    // open, on its thread.
    virtual bool presentAtLastOpen() { return false; }
    // Any thread.
    virtual Traits traits(DeviceId device) = 0;
    // From then on the source is filled, on the device's own thread, a buffer at a time.
    // Called off the GUI thread; does nothing for a device closed meanwhile.
    virtual void resume(DeviceId device) = 0;
    // Called from the source's fill, where the device pauses: no fill follows until
    // resume().
    virtual void pause(DeviceId device) = 0;
    // Called off the GUI thread after a play, where the device brings plays forward and
    // runs: the silence it has queued ahead, after any sound still queued, is filled
    // again by the source and written in its place, so that the play is heard next
    // rather than after it. Does nothing otherwise, or for a device closed meanwhile.
    virtual void bringForward(DeviceId device) = 0;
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
