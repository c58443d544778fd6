// Decoding wave files into the mixer's format, and refusing broken ones with their cause.
// Runs with an audio driver that does not exist: decoding must not need a device. Built
// twice: the unit test takes the files the decoder reads itself, tst_wavedecoder_sdl
// those that SDL converts (sdlside.h).
#include "scriptedaudiosystem.h"
#include "sdlside.h"
#include "wavecheck.h"
#include "wavedecoder.h"
#include "wavefixtures.h"

#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "platform/error.h"

#include <QtTest>

#include <atomic>
#include <climits>
#include <cmath>
#include <thread>

#include <sys/fsuid.h>
#include <sys/stat.h>
#include <unistd.h>

class TstWaveDecoder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void shippedCuesOpenWithoutLoadingSdl();
    void decodesFormats_data();
    void decodesFormats();
    void resampledToneHasNoSeams_data();
    void resampledToneHasNoSeams();
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
    void refusedFileIsJudgedByItsHeaderAlone_data();
    void refusedFileIsJudgedByItsHeaderAlone();
    void refusesWhatIsNoFileWithoutWaiting_data();
    void refusesWhatIsNoFileWithoutWaiting();
    void nameSwappedDuringTheOpenNeverBlocks();

private:
    void expectRefusal(const QString &fileName, const QString &text);

    QTemporaryDir m_dir;
    ScriptedAudioSystem m_audioSystem;  // the players' output, which never opens a device here
    AudioOutput m_audio{m_audioSystem};
};

namespace {

// The fmt extension of IMA ADPCM: cbSize, samples per block.
QByteArray imaExtra(quint16 samplesPerBlock)
{
    return wave::le16(2) + wave::le16(samplesPerBlock);
}

// The fmt extension of MS ADPCM: cbSize, samples per block, and the seven standard
// predictor coefficient pairs.
QByteArray msExtra(quint16 samplesPerBlock, qint16 firstCoefficient = 256)
{
    const qint16 pairs[14] = {firstCoefficient, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232};
    QByteArray bytes = wave::le16(32) + wave::le16(samplesPerBlock) + wave::le16(7);
    for (qint16 c : pairs)
        bytes += wave::le16(quint16(c));
    return bytes;
}

// IMA ADPCM blocks whose header sample is `value` and whose nibbles are all zero: at the
// smallest step a zero nibble changes nothing, so every frame decodes to `value`.
QByteArray imaBlocks(int count, quint16 blockAlign, qint16 value)
{
    const QByteArray block = wave::le16(quint16(value)) + QByteArray(2, '\0') + QByteArray(blockAlign - 4, '\0');
    return block.repeated(count);
}

// MS ADPCM blocks predicting from the previous sample only (coefficients 256, 0), with
// both header samples `value` and zero nibbles: every frame decodes to `value`.
QByteArray msBlocks(int count, quint16 blockAlign, qint16 value)
{
    const QByteArray header
            = QByteArray(1, '\0') + wave::le16(16) + wave::le16(quint16(value)) + wave::le16(quint16(value));
    return (header + QByteArray(blockAlign - 7, '\0')).repeated(count);
}

// cbSize 22: valid bits, channel mask, then the PCM sub-format GUID.
QByteArray extensiblePcm(quint16 validBits, quint32 channelMask)
{
    const QByteArray guid = QByteArray::fromHex("0100000000001000800000aa00389b71");
    return wave::le16(22) + wave::le16(validBits) + wave::le32(channelMask) + guid;
}

QByteArray extensiblePcm16()
{
    return extensiblePcm(16, 4);
}

// A file as a recorder writing to a pipe leaves it: it cannot go back to fill in the
// lengths, so the RIFF and data chunks keep what it wrote before the sound, chunks
// being whatever it writes between the fmt and the data chunks.
QByteArray piped(quint32 riffLength, const wave::Format &format, const QByteArray &chunks, quint32 dataLength,
                 const QByteArray &data)
{
    return "RIFF" + wave::le32(riffLength) + "WAVE" + wave::fmt(format) + chunks + "data" + wave::le32(dataLength)
           + data;
}

// ffmpeg's LIST chunk, naming the software that wrote the file.
QByteArray ffmpegInfo()
{
    return wave::chunk("LIST", "INFO" + wave::chunk("ISFT", QByteArray("Lavf59.27.100", 14)));
}

}  // namespace

