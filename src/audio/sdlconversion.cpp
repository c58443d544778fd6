// Converts a wave file's sound to the mixer's format through SDL, a piece of the file at
// a time: SDL's loader decodes each piece, and its stream changes the rate and mixes the
// channels down.
#include "sdlconversion.h"

#include "sdllibrary.h"
#include "wavecheck.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>
#include <memory>
#include <numeric>
#include <span>
#include <vector>

namespace {

// How much of the file is decoded at once.
constexpr std::size_t pieceBytes = 64 * 1024;
// The most handed to the stream at once: it allocates what it makes of a put before it
// is taken, several times the put's size.
constexpr std::size_t maxPutBytes = 256 * 1024;
constexpr std::size_t maxFrames = std::size_t(maxCueSeconds) * Mixer::rate;

// SDL's loader takes a whole file and decodes all of it at once. So that it decodes no
// more than a piece of the sound at a time, it is handed a file of its own for each
// piece: a header made again from the file's fmt chunk, then the piece. Pieces are whole
// blocks, and each block of a format here decodes on its own (an ADPCM block starts from
// the state in its header), so the pieces decode to what the whole sound would.
class PieceFile
{
public:
    PieceFile(const WaveLayout &layout, std::size_t pieceSize)
        : m_header(12 + 8 + (layout.format.size() + 1) / 2 * 2 + 8)
        , m_bytes(m_header + pieceSize)
    {
        unsigned char *p = m_bytes.data();
        std::memcpy(p, "RIFF\0\0\0\0WAVEfmt ", 16);
        qToLittleEndian<quint32>(quint32(layout.format.size()), p + 16);
        std::copy(layout.format.begin(), layout.format.end(), p + 20);
        std::memcpy(p + m_header - 8, "data", 4);
    }

    // Where a piece of that length goes.
    std::span<unsigned char> piece(std::uint32_t length)
    {
        qToLittleEndian<quint32>(quint32(m_header - 8 + length), m_bytes.data() + 4);
        qToLittleEndian<quint32>(length, m_bytes.data() + m_header - 4);
        m_length = length;
        return {m_bytes.data() + m_header, length};
    }

    SDL_RWops *open(const SdlLibrary &sdl) const
    {
        return sdl.RWFromConstMem(m_bytes.data(), int(m_header + m_length));
    }

private:
    const std::size_t m_header;
    std::vector<unsigned char> m_bytes;  // zeroed, so the fmt chunk's padding is too
    std::uint32_t m_length = 0;
};

// SDL's stream, fed in puts of its own sizes, its output taken into the sound.
//
// The stream resamples each put on its own: it starts the phase afresh at the put's first
// frame, keeps back the frames its filter needs after the put's end (512, or 512 at the
// mixer's rate when it lowers the rate) and makes the whole frames that fit. A put that
// ends between two output frames leaves a seam, heard as a tick in a tone. Puts of whole
// periods (the frames after which input and output frames line up again), the first one
// longer by what the stream keeps back, join without seams: the stream then makes what
// one put of the whole sound would. A rate whose period is too long for a put gets puts
// of a fixed size, and their seams.
class Stream
{
public:
    // Takes no more than limit frames.
    Stream(const SdlLibrary &sdl, Sound &sound, std::size_t limit)
        : m_sdl(sdl)
        , m_sound(sound)
        , m_stream(nullptr, sdl.FreeAudioStream)
        , m_limit(limit)
    {
    }

    bool isOpen() const { return m_stream != nullptr; }
    bool isFull() const { return m_done >= m_limit; }

    bool open(const SDL_AudioSpec &format)
    {
        m_stream.reset(m_sdl.NewAudioStream(format.format, format.channels, format.freq, AUDIO_S16SYS, 1, Mixer::rate));
        if (!m_stream)
            return false;
        m_format = format;
        m_frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
        const auto rate = std::uint64_t(format.freq);
        // About 16,384 frames out of each put, so that what it makes stays small (at a
        // low rate one frame of the file becomes many), and at least one frame in.
        const std::uint64_t wanted
                = std::clamp<std::uint64_t>(rate * 16384 / Mixer::rate, 1, maxPutBytes / m_frameBytes);
        const std::uint64_t period = rate / std::gcd(rate, std::uint64_t(Mixer::rate));
        std::uint64_t keptBack = 0;
        std::uint64_t frames = wanted;
        if (rate != Mixer::rate && period * m_frameBytes <= maxPutBytes) {
            keptBack = rate > Mixer::rate ? (512 * rate + Mixer::rate - 1) / Mixer::rate : 512;
            frames = std::max<std::uint64_t>(1, wanted / period) * period;
        }
        m_putBytes = std::size_t(frames) * m_frameBytes;
        m_staged.resize(std::size_t(frames + keptBack) * m_frameBytes);
        return true;
    }

