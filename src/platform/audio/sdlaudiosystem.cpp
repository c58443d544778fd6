// The audio system over SDL: its default output device, its threads and its clock.
#include "sdlaudiosystem.h"

#include "audiooutput.h"

#include <SDL.h>

#include <memory>

struct SdlAudioSystem::Callback
{
    Fill fill;
    void *user;
};

// SDL hands bytes; the output fills samples, which are what SDL was asked for.
void SdlAudioSystem::callback(void *callback, unsigned char *stream, int bytes)
{
    const Callback &to = *static_cast<const Callback *>(callback);
    to.fill(to.user, reinterpret_cast<std::int16_t *>(stream), bytes / int(sizeof(std::int16_t)));
}

SdlAudioSystem::SdlAudioSystem()
{
    // SDL's audio brings up its event system, which would otherwise take SIGINT and
    // SIGTERM for events that nobody reads.
    SDL_SetHintWithPriority(SDL_HINT_NO_SIGNAL_HANDLERS, "1", SDL_HINT_OVERRIDE);
    // How the sound server names and files the stream, so that its volume is remembered.
    SDL_SetHint(SDL_HINT_APP_NAME, "Vormat");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Vormat");
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
}

AudioSystem::DeviceId SdlAudioSystem::open(Fill fill, void *user)
{
    // Not cached when it fails: a sound server that starts later is used then.
    if (!m_up)
        m_up = SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
    if (!m_up)
        return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = Mixer::rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = AudioOutput::bufferFrames;
    auto to = std::make_unique<Callback>(Callback{fill, user});
    wanted.callback = &SdlAudioSystem::callback;
    wanted.userdata = to.get();
    // No changes allowed: SDL converts if the hardware wants another format.
    const DeviceId device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0) {
        std::lock_guard lock(m_mutex);
        m_callbacks[device] = std::move(to);
    }
    return device;
}

void SdlAudioSystem::resume(DeviceId device)
{
    SDL_PauseAudioDevice(device, 0);
}

void SdlAudioSystem::close(DeviceId device)
{
    SDL_CloseAudioDevice(device);
    std::unique_ptr<Callback> released;
    std::lock_guard lock(m_mutex);
    if (const auto it = m_callbacks.find(device); it != m_callbacks.end()) {
        released = std::move(it->second);
        m_callbacks.erase(it);
    }
}

bool SdlAudioSystem::lost(DeviceId device)
{
    // Reads two flags; takes no lock, so it is safe inside the callback.
    return SDL_GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

bool SdlAudioSystem::post(std::function<void()> task)
{
    auto owned = std::make_unique<std::function<void()>>(std::move(task));
    // An SDL thread rather than a standard one: SDL frees its per-thread state only for
    // threads of its own.
    const auto run = [](void *task) {
        const std::unique_ptr<std::function<void()>> owned(static_cast<std::function<void()> *>(task));
        (*owned)();
        return 0;
    };
    SDL_Thread *thread = SDL_CreateThread(run, "audio", owned.get());
    if (!thread)
        return false;
    owned.release();
    SDL_DetachThread(thread);
    return true;
}

std::chrono::steady_clock::time_point SdlAudioSystem::now()
{
    return std::chrono::steady_clock::now();
}
