// The one output device that all cues mix into.
//
// Locks, always taken in this order: the sound system's device lock (held around the
// callback), then m_mutex, then the mixer's own. The system is never called with
// m_mutex held, except to post a task or to read the clock.
#include "audio/audiooutput.h"

#include <algorithm>
#include <cassert>
#include <utility>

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
    // The next device left open after this one. Under m_mutex.
    Device *nextLeftOpen = nullptr;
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
    for (Device *device = m_life.leftOpen(); device;) {
        m_system.close(device->id);
        delete std::exchange(device, device->nextLeftOpen);
    }
}

void AudioOutput::play(Mixer::VoiceId voice)
{
    // The voice is set playing first: should the output find it has no device, it
    // then finishes this voice along with the others.
    const Clock::time_point now = m_system.now();
    m_mixer.play(voice, now);
    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.play(m_mixer.anyPlaying(), now));
}

void AudioOutput::hold()
{
    std::lock_guard lock(m_mutex);
    m_life.hold();
}

void AudioOutput::release()
{
    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.release());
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

// A post that fails is an event of its own, carried out here too; what follows one is
// only ever done under m_mutex (rows 24 to 28), so the lock is let go once, at the end.
void AudioOutput::carryOut(std::unique_lock<std::mutex> &lock, Life::Then then)
{
    if (Device *const device = then.close) {
        // The close takes m_mutex before it counts itself done, so it cannot come first.
        if (!m_system.post([this, device] { closeDevice(device); }))
            carryOut(lock, m_life.closeNotPosted(*device));
    }
    if (then.open && !m_system.post([this] { openDevice(); }))
        carryOut(lock, m_life.openNotPosted());
    if (then.resume) {
        // Only the id: the device may be lost, closed and gone by the time this runs.
        const AudioSystem::DeviceId id = then.resume->id;
        if (!m_system.post([this, id] { m_system.resume(id); }))
            carryOut(lock, m_life.resumeNotPosted());
    }
    if (then.bringForward) {
        // Row 26: the play is mixed by the next callback all the same.
        const AudioSystem::DeviceId id = then.bringForward->id;
        m_system.post([this, id] { m_system.bringForward(id); });
    }
    if (then.finishAll)
        m_mixer.finishAll();

    if (!then.pause && !then.start && !then.openAgain)
        return;
    // Only the ids: once m_mutex is let go, a device may be lost, closed and gone.
    const AudioSystem::DeviceId pause = then.pause ? then.pause->id : 0;
    const AudioSystem::DeviceId start = then.start ? then.start->id : 0;
    lock.unlock();
    // Still inside the device's callback, so the device lock keeps a resume from
    // overtaking the pause.
    if (pause != 0)
        m_system.pause(pause);
    // Should the device be lost and closed meanwhile, this does nothing.
    if (start != 0)
        m_system.resume(start);
    if (then.openAgain)
        openDevice();
}

void AudioOutput::openDevice()
{
    auto device = std::make_unique<Device>(*this);
    unsigned closedBefore;
    {
        std::lock_guard lock(m_mutex);
        closedBefore = m_life.closed();
    }
    device->id = m_system.open(*device);
    if (device->id != 0)
        device->traits = m_system.traits(device->id);

    std::unique_lock lock(m_mutex);
    if (device->id != 0) {
        Device &given = *device.release();  // the output's from now on
        carryOut(lock, m_life.openGives(given, m_system.now()));
    } else {
        // Drivers with a single output (SDL's dummy and disk drivers among them) refuse
        // a new device while the last one is still closing.
        carryOut(lock, m_life.openRefused(closedBefore));
    }
}

void AudioOutput::closeDevice(Device *device)
{
    m_system.close(device->id);
    delete device;

    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.deviceClosed());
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
            std::unique_lock lock(output.m_mutex);
            const bool playing = output.m_mixer.anyPlaying();
            output.carryOut(lock, gone ? output.m_life.lost(*this, playing) : output.m_life.quiet(*this, playing));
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
    std::unique_lock lock(output.m_mutex);
    reportedLost = true;
    output.carryOut(lock, output.m_life.lost(*this, output.m_mixer.anyPlaying()));
}

// The transitions. A play racing with a device's going quiet or being lost either keeps
// the device (its voice is playing by the time the life is asked, under m_mutex), or
// finds it paused and resumes it, or finds the output closed and opens a new device. A
// retired device never mixes again, so no voice is mixed by two devices (but for one
// buffer from a stalled device that wakes just as it is given up).