    // Whole frames of the file's sound, or of silence after it.
    bool put(const Uint8 *data, std::size_t length)
    {
        while (length > 0 && !isFull()) {
            const std::size_t count = std::min(length, m_staged.size() - m_filled);
            std::memcpy(m_staged.data() + m_filled, data, count);
            m_filled += count;
            data += count;
            length -= count;
            if (m_filled == m_staged.size() && !putStaged())
                return false;
        }
        return true;
    }

    // The sound's own length, once all of it is put. When it resamples, the stream keeps
    // back frames even on a flush, so silence is fed after the sound to push them out,
    // and the result is cut to the sound's length.
    bool finish(std::size_t frames)
    {
        m_limit = std::min(m_limit, frames);
        const std::vector<Uint8> silence(m_putBytes, m_format.format == AUDIO_U8 ? 0x80 : 0);
        for (std::size_t padded = 0; padded < 8192 * m_frameBytes && !isFull(); padded += silence.size()) {
            if (!put(silence.data(), silence.size()))
                return false;
        }
        if (m_filled > 0 && !putStaged())
            return false;
        if (m_sdl.AudioStreamFlush(m_stream.get()) != 0 || !take())
            return false;
        m_sound.resize(std::min(m_done, m_limit));
        return true;
    }

private:
    bool putStaged()
    {
        if (m_sdl.AudioStreamPut(m_stream.get(), m_staged.data(), int(m_filled)) != 0)
            return false;
        m_filled = 0;
        m_staged.resize(m_putBytes);
        return take();
    }

    bool take()
    {
        if (isFull())
            return true;
        const int got = m_sdl.AudioStreamGet(m_stream.get(), m_sound.data() + m_done, int((m_limit - m_done) * 2));
        if (got < 0)
            return false;
        m_done += std::size_t(got) / 2;
        return true;
    }

    const SdlLibrary &m_sdl;
    Sound &m_sound;
    std::unique_ptr<SDL_AudioStream, decltype(SdlLibrary::FreeAudioStream)> m_stream;
    std::size_t m_limit;
    SDL_AudioSpec m_format{};
    std::size_t m_frameBytes = 0;
    std::size_t m_putBytes = 0;
    std::vector<Uint8> m_staged;
    std::size_t m_filled = 0;
    std::size_t m_done = 0;
};

}  // namespace

ConversionFault convertThroughSdl(const SdlLibrary &sdl, WaveSource &source, const WaveLayout &layout, Sound &sound)
{
    // Room for as much as the header allows; the sound's own length is known once every
    // piece is decoded, as ADPCM's last block may be cut short.
    const std::uint64_t most = layout.frames * Mixer::rate / layout.rate;
    if (most > maxFrames)
        return ConversionFault::Unconvertible;  // checkWave has ruled this out
    sound.resize(std::size_t(most));

    const auto blockBytes = std::size_t(layout.blockAlign);
    const std::size_t pieceSize = std::max<std::size_t>(1, pieceBytes / blockBytes) * blockBytes;
    PieceFile file(layout, std::min<std::size_t>(pieceSize, layout.dataSize));
    Stream stream(sdl, sound, std::size_t(most));
    std::uint64_t decodedFrames = 0;  // at the file's rate
    for (std::uint64_t at = 0; at < layout.dataSize && !stream.isFull(); at += pieceSize) {
        const std::span<unsigned char> piece
                = file.piece(std::uint32_t(std::min<std::uint64_t>(pieceSize, layout.dataSize - at)));
        if (!source.read(layout.dataOffset + at, piece))
            return ConversionFault::Unreadable;
        SDL_RWops *pieceSource = file.open(sdl);
        if (!pieceSource)
            return ConversionFault::Unconvertible;
        SDL_AudioSpec format;
        Uint8 *data = nullptr;
        Uint32 length = 0;
        // The checks passed, so what the loader still refuses lies in the details of a
        // format, such as ADPCM parameters that do not fit together.
        if (!sdl.LoadWAV_RW(pieceSource, 1, &format, &data, &length))
            return ConversionFault::Damaged;
        const std::unique_ptr<Uint8, decltype(sdl.FreeWAV)> decoded(data, sdl.FreeWAV);
        if (!stream.isOpen() && !stream.open(format))
            return ConversionFault::Unconvertible;
        const Uint32 frameBytes = SDL_AUDIO_BITSIZE(format.format) / 8 * format.channels;
        decodedFrames += length / frameBytes;
        if (!stream.put(data, length / frameBytes * frameBytes))
            return ConversionFault::Unconvertible;
    }
    if (!stream.isOpen()) {
        sound.clear();  // nothing decoded: an empty sound
        return ConversionFault::None;
    }
    if (!stream.finish(std::size_t(decodedFrames * Mixer::rate / layout.rate)))
        return ConversionFault::Unconvertible;
    return ConversionFault::None;
}
