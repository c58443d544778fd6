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
    bool fill(std::int16_t *out, int frames) override;
    void lost() override;

    AudioOutput &output;
    AudioSystem::DeviceId id = 0;
    AudioSystem::Traits traits;  // set before it first calls back
    // Whether it is the output's device: from when its open is taken in until it is
    // retired. Set under m_mutex.
    std::atomic<bool> live{false};
    // Its system reported it lost, maybe before its open was taken in. Under m_mutex.
    bool reportedLost = false;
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

void AudioOutput::play(Mixer::VoiceId voice)
{
    // The voice is set playing first: should the output find it has no device, it
    // then finishes this voice along with the others.
    const Clock::time_point now = m_system.now();
    m_mixer.play(voice, now);
    std::lock_guard lock(m_mutex);
    carryOut(m_life.play(m_mixer.anyPlaying(), now));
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
        carryOut(m_life.openNotPosted());
    if (then.resume) {
        // Only the id: the device may be lost, closed and gone by the time this runs.
        const AudioSystem::DeviceId id = then.resume->id;
        if (!m_system.post([this, id] { m_system.resume(id); }))
            carryOut(m_life.resumeNotPosted());
    }
    if (then.bringForward) {
        // The play is mixed by the next callback all the same if this cannot be posted.
        const AudioSystem::DeviceId id = then.bringForward->id;
        m_system.post([this, id] { m_system.bringForward(id); });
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
            device->traits = m_system.traits(device->id);

        std::lock_guard lock(m_mutex);
        if (device->id != 0) {
            const Life::Then then = m_life.openGives(*device, m_system.now());
            Device *const given = device.release();  // the output's from now on
            if (!given->live) {
                carryOut(then);  // lost already: its close is posted
                return;
            }
            id = given->id;
            break;
        }
        // Drivers with a single output (SDL's dummy and disk drivers among them) refuse a
        // new device while the last one is still closing.
        const Life::Then then = m_life.openRefused(closedBefore);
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

bool AudioOutput::Device::fill(std::int16_t *out, int frames)
{
    bool sounded = false;
    if (live) {
        const Clock::time_point now = output.m_system.now();
        lastCallback = now.time_since_epoch().count();
        sounded = output.m_mixer.mix(out, frames, now);
        silentBuffers = sounded ? 0 : silentBuffers + 1;
        const bool gone = output.m_system.lost(id);
        if (gone || silentBuffers >= idleBuffers) {
            silentBuffers = 0;
            bool pause = false;
            {
                std::lock_guard lock(output.m_mutex);
                const bool playing = output.m_mixer.anyPlaying();
                const Life::Then then = gone ? output.m_life.lost(*this, playing) : output.m_life.quiet(*this, playing);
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
    return sounded;
}

void AudioOutput::Device::lost()
{
    std::lock_guard lock(output.m_mutex);
    reportedLost = true;
    output.carryOut(output.m_life.lost(*this, output.m_mixer.anyPlaying()));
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
        return beginOpen({});
    case Phase::OpenHeld:
    case Phase::Opening:
    case Phase::OpenAfterClose:
        return {};
    case Phase::Running: {
        const Clock::time_point last{Clock::duration(m_device->lastCallback.load())};
        if (!m_device->traits.reportsLoss && now - last > stallAfter)
            return lost(*m_device, playing);
        if (m_device->traits.bringsForward)
            return {.bringForward = m_device};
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

auto AudioOutput::Life::openGives(Device &device, Clock::time_point now) -> Then
{
    if (device.reportedLost) {
        // Its server ended it as it was made: no sound to be had from it.
        ++m_closing;
        return failOpen({.close = &device});
    }
    m_phase = Phase::Running;
    m_device = &device;
    device.live = true;
    device.lastCallback = now.time_since_epoch().count();
    return {};
}

auto AudioOutput::Life::openRefused(unsigned closedBefore) -> Then
{
    if (m_closing > 0) {
        m_phase = Phase::OpenAfterClose;
        return {};
    }
    if (m_closed != closedBefore)
        return {.openAgain = true};
    return failOpen({});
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
    if (!device.traits.pauses)
        return retire(device);
    m_phase = Phase::Paused;
    return {.pause = true};
}

auto AudioOutput::Life::lost(Device &device, bool playing) -> Then
{
    if (!device.live)
        return {};
    const Then then = retire(device);
    return playing ? beginOpen(then) : then;
}

auto AudioOutput::Life::openNotPosted() -> Then
{
    return failOpen({});
}

// The device is left open rather than closed here, which from its own callback would
// wait for itself. Unless it is lost or another device is on its way, it stays the
// output's, so that a driver with a single output still plays; it is given up again
// later.
void AudioOutput::Life::closeNotPosted(Device &device)
{
    --m_closing;
    if (m_phase != Phase::Closed || device.reportedLost)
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

auto AudioOutput::Life::beginOpen(Then then) -> Then
{
    if (m_held) {
        m_phase = Phase::OpenHeld;
    } else {
        m_phase = Phase::Opening;
        then.open = true;
    }
    return then;
}

// No sound to be had just now: what was asked to play has played, silently. The next
// play tries again.
auto AudioOutput::Life::failOpen(Then then) -> Then
{
    m_phase = Phase::Closed;
    then.finishAll = true;
    return then;
}

auto AudioOutput::Life::retire(Device &device) -> Then
{
    device.live = false;
    m_device = nullptr;
    m_phase = Phase::Closed;
    ++m_closing;
    return {.close = &device};
}
