// The output over this machine's sound, made once and never destroyed.
#include "audio/desktopaudio.h"

#include "choosingaudiosystem.h"

#include "audio/audiooutput.h"

AudioOutput &desktopAudioOutput()
{
    // Never destroyed, see the header.
    static AudioOutput *const output = new AudioOutput(ChoosingAudioSystem::forThisMachine());
    return *output;
}
