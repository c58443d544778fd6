// Checks a would-be wave file's chunks and format before anything is decoded, so that a
// broken file is refused with its cause and nothing is allocated on the word of its header.
#pragma once

#include <cstdint>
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

// Format tags the decoder handles.
enum WaveTag : std::uint16_t {
    pcmTag = 0x0001,
    msAdpcmTag = 0x0002,
    floatTag = 0x0003,
    aLawTag = 0x0006,
    muLawTag = 0x0007,
    imaAdpcmTag = 0x0011,
    extensibleTag = 0xFFFE,
};

// The longest sound a cue may hold once decoded. It bounds what decoding can allocate
// (55 MiB) and how long it can take, whatever the file's rate or channels.
inline constexpr int maxCueSeconds = 10 * 60;

// What a file that passes the check holds, as far as a plain decoder needs it.
struct WaveLayout
{
    int tag = 0;  // a WaveTag, the real one for an extensible header
    int channels = 0;
    std::uint32_t rate = 0;
    int bits = 0;
    int blockAlign = 0;
    std::span<const unsigned char> data;  // the data chunk's body
};

// Fills layout, if given, when the file passes.
WaveFault checkWave(std::span<const unsigned char> bytes, WaveLayout *layout = nullptr);