namespace {

bool sdlLoaded()
{
    QFile maps("/proc/self/maps");
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains("libSDL2");
}

}  // namespace

// SDL brings dozens of libraries with it; the game's own cues are plain 48 kHz PCM,
// which is decoded without it, so start-up does not load it. A cue that needs
// resampling does.
void TstWaveDecoder::shippedCuesOpenWithoutLoadingSdl()
{
    if (!QFile::exists("/proc/self/maps"))
        QSKIP("needs /proc to see what is loaded");
    QVERIFY(!sdlLoaded());
    for (const char *name : {"alku.wav", "vink.wav", "voiei.wav", "jiihaa.wav"}) {
        const std::shared_ptr<const Sound> sound = decodeWave(QStringLiteral(VORMAT_SOUNDS_DIR "/") + name);
        QVERIFY(!sound->empty());
    }
    QVERIFY(!sdlLoaded());
    if constexpr (!sdlSide)
        return;

    const QString path = m_dir.filePath("resampled.wav");
    QVERIFY(wave::write(path, wave::tone(4410, 1000, 44100)));
    QCOMPARE(decodeWave(path)->size(), std::size_t(4800));
    QVERIFY(sdlLoaded());
}

void TstWaveDecoder::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TstWaveDecoder::decodesFormats_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qint64>("frames");  // at the mixer's 48000 Hz
    QTest::addColumn<int>("sample");     // every frame holds about this value

    using namespace wave;
    SideRow("8-bit unsigned", file(pcm(8), frames(4800, {192}, 1))) << 4800ll << 16384;
    SideRow("16-bit stereo, channels averaged", file(pcm(16, 2), frames(4800, {8000, 4000}, 2))) << 4800ll << 6000;
    SideRow("24-bit", file(pcm(24), frames(4800, {0x100000}, 3))) << 4800ll << 4096;
    SideRow("32-bit", file(pcm(32), frames(4800, {0x20000000}, 4))) << 4800ll << 8192;
    SideRow("32-bit float", file(Format{3, 1, 48000, 4, 32, {}}, floats(4800, 0.25f))) << 4800ll << 8192;
    SideRow("22050 Hz, resampled", file(pcm(16, 1, 22050), frames(2205, {10000}, 2))) << 4800ll << 10000;
    // Each frame becomes 48, and the resampler's tail still comes out.
    SideRow("1000 Hz, resampled", file(pcm(16, 1, 1000), frames(100, {10000}, 2))) << 4800ll << 10000;
    // Rates far from the mixer's cost no more than the sound they decode to.
    SideRow("a million frames a second, resampled", file(pcm(16, 1, 1000000), frames(100000, {10000}, 2)))
            << 4800ll << 10000;
    // Longer than a minute: a start jingle of two minutes is a cue like any other.
    SideRow("two minutes at 8000 Hz", file(pcm(8, 1, 8000), frames(120 * 8000, {192}, 1))) << 120 * 48000ll << 16384;
    SideRow("IMA ADPCM", file(Format{0x11, 1, 48000, 256, 4, imaExtra(505)}, imaBlocks(4, 256, 5000)))
            << 2020ll << 5000;
    SideRow("MS ADPCM", file(Format{2, 1, 48000, 256, 4, msExtra(500)}, msBlocks(4, 256, 3000))) << 2000ll << 3000;
    SideRow("extensible header", file(Format{0xFFFE, 1, 48000, 2, 16, extensiblePcm16()}, frames(4800, {7000}, 2)))
            << 4800ll << 7000;
    // Odd chunks are padded to an even length; unknown chunks are skipped.
    SideRow("odd-sized chunk before fmt",
            riff(chunk("LIST", "abc") + fmt(pcm(16)) + chunk("data", frames(4800, {-2000}, 2))))
            << 4800ll << -2000;
    SideRow("RIFF length left at zero",
            "RIFF" + le32(0) + "WAVE" + fmt(pcm(16)) + chunk("data", frames(4800, {1500}, 2)))
            << 4800ll << 1500;

    // Lengths past the end of the file: the sound runs to the end, as other players read it.
    SideRow("cut inside the data", file(pcm(16), frames(4800, {-1200}, 2)).chopped(100)) << 4750ll << -1200;
    SideRow("cut inside a frame, which is dropped", file(pcm(16, 2), frames(4800, {1000, 3000}, 2)).chopped(3))
            << 4799ll << 2000;
    SideRow("data length beyond any file", riff(fmt(pcm(16)) + chunk("data", frames(4800, {900}, 2), 0xFFFFFFF0)))
            << 4800ll << 900;
    // What Debian's recorders write to a pipe (fuzz/regressions holds files they made).
    SideRow("sox to a pipe", piped(0x7FFFF024, pcm(16), {}, 0x7FFFF000, frames(4800, {2500}, 2))) << 4800ll << 2500;
    const Format sox24{0xFFFE, 2, 48000, 6, 24, extensiblePcm(24, 3)};
    const QByteArray fact = chunk("fact", le32(0x155552AA));
    SideRow("sox, 24-bit stereo to a pipe",
            piped(0x7FFFF044, sox24, fact, 0x7FFFEFFC, frames(4800, {0x100000, 0x100000}, 3)))
            << 4800ll << 4096;
    const Format sox24At44100{0xFFFE, 2, 44100, 6, 24, extensiblePcm(24, 3)};
    SideRow("sox, 24-bit stereo at 44100 Hz to a pipe, resampled",
            piped(0x7FFFF044, sox24At44100, fact, 0x7FFFEFFC, frames(4410, {0x100000, 0x100000}, 3)))
            << 4800ll << 4096;
    SideRow("arecord stopped, on a pipe", piped(0x80000024, pcm(16), {}, 0x80000000, frames(4800, {-700}, 2)))
            << 4800ll << -700;
    SideRow("ffmpeg to a pipe", piped(0xFFFFFFFF, pcm(16), ffmpegInfo(), 0xFFFFFFFF, frames(4800, {1800}, 2)))
            << 4800ll << 1800;
    SideRow("ffmpeg, 44100 Hz to a pipe, resampled",
            piped(0xFFFFFFFF, pcm(16, 1, 44100), ffmpegInfo(), 0xFFFFFFFF, frames(4410, {1800}, 2)))
            << 4800ll << 1800;
    const Format ffmpeg6{0xFFFE, 6, 48000, 12, 16, extensiblePcm(16, 0x3F)};
    SideRow("ffmpeg, six channels to a pipe",
            piped(0xFFFFFFFF, ffmpeg6, ffmpegInfo(), 0xFFFFFFFF, frames(4800, {600, 600, 600, 600, 600, 600}, 2)))
            << 4800ll << 600;
    // IMA ADPCM cut 100 bytes into its fifth block: its header frame, then eight frames
    // from each four bytes after the header.
    SideRow("IMA ADPCM to a pipe, cut inside a block", piped(0xFFFFFFFF, Format{0x11, 1, 48000, 256, 4, imaExtra(505)},
                                                             {}, 0xFFFFFFFF, imaBlocks(5, 256, 5000).chopped(156)))
            << 2020ll + 1 + 24 * 8 << 5000;
}

