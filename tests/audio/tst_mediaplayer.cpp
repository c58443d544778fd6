// The media player over a running output device (SDL's dummy driver, which consumes
// buffers in real time and plays them nowhere).
#include "audio/mediaplayer.h"
#include "platform/error.h"
#include "wavefixtures.h"

#include <QtTest>

#include <csignal>

class TstMediaPlayer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void unopenedPlayerRefuses_data();
    void unopenedPlayerRefuses();
    void openLeavesTheCueAtItsStart();
    void playStopRewindMoveThePosition();
    void playAtTheEndStartsOver();
    void cuesOverlap();
    void closeStopsAndFreesAndAllowsReopening();
    void openingTheDeviceLeavesSignalsAlone();

private:
    QTemporaryDir m_dir;
    struct sigaction m_testlibSigint = {};
    struct sigaction m_testlibSigterm = {};
};

void TstMediaPlayer::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // As in the game: the default handlers, not the test library's, until the end.
    struct sigaction defaults = {};
    defaults.sa_handler = SIG_DFL;
    QCOMPARE(sigaction(SIGINT, &defaults, &m_testlibSigint), 0);
    QCOMPARE(sigaction(SIGTERM, &defaults, &m_testlibSigterm), 0);
}

void TstMediaPlayer::cleanupTestCase()
{
    sigaction(SIGINT, &m_testlibSigint, nullptr);
    sigaction(SIGTERM, &m_testlibSigterm, nullptr);
}

void TstMediaPlayer::unopenedPlayerRefuses_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<QString>("call");

    for (const char *state : {"never opened", "closed", "failed to open"}) {
        for (const char *call : {"play", "stop", "rewind"})
            QTest::addRow("%s, %s", call, state) << state << call;
    }
}

void TstMediaPlayer::unopenedPlayerRefuses()
{
    QFETCH(QString, state);
    QFETCH(QString, call);

    MediaPlayer player;
    if (state == "closed") {
        player.setFileName(wave::cue(m_dir, "short.wav", 4800));
        player.open();
        player.close();
    } else if (state == "failed to open") {
        player.setFileName(wave::cue(m_dir, "short.wav", 4800));
        player.open();  // a failed open drops what was open before
        player.setFileName(m_dir.filePath("missing.wav"));
        QVERIFY_THROWS_EXCEPTION(PlatformError, player.open());
    }

    try {
        if (call == "play")
            player.play();
        else if (call == "stop")
            player.stop();
        else
            player.rewind();
        QFAIL("the call succeeded");
    } catch (const PlatformError &error) {
        QCOMPARE(QString::fromUtf8(error.what()), "No MCI device open");
    }
    QVERIFY(!player.isOpen());
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0);
    QCOMPARE(player.length(), 0);
    player.close();  // closing what is closed is harmless
}

void TstMediaPlayer::openLeavesTheCueAtItsStart()
{
    MediaPlayer player;
    player.setFileName(wave::cue(m_dir, "short.wav", 4800));
    player.open();
    QVERIFY(player.isOpen());
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0);
    QCOMPARE(player.length(), 4800);
}

void TstMediaPlayer::playStopRewindMoveThePosition()
{
    MediaPlayer player;
    player.setFileName(wave::cue(m_dir, "long.wav", 5 * 48000));
    player.open();

    player.play();
    QVERIFY(player.isPlaying());
    QTRY_VERIFY(player.position() > 0);

    player.stop();
    QVERIFY(!player.isPlaying());
    const qint64 stoppedAt = player.position();
    QTest::qWait(100);
    QCOMPARE(player.position(), stoppedAt);

    // Playing a stopped cue carries on from where it stands.
    player.play();
    QVERIFY(player.position() >= stoppedAt);
    QTRY_VERIFY(player.position() > stoppedAt);
    QVERIFY(player.isPlaying());

    player.rewind();
    QVERIFY(!player.isPlaying());
    QCOMPARE(player.position(), 0);
    QTest::qWait(100);
    QCOMPARE(player.position(), 0);
}

void TstMediaPlayer::playAtTheEndStartsOver()
{
    MediaPlayer player;
    player.setFileName(wave::cue(m_dir, "short.wav", 4800));
    player.open();
    player.play();
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(player.position(), player.length());

    player.play();
    QVERIFY(player.isPlaying());
    QVERIFY(player.position() < player.length());
    QTRY_COMPARE(player.position(), player.length());
}

void TstMediaPlayer::cuesOverlap()
{
    MediaPlayer first;
    MediaPlayer second;
    first.setFileName(wave::cue(m_dir, "long.wav", 5 * 48000));
    second.setFileName(wave::cue(m_dir, "long.wav", 5 * 48000));
    first.open();
    second.open();

    first.play();
    QTRY_VERIFY(first.position() > 0);
    second.play();
    QTRY_VERIFY(second.position() > 0);
    QVERIFY(first.isPlaying());
    QVERIFY(second.isPlaying());
    // Each has a position of its own: the first is ahead by what it played alone.
    const qint64 secondAt = second.position();
    QVERIFY(first.position() > secondAt);
}

void TstMediaPlayer::closeStopsAndFreesAndAllowsReopening()
{
    MediaPlayer other;
    other.setFileName(wave::cue(m_dir, "long.wav", 5 * 48000));
    other.open();
    other.play();

    {
        MediaPlayer player;
        player.setFileName(wave::cue(m_dir, "long.wav", 5 * 48000));
        player.open();
        player.play();
        QTRY_VERIFY(player.position() > 0);
        player.close();
        QVERIFY(!player.isOpen());
        QVERIFY(!player.isPlaying());

        player.open();
        QCOMPARE(player.position(), 0);
        player.play();
        QTRY_VERIFY(player.position() > 0);
    }  // destroyed while playing

    // The other cue goes on undisturbed.
    const qint64 before = other.position();
    QTRY_VERIFY(other.position() > before);
    QVERIFY(other.isPlaying());
}

// SDL's audio brings up its event system, which by default takes over SIGINT and
// SIGTERM and turns them into events nobody reads: the game could then not be stopped.
void TstMediaPlayer::openingTheDeviceLeavesSignalsAlone()
{
    MediaPlayer player;
    player.setFileName(wave::cue(m_dir, "short.wav", 4800));
    player.open();
    player.play();
    QTRY_VERIFY(player.position() > 0);  // the device runs

    struct sigaction now = {};
    QCOMPARE(sigaction(SIGINT, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
    QCOMPARE(sigaction(SIGTERM, nullptr, &now), 0);
    QVERIFY(now.sa_handler == SIG_DFL);
}

QTEST_MAIN(TstMediaPlayer)
#include "tst_mediaplayer.moc"
