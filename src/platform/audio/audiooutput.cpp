// The one output device that all cues mix into.
//
// Locks, always taken in this order: the sound system's device lock (held around the
// callback), then m_mutex, then the mixer's own. The system is never called with
// m_mutex held, except to post a task.
#include "platform/audio/audiooutput.h"

#include "platform/audio/sdlaudiosystem.h"

#include <algorithm>

// One device from open to close, owned by the output until its close has returned.
struct AudioOutput::Device final : AudioSystem::Source
{
    explicit Device(AudioOutput &output)
        : output(output)
    {
    }
    void fill(std::int16_t *out, int frames) override;

    AudioOutput &output;
    AudioSystem::DeviceId id = 0;
    // Only the callback touches these.
    bool live = true;  // false once retired: the callback then plays silence
    int silentBuffers = 0;
};

AudioOutput::AudioOutput(AudioSystem &system)
    : m_system(system)
{
}

AudioOutput &AudioOutput::instance()
{
    // Never destroyed, see the header.
    static AudioOutput *const output = new AudioOutput(*new SdlAudioSystem);
    return *output;
}

void AudioOutput::start()
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Closed)
        beginOpen();
}

void AudioOutput::hold()
{
    std::lock_guard lock(m_mutex);
    m_held = true;
}

void AudioOutput::release()
{
    std::lock_guard lock(m_mutex);
    m_held = false;
    if (m_openHeld) {
        m_openHeld = false;
        postOpen();
    }
}

AudioOutput::State AudioOutput::state() const
{
    std::lock_guard lock(m_mutex);
    return m_state;
}

bool AudioOutput::isClosing() const
{
    std::lock_guard lock(m_mutex);
    return m_closing > 0;
}

void AudioOutput::beginOpen()
{
    if (m_system.now() < m_retryAt) {
        // No sound to be had just now: what was asked to play has played, silently.
        m_mixer.finishAll();
        return;
    }
    m_state = State::Opening;
    if (m_held)
        m_openHeld = true;
    else
        postOpen();
}

void AudioOutput::postOpen()
{
    if (!m_system.post([this] { openDevice(); }))
        failOpen();
}

// No sound to be had: what was asked to play has played, silently, and plays count as
// played at once until it is time to try again.
void AudioOutput::failOpen()
{
    m_state = State::Closed;
    m_retryAt = m_system.now() + retryAfter;
    m_mixer.finishAll();
}

void AudioOutput::openDevice()
{
    auto device = std::make_unique<Device>(*this);
    for (;;) {
        unsigned closedBefore;
        {
            std::lock_guard lock(m_mutex);
            closedBefore = m_closed;
        }
        device->id = m_system.open(*device);

        std::lock_guard lock(m_mutex);
        if (device->id != 0) {
            m_state = State::Running;
            break;
        }
        // Drivers with a single output (SDL's dummy and disk drivers among them) refuse a
        // new device while the last one is still closing. Try again once it has closed,
        // or at once if it closed while this open was being refused.
        if (m_closing > 0) {
            m_openWaits = true;
            return;
        }
        if (m_closed != closedBefore)
            continue;
        failOpen();
        return;
    }
    // Outside the lock: the device lock comes first.
    m_system.resume(device.release()->id);
}

void AudioOutput::closeDevice(Device *device)
{
    m_system.close(device->id);
    delete device;

    std::lock_guard lock(m_mutex);
    --m_closing;
    ++m_closed;
    if (m_openWaits && m_closing == 0) {
        m_openWaits = false;
        postOpen();
    }
}

void AudioOutput::Device::fill(std::int16_t *out, int frames)
{
    bool sounded = false;
    if (live) {
        sounded = output.m_mixer.mix(out, frames);
        silentBuffers = sounded ? 0 : silentBuffers + 1;
        const bool lost = output.m_system.lost(id);
        if (lost || silentBuffers >= idleBuffers) {
            silentBuffers = 0;
            std::lock_guard lock(output.m_mutex);
            output.retire(*this, lost);
        }
    } else {
        std::fill_n(out, frames, std::int16_t(0));
    }
    if (const MixObserver observer = output.m_observer.load(std::memory_order_relaxed))
        observer(sounded, !live);
}

// On the audio thread. Retiring happens under m_mutex, so a play racing with it either
// keeps this device (its voice is playing by the time of the check) or finds the output
// closed and opens a new one; a retired device never mixes again, so no voice is ever
// mixed by two devices.
void AudioOutput::retire(Device &device, bool lost)
{
    const bool playing = m_mixer.anyPlaying();
    if (playing && !lost)
        return;  // set playing since the mix
    device.live = false;
    m_state = State::Closed;
    // The close takes m_mutex before it counts itself done, so it cannot come first.
    // Should it not be posted, the device is left open, playing silence, rather than
    // closed from its own callback, which would wait for itself; no open waits for it.
    if (m_system.post([this, &device] { closeDevice(&device); }))
        ++m_closing;
    if (playing)
        beginOpen();  // what the lost device was playing goes on on a new one
}