void TstWaveDecoder::decodesFormats()
{
    QFETCH(QByteArray, bytes);
    QFETCH(qint64, frames);
    QFETCH(int, sample);

    const QString path = m_dir.filePath("good.wav");
    QVERIFY(wave::write(path, bytes));
    const std::shared_ptr<const Sound> sound = decodeWave(path);

    QCOMPARE(qint64(sound->size()), frames);
    // Away from the ends, where a resampler's filter rings (for 4 ms after 1000 Hz), the
    // value holds within 1 %.
    for (std::size_t i = 200; i + 200 < sound->size(); ++i) {
        if (qAbs((*sound)[i] - sample) > qAbs(sample) / 100 + 1)
            QFAIL(qPrintable(QString("frame %1 is %2").arg(i).arg((*sound)[i])));
    }

    MediaPlayer player(m_audio);  // the same file through the player leaves it open at its start
    player.setFileName(path);
    player.open();
    QVERIFY(player.isOpen());
    QCOMPARE(player.length(), qint64(sound->size()));
    QCOMPARE(player.position(), 0);
}

namespace {

// A tone of `seconds` at `rate`, the same in every channel, as 16-bit PCM.
QByteArray toneAt(quint32 rate, int channels, double hertz, double seconds, double amplitude)
{
    QByteArray data;
    const int count = int(rate * seconds);
    data.reserve(count * channels * 2);
    for (int i = 0; i < count; ++i) {
        const auto sample = qint16(std::lround(amplitude * std::sin(2 * M_PI * hertz * i / rate)));
        for (int channel = 0; channel < channels; ++channel)
            data += wave::le16(quint16(sample));
    }
    return wave::file(wave::pcm(16, quint16(channels), rate), data);
}

}  // namespace

