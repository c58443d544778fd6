// End to end: a played cue reaches the output device as sound. SDL's disk driver writes
// what it is given to the raw file named by SDL_DISKAUDIOFILE: mono signed 16-bit frames.
#include "audio/mediaplayer.h"
#include "wavefixtures.h"

#include <QtTest>

class DiskOutputTest : public QObject
{
    Q_OBJECT

private slots:
    void playedCueReachesTheOutput();
};

namespace {

std::vector<qint16> readSamples(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    std::vector<qint16> samples(std::size_t(bytes.size()) / 2);
    for (std::size_t i = 0; i < samples.size(); ++i)
        samples[i] = qFromLittleEndian<qint16>(bytes.constData() + 2 * i);
    return samples;
}

std::size_t loudSamples(const std::vector<qint16> &samples)
{
    return std::size_t(std::count_if(samples.begin(), samples.end(), [](qint16 s) { return qAbs(s) >= 10000; }));
}

} // namespace

void DiskOutputTest::playedCueReachesTheOutput()
{
    const QString output = qEnvironmentVariable("SDL_DISKAUDIOFILE");
    QVERIFY2(!output.isEmpty(), "SDL_DISKAUDIOFILE is not set");
    QFile::remove(output);  // no samples left over from an earlier run

    // A square wave of 0.2 s at 44100 Hz, so that it is resampled on the way.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QByteArray square;
    for (int i = 0; i < 8820; ++i)
        square += wave::le16(quint16((i / 50) % 2 ? 12000 : -12000));
    const QString path = dir.filePath("cue.wav");
    QVERIFY(wave::write(path, wave::file(wave::pcm(16, 1, 44100), square)));

    MediaPlayer player;
    player.setFileName(path);
    player.open();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
    QCOMPARE(player.position(), player.length());

    // The driver goes on writing silence after the cue, which pushes the cue's samples
    // out of the file's buffer.
    const std::size_t expected = std::size_t(player.length()) * 9 / 10;
    QTRY_VERIFY_WITH_TIMEOUT(loudSamples(readSamples(output)) >= expected, 5000);
}

QTEST_MAIN(DiskOutputTest)
#include "audio_diskoutput.moc"
