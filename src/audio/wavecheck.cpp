// Checks a would-be wave file's chunks and format from its header alone.
#include "wavecheck.h"

#include <QtEndian>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>

namespace {

constexpr int maxChannels = 8;  // what the converter takes
// SDL's resampler sizes its filter's padding as 512 × the rate in an int, and
// overflows beyond this.
constexpr std::uint32_t maxRate = INT_MAX / 512;
constexpr int maxChunks = 10000;  // the decoder gives up after as many
// The most of a fmt chunk any format reads: MS ADPCM's 22 bytes and its predictor
// coefficients, 256 pairs at most (a block names its pair in one byte).
constexpr std::uint32_t maxFormatBytes = 22 + 256 * 4;

std::uint16_t le16(const unsigned char *p)
{
    return qFromLittleEndian<quint16>(p);
}

std::uint32_t le32(const unsigned char *p)
{
    return qFromLittleEndian<quint32>(p);
}

bool isTag(const unsigned char *p, const char *tag)
{
    return std::memcmp(p, tag, 4) == 0;
}

// Checks the fmt chunk against the size of the data chunk; counts the frames the data
// will decode to (for ADPCM an upper bound) to keep the decoded sound within bounds.
// fmt holds the chunk's first fmtSize bytes, or maxFormatBytes of a longer one.
WaveFault checkFormat(const unsigned char *fmt, std::uint32_t fmtSize, std::uint32_t dataSize, WaveLayout &layout)
{
    if (fmtSize < 16)
        return WaveFault::Damaged;
    std::uint16_t tag = le16(fmt);
    const std::uint16_t channels = le16(fmt + 2);
    const std::uint32_t rate = le32(fmt + 4);
    const std::uint16_t blockAlign = le16(fmt + 12);
    const std::uint16_t bits = le16(fmt + 14);
    const std::uint16_t extraSize = fmtSize >= 18 ? le16(fmt + 16) : 0;

    if (tag == extensibleTag) {
        // The real tag is the first two bytes of a GUID whose other bytes are fixed.
        static const unsigned char guidTail[14] = {0, 0, 0, 0, 16, 0, 128, 0, 0, 170, 0, 56, 155, 113};
        if (fmtSize < 40 || extraSize < 22)
            return WaveFault::Damaged;
        if (std::memcmp(fmt + 26, guidTail, sizeof guidTail) != 0)
            return WaveFault::Unsupported;
        tag = le16(fmt + 24);
        if (tag == msAdpcmTag)  // its extensible layout is not defined anywhere
            return WaveFault::Unsupported;
    }
    // Other formats may leave fields zero; they are refused for their tag alone.
    if (tag != pcmTag && tag != floatTag && tag != aLawTag && tag != muLawTag && tag != msAdpcmTag
        && tag != imaAdpcmTag)
        return WaveFault::Unsupported;
    if (channels == 0 || rate == 0 || blockAlign == 0 || bits == 0)
        return WaveFault::Damaged;
    if (channels > maxChannels || rate > maxRate)
        return WaveFault::Unsupported;

    std::uint64_t frames = 0;
    const std::uint64_t blocks = (std::uint64_t(dataSize) + blockAlign - 1) / blockAlign;
    switch (tag) {
    case pcmTag:
    case floatTag:
        if (tag == pcmTag ? bits != 8 && bits != 16 && bits != 24 && bits != 32 : bits != 32)
            return WaveFault::Unsupported;
        if (blockAlign * 8u != std::uint32_t(channels) * bits)
            return blockAlign * 8u < std::uint32_t(channels) * bits ? WaveFault::Damaged : WaveFault::Unsupported;
        frames = dataSize / blockAlign;
        break;
    case aLawTag:
    case muLawTag:
        if (bits != 8)
            return WaveFault::Unsupported;
        if (blockAlign != channels)
            return WaveFault::Damaged;
        frames = dataSize / blockAlign;
        break;
    case msAdpcmTag: {
        // Each block: 7 header bytes per channel holding two frames, then 4-bit samples.
        // The fmt chunk carries at least 7 pairs of predictor coefficients.
        if (channels > 2 || bits != 4)
            return WaveFault::Unsupported;
        const std::uint32_t pairs = fmtSize >= 22 ? std::min(le16(fmt + 20), std::uint16_t(256)) : 0;
        if (blockAlign < 7u * channels || pairs < 7 || fmtSize < 22 + pairs * 4 || extraSize < 4 + pairs * 4)
            return WaveFault::Damaged;
        frames = blocks * ((blockAlign - 7u * channels) * 2 / channels + 2);
        break;
    }
    case imaAdpcmTag:
        // Each block: 4 header bytes per channel holding one frame, then 4-bit samples.
        if (bits != 4)
            return WaveFault::Unsupported;
        if (blockAlign < 4u * channels || blockAlign % 4 != 0)
            return WaveFault::Damaged;
        frames = blocks * ((blockAlign - 4u * channels) * 2 / channels + 1);
        break;
    }
    if (frames == 0)
        return WaveFault::Empty;
    layout.tag = tag;
    layout.channels = channels;
    layout.rate = rate;
    layout.bits = bits;
    layout.blockAlign = blockAlign;
    layout.frames = frames;
    // Decoded at the mixer's rate: frames * mixer rate / rate, no more than the longest cue.
    if (frames > std::uint64_t(maxCueSeconds) * rate)
        return WaveFault::TooLong;
    return WaveFault::None;
}

}  // namespace

