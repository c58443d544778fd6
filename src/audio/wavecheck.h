// Checks a would-be wave file's chunks and format from its header alone, before any sound
// is read, so that a broken or too costly file is refused with its cause and nothing is
// allocated or read on the word of its header.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

enum class WaveFault {
    None,
    Empty,        // no sound frames at all
    NotWave,      // not a RIFF file of form WAVE
    Truncated,    // ends inside the header: a chunk before the sound, or before the first frame
    Damaged,      // fields that cannot be right, or chunks out of order
    Unsupported,  // a valid wave file in a format the decoder does not handle
    TooLong,      // more than a cue's longest sound
    Unreadable,   // the bytes could not be read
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

// Where a wave file's bytes come from, a piece at a time, so that neither the check nor
// the decoder holds more of a file than the piece it works on.
class WaveSource
{
public:
    virtual ~WaveSource() = default;
    virtual std::uint64_t size() const = 0;
    // Fills `into` from `offset`, which the caller keeps within size(); false if that
    // cannot be read whole (a disk error, a file cut short since it was opened).
    virtual bool read(std::uint64_t offset, std::span<unsigned char> into) = 0;
};

// A file already in memory.
class WaveBytes : public WaveSource
{
public:
    explicit WaveBytes(std::span<const unsigned char> bytes);
    std::uint64_t size() const override;
    bool read(std::uint64_t offset, std::span<unsigned char> into) override;

private:
    std::span<const unsigned char> m_bytes;
};

// What a file that passes the check holds, as far as a decoder needs it.
struct WaveLayout
{
    int tag = 0;  // a WaveTag, the real one for an extensible header
    int channels = 0;
    std::uint32_t rate = 0;
    int bits = 0;
    int blockAlign = 0;
    // The sound: the data chunk's body, up to the end of the file where its length runs
    // past it, and the frames it holds at the file's rate (for ADPCM an upper bound).
    std::uint64_t dataOffset = 0;
    std::uint32_t dataSize = 0;
    std::uint64_t frames = 0;
    // The fmt chunk's body, as far as any format reads it, for a decoder that is handed
    // the header again.
    std::vector<unsigned char> format;
};

// Reads only the chunks' headers and the fmt chunk; fills layout, if given, when the
// file passes.
WaveFault checkWave(WaveSource &source, WaveLayout *layout = nullptr);