auto AudioOutput::Life::release() -> Then
{
    m_held = false;
    // Row 3.
    if (m_phase != Phase::OpenHeld)
        return {};
    // Row 2.
    m_phase = Phase::Opening;
    return {.open = true};
}

auto AudioOutput::Life::play(bool playing, Clock::time_point now) -> Then
{
    switch (m_phase) {
    case Phase::Closed:
        // Rows 4 and 5.
        return beginOpen({});
    case Phase::OpenHeld:
    case Phase::Opening:
    case Phase::OpenAfterClose:
        // Row 6.
        return {};
    case Phase::Running: {
        // Row 7.
        const Clock::time_point last{Clock::duration(m_device->lastCallback.load())};
        if (!m_device->traits.reportsLoss && now - last > stallAfter)
            return lost(*m_device, playing);
        // Row 8.
        if (m_device->traits.bringsForward)
            return {.bringForward = m_device};
        // Row 9.
        return {};
    }
    case Phase::Paused:
        // Row 10.
        m_phase = Phase::Running;
        m_device->lastCallback = now.time_since_epoch().count();
        return {.resume = m_device};
    }
    return {};
}

auto AudioOutput::Life::openGives(Device &device, Clock::time_point now) -> Then
{
    assert(in({Phase::Opening}));
    // Row 11: its server ended it as it was made; no sound to be had from it.
    if (device.reportedLost) {
        ++m_closing;
        return failOpen({.close = &device});
    }
    // Row 12.
    m_phase = Phase::Running;
    m_device = &device;
    device.live = true;
    device.lastCallback = now.time_since_epoch().count();
    return {.start = &device};
}

auto AudioOutput::Life::openRefused(unsigned closedBefore) -> Then
{
    assert(in({Phase::Opening}));
    // Row 13.
    if (m_closing > 0) {
        m_phase = Phase::OpenAfterClose;
        return {};
    }
    // Row 14.
    if (m_closed != closedBefore)
        return {.openAgain = true};
    // Row 15.
    return failOpen({});
}

auto AudioOutput::Life::deviceClosed() -> Then
{
    assert(m_closing > 0);
    --m_closing;
    ++m_closed;
    // Row 17.
    if (m_phase != Phase::OpenAfterClose || m_closing > 0)
        return {};
    // Row 16.
    m_phase = Phase::Opening;
    return {.open = true};
}

auto AudioOutput::Life::lost(Device &device, bool playing) -> Then
{
    // Row 23.
    if (!device.live)
        return {};
    assert(in({Phase::Running, Phase::Paused}));
    // Rows 18 and 19.
    const Then then = retire(device);
    return playing ? beginOpen(then) : then;
}

auto AudioOutput::Life::quiet(Device &device, bool playing) -> Then
{
    // Row 23.
    if (!device.live)
        return {};
    assert(in({Phase::Running}));
    // Row 20.
    if (playing)
        return {};
    // Row 22.
    if (!device.traits.pauses)
        return retire(device);
    // Row 21.
    m_phase = Phase::Paused;
    return {.pause = &device};
}

auto AudioOutput::Life::openNotPosted() -> Then
{
    assert(in({Phase::Opening}));
    // Row 24.
    return failOpen({});
}

auto AudioOutput::Life::resumeNotPosted() -> Then
{
    assert(in({Phase::Running}));
    // Row 25.
    m_phase = Phase::Paused;
    return {.finishAll = true};
}

// The device is left open rather than closed here, which from its own callback would
// wait for itself. Unless it is lost or another device is on its way, it stays the
// output's, so that a driver with a single output still plays; it is given up again
// later. Otherwise it stays open until the output's end.
auto AudioOutput::Life::closeNotPosted(Device &device) -> Then
{
    assert(in({Phase::Closed, Phase::OpenHeld, Phase::Opening}));
    --m_closing;
    // Row 27.
    if (m_phase == Phase::Closed && !device.reportedLost) {
        m_phase = Phase::Running;
        m_device = &device;
        device.live = true;
        return {};
    }
    // Row 28.
    device.nextLeftOpen = std::exchange(m_leftOpen, &device);
    return {};
}

bool AudioOutput::Life::in(std::initializer_list<Phase> phases) const
{
    return std::ranges::find(phases, m_phase) != phases.end();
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