// A sound converted a piece at a time must not show where the pieces join: SDL's stream
// starts each put afresh, and a put that ends between two output frames jumps, a tick in
// a tone every few hundred milliseconds.
void TstWaveDecoder::resampledToneHasNoSeams_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<int>("rate");
    SideRow("44100 Hz, stereo", toneAt(44100, 2, 440, 3, 16000)) << 44100;
    SideRow("11025 Hz", toneAt(11025, 1, 440, 3, 16000)) << 11025;
    SideRow("88200 Hz, six channels", toneAt(88200, 6, 440, 3, 16000)) << 88200;
    SideRow("55924 Hz, stereo", toneAt(55924, 2, 440, 3, 16000)) << 55924;
}

void TstWaveDecoder::resampledToneHasNoSeams()
{
    if constexpr (!sdlSide)
        QSKIP("every row is resampled by SDL");
    QFETCH(QByteArray, bytes);
    QFETCH(int, rate);
    const QString path = m_dir.filePath("tone.wav");
    QVERIFY(wave::write(path, bytes));
    const std::shared_ptr<const Sound> sound = decodeWave(path);
    QCOMPARE(qint64(sound->size()), 3 * 48000ll);
    // Away from the ends, every frame is the tone at the mixer's rate within 1 % of its
    // level: a seam is a jump of up to 10 %, and the resampler's own error about 0.25 %.
    for (std::size_t i = 2000; i + 2000 < sound->size(); ++i) {
        const double expected = 16000 * std::sin(2 * M_PI * 440 * double(i) / Mixer::rate);
        if (std::abs((*sound)[i] - expected) > 160)
            QFAIL(qPrintable(
                    QString("frame %1 is %2, not %3 (from %4 Hz)").arg(i).arg((*sound)[i]).arg(expected).arg(rate)));
    }
}

namespace {

// While it lives, files are opened with the permissions of the user nobody, even by
// root; only this thread's file system identity changes.
class AsNobody
{
public:
    AsNobody()
        : m_was(setfsuid(65534))
    {
    }
    ~AsNobody() { setfsuid(m_was); }

private:
    const int m_was;
};

}  // namespace

void TstWaveDecoder::expectRefusal(const QString &fileName, const QString &text)
{
    MediaPlayer player(m_audio);
    player.setFileName(fileName);
    try {
        player.open();
        QFAIL("open succeeded");
    } catch (const PlatformError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), text);
    }
    QVERIFY(!player.isOpen());
}

