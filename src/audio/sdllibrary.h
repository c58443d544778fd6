// SDL, loaded when sound first needs it rather than with the program: it brings the
// sound servers' client libraries and their codecs, which start-up has no use for.
#pragma once

#include <SDL.h>

struct SdlLibrary
{
    // Loads SDL once, sets the hints every user of it relies on, and resolves what the
    // audio layer calls. Null if SDL or any of these cannot be had. Any thread.
    static const SdlLibrary *get();
    // The same, but never loads: null until get() has succeeded.
    static const SdlLibrary *ifLoaded();

    decltype(&SDL_AudioInit) AudioInit;
    decltype(&SDL_AudioQuit) AudioQuit;
    decltype(&SDL_OpenAudioDevice) OpenAudioDevice;
    decltype(&SDL_PauseAudioDevice) PauseAudioDevice;
    decltype(&SDL_CloseAudioDevice) CloseAudioDevice;
    decltype(&SDL_GetAudioDeviceStatus) GetAudioDeviceStatus;
    decltype(&SDL_TLSCleanup) TLSCleanup;

    decltype(&SDL_RWFromConstMem) RWFromConstMem;
    decltype(&SDL_LoadWAV_RW) LoadWAV_RW;
    decltype(&SDL_FreeWAV) FreeWAV;
    decltype(&SDL_NewAudioStream) NewAudioStream;
    decltype(&SDL_AudioStreamPut) AudioStreamPut;
    decltype(&SDL_AudioStreamGet) AudioStreamGet;
    decltype(&SDL_AudioStreamFlush) AudioStreamFlush;
    decltype(&SDL_FreeAudioStream) FreeAudioStream;
};
