// The output over this machine's sound, made once and never destroyed.
#include "audio/desktopaudio.h"

#include "pulseaudiosystem.h"
#include "sdlaudiosystem.h"

#include "audio/audiooutput.h"

#include <QtGlobal>

namespace {

// The sound systems a machine has, preferred first, never destroyed. On Linux the
// desktop's sound server, and where none is there, SDL on ALSA (a sound card played
// directly); SDL elsewhere, and wherever the user has asked SDL for a driver of theirs
// (SDL_AUDIODRIVER).
std::vector<AudioSystem *> forThisMachine()
{
#ifdef Q_OS_LINUX
    // A user who names an SDL driver wants SDL, and so do the tests that choose SDL's
    // dummy or disk driver this way. Otherwise SDL is asked only for what the sound
    // server's path cannot reach: SDL's own drivers for PulseAudio and PipeWire would
    // meet the same server, and some server states crash them; and on a desktop, ALSA's
    // default device is the sound server too (ALSA's PulseAudio plugin), so SDL on ALSA
    // comes after it.
    if (qEnvironmentVariableIsEmpty("SDL_AUDIODRIVER"))
        return {new PulseAudioSystem, new SdlAudioSystem(SdlAudioSystem::Driver::Alsa)};
#endif
    return {new SdlAudioSystem(SdlAudioSystem::Driver::Default)};
}

}  // namespace

AudioOutput &desktopAudioOutput()
{
    // Never destroyed, see the header.
    static AudioOutput *const output = new AudioOutput(forThisMachine());
    return *output;
}
