// End to end: a played cue reaches the output device as sound. SDL's disk driver writes
// what it is given to the raw file named by SDL_DISKAUDIOFILE: mono signed 16-bit frames.
#include "audio/audiooutput.h"
#include "audio/mediaplayer.h"
#include "wavefixtures.h"

#include <QtTest>

class TstDiskOutput : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void playedCueReachesTheOutput();
    void cuePlayedAfterTheOutputClosedReachesTheNextOne();

private:
    QTemporaryDir m_dir;
    QString m_cue;
    QString m_output;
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

}  // namespace

void TstDiskOutput::initTestCase()
{
    m_output = qEnvironmentVariable("SDL_DISKAUDIOFILE");
    QVERIFY2(!m_output.isEmpty(), "SDL_DISKAUDIOFILE is not set");
    QFile::remove(m_output);  // no samples left over from an earlier run

    // A square wave of 0.2 s at 44100 Hz, so that it is resampled on the way.
    QVERIFY(m_dir.isValid());
    QByteArray square;
    for (int i = 0; i < 8820; ++i)
        square += wave::le16(quint16((i / 50) % 2 ? 12000 : -12000));
    m_cue = m_dir.filePath("cue.wav");
    QVERIFY(wave::write(m_cue, wave::file(wave::pcm(16, 1, 44100), square)));
}

void TstDiskOutput::playedCueReachesTheOutput()
{
    MediaPlayer player;
    player.setFileName(m_cue);
    player.open();
    player.play();
    QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
    QCOMPARE(player.position(), player.length());

    // The driver goes on writing silence after the cue, which pushes the cue's samples
    // out of the file's buffer.
    const std::size_t expected = std::size_t(player.length()) * 9 / 10;
    QTRY_VERIFY_WITH_TIMEOUT(loudSamples(readSamples(m_output)) >= expected, 5000);
}

// After a silence the output closes, which writes out the file; the next play opens
// the driver again, which starts the file afresh, and the cue must reach it too.
void TstDiskOutput::cuePlayedAfterTheOutputClosedReachesTheNextOne()
{
    const AudioOutput &output = AudioOutput::instance();
    MediaPlayer player;
    player.setFileName(m_cue);
    player.open();
    for (int round = 0; round < 2; ++round) {
        QTRY_VERIFY_WITH_TIMEOUT(!output.isRunning() && !output.isClosing(), 10000);
        QVERIFY(QFile::remove(m_output));
        player.play();
        QVERIFY(output.isRunning());
        QTRY_VERIFY_WITH_TIMEOUT(!player.isPlaying(), 10000);
        QTRY_VERIFY_WITH_TIMEOUT(!output.isRunning() && !output.isClosing(), 10000);
        QVERIFY(loudSamples(readSamples(m_output)) >= std::size_t(player.length()) * 9 / 10);
    }
}

QTEST_MAIN(TstDiskOutput)
#include "tst_diskoutput.moc"
