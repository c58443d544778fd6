// The audio system over SDL, which is loaded by the first open.
#include "audio/sdlaudiosystem.h"

#include "audio/audiooutput.h"
#include "audio/sdllibrary.h"

#include <system_error>
#include <thread>

// SDL hands bytes; the source fills samples, which are what SDL was asked for.
void SdlAudioSystem::callback(void *source, unsigned char *stream, int bytes)
{
    static_cast<Source *>(source)->fill(reinterpret_cast<std::int16_t *>(stream), bytes / int(sizeof(std::int16_t)));
}

AudioSystem::DeviceId SdlAudioSystem::open(Source &source)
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
    wanted.callback = &SdlAudioSystem::callback;
    wanted.userdata = &source;
    // No changes allowed: SDL converts if the hardware wants another format.
    return sdl->OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
}

// A device exists only once SDL is loaded, so these need not load it. An id that SDL
// no longer knows is refused by SDL.
void SdlAudioSystem::resume(DeviceId device)
{
    SdlLibrary::ifLoaded()->PauseAudioDevice(device, 0);
}

void SdlAudioSystem::close(DeviceId device)
{
    SdlLibrary::ifLoaded()->CloseAudioDevice(device);
}

bool SdlAudioSystem::lost(DeviceId device)
{
    // Reads two flags; takes no lock, so it is safe while filling.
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