void TstWaveDecoder::refusesBrokenFiles_data()
{
    QTest::addColumn<QByteArray>("bytes");  // "<missing>", "<huge>": made specially
    QTest::addColumn<QString>("text");

    using namespace wave;
    const QByteArray tone = frames(480, {1000}, 2);
    const QString name = "The sound file \"cue.wav\" ";
    const QString notFound = name + "was not found.";
    const QString unreadable = name + "cannot be read.";
    const QString empty = name + "is empty.";
    const QString notWave = name + "is not a wave file.";
    const QString truncated = name + "is truncated.";
    const QString damaged = name + "is damaged.";
    const QString unsupported = name + "uses a wave format that is not supported.";

    SideRow("missing", QByteArray("<missing>")) << notFound;
    SideRow("empty file", QByteArray()) << empty;
    SideRow("text", QByteArray("This is not a sound at all.\n")) << notWave;
    SideRow("RIFF of another form", "RIFF" + le32(4) + "AVI ") << notWave;
    SideRow("ends inside the RIFF header", QByteArray("RIFF")) << truncated;
    SideRow("ends inside fmt", riff(fmt(pcm(16))).chopped(4)) << truncated;
    SideRow("ends before any data chunk", riff(fmt(pcm(16)))) << truncated;
    SideRow("absurd fmt length", riff(chunk("fmt ", fmt(pcm(16)).mid(8), 0x7FFFFFFF))) << truncated;
    SideRow("a chunk before the data runs past the end",
            riff(fmt(pcm(16)) + chunk("LIST", "INFO", 0x7FFFF000) + chunk("data", tone)))
            << truncated;
    SideRow("ends inside the data chunk's header", file(pcm(16), tone).left(40)) << truncated;
    SideRow("ends before the first sample", file(pcm(16), tone).left(44)) << truncated;
    SideRow("ends inside the first frame", file(pcm(16, 2), tone).left(47)) << truncated;
    SideRow("data before fmt", riff(chunk("data", tone) + fmt(pcm(16)))) << damaged;
    SideRow("fmt too short", riff(chunk("fmt ", fmt(pcm(16)).mid(8, 14)) + chunk("data", tone))) << damaged;
    SideRow("no channels", file(Format{1, 0, 48000, 2, 16, {}}, tone)) << damaged;
    SideRow("sample rate zero", file(Format{1, 1, 0, 2, 16, {}}, tone)) << damaged;
    SideRow("frames smaller than their samples", file(Format{1, 2, 48000, 2, 16, {}}, tone)) << damaged;
    SideRow("MS ADPCM without coefficients", file(Format{2, 1, 48000, 256, 4, {}}, msBlocks(2, 256, 0))) << damaged;
    SideRow("MS ADPCM with wrong standard coefficients",
            file(Format{2, 1, 48000, 256, 4, msExtra(500, 100)}, msBlocks(2, 256, 0)))
            << damaged;
    SideRow("IMA ADPCM block size not a multiple of 4",
            file(Format{0x11, 1, 48000, 255, 4, imaExtra(503)}, imaBlocks(2, 255, 0)))
            << damaged;
    SideRow("no bits per sample", file(Format{1, 1, 48000, 2, 0, {}}, tone)) << damaged;
    SideRow("MP3 inside a wave file", file(Format{0x55, 2, 44100, 1, 0, {}}, tone)) << unsupported;
    SideRow("12-bit samples", file(Format{1, 1, 48000, 2, 12, {}}, tone)) << unsupported;
    SideRow("64-bit float", file(Format{3, 1, 48000, 8, 64, {}}, tone)) << unsupported;
    SideRow("nine channels", file(pcm(16, 9), frames(10, {1, 2, 3, 4, 5, 6, 7, 8, 9}, 2))) << unsupported;
    SideRow("extensible with an unknown GUID",
            file(Format{0xFFFE, 1, 48000, 2, 16, extensiblePcm16().chopped(1) + 'x'}, tone))
            << unsupported;
    SideRow("no frames in the data chunk", file(pcm(16), {})) << empty;
    SideRow("a rate beyond what the converter takes", file(pcm(16, 1, INT_MAX / 512 + 1), tone)) << unsupported;
    // Refused for what decoding would cost, not for what the file says.
    SideRow("ten minutes and a second, at 1 Hz", file(pcm(8, 1, 1), frames(601, {128}, 1)))
            << name + "is too long for a sound cue.";
    SideRow("ten minutes and a second, at 1000 Hz", file(pcm(8, 1, 1000), frames(601000, {128}, 1)))
            << name + "is too long for a sound cue.";
    SideRow("257 MiB", QByteArray("<huge>")) << name + "is too large.";
}

