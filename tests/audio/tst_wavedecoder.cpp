// Decoding wave files into the mixer's format, and refusing broken ones with their cause.
// Runs with an audio driver that does not exist: decoding must not need a device. Built
// twice: the unit test takes the files the decoder reads itself, tst_wavedecoder_sdl
// those that SDL converts (sdlside.h).
#include "scriptedaudiosystem.h"
#include "sdlside.h"
#include "wavedecoder.h"
#include "wavefixtures.h"

#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "platform/error.h"

#include <QtTest>

#include <atomic>
#include <climits>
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
    void refusesBrokenFiles_data();
    void refusesBrokenFiles();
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

QByteArray extensiblePcm16()
{
    // cbSize 22: valid bits, channel mask, then the PCM sub-format GUID.
    const QByteArray guid = QByteArray::fromHex("0100000000001000800000aa00389b71");
    return wave::le16(22) + wave::le16(16) + wave::le32(4) + guid;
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
    SideRow("ends inside the data", file(pcm(16), tone).chopped(100)) << truncated;
    SideRow("ends inside fmt", riff(fmt(pcm(16))).chopped(4)) << truncated;
    SideRow("ends before any data chunk", riff(fmt(pcm(16)))) << truncated;
    SideRow("absurd data length", riff(fmt(pcm(16)) + chunk("data", tone, 0xFFFFFFF0))) << truncated;
    SideRow("absurd fmt length", riff(chunk("fmt ", fmt(pcm(16)).mid(8), 0x7FFFFFFF))) << truncated;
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
