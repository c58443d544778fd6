// SDL, loaded when sound first needs it rather than with the program.
#include "sdllibrary.h"

#include <QLibrary>

#include <atomic>
#include <mutex>

namespace {

#if defined(Q_OS_WIN)
constexpr const char *fileName = "SDL2";
#elif defined(Q_OS_MACOS)
constexpr const char *fileName = "libSDL2-2.0.0.dylib";
#else
constexpr const char *fileName = "libSDL2-2.0.so.0";
#endif

std::atomic<const SdlLibrary *> loaded{nullptr};

template<typename Function>
bool resolve(QLibrary &library, Function &function, const char *name)
{
    function = reinterpret_cast<Function>(library.resolve(name));
    return function != nullptr;
}

const SdlLibrary *load()
{
    // Never unloaded: its threads may still run at exit.
    static QLibrary library(QString::fromLatin1(fileName));
    static SdlLibrary sdl;
    if (!library.load())
        return nullptr;
    decltype(&SDL_SetHintWithPriority) setHint = nullptr;
    const bool complete
            = resolve(library, setHint, "SDL_SetHintWithPriority") && resolve(library, sdl.AudioInit, "SDL_AudioInit")
              && resolve(library, sdl.AudioQuit, "SDL_AudioQuit")
              && resolve(library, sdl.OpenAudioDevice, "SDL_OpenAudioDevice")
              && resolve(library, sdl.PauseAudioDevice, "SDL_PauseAudioDevice")
              && resolve(library, sdl.CloseAudioDevice, "SDL_CloseAudioDevice")
              && resolve(library, sdl.GetAudioDeviceStatus, "SDL_GetAudioDeviceStatus")
              && resolve(library, sdl.TLSCleanup, "SDL_TLSCleanup")
              && resolve(library, sdl.RWFromConstMem, "SDL_RWFromConstMem")
              && resolve(library, sdl.LoadWAV_RW, "SDL_LoadWAV_RW") && resolve(library, sdl.FreeWAV, "SDL_FreeWAV")
              && resolve(library, sdl.NewAudioStream, "SDL_NewAudioStream")
              && resolve(library, sdl.AudioStreamPut, "SDL_AudioStreamPut")
              && resolve(library, sdl.AudioStreamGet, "SDL_AudioStreamGet")
              && resolve(library, sdl.AudioStreamFlush, "SDL_AudioStreamFlush")
              && resolve(library, sdl.FreeAudioStream, "SDL_FreeAudioStream");
    if (!complete)
        return nullptr;

    // Hints are read when SDL comes up and when it loads a wave file; setting them is
    // not thread-safe, so it is done once, here, before anything else calls SDL.
    const auto hint = [setHint](const char *name, const char *value) { setHint(name, value, SDL_HINT_OVERRIDE); };
    // How the sound server names and files the stream, so that its volume is remembered.
    hint(SDL_HINT_APP_NAME, "Vormat");
    hint(SDL_HINT_AUDIO_DEVICE_STREAM_NAME, "Vormat");
    hint(SDL_HINT_AUDIO_DEVICE_STREAM_ROLE, "game");
    // The wave loader reads these from the environment otherwise; pinned, it walks the
    // chunks as checkWave does, whatever the environment holds.
    hint(SDL_HINT_WAVE_RIFF_CHUNK_SIZE, "maximum");
    hint(SDL_HINT_WAVE_TRUNCATION, "dropframe");
    hint(SDL_HINT_WAVE_FACT_CHUNK, "ignore");
    return &sdl;
}

}  // namespace

const SdlLibrary *SdlLibrary::get()
{
    static std::once_flag once;
    std::call_once(once, [] { loaded.store(load()); });
    return loaded.load();
}

const SdlLibrary *SdlLibrary::ifLoaded()
{
    return loaded.load();
}