void TstWaveDecoder::refusesBrokenFiles()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, text);

    // The player is named by bare file name, as the game names its cues.
    QDir::setCurrent(m_dir.path());
    QDir(m_dir.path()).rmdir("cue.wav");
    QFile::remove("cue.wav");
    if (bytes == "<huge>") {
        QFile huge("cue.wav");  // sparse: nothing is written but the length
        QVERIFY(huge.open(QIODevice::WriteOnly) && huge.resize(257 * 1024 * 1024));
    } else if (bytes != "<missing>") {
        QVERIFY(wave::write("cue.wav", bytes));
    }

    expectRefusal("cue.wav", text);
}

namespace {

// A file whose header is real and whose samples are never stored: they read as silence,
// and what is read of them is counted.
class CountingSource : public WaveSource
{
public:
    CountingSource(const QByteArray &header, std::uint64_t size)
        : m_header(header)
        , m_size(size)
    {
    }
    std::uint64_t size() const override { return m_size; }
    bool read(std::uint64_t offset, std::span<unsigned char> into) override
    {
        ++reads;
        const auto header = std::uint64_t(m_header.size());
        for (std::size_t i = 0; i < into.size(); ++i)
            into[i] = offset + i < header ? static_cast<unsigned char>(m_header[qsizetype(offset + i)]) : 0;
        if (offset + into.size() > header)
            sampleBytes += offset + into.size() - std::max(offset, header);
        return true;
    }

    int reads = 0;
    std::uint64_t sampleBytes = 0;

private:
    const QByteArray m_header;
    const std::uint64_t m_size;
};

}  // namespace

// A cue too long or too big is refused on the word of its header, its samples unread:
// reading them first would cost what the bound is there to spare (a 200 MB file read
// whole to find it is 18 minutes long). A file too big is not read at all.
void TstWaveDecoder::refusedFileIsJudgedByItsHeaderAlone_data()
{
    QTest::addColumn<QByteArray>("header");  // up to the first sample
    QTest::addColumn<qint64>("samples");     // bytes of sound after it
    QTest::addColumn<QString>("text");       // empty where the cue opens

    using namespace wave;
    const auto header = [](const Format &format, quint32 dataLength) {
        return "RIFF" + le32(0xFFFFFFFF) + "WAVE" + fmt(format) + "data" + le32(dataLength);
    };
    const QString tooLong = "The sound file \"cue.wav\" is too long for a sound cue.";
    const qint64 tenMinutesAndASecond = 601 * 48000;
    QTest::newRow("a second, which opens") << header(pcm(16), 96000) << 96000ll << QString();
    QTest::newRow("ten minutes and a second, stereo")
            << header(pcm(16, 2), quint32(4 * tenMinutesAndASecond)) << 4 * tenMinutesAndASecond << tooLong;
    QTest::newRow("ten minutes and a second at 44100 Hz, its length past the end")
            << header(pcm(16, 1, 44100), 0xFFFFFFFF) << 2 * 601 * 44100ll << tooLong;
    QTest::newRow("ten minutes and a second of IMA ADPCM")
            << header(Format{0x11, 1, 48000, 256, 4, imaExtra(505)}, 0x7FFFF000)
            << 256 * (tenMinutesAndASecond / 505 + 1) << tooLong;
    QTest::newRow("257 MiB") << header(pcm(16, 2), 0x7FFFF000) << 257 * 1024 * 1024ll
                             << "The sound file \"cue.wav\" is too large.";
}

