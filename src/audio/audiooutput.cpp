// The one output device that all cues mix into.
//
// Locks, always taken in this order: the sound system's device lock (held around the
// callback), then m_mutex, then the mixer's own. The systems are never called with
// m_mutex held.
#include "audio/audiooutput.h"

#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <algorithm>
#include <utility>

static_assert(AudioSystem::historyFrames <= Mixer::historyFrames, "a device asks again for what the mixer keeps");

// One device from open to close, owned by the output until its close has returned.
struct AudioOutput::Device final : AudioSystem::Source
{
    Device(AudioOutput &output, AudioSystem &system)
        : output(output)
        , system(system)
    {
    }
    bool fill(std::int16_t *out, int frames) override;
    bool again(std::int16_t *out, int frames) override;
    void lost() override;

    AudioOutput &output;
    AudioSystem &system;  // the one that gave it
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

AudioOutput::AudioOutput(std::vector<AudioSystem *> systems, AudioWorker::Runs runs)
    : m_systems(std::move(systems))
    , m_handlers(std::make_unique<QObject>())
    , m_worker(runs)
{
}

AudioOutput::~AudioOutput()
{
    // What was posted runs first, then the device still the output's is closed: after
    // that nothing calls back. A close running apart is waited for.
    m_worker.drain();
    if (Device *device = m_life.device()) {
        device->system.close(device->id);
        delete device;
    }
    m_worker.drain();
    if (m_worker.tasks.empty()) {
        std::unique_lock lock(m_mutex);
        m_closed.wait(lock, [this] { return !m_life.closing(); });
    }
}

void AudioOutput::play(Mixer::VoiceId voice)
{
    // The voice is set playing first: should the output find it has no device, it
    // then finishes this voice along with the others.
    const Clock::time_point now = m_worker.now();
    m_mixer.play(voice, now, m_worker.held() ? startUpLateAfter : feedbackLateAfter);
    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.play(m_mixer.anyPlaying(), now));
}

// Only a cue that sounded in what the device may still have queued is taken back.
void AudioOutput::stop(Mixer::VoiceId voice)
{
    if (!m_mixer.stop(voice))
        return;
    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.stop());
}

void AudioOutput::rewind(Mixer::VoiceId voice)
{
    if (!m_mixer.rewind(voice))
        return;
    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.stop());
}

