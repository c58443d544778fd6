// The one output device that all cues mix into.
//
// Locks, always taken in this order: the sound system's device lock (held around the
// callback), then m_mutex, then the mixer's own. The system is never called with
// m_mutex held, except to post a task or to read the clock.
#include "audio/audiooutput.h"

#include "audio/choosingaudiosystem.h"

#include <algorithm>

using Clock = std::chrono::steady_clock;

// One device from open to close, owned by the output until its close has returned.
struct AudioOutput::Device final : AudioSystem::Source
{
    explicit Device(AudioOutput &output)
        : output(output)
    {
    }
    void fill(std::int16_t *out, int frames) override;
    void lost() override;

    AudioOutput &output;
    AudioSystem::DeviceId id = 0;
    bool canPause = false;  // set before it first calls back
    // Whether it is the output's device: from when its open is taken in until it is
    // retired. A loss reported before then is not heard; the device then never calls
    // back, and the next play finds it stalled. Set under m_mutex.
    std::atomic<bool> live{false};
    // When it last called back, or was last resumed.
    std::atomic<Clock::rep> lastCallback{0};
    // Only the callback touches this.
    int silentBuffers = 0;
};

AudioOutput::AudioOutput(AudioSystem &system)
    : m_system(system)
{
}

AudioOutput::~AudioOutput()
{
    if (m_device) {
        m_system.close(m_device->id);
        delete m_device;
    }
}

AudioOutput &AudioOutput::instance()
{
    // Never destroyed, see the header.
    static AudioOutput *const output = new AudioOutput(ChoosingAudioSystem::forThisMachine());
    return *output;
}

void AudioOutput::start()
{
    std::lock_guard lock(m_mutex);
    if (m_state == State::Running && stalled())
        retire(*m_device, true);  // and opens a new one for what plays
    else if (m_state == State::Paused)
        resumeDevice();
    else if (m_state == State::Closed)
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

void AudioOutput::resumeDevice()
{
    m_state = State::Running;
    m_device->lastCallback = m_system.now().time_since_epoch().count();
    // Only the id: the device may be lost, closed and gone by the time this runs.
    const AudioSystem::DeviceId id = m_device->id;
    if (!m_system.post([this, id] { m_system.resume(id); })) {
        m_state = State::Paused;
        m_mixer.finishAll();
    }
}

bool AudioOutput::stalled() const
{
    const Clock::time_point last{Clock::duration(m_device->lastCallback.load())};
    return m_system.now() - last > stallAfter;
}

void AudioOutput::openDevice()
{
    auto device = std::make_unique<Device>(*this);
    AudioSystem::DeviceId id = 0;
    for (;;) {
        unsigned closedBefore;
        {
            std::lock_guard lock(m_mutex);
            closedBefore = m_closed;
        }
        device->id = m_system.open(*device);
        if (device->id != 0)
            device->canPause = m_system.canPause(device->id);

        std::lock_guard lock(m_mutex);
        if (device->id != 0) {
            m_state = State::Running;
            device->live = true;
            device->lastCallback = m_system.now().time_since_epoch().count();
            m_device = device.release();
            id = m_device->id;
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
    // Outside the lock: the device lock comes first. Should the device be lost and
    // closed meanwhile, this does nothing.
    m_system.resume(id);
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
        lastCallback = output.m_system.now().time_since_epoch().count();
        sounded = output.m_mixer.mix(out, frames);
        silentBuffers = sounded ? 0 : silentBuffers + 1;
        const bool gone = output.m_system.lost(id);
        if (gone || silentBuffers >= idleBuffers) {
            silentBuffers = 0;
            bool pause = false;
            {
                std::lock_guard lock(output.m_mutex);
                if (canPause && !gone)
                    pause = output.pauseIdle(*this);
                else
                    output.retire(*this, gone);
            }
            // Still inside the callback, so the device lock keeps a resume from
            // overtaking it.
            if (pause)
                output.m_system.pause(id);
        }
    } else {
        std::fill_n(out, frames, std::int16_t(0));
    }
    if (const MixObserver observer = output.m_observer.load(std::memory_order_relaxed))
        observer(sounded, !live);
}

void AudioOutput::Device::lost()
{
    std::lock_guard lock(output.m_mutex);
    output.retire(*this, true);
}

// On the audio thread, as retire below: a play racing with the pause either keeps the
// device running (its voice is playing by the time of the check) or finds it paused
// and resumes it.
bool AudioOutput::pauseIdle(Device &device)
{
    if (!device.live || m_mixer.anyPlaying())
        return false;
    m_state = State::Paused;
    return true;
}

// On the audio thread, or on a play that finds the device stalled. Retiring happens
// under m_mutex, so a play racing with it either keeps this device (its voice is
// playing by the time of the check) or finds the output closed and opens a new one; a
// retired device never mixes again, so no voice is ever mixed by two devices (but for
// one buffer from a stalled device that wakes just as it is given up).
void AudioOutput::retire(Device &device, bool lost)
{
    if (!device.live)
        return;  // given up already
    const bool playing = m_mixer.anyPlaying();
    if (playing && !lost)
        return;  // set playing since the mix
    device.live = false;
    m_device = nullptr;
    m_state = State::Closed;
    // The close takes m_mutex before it counts itself done, so it cannot come first.
    // Should it not be posted, the device is left open, playing silence, rather than
    // closed from its own callback, which would wait for itself; no open waits for it.
    if (m_system.post([this, &device] { closeDevice(&device); }))
        ++m_closing;
    if (playing)
        beginOpen();  // what the lost device was playing goes on on a new one
}
