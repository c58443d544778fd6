// The audio system over SDL, which is loaded by the first open.
#include "sdlaudiosystem.h"

#include "audiooutput.h"
#include "sdllibrary.h"

#include <system_error>
#include <thread>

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

SdlAudioSystem::SdlAudioSystem() = default;
SdlAudioSystem::~SdlAudioSystem() = default;

AudioSystem::DeviceId SdlAudioSystem::open(Fill fill, void *user)
{
    const SdlLibrary *sdl = SdlLibrary::get();
    if (!sdl)
        return 0;
    // Not cached when it fails: a sound server that starts later is used then.
    if (!m_up)
        m_up = sdl->InitSubSystem(SDL_INIT_AUDIO) == 0;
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
    const DeviceId device = sdl->OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0) {
        std::lock_guard lock(m_mutex);
        m_callbacks[device] = std::move(to);
    }
    return device;
}

// A device exists only once SDL is loaded, so these need not load it.
void SdlAudioSystem::resume(DeviceId device)
{
    SdlLibrary::ifLoaded()->PauseAudioDevice(device, 0);
}

void SdlAudioSystem::close(DeviceId device)
{
    SdlLibrary::ifLoaded()->CloseAudioDevice(device);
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
    return SdlLibrary::ifLoaded()->GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}

bool SdlAudioSystem::post(std::function<void()> task)
{
    try {
        std::thread([task = std::move(task)] {
            task();
            // SDL keeps per-thread state (its error text) and frees it by itself only
            // for threads it made.
            if (const SdlLibrary *sdl = SdlLibrary::ifLoaded())
                sdl->TLSCleanup();
        }).detach();
        return true;
    } catch (const std::system_error &) {
        return false;
    }
}

std::chrono::steady_clock::time_point SdlAudioSystem::now()
{
    return std::chrono::steady_clock::now();
}