void TstWaveDecoder::refusedFileIsJudgedByItsHeaderAlone()
{
    if constexpr (sdlSide)
        QSKIP("SDL is never reached");
    QFETCH(QByteArray, header);
    QFETCH(qint64, samples);
    QFETCH(QString, text);

    CountingSource source(header, std::uint64_t(header.size() + samples));
    QString refusal;
    try {
        decodeWave(source, "cue.wav");
    } catch (const PlatformError &error) {
        refusal = QString::fromUtf8(error.what());
    }
    QCOMPARE(refusal, text);
    if (text.isEmpty())
        QCOMPARE(source.sampleBytes, std::uint64_t(samples));
    else if (text.endsWith("too large."))
        QCOMPARE(source.reads, 0);
    else
        QCOMPARE(source.sampleBytes, std::uint64_t(0));
}

// Things under a cue's name that are not files to read. None may block the open: a pipe
// or a device would keep a reader waiting before any window is shown.
void TstWaveDecoder::refusesWhatIsNoFileWithoutWaiting_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe with no writer") << "pipe";
    QTest::newRow("a directory") << "directory";
    QTest::newRow("a link to an endless device") << "/dev/zero";
    QTest::newRow("a file that may not be read") << "unreadable";
}

void TstWaveDecoder::refusesWhatIsNoFileWithoutWaiting()
{
    if constexpr (sdlSide)
        QSKIP("no file that SDL converts");
    QFETCH(QString, kind);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther
                                                      | QFile::ExeOther));
    const QString path = dir.filePath("cue.wav");
    const QByteArray name = QFile::encodeName(path);
    if (kind == "pipe")
        QCOMPARE(mkfifo(name.constData(), 0666), 0);
    else if (kind == "directory")
        QVERIFY(QDir(dir.path()).mkdir("cue.wav"));
    else if (kind == "/dev/zero")
        QVERIFY(QFile::link("/dev/zero", path));
    else if (kind == "unreadable")
        QVERIFY(wave::write(path, wave::tone(480, 1000)) && QFile::setPermissions(path, QFile::WriteOwner));

    const QString text = "The sound file \"" + path + "\" cannot be read.";
    if (kind == "unreadable" && geteuid() == 0) {
        AsNobody nobody;  // root reads anything
        expectRefusal(path, text);
    } else {
        expectRefusal(path, text);
    }
}

// A name that turns from a file into a pipe between a check and an open would block
// the open for ever; the decoder opens first and then checks what it opened.
void TstWaveDecoder::nameSwappedDuringTheOpenNeverBlocks()
{
    if constexpr (sdlSide)
        QSKIP("no file that SDL converts");
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString cue = dir.filePath("cue.wav");
    const QByteArray name = QFile::encodeName(cue);
    const QByteArray file = QFile::encodeName(dir.filePath("file.wav"));
    const QByteArray next = QFile::encodeName(dir.filePath("next"));
    QVERIFY(wave::write(dir.filePath("file.wav"), wave::tone(480, 1000)));
    QCOMPARE(link(file.constData(), name.constData()), 0);

    std::atomic<bool> done = false;
    std::thread swapper([&] {
        for (bool pipe = true; !done; pipe = !pipe) {
            const int made = pipe ? mkfifo(next.constData(), 0600) : link(file.constData(), next.constData());
            if (made == 0)
                rename(next.constData(), name.constData());
        }
    });
    const QString unreadable = "The sound file \"" + cue + "\" cannot be read.";
    int failures = 0;
    for (int round = 0; round < 2000 && failures == 0; ++round) {
        MediaPlayer player(m_audio);
        player.setFileName(cue);
        try {
            player.open();
            failures += player.length() != 480;
        } catch (const PlatformError &error) {
            failures += QString::fromUtf8(error.what()) != unreadable;
        }
    }
    done = true;
    swapper.join();
    QCOMPARE(failures, 0);
}

QTEST_MAIN(TstWaveDecoder)
#include "tst_wavedecoder.moc"
