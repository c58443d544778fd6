// Reads a whole wave file and decodes it into the mixer's format.
#include "wavedecoder.h"

#include "wavecheck.h"

#include "platform/error.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "sdllibrary.h"

#ifdef Q_OS_UNIX
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <vector>

namespace {

// A file beyond this is refused before anything is read: it bounds the memory that
// reading and decoding take. Ten minutes of 48 kHz stereo in 32-bit samples fit.
constexpr qint64 maxFileBytes = 256 * 1024 * 1024;
constexpr std::size_t maxFrames = std::size_t(maxCueSeconds) * Mixer::rate;

[[noreturn]] void unknownError()
{
    throw PlatformError("Unknown error code");
}

// What can be wrong with a file, in sentences translated through Qt into the user's
// language where the program has it; %1 is the file's name.
const char *const notFound = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" was not found.");
const char *const unreadable = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" cannot be read.");
const char *const empty = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" is empty.");
const char *const notWave = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" is not a wave file.");
const char *const truncated = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" is truncated.");
const char *const damaged = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" is damaged.");
const char *const unsupported
        = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" uses a wave format that is not supported.");
const char *const tooLong = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" is too long for a sound cue.");
const char *const tooLarge = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" is too large.");
// Other rates and formats are converted by SDL, which may be missing.
const char *const unconvertible
        = QT_TRANSLATE_NOOP("WaveDecoder", "The sound file \"%1\" cannot be converted to the game's sound format.");

[[noreturn]] void refuse(const QString &fileName, const char *sentence)
{
    throw PlatformError(QCoreApplication::translate("WaveDecoder", sentence).arg(fileName).toStdString());
}

[[noreturn]] void refuse(const QString &fileName, WaveFault fault)
{
    switch (fault) {
    case WaveFault::Empty:
        refuse(fileName, empty);
    case WaveFault::NotWave:
        refuse(fileName, notWave);
    case WaveFault::Truncated:
        refuse(fileName, truncated);
    case WaveFault::Damaged:
        refuse(fileName, damaged);
    case WaveFault::Unsupported:
        refuse(fileName, unsupported);
    case WaveFault::TooLong:
        refuse(fileName, tooLong);
    case WaveFault::None:
        break;
    }
    unknownError();
}

// Opened first and checked after, on the descriptor, so that nothing swapped in between
// is read; non-blocking, so that a pipe does not wait for a writer.
QByteArray readWholeFile(const QString &fileName)
{
#ifdef Q_OS_UNIX
    const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        refuse(fileName, errno == ENOENT ? notFound : unreadable);
    QFile file;
    // Only a regular file: anything else may never end, or never begin.
    struct stat status;
    if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
        || !file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        refuse(fileName, unreadable);
    }
#else
    const QFileInfo info(fileName);
    if (!info.exists())
        refuse(fileName, notFound);
    QFile file(fileName);
    if (!info.isFile() || !file.open(QIODevice::ReadOnly))
        refuse(fileName, unreadable);
#endif
    const qint64 size = file.size();
    if (size == 0)
        refuse(fileName, WaveFault::Empty);
    if (size > maxFileBytes)
        refuse(fileName, tooLarge);
    QByteArray bytes = file.read(size);
    if (bytes.size() != size)
        refuse(fileName, unreadable);
    return bytes;
}

// Converts decoded samples to the mixer's format a slice at a time. Each slice is sized
// so that what the converter makes of it stays small (at a low rate one frame of the
// file becomes many), as the converter allocates its whole output before it is taken.
// When it resamples, SDL's stream keeps back the last few thousand frames even on a
// flush, so silence is fed after the sound to push them out, and the result is cut to
// the sound's own length.
void convert(const SdlLibrary &sdl, const SDL_AudioSpec &audioSpec, const Uint8 *data, Uint32 length, Sound &sound,
             const QString &fileName)
{
    const std::unique_ptr<SDL_AudioStream, decltype(sdl.FreeAudioStream)> stream(
            sdl.NewAudioStream(audioSpec.format, audioSpec.channels, audioSpec.freq, AUDIO_S16SYS, 1, Mixer::rate),
            sdl.FreeAudioStream);
    if (!stream)
        refuse(fileName, unconvertible);

    const Uint32 frameBytes = SDL_AUDIO_BITSIZE(audioSpec.format) / 8 * audioSpec.channels;
    const std::size_t frames = std::uint64_t(length / frameBytes) * Mixer::rate / Uint32(audioSpec.freq);
    if (frames > maxFrames)
        unknownError();  // checkWave has ruled this out
    sound.resize(frames);
    std::size_t done = 0;

    const auto take = [&] {
        if (done == frames)
            return;
        const int got = sdl.AudioStreamGet(stream.get(), sound.data() + done, int((frames - done) * 2));
        if (got < 0)
            refuse(fileName, unconvertible);
        done += std::size_t(got) / 2;
    };
    const auto put = [&](const Uint8 *from, Uint32 size) {
        if (sdl.AudioStreamPut(stream.get(), from, int(size)) != 0)
            refuse(fileName, unconvertible);
        take();
    };

    // About 16,384 frames out of each slice, and at least one frame in.
    const std::uint64_t sliceFrames
            = std::clamp<std::uint64_t>(std::uint64_t(audioSpec.freq) * 16384 / Mixer::rate, 1, 65536 / frameBytes);
    const Uint32 slice = Uint32(sliceFrames) * frameBytes;
    for (Uint32 at = 0; at < length && done < frames; at += slice)
        put(data + at, std::min(slice, length - at));
    const std::vector<Uint8> silence(slice, audioSpec.format == AUDIO_U8 ? 0x80 : 0);
    for (Uint32 padded = 0; padded < 8192 * frameBytes && done < frames; padded += slice)
        put(silence.data(), slice);
    if (sdl.AudioStreamFlush(stream.get()) != 0)
        refuse(fileName, unconvertible);
    take();
    sound.resize(done);
}