AudioOutput::State AudioOutput::state() const
{
    std::lock_guard lock(m_mutex);
    switch (m_life.phase()) {
    case Life::Phase::Closed:
        return State::Closed;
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

// Posting cannot fail: the worker's thread is there for as long as the output. A task
// that works on a device takes only its id and system, as by the time it runs the device
// may be lost, closed and gone; the system then does nothing.
void AudioOutput::carryOut(std::unique_lock<std::mutex> &lock, Life::Then then)
{
    if (Device *const device = then.close) {
        // The close takes m_mutex before it counts itself done, so it cannot come first.
        m_worker.postApart([this, device] { closeDevice(device); });
    }
    if (then.open)
        m_worker.post([this] { openDevice(); });
    if (Device *const device = then.resume) {
        m_worker.post([&system = device->system, id = device->id] { system.resume(id); });
    }
    if (Device *const device = then.withdraw) {
        m_worker.post([&system = device->system, id = device->id] { system.withdraw(id); });
    }
    if (then.bringForward)
        bringForwardAfterHandler(*then.bringForward);
    if (then.finishAll)
        m_mixer.finishAll();

    if (!then.pause && !then.start && !then.openAgain)
        return;
    AudioSystem *const pauseOn = then.pause ? &then.pause->system : nullptr;
    const AudioSystem::DeviceId pause = then.pause ? then.pause->id : 0;
    AudioSystem *const startOn = then.start ? &then.start->system : nullptr;
    const AudioSystem::DeviceId start = then.start ? then.start->id : 0;
    lock.unlock();
    // Still inside the device's callback, so the device lock keeps a resume from
    // overtaking the pause.
    if (pauseOn)
        pauseOn->pause(pause);
    // Should the device be lost and closed meanwhile, this does nothing.
    if (startOn)
        startOn->resume(start);
    if (then.openAgain)
        openDevice();
}

// An event handler that plays a cue may stop another, or the same one, before it
// returns: the level's end cuts the click off. Brought forward at once, the click would
// be written where the server plays next, and part of it heard before the stop could
// take it back; brought forward once the handler has returned, the stop has come first.
// Outside an event loop (tools, tests stepping the worker) there is no handler to wait
// for.
void AudioOutput::bringForwardAfterHandler(Device &device)
{
    auto task = [&system = device.system, id = device.id] { system.bringForward(id); };
    QThread *const here = QThread::currentThread();
    if (here->loopLevel() == 0 || here != m_handlers->thread()) {
        m_worker.post(task);
        return;
    }
    QMetaObject::invokeMethod(
            m_handlers.get(), [this, task] { m_worker.post(task); }, Qt::QueuedConnection);
}

void AudioOutput::openDevice()
{
    unsigned closedBefore;
    {
        std::lock_guard lock(m_mutex);
        closedBefore = m_life.closed();
    }
    // The first system that gives a device; one that is there and gives none ends the
    // search (its sound server has no sink, or does not answer).
    std::unique_ptr<Device> device;
    for (AudioSystem *system : m_systems) {
        auto candidate = std::make_unique<Device>(*this, *system);
        candidate->id = system->open(*candidate);
        if (candidate->id != 0) {
            candidate->traits = system->traits(candidate->id);
            device = std::move(candidate);
            break;
        }
        if (system->presentAtLastOpen())
            break;
    }

    std::unique_lock lock(m_mutex);
    if (device) {
        Device &given = *device.release();  // the output's from now on
        carryOut(lock, m_life.openGives(given, m_worker.now()));
    } else {
        // Drivers with a single output (SDL's dummy and disk drivers among them) refuse
        // a new device while the last one is still closing.
        carryOut(lock, m_life.openRefused(closedBefore));
    }
}

void AudioOutput::closeDevice(Device *device)
{
    device->system.close(device->id);
    delete device;

    std::unique_lock lock(m_mutex);
    carryOut(lock, m_life.deviceClosed());
    m_closed.notify_all();
}

bool AudioOutput::Device::fill(std::int16_t *out, int frames)
{
    bool sounded = false;
    if (live) {
        const Clock::time_point now = output.m_worker.now();
        lastCallback = now.time_since_epoch().count();
        sounded = output.m_mixer.mix(out, frames, now);
        silentBuffers = sounded ? 0 : silentBuffers + 1;
        const bool gone = system.lost(id);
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

bool AudioOutput::Device::again(std::int16_t *out, int frames)
{
    if (live)
        return output.m_mixer.again(out, frames);
    std::fill_n(out, frames, std::int16_t(0));
    return false;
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

auto AudioOutput::Life::play(bool playing, Clock::time_point now) -> Then
{
    switch (m_phase) {
    case Phase::Closed:
        // Row 1.
        return beginOpen({});
    case Phase::Opening:
    case Phase::OpenAfterClose:
        // Row 2.
        return {};
    case Phase::Running: {
        // Row 3.
        const Clock::time_point last{Clock::duration(m_device->lastCallback.load())};
        if (!m_device->traits.reportsLoss && now - last > stallAfter)
            return lost(*m_device, playing);
        // Row 4.
        if (m_device->traits.bringsForward)
            return {.bringForward = m_device};
        // Row 5.
        return {};
    }
    case Phase::Paused:
        // Row 6.
        m_phase = Phase::Running;
        m_device->lastCallback = now.time_since_epoch().count();
        return {.resume = m_device};
    }
    return {};
}

auto AudioOutput::Life::stop() -> Then
{
    // Row 7.
    if (m_phase == Phase::Running && m_device->traits.bringsForward)
        return {.withdraw = m_device};
    // Row 8.
    return {};
}

auto AudioOutput::Life::openGives(Device &device, Clock::time_point now) -> Then
{
    expect({Phase::Opening}, "openGives");
    // Row 9: its server ended it as it was made; no sound to be had from it.
    if (device.reportedLost) {
        ++m_closing;
        return failOpen({.close = &device});
    }
    // Row 10.
    m_phase = Phase::Running;
    m_device = &device;
    device.live = true;
    device.lastCallback = now.time_since_epoch().count();
    return {.start = &device};
}

auto AudioOutput::Life::openRefused(unsigned closedBefore) -> Then
{
    expect({Phase::Opening}, "openRefused");
    // Row 11.
    if (m_closing > 0) {
        m_phase = Phase::OpenAfterClose;
        return {};
    }
    // Row 12.
    if (m_closed != closedBefore)
        return {.openAgain = true};
    // Row 13.
    return failOpen({});
}

auto AudioOutput::Life::deviceClosed() -> Then
{
    if (m_closing <= 0)
        qFatal("audio output: a device closed that was never retired");
    --m_closing;
    ++m_closed;
    // Row 15.
    if (m_phase != Phase::OpenAfterClose || m_closing > 0)
        return {};
    // Row 14.
    m_phase = Phase::Opening;
    return {.open = true};
}

auto AudioOutput::Life::lost(Device &device, bool playing) -> Then
{
    // Row 21.
    if (!device.live)
        return {};
    expect({Phase::Running, Phase::Paused}, "lost");
    // Rows 16 and 17.
    const Then then = retire(device);
    return playing ? beginOpen(then) : then;
}

auto AudioOutput::Life::quiet(Device &device, bool playing) -> Then
{
    // Row 21.
    if (!device.live)
        return {};
    expect({Phase::Running}, "quiet");
    // Row 18.
    if (playing)
        return {};
    // Row 20.
    if (!device.traits.pauses)
        return retire(device);
    // Row 19.
    m_phase = Phase::Paused;
    return {.pause = &device};
}

void AudioOutput::Life::expect(std::initializer_list<Phase> phases, const char *event) const
{
    if (std::ranges::find(phases, m_phase) == phases.end())
        qFatal("audio output: %s in phase %d, which none of its rows allows", event, int(m_phase));
}

auto AudioOutput::Life::beginOpen(Then then) -> Then
{
    m_phase = Phase::Opening;
    then.open = true;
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
