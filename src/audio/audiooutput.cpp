// The one output device that all cues mix into.
//
// Locks, always taken in this order: the sound system's device lock (held around the
// callback), then m_mutex, then the mixer's own. The system is never called with
// m_mutex held, except to post a task or to read the clock.
#include "audio/audiooutput.h"

#include <algorithm>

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
    if (Device *device = m_life.device()) {
        m_system.close(device->id);
        delete device;
    }
}

void AudioOutput::start()
{
    std::lock_guard lock(m_mutex);
    carryOut(m_life.play(m_mixer.anyPlaying(), m_system.now()));
}

void AudioOutput::hold()
{
    std::lock_guard lock(m_mutex);
    m_life.hold();
}

void AudioOutput::release()
{
    std::lock_guard lock(m_mutex);
    carryOut(m_life.release());
}

AudioOutput::State AudioOutput::state() const
{
    std::lock_guard lock(m_mutex);
    switch (m_life.phase()) {
    case Life::Phase::Closed:
        return State::Closed;
    case Life::Phase::OpenHeld:
    case Life::Phase::Opening:
    case Life::Phase::OpenAfterClose:
        return State::Opening;
    case Life::Phase::Running:
        return State::Running;
    case Life::Phase::Paused:
        return State::Paused;
    }
    return State::Closed;
}

bool AudioOutput::isClosing() const
{
    std::lock_guard lock(m_mutex);
    return m_life.closing();
}

void AudioOutput::carryOut(Life::Then then)
{
    if (Device *const device = then.close) {
        // The close takes m_mutex before it counts itself done, so it cannot come first.
        if (!m_system.post([this, device] { closeDevice(device); }))
            m_life.closeNotPosted(*device);
    }
    if (then.open && !m_system.post([this] { openDevice(); }))
        carryOut(m_life.openNotPosted(m_system.now()));
    if (then.resume) {
        // Only the id: the device may be lost, closed and gone by the time this runs.
        const AudioSystem::DeviceId id = then.resume->id;
        if (!m_system.post([this, id] { m_system.resume(id); }))
            carryOut(m_life.resumeNotPosted());
    }
    if (then.finishAll)
        m_mixer.finishAll();
}

void AudioOutput::openDevice()
{
    auto device = std::make_unique<Device>(*this);
    AudioSystem::DeviceId id = 0;
    for (;;) {
        unsigned closedBefore;
        {
            std::lock_guard lock(m_mutex);
            closedBefore = m_life.closed();
        }
        device->id = m_system.open(*device);
        if (device->id != 0)
            device->canPause = m_system.canPause(device->id);

        std::lock_guard lock(m_mutex);
        if (device->id != 0) {
            m_life.openGives(*device, m_system.now());
            id = device.release()->id;  // the output's from now on
            break;
        }
        // Drivers with a single output (SDL's dummy and disk drivers among them) refuse a
        // new device while the last one is still closing.
        const Life::Then then = m_life.openRefused(closedBefore, m_system.now());
        if (!then.openAgain) {
            carryOut(then);
            return;
        }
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
    carryOut(m_life.deviceClosed());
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
                const bool playing = output.m_mixer.anyPlaying();
                const Life::Then then = gone ? output.m_life.lost(*this, playing, output.m_system.now())
                                             : output.m_life.quiet(*this, playing);
                pause = then.pause;
                output.carryOut(then);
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
    output.carryOut(output.m_life.lost(*this, output.m_mixer.anyPlaying(), output.m_system.now()));
}

// The transitions. A play racing with a device's going quiet or being lost either keeps
// the device (its voice is playing by the time the life is asked, under m_mutex), or
// finds it paused and resumes it, or finds the output closed and opens a new device. A
// retired device never mixes again, so no voice is mixed by two devices (but for one
// buffer from a stalled device that wakes just as it is given up).

auto AudioOutput::Life::play(bool playing, Clock::time_point now) -> Then
{
    switch (m_phase) {
    case Phase::Closed:
        return beginOpen({}, now);
    case Phase::OpenHeld:
    case Phase::Opening:
    case Phase::OpenAfterClose:
        return {};
    case Phase::Running: {
        const Clock::time_point last{Clock::duration(m_device->lastCallback.load())};
        if (now - last > stallAfter)
            return lost(*m_device, playing, now);
        return {};
    }
    case Phase::Paused:
        m_phase = Phase::Running;
        m_device->lastCallback = now.time_since_epoch().count();
        return {.resume = m_device};
    }
    return {};
}

auto AudioOutput::Life::release() -> Then
{
    m_held = false;
    if (m_phase != Phase::OpenHeld)
        return {};
    m_phase = Phase::Opening;
    return {.open = true};
}

void AudioOutput::Life::openGives(Device &device, Clock::time_point now)
{
    m_phase = Phase::Running;
    m_device = &device;
    device.live = true;
    device.lastCallback = now.time_since_epoch().count();
}

auto AudioOutput::Life::openRefused(unsigned closedBefore, Clock::time_point now) -> Then
{
    if (m_closing > 0) {
        m_phase = Phase::OpenAfterClose;
        return {};
    }
    if (m_closed != closedBefore)
        return {.openAgain = true};
    return failOpen(now);
}

auto AudioOutput::Life::deviceClosed() -> Then
{
    --m_closing;
    ++m_closed;
    if (m_phase != Phase::OpenAfterClose || m_closing > 0)
        return {};
    m_phase = Phase::Opening;
    return {.open = true};
}

auto AudioOutput::Life::quiet(Device &device, bool playing) -> Then
{
    if (!device.live || playing)
        return {};
    if (!device.canPause)
        return retire(device);
    m_phase = Phase::Paused;
    return {.pause = true};
}

auto AudioOutput::Life::lost(Device &device, bool playing, Clock::time_point now) -> Then
{
    if (!device.live)
        return {};
    const Then then = retire(device);
    return playing ? beginOpen(then, now) : then;
}

auto AudioOutput::Life::openNotPosted(Clock::time_point now) -> Then
{
    return failOpen(now);
}

// The device is left open rather than closed here, which from its own callback would
// wait for itself. Unless another device is on its way, it stays the output's, so that
// a driver with a single output still plays; it is given up again later.
void AudioOutput::Life::closeNotPosted(Device &device)
{
    --m_closing;
    if (m_phase != Phase::Closed)
        return;
    m_phase = Phase::Running;
    m_device = &device;
    device.live = true;
}

auto AudioOutput::Life::resumeNotPosted() -> Then
{
    m_phase = Phase::Paused;
    return {.finishAll = true};
}

auto AudioOutput::Life::beginOpen(Then then, Clock::time_point now) -> Then
{
    if (now < m_retryAt) {
        // No sound to be had just now: what was asked to play has played, silently.
        then.finishAll = true;
        return then;
    }
    if (m_held) {
        m_phase = Phase::OpenHeld;
    } else {
        m_phase = Phase::Opening;
        then.open = true;
    }
    return then;
}

// No sound to be had: what was asked to play has played, silently, and plays count as
// played at once until it is time to try again.
auto AudioOutput::Life::failOpen(Clock::time_point now) -> Then
{
    m_phase = Phase::Closed;
    m_retryAt = now + retryAfter;
    return {.finishAll = true};
}

auto AudioOutput::Life::retire(Device &device) -> Then
{
    device.live = false;
    m_device = nullptr;
    m_phase = Phase::Closed;
    ++m_closing;
    return {.close = &device};
}
