// A sound system, as the audio output sees it: devices, and what they report. The
// desktop's sound server and SDL are the real ones (pulseaudiosystem.h, sdlaudiosystem.h;
// desktopaudio.cpp says which a machine has); tests provide a scripted one, so that every
// interleaving is a step they take. The output runs its work on a thread of its own and
// keeps its own clock (audioworker.h).
#pragma once

#include <cstdint>

class AudioSystem
{
public:
    using DeviceId = std::uint32_t;  // 0: no device

    // Frames a device asks its source for at a time: 5.3 ms at the mixer's rate, so a
    // play is mixed by the next callback and heard within two buffers.
    static constexpr int bufferFrames = 256;
    // The most a device may ask its source to fill again: 43 ms, more than any sound
    // server we know queues for a stream that asks for 10.7 ms.
    static constexpr int historyFrames = 8 * bufferFrames;

    // What a device plays.
    class Source
    {
    public:
        // Fills out with frames of mono, signed 16-bit sound at the mixer's rate.
        // Returns whether any of it is sound rather than silence.
        virtual bool fill(std::int16_t *out, int frames) = 0;
        // Fills out with the last frames it filled (at most historyFrames), again, as
        // they stand now: without the cues stopped since. Returns whether any of it is
        // sound. Moves nothing on.
        virtual bool again(std::int16_t *out, int frames) = 0;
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
        // bringForward() can write a play over the silence queued ahead of it, and
        // withdraw() take back what a stopped cue put in the queue.
        bool bringsForward = false;
    };

    virtual ~AudioSystem() = default;

    // Called on the output's thread, one at a time; may block. Brings the sound system
    // up first if it is not up yet, then opens a device, paused, that plays source.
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
    // Called on the output's thread; does nothing for a device closed meanwhile.
    virtual void resume(DeviceId device) = 0;
    // Called from the source's fill, where the device pauses: no fill follows until
    // resume().
    virtual void pause(DeviceId device) = 0;
    // Called on the output's thread after a play, where the device brings plays forward
    // and runs: the silence it has queued ahead, after any sound still queued, is filled
    // again by the source and written in its place, so that the play is heard next
    // rather than after it. Does nothing otherwise, or for a device closed meanwhile.
    virtual void bringForward(DeviceId device) = 0;
    // Called on the output's thread after a stop, where the device brings plays forward
    // and runs: what it has queued and not yet played is written again, as the source
    // gives it again (again()), so that a stopped cue is not heard. Does nothing
    // otherwise, or for a device closed meanwhile.
    virtual void withdraw(DeviceId device) = 0;
    // Called on a thread of its own; may block while the driver drains, or for ever with
    // a driver that hangs. The source is not being called, and is not called again, once
    // it returns.
    virtual void close(DeviceId device) = 0;
    // Called from the source's fill: whether the device is lost for good.
    virtual bool lost(DeviceId device) = 0;
};
