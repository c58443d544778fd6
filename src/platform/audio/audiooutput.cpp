// The one output device that all cues mix into.
//
// Locks, always taken in this order: SDL's device lock (held around the callback), then
// m_mutex, then the mixer's own.
#include "audiooutput.h"

#include <SDL.h>

#include <algorithm>

// One device from open to close. It lives on the stack of the thread that opens and
// closes it, which outlasts the device's own audio thread.
struct AudioOutput::Device
{
    explicit Device(AudioOutput &output) : output(output) {}

    AudioOutput &output;
    SDL_AudioDeviceID id = 0;
    // Only the callback touches these.
    bool live = true;  // false once retired: the callback then plays silence
    int silentBuffers = 0;
    // Guarded by the output's mutex.
    bool retired = false;
};

AudioOutput &AudioOutput::instance()
{
    static AudioOutput *const output = new AudioOutput;  // never destroyed, see the header
    return *output;
}

void AudioOutput::start()
{
    std::lock_guard lock(m_mutex);
    switch (m_state) {
    case State::Closed:
        // SDL's audio brings up its event system, which would otherwise take SIGINT and
        // SIGTERM for events that nobody reads. Hints are set here, on the GUI thread,
        // before any opening thread reads them.
        if (!m_hintsSet) {
            SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
            m_hintsSet = true;
        }
        // An SDL thread rather than a standard one: SDL frees its per-thread state
        // only for threads of its own.
        if (SDL_Thread *thread = SDL_CreateThread(&AudioOutput::runDevice, "audio device", this)) {
            SDL_DetachThread(thread);
            m_state = State::Opening;
        } else {
            m_state = State::Silent;
            m_mixer.finishAll();
        }
        break;
    case State::Silent:
        m_mixer.finishAll();
        break;
    case State::Opening:
    case State::Running:
        break;
    }
}

bool AudioOutput::isRunning() const
{
    std::lock_guard lock(m_mutex);
    return m_state == State::Opening || m_state == State::Running;
}

bool AudioOutput::isClosing() const
{
    std::lock_guard lock(m_mutex);
    return m_closing > 0;
}

int AudioOutput::runDevice(void *output)
{
    AudioOutput &self = *static_cast<AudioOutput *>(output);
    Device device(self);
    if (!self.open(device)) {
        std::lock_guard lock(self.m_mutex);
        // Voices set playing while the device was being opened have played, silently.
        self.m_state = State::Silent;
        self.m_mixer.finishAll();
        return 0;
    }
    {
        std::lock_guard lock(self.m_mutex);
        self.m_state = State::Running;
    }
    SDL_PauseAudioDevice(device.id, 0);

    // Sleeps, without waking, until the callback retires the device.
    {
        std::unique_lock lock(self.m_mutex);
        self.m_changed.wait(lock, [&device] { return device.retired; });
    }
    SDL_CloseAudioDevice(device.id);  // may block while the driver drains
    std::lock_guard lock(self.m_mutex);
    --self.m_closing;
    self.m_changed.notify_all();
    return 0;
}

bool AudioOutput::open(Device &device)
{
    static const bool initialised = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!initialised)
        return false;
    SDL_AudioSpec wanted{};
    wanted.freq = Mixer::rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferFrames;
    wanted.callback = fill;
    wanted.userdata = &device;
    // No changes allowed: SDL converts if the hardware wants another format.
    device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device.id != 0)
        return true;

    // Drivers with a single output (SDL's dummy and disk drivers among them) refuse a
    // second device while the last one is still closing: wait for that here, off the
    // GUI thread, and try once more.
    {
        std::unique_lock lock(m_mutex);
        if (m_closing == 0)
            return false;
        m_changed.wait(lock, [this] { return m_closing == 0; });
    }
    device.id = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    return device.id != 0;
}

void AudioOutput::fill(void *userdata, Uint8 *stream, int bytes)
{
    Device &device = *static_cast<Device *>(userdata);
    AudioOutput &self = device.output;
    auto *out = reinterpret_cast<std::int16_t *>(stream);
    const int frames = bytes / int(sizeof(std::int16_t));

    bool sounded = false;
    if (device.live) {
        sounded = self.m_mixer.mix(out, frames);
        device.silentBuffers = sounded ? 0 : device.silentBuffers + 1;
        if (device.silentBuffers >= idleBuffers)
            self.retireIfSilent(device);
    } else {
        std::fill_n(out, frames, std::int16_t(0));
    }
    if (const MixObserver observer = self.m_observer.load(std::memory_order_relaxed))
        observer(sounded, !device.live);
}

// On the audio thread. Retiring happens under the output's mutex, so a play racing
// with it either keeps this device (its voice is playing by the time of the check) or
// finds the output closed and opens a new one; a retired device never mixes again, so
// no voice is ever mixed by two devices.
void AudioOutput::retireIfSilent(Device &device)
{
    device.silentBuffers = 0;
    std::lock_guard lock(m_mutex);
    if (m_mixer.anyPlaying())
        return;  // set playing since the mix
    device.live = false;
    device.retired = true;
    m_state = State::Closed;
    ++m_closing;
    m_changed.notify_all();
}
