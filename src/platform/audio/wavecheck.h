// Checks a would-be wave file's chunks and format before anything is decoded, so that a
// broken file is refused with its cause and nothing is allocated on the word of its header.
#pragma once

#include <span>

enum class WaveFault {
    None,
    Empty,        // no sound frames at all
    NotWave,      // not a RIFF file of form WAVE
    Truncated,    // ends inside a chunk, or before the sound data
    Damaged,      // fields that cannot be right, or chunks out of order
    Unsupported,  // a valid wave file in a format the decoder does not handle
    TooLong,      // more than a cue's longest sound
};

// The longest sound a cue may hold once decoded. It bounds what decoding can allocate
// (55 MiB) and how long it can take, whatever the file's rate or channels.
inline constexpr int maxCueSeconds = 10 * 60;

WaveFault checkWave(std::span<const unsigned char> bytes);
