// Converts a wave file's sound to the mixer's format through SDL, a piece of the file at
// a time: for the rates and encodings the decoder does not read itself.
#pragma once

#include "audio/mixer.h"

struct SdlLibrary;
class WaveSource;
struct WaveLayout;

enum class ConversionFault {
    None,
    Unreadable,     // a piece of the file could not be read
    Damaged,        // SDL's loader refused the format's details
    Unconvertible,  // SDL could not convert it
};

// Fills sound with the layout's sound, cut to its own length; costs the sound and a few
// pieces of the file besides. The layout is one checkWave passed.
ConversionFault convertThroughSdl(const SdlLibrary &sdl, WaveSource &source, const WaveLayout &layout, Sound &sound);
