// Reads a wave file a piece at a time and decodes it into the mixer's format.
#include "wavedecoder.h"

#include "wavecheck.h"

#include "platform/error.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include "sdlconversion.h"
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

// A file beyond this is refused before anything is read: it bounds how long reading
// takes. Ten minutes of 48 kHz stereo in 32-bit samples fit.
constexpr std::uint64_t maxFileBytes = 256 * 1024 * 1024;
// How much of the file is read at once, for the samples decoded here.
constexpr std::size_t pieceBytes = 64 * 1024;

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
    case WaveFault::Unreadable:
        refuse(fileName, unreadable);
    case WaveFault::None:
        break;
    }
    unknownError();
}

// A file on disk, read at the offsets asked. Opened first and checked after, on the
// descriptor, so that nothing swapped in between is read; non-blocking, so that a pipe
// does not wait for a writer. Its size is taken once: a file that shrinks while it is
// read fails a read, and one that grows is read as it was.
class WaveFile final : public WaveSource
{
public:
    explicit WaveFile(const QString &fileName)
    {
#ifdef Q_OS_UNIX
        const int fd = ::open(QFile::encodeName(fileName).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            refuse(fileName, errno == ENOENT ? notFound : unreadable);
        // Only a regular file: anything else may never end, or never begin.
        struct stat status;
        if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)
            || !m_file.open(fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
            ::close(fd);
            refuse(fileName, unreadable);
        }
#else
        const QFileInfo info(fileName);
        if (!info.exists())
            refuse(fileName, notFound);
        m_file.setFileName(fileName);
        if (!info.isFile() || !m_file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
            refuse(fileName, unreadable);
#endif
        m_size = std::uint64_t(std::max<qint64>(m_file.size(), 0));
    }

    std::uint64_t size() const override
    {
        return m_size;
    }

    bool read(std::uint64_t offset, std::span<unsigned char> into) override
    {
        const auto length = qint64(into.size());
        return m_file.seek(qint64(offset)) && m_file.read(reinterpret_cast<char *>(into.data()), length) == length;
    }

private:
    QFile m_file;
    std::uint64_t m_size = 0;
};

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

// Whole frames into as many samples, the channels of each averaged. The sample format
// is fixed per file, so the loops are made for it: checkWave has let through only
// frames of exactly `channels` samples of Bytes each.
using FrameDecoder = void (*)(const unsigned char *in, std::size_t frames, int channels, std::int16_t *out);

template<int Bytes, std::int32_t (*sample)(const unsigned char *)>
void decodeFrames(const unsigned char *in, std::size_t frames, int channels, std::int16_t *out)
{
    if (channels == 1) {
        for (std::size_t i = 0; i < frames; ++i)
            out[i] = std::int16_t(sample(in + i * Bytes));
        return;
    }
    for (std::size_t i = 0; i < frames; ++i, in += std::size_t(channels) * Bytes) {
        std::int64_t sum = 0;
        for (int channel = 0; channel < channels; ++channel)
            sum += sample(in + channel * Bytes);
        out[i] = std::int16_t(sum / channels);
    }
}

FrameDecoder frameDecoder(const WaveLayout &layout)
{
    if (layout.tag == floatTag)
        return decodeFrames<4, float32>;
    switch (layout.bits) {
    case 8:
        return decodeFrames<1, unsigned8>;
    case 16:
        return decodeFrames<2, signed16>;
    case 24:
        return decodeFrames<3, signed24>;
    default:
        return decodeFrames<4, signed32>;
    }
}

// Decodes the data a piece of whole frames at a time; a partial frame at the end is dropped.
void decodePlain(WaveSource &source, const WaveLayout &layout, Sound &sound, const QString &fileName)
{
    const FrameDecoder decode = frameDecoder(layout);
    const auto frameBytes = std::size_t(layout.blockAlign);
    const std::size_t frames = layout.dataSize / frameBytes;
    const std::size_t pieceFrames = std::max<std::size_t>(1, pieceBytes / frameBytes);
    std::vector<unsigned char> piece(std::min(frames, pieceFrames) * frameBytes);
    sound.resize(frames);
    for (std::size_t done = 0; done < frames;) {
        const std::size_t count = std::min(pieceFrames, frames - done);
        if (!source.read(layout.dataOffset + done * frameBytes, {piece.data(), count * frameBytes}))
            refuse(fileName, unreadable);
        decode(piece.data(), count, layout.channels, sound.data() + done);
        done += count;
    }
}

}  // namespace

std::shared_ptr<const Sound> decodeWave(const QString &fileName)
{
    WaveFile file(fileName);
    return decodeWave(file, fileName);
}

std::shared_ptr<const Sound> decodeWave(std::span<const unsigned char> bytes, const QString &fileName)
{
    WaveBytes source(bytes);
    return decodeWave(source, fileName);
}

std::shared_ptr<const Sound> decodeWave(WaveSource &source, const QString &fileName)
{
    if (source.size() > maxFileBytes)
        refuse(fileName, tooLarge);
    WaveLayout layout;
    const WaveFault fault = checkWave(source, &layout);
    if (fault != WaveFault::None)
        refuse(fileName, fault);

    auto sound = std::make_shared<Sound>();
    if (isPlain(layout)) {
        decodePlain(source, layout, *sound, fileName);
        return sound;
    }
    const SdlLibrary *sdl = SdlLibrary::get();
    if (!sdl)
        refuse(fileName, unconvertible);
    switch (convertThroughSdl(*sdl, source, layout, *sound)) {
    case ConversionFault::None:
        break;
    case ConversionFault::Unreadable:
        refuse(fileName, unreadable);
    case ConversionFault::Damaged:
        refuse(fileName, WaveFault::Damaged);
    case ConversionFault::Unconvertible:
        refuse(fileName, unconvertible);
    }
    if (sound->empty())
        refuse(fileName, WaveFault::Empty);
    return sound;
}