// Samples already at the mixer's rate, in a format read directly: decoded here, so that
// SDL is not loaded for them. checkWave has let through only the sample sizes that
// decodePlain reads.
bool isPlain(const WaveLayout &layout)
{
    return layout.rate == Mixer::rate && (layout.tag == pcmTag || layout.tag == floatTag);
}

// One sample as 16 bits, for each sample format read directly; floats are clipped
// to full scale.
std::int32_t unsigned8(const unsigned char *p)
{
    return (p[0] - 128) * 256;
}

std::int32_t signed16(const unsigned char *p)
{
    return qFromLittleEndian<qint16>(p);
}

// The top 16 of 24 bits.
std::int32_t signed24(const unsigned char *p)
{
    return qFromLittleEndian<qint16>(p + 1);
}

std::int32_t signed32(const unsigned char *p)
{
    return qFromLittleEndian<qint32>(p) >> 16;
}

std::int32_t float32(const unsigned char *p)
{
    const float value = qFromLittleEndian<float>(p);
    if (!(value > -1.0f))  // and NaN
        return value < 0 ? -32767 : 0;
    return value < 1.0f ? std::int32_t(value * 32767.0f) : 32767;
}

// The channels of each frame averaged; a partial frame at the end is dropped. The
// sample format is fixed per file, so the loops are made for it: checkWave has let
// through only frames of exactly `channels` samples of Bytes each.
template<int Bytes, std::int32_t (*sample)(const unsigned char *)>
void decodeFrames(const WaveLayout &layout, Sound &sound)
{
    const int channels = layout.channels;
    const std::size_t frames = layout.data.size() / std::size_t(layout.blockAlign);
    const unsigned char *in = layout.data.data();
    sound.resize(frames);
    std::int16_t *out = sound.data();
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = std::int16_t(sample(in + i * Bytes));
        return;
    }
    for (std::size_t i = 0; i < frames; ++i, in += layout.blockAlign) {
        std::int64_t sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += sample(in + channel * Bytes);
        out[i] = std::int16_t(sum / channels);
    }
}

void decodePlain(const WaveLayout &layout, Sound &sound)
{
    if (layout.tag == floatTag)
        return decodeFrames<4, float32>(layout, sound);
    switch (layout.bits) {
    case 8:
        return decodeFrames<1, unsigned8>(layout, sound);
    case 16:
        return decodeFrames<2, signed16>(layout, sound);
    case 24:
        return decodeFrames<3, signed24>(layout, sound);
    default:
        return decodeFrames<4, signed32>(layout, sound);
    }
}

}  // namespace

std::shared_ptr<const Sound> decodeWave(const QString &fileName)
{
    const QByteArray bytes = readWholeFile(fileName);
    return decodeWave({reinterpret_cast<const unsigned char *>(bytes.constData()), std::size_t(bytes.size())},
                      fileName);
}

std::shared_ptr<const Sound> decodeWave(std::span<const unsigned char> bytes, const QString &fileName)
{
    if (bytes.size() > std::size_t(maxFileBytes))
        refuse(fileName, tooLarge);
    WaveLayout layout;
    const WaveFault fault = checkWave(bytes, &layout);
    if (fault != WaveFault::None)
        refuse(fileName, fault);

    auto sound = std::make_shared<Sound>();
    if (isPlain(layout)) {
        decodePlain(layout, *sound);
        return sound;
    }

    const SdlLibrary *sdl = SdlLibrary::get();
    if (!sdl)
        refuse(fileName, unconvertible);
    SDL_RWops *source = sdl->RWFromConstMem(bytes.data(), int(bytes.size()));
    if (!source)
        refuse(fileName, unconvertible);
    SDL_AudioSpec audioSpec;
    Uint8 *data = nullptr;
    Uint32 length = 0;
    // The checks above passed, so what the loader still refuses lies in the details
    // of a format, such as ADPCM parameters that do not fit together.
    if (!sdl->LoadWAV_RW(source, 1, &audioSpec, &data, &length))
        refuse(fileName, WaveFault::Damaged);
    const std::unique_ptr<Uint8, decltype(sdl->FreeWAV)> decoded(data, sdl->FreeWAV);

    convert(*sdl, audioSpec, data, length, *sound, fileName);
    if (sound->empty())
        refuse(fileName, WaveFault::Empty);
    return sound;
}
