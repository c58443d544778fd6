// With no audio device at all the cues still open and take every call, silently; a cue
// asked to play counts as played through as soon as no device can be had, so none
// seems to play for ever.
// Runs with an audio driver that does not exist.
#include "audio/desktopaudio.h"
#include "audio/mediaplayer.h"
#include "platform/error.h"
#include "wavefixtures.h"

#include <QtTest>

class TstSilentOutput : public QObject
{
    Q_OBJECT

private slots:
    void cuesPlayThroughAtOnce();
};

void TstSilentOutput::cuesPlayThroughAtOnce()
{
    QTemporaryDir dir;
    const QString path = wave::cue(dir, "cue.wav", 48000);
    QVERIFY(!path.isEmpty());

    MediaPlayer player(desktopAudioOutput());
    player.setFileName(path);
    player.open();
    QCOMPARE(player.length(), 48000);

    // Each play opens a device in the background; when that fails the cue has played.
    player.play();
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(player.position(), player.length());

    // Stop and rewind stay immediate; the next play is tried again, and plays through.
    player.rewind();
    QCOMPARE(player.position(), 0);
    player.stop();
    QCOMPARE(player.position(), 0);
    player.play();
    QTRY_VERIFY(!player.isPlaying());
    QCOMPARE(player.position(), player.length());

    MediaPlayer second(desktopAudioOutput());
    second.setFileName(path);
    second.open();
    QCOMPARE(second.position(), 0);
    second.play();
    player.play();
    QTRY_VERIFY(!second.isPlaying() && !player.isPlaying());
    QCOMPARE(second.position(), second.length());
    QCOMPARE(player.position(), player.length());
    QVERIFY(player.isOpen() && second.isOpen());
}

QTEST_MAIN(TstSilentOutput)
#include "tst_silentoutput.moc"