WaveBytes::WaveBytes(std::span<const unsigned char> bytes)
    : m_bytes(bytes)
{
}

std::uint64_t WaveBytes::size() const
{
    return m_bytes.size();
}

bool WaveBytes::read(std::uint64_t offset, std::span<unsigned char> into)
{
    if (offset > m_bytes.size() || into.size() > m_bytes.size() - offset)
        return false;
    if (!into.empty())  // an empty span may hold no pointer at all
        std::memcpy(into.data(), m_bytes.data() + offset, into.size());
    return true;
}

WaveFault checkWave(WaveSource &source, WaveLayout *layout)
{
    const std::uint64_t size = source.size();
    if (size == 0)
        return WaveFault::Empty;
    unsigned char riff[12];
    const std::size_t riffSize = std::min<std::uint64_t>(size, sizeof riff);
    if (!source.read(0, {riff, riffSize}))
        return WaveFault::Unreadable;
    if (std::memcmp(riff, "RIFF", std::min<std::size_t>(riffSize, 4)) != 0)
        return WaveFault::NotWave;
    if (size < 12)
        return WaveFault::Truncated;
    if (!isTag(riff + 8, "WAVE"))
        return WaveFault::NotWave;

    // Chunks follow one another: a tag, a 32-bit length and the data, padded to an even
    // length. The RIFF length is not relied on, as writers often leave it wrong; the
    // first fmt chunk and the first data chunk count, as they do for the decoder. Only
    // the chunks' headers and the fmt chunk are read; the others are stepped over.
    std::vector<unsigned char> fmt;
    std::uint32_t fmtSize = 0;
    bool haveFmt = false;
    std::uint64_t at = 12;
    for (int chunk = 0; chunk < maxChunks; ++chunk) {
        unsigned char header[8];
        if (size - at < sizeof header)
            return WaveFault::Truncated;  // the file ends before the sound data
        if (!source.read(at, header))
            return WaveFault::Unreadable;
        const std::uint32_t length = le32(header + 4);
        const std::uint64_t body = at + sizeof header;
        const std::uint64_t present = size - body;
        if (isTag(header, "data")) {
            if (!haveFmt)
                return WaveFault::Damaged;
            // A writer that cannot go back to fill in the lengths, as one writing to a
            // pipe, leaves a guess there (0x7FFFF000, 0x80000000, 0xFFFFFFFF), and a file
            // cut short claims what it lost: the sound runs to the end of the file, as
            // other players read it. A sound cut before its first frame is a cut file.
            const auto dataSize = std::uint32_t(std::min<std::uint64_t>(length, present));
            WaveLayout found;
            WaveFault fault = checkFormat(fmt.data(), fmtSize, dataSize, found);
            if (fault == WaveFault::Empty && dataSize < length)
                fault = WaveFault::Truncated;
            if (fault == WaveFault::None && layout) {
                *layout = std::move(found);
                layout->dataOffset = body;
                layout->dataSize = dataSize;
                layout->format = std::move(fmt);
            }
            return fault;
        }
        if (length > present)
            return WaveFault::Truncated;  // a chunk before the sound runs past the end
        if (isTag(header, "fmt ") && !haveFmt) {
            fmt.resize(std::min(length, maxFormatBytes));
            if (!source.read(body, fmt))
                return WaveFault::Unreadable;
            fmtSize = length;
            haveFmt = true;
        }
        at = std::min(size, body + length + (length & 1));
    }
    return WaveFault::Damaged;
}
