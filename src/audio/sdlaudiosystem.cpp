// The audio system over SDL, which is loaded by the first open.
#include "sdlaudiosystem.h"

#include "sdllibrary.h"

#include "audio/mixer.h"

#include <QLibrary>

#include <filesystem>
#include <system_error>

namespace {

// SDL keeps per-thread state (its error text) and frees it by itself only for threads
// it made: what it kept for the output's threads goes when each call returns.
struct ThreadStateCleanup
{
    ~ThreadStateCleanup()
    {
        if (const SdlLibrary *sdl = SdlLibrary::ifLoaded())
            sdl->TLSCleanup();
    }
};

// Whether the machine has a sound card to play on: without one ALSA has nothing to
// offer but a page of errors.
bool hasSoundCard()
{
    std::error_code error;
    for (const auto &entry : std::filesystem::directory_iterator("/dev/snd", error)) {
        const std::string name = entry.path().filename().string();
        if (name.starts_with("pcmC") && name.ends_with('p'))
            return true;
    }
    return false;
}

void ignoreAlsaError(const char *, int, const char *, int, const char *, ...) {}

// ALSA prints its complaints on the terminal; the game plays silently where the card
// cannot be had, and has nothing to say about it. SDL loads the same library.
void silenceAlsa()
{
    static const bool silenced = [] {
        using Handler = void (*)(const char *, int, const char *, int, const char *, ...);
        static QLibrary asound(QStringLiteral("libasound.so.2"));
        const auto setHandler = reinterpret_cast<int (*)(Handler)>(asound.resolve("snd_lib_error_set_handler"));
        return setHandler && setHandler(&ignoreAlsaError) == 0;
    }();
    (void)silenced;
}

}  // namespace

SdlAudioSystem::SdlAudioSystem(Driver driver)
    : m_driver(driver)
{
}

// SDL hands bytes; the source fills samples, which are what SDL was asked for.
void SdlAudioSystem::callback(void *source, unsigned char *stream, int bytes)
{
    static_cast<Source *>(source)->fill(reinterpret_cast<std::int16_t *>(stream), bytes / int(sizeof(std::int16_t)));
}

bool SdlAudioSystem::bringUp()
{
    if (m_up)
        return true;
    const SdlLibrary *sdl = SdlLibrary::get();
    if (!sdl)
        return false;
    const char *name = nullptr;
    if (m_driver == Driver::Alsa) {
        if (!hasSoundCard())
            return false;
        silenceAlsa();
        name = "alsa";
    }
    // Not cached when it fails: a sound card plugged in later is used then.
    m_up = sdl->AudioInit(name) == 0;
    return m_up;
}

void SdlAudioSystem::shutDownIfUnused()
{
    if (m_up && m_open.empty() && m_closing == 0) {
        SdlLibrary::ifLoaded()->AudioQuit();
        m_up = false;
    }
}

AudioSystem::DeviceId SdlAudioSystem::open(Source &source)
{
    const ThreadStateCleanup cleanup;
    std::lock_guard lock(m_mutex);
    if (!bringUp())
        return 0;
    SDL_AudioSpec wanted{};
    wanted.freq = Mixer::rate;
    wanted.format = AUDIO_S16SYS;
    wanted.channels = 1;
    wanted.samples = bufferFrames;
    wanted.callback = &SdlAudioSystem::callback;
    wanted.userdata = &source;
    // No changes allowed: SDL converts if the hardware wants another format.
    const DeviceId device = SdlLibrary::ifLoaded()->OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
    if (device != 0)
        m_open.insert(device);
    else
        shutDownIfUnused();
    return device;
}

// A device that is being closed, or was, is not touched: SDL may be shut down by then.
void SdlAudioSystem::resume(DeviceId device)
{
    const ThreadStateCleanup cleanup;
    std::lock_guard lock(m_mutex);
    if (m_open.contains(device))
        SdlLibrary::ifLoaded()->PauseAudioDevice(device, 0);
}

// The close itself may block for ever with a hung driver: outside the lock, so that
// other devices still open meanwhile.
void SdlAudioSystem::close(DeviceId device)
{
    const ThreadStateCleanup cleanup;
    {
        std::lock_guard lock(m_mutex);
        m_open.erase(device);
        ++m_closing;
    }
    SdlLibrary::ifLoaded()->CloseAudioDevice(device);
    std::lock_guard lock(m_mutex);
    --m_closing;
    shutDownIfUnused();
}

bool SdlAudioSystem::lost(DeviceId device)
{
    // Reads two flags; takes no lock, so it is safe while filling.
    return SdlLibrary::ifLoaded()->GetAudioDeviceStatus(device) == SDL_AUDIO_STOPPED;
}
